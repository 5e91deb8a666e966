// The file picker in the browser: the page's file chooser, which the browser opens beside the page
// while the game keeps running.
#include "platform/internal/file_picker_port.h"
#include "platform/web.h"

namespace tessarine::platform {

namespace {

class PagePicker : public FilePicker {
 public:
  ~PagePicker() override {
    if (open_) ForgetPageFileChooser();
  }
  bool Open() override {
    if (open_) return true;
    open_ = OpenPageFileChooser();
    return open_;
  }
  bool IsOpen() const override { return open_; }
  std::optional<std::vector<std::string>> Poll() override {
    if (!open_) return std::nullopt;
    auto chosen = TakePageChosenFiles();
    if (chosen) open_ = false;
    return chosen;
  }

 private:
  bool open_ = false;
};

}  // namespace

namespace detail {

// No picker program runs in the page.
std::optional<std::vector<std::string>> PickerCommand(const std::string&) { return std::nullopt; }

std::unique_ptr<FilePicker> NewPortFilePicker() { return std::make_unique<PagePicker>(); }

}  // namespace detail

}  // namespace tessarine::platform
