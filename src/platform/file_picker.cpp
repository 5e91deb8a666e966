#include "platform/file_picker.h"

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shobjidl.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "platform/web.h"

namespace tessarine::platform {

namespace {

std::function<std::unique_ptr<FilePicker>()> pickerFactory;

// What the dialog's thread hands back; shared, so that a screen may go while its dialog is still open.
struct PickerState {
  std::mutex mutex;
  bool done = false;
  std::vector<std::string> paths;
#ifndef _WIN32
  pid_t child = -1;
  bool abandoned = false;  // the picker was destroyed: the thread ends the dialog
#endif
};

// A dialog run by `run` on a thread of its own, which fills the shared state and sets `done`.
class ThreadedPicker : public FilePicker {
 public:
  ~ThreadedPicker() override {
    if (!state_) return;
#ifndef _WIN32
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->abandoned = true;
    if (state_->child > 0 && !state_->done) ::kill(state_->child, SIGTERM);
#endif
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

#ifdef _WIN32

std::string toUtf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The common Open dialog, filtered to PNG and JPEG, several files at once.
std::vector<std::string> runOpenDialog() {
  std::vector<std::string> paths;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    const COMDLG_FILTERSPEC filters[] = {{L"Pictures (PNG, JPEG)", L"*.png;*.jpg;*.jpeg"}};
    dialog->SetFileTypes(1, filters);
    dialog->SetTitle(L"Add a picture");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
    if (SUCCEEDED(dialog->Show(nullptr))) {
      IShellItemArray* items = nullptr;
      if (SUCCEEDED(dialog->GetResults(&items))) {
        DWORD count = 0;
        items->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
          IShellItem* item = nullptr;
          if (FAILED(items->GetItemAt(i, &item))) continue;
          PWSTR name = nullptr;
          if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
            paths.push_back(toUtf8(name));
            CoTaskMemFree(name);
          }
          item->Release();
        }
        items->Release();
      }
    }
    dialog->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return paths;
}

class WindowsPicker : public ThreadedPicker {
 public:
  bool Open() override {
    if (IsOpen()) return true;
    start([](PickerState& state) {
      std::vector<std::string> paths = runOpenDialog();
      std::lock_guard<std::mutex> lock(state.mutex);
      state.paths = std::move(paths);
      state.done = true;
    });
    return true;
  }
};

#else

bool isExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A picker program run as a child process with its standard output read through a pipe.
class ProgramPicker : public ThreadedPicker {
 public:
  bool Open() override {
    if (IsOpen()) return true;
    const char* path = std::getenv("PATH");
    auto command = detail::PickerCommand(path ? path : "/usr/local/bin:/usr/bin:/bin");
    if (!command) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (auto& arg : *command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
      ::close(fds[0]);
      return false;
    }
    const int readEnd = fds[0];
    start([readEnd, pid](PickerState& state) {
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.child = pid;
        if (state.abandoned) ::kill(pid, SIGTERM);
      }
      std::string output;
      char buf[4096];
      for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        output.append(buf, static_cast<std::size_t>(n));
      }
      ::close(readEnd);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> lock(state.mutex);
      // Cancelling ends the program with a status other than 0 and prints nothing.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) state.paths = detail::PickerOutputPaths(output);
      state.done = true;
    });
    return true;
  }
};

#endif

}  // namespace

namespace detail {

std::optional<std::vector<std::string>> PickerCommand(const std::string& pathVariable) {
#ifdef _WIN32
  (void)pathVariable;
  return std::nullopt;
#else
  for (const std::string program : {"zenity", "kdialog"}) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
      const std::size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
      std::string dir = pathVariable.substr(start, end - start);
      start = end + 1;
      if (dir.empty() || dir[0] != '/') continue;  // the current folder, or one relative to it, is never searched
      const std::string candidate = dir + "/" + program;
      if (!isExecutable(candidate)) continue;
      if (program == "zenity") {
        return std::vector<std::string>{candidate, "--file-selection", "--multiple", "--separator=\n",
                                        "--title=Add a picture",
                                        "--file-filter=Pictures (PNG, JPEG) | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"};
      }
      const char* home = std::getenv("HOME");
      return std::vector<std::string>{candidate, "--title", "Add a picture", "--getopenfilename",
                                      home ? home : "/", "*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG|Pictures (PNG, JPEG)",
                                      "--multiple", "--separate-output"};
    }
  }
  return std::nullopt;
#endif
}

std::vector<std::string> PickerOutputPaths(const std::string& output) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(std::move(line));
    start = end + 1;
  }
  return paths;
}

}  // namespace detail

std::unique_ptr<FilePicker> NewSystemFilePicker() {
  if (pickerFactory) return pickerFactory();
#ifdef _WIN32
  return std::make_unique<WindowsPicker>();
#elif defined(__EMSCRIPTEN__)
  // The page's file chooser: the browser opens it beside the page, which keeps running.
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
  return std::make_unique<PagePicker>();
#else
  return std::make_unique<ProgramPicker>();
#endif
}

void SetFilePickerFactory(std::function<std::unique_ptr<FilePicker>()> factory) { pickerFactory = std::move(factory); }

}  // namespace tessarine::platform
