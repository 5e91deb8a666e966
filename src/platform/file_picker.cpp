/*
 * Splits a picker program's output into file paths, and leaves making the picker itself to the
 * system's port.
 */
#include "platform/file_picker.h"

#include <utility>

#include "platform/internal/file_picker_port.h"

namespace tessarine::platform {

namespace detail {

std::vector<std::string> PickerOutputPaths(const std::string& output) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // The last line may lack a line break: for "a\nb", end becomes 3 and start then 4, past the
    // size, which ends the loop.
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(std::move(line));
    start = end + 1;
  }
  return paths;
}

}  // namespace detail

std::unique_ptr<FilePicker> NewSystemFilePicker() { return detail::NewPortFilePicker(); }

}  // namespace tessarine::platform
