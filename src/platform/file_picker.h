// The system's dialog for choosing picture files (PNG and JPEG, several at once), open beside the game
// loop: the dialog runs on a thread or in a process of its own, and the game asks each tick whether it
// has closed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarine::platform {

// One dialog at a time; a screen owns its picker.
class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // Opens the dialog. False when this system offers none (nothing opens then); true while one is open.
  virtual bool Open() = 0;
  // True from a successful Open until its result has been taken by Poll.
  virtual bool IsOpen() const = 0;
  // Once the dialog has closed: the chosen files as UTF-8 paths (empty when cancelled), given once.
  // While it is open, or when none was opened: nothing.
  virtual std::optional<std::vector<std::string>> Poll() = 0;
};

// The picker of this system: on Windows the common Open dialog; in the browser the page's file chooser;
// elsewhere zenity or kdialog, whichever is found on PATH first.
std::unique_ptr<FilePicker> NewSystemFilePicker();

namespace detail {
// The command line of the first picker program found in the folders of `pathVariable` (a PATH value),
// or nothing. Picks zenity, then kdialog.
std::optional<std::vector<std::string>> PickerCommand(const std::string& pathVariable);
// The paths in a picker program's output: one a line, blank lines and a trailing line break ignored.
std::vector<std::string> PickerOutputPaths(const std::string& output);
}  // namespace detail

}  // namespace tessarine::platform
