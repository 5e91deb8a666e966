// The platform's own part of the file pickers: a dialog run on a thread of its own, and the system's
// picker that each port makes (os/posix: zenity or kdialog; os/win32: the common Open dialog; web: the
// page's file chooser).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_picker.h"

namespace tessarine::platform::detail {

// What the dialog's thread hands back; shared, so that a screen may go while its dialog is still open.
struct PickerState {
  std::mutex mutex;
  bool done = false;
  std::vector<std::string> paths;
  bool abandoned = false;       // the picker was destroyed: the thread ends the dialog
  std::function<void()> close;  // ends a dialog still open, where the system can (under the mutex)
};

// A dialog run by `run` on a thread of its own, which fills the shared state and sets `done`.
class ThreadedPicker : public FilePicker {
 public:
  ~ThreadedPicker() override {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->abandoned = true;
    if (state_->close && !state_->done) state_->close();
  }
  bool IsOpen() const override { return state_ != nullptr; }
  std::optional<std::vector<std::string>> Poll() override {
    if (!state_) return std::nullopt;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->done) return std::nullopt;
    std::vector<std::string> paths = std::move(state_->paths);
    // The thread is done with the state; letting go of it closes this dialog.
    auto keep = std::move(state_);
    (void)keep;
    return paths;
  }

 protected:
  // Starts `run` on a detached thread with a fresh state.
  void start(std::function<void(PickerState&)> run) {
    state_ = std::make_shared<PickerState>();
    std::thread([state = state_, run = std::move(run)] { run(*state); }).detach();
  }
  std::shared_ptr<PickerState> state_;
};

// The system's own picker (the port's answer to NewSystemFilePicker).
std::unique_ptr<FilePicker> NewPortFilePicker();

}  // namespace tessarine::platform::detail
