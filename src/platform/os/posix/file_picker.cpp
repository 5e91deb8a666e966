// The file picker on desktop POSIX systems: zenity or kdialog, run as a child process.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/internal/file_picker_port.h"

extern char** environ;

namespace tessarine::platform {

namespace {

// stat follows symbolic links, so a link to a program counts; a folder, though often marked
// executable, does not.
bool isExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A picker program run as a child process with its standard output read through a pipe.
class ProgramPicker : public detail::ThreadedPicker {
 public:
  bool Open() override {
    // While a picker is open, a second call reports success without starting another program.
    if (IsOpen()) return true;
    const char* path = std::getenv("PATH");
    auto command = detail::PickerCommand(path ? path : "/usr/local/bin:/usr/bin:/bin");
    if (!command) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; after that both original
    // descriptors can be closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    // These pointers lead into the strings of `command`, which must stay unchanged until
    // posix_spawn returns; the list ends with a null pointer.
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
    // This process has closed its write end by now; otherwise the read loop below would never see
    // the end of the file.
    const int readEnd = fds[0];
    start([readEnd, pid](detail::PickerState& state) {
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Set under the lock; if `abandoned` is already set by then, this thread stops the program
        // itself.
        state.close = [pid] { ::kill(pid, SIGTERM); };
        if (state.abandoned) state.close();
      }
      std::string output;
      char buf[4096];
      // Reading to the end comes before waitpid: a long list could fill the pipe and block the
      // child, which would then never exit.
      for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        output.append(buf, static_cast<std::size_t>(n));
      }
      ::close(readEnd);
      int status = 0;
      // Waiting also reaps the child, so no zombie stays behind.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> lock(state.mutex);
      // Cancelling ends the program with a status other than 0 and prints nothing.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) state.paths = detail::PickerOutputPaths(output);
      // Set after a cancel or a failure too, with `paths` left untouched.
      state.done = true;
    });
    return true;
  }
};

}  // namespace

namespace detail {

// Searches every folder for zenity before trying kdialog, so zenity in the last folder wins over
// kdialog in the first. The full path comes first in the result, as Open runs its first element.
std::optional<std::vector<std::string>> PickerCommand(const std::string& pathVariable) {
  for (const std::string program : {"zenity", "kdialog"}) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
      // Without a further colon, find gives npos and the minimum picks the end of the text.
      // "/a:/b" yields 0 to 2, then 3 to 5, and start = 6 ends the loop.
      const std::size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
      std::string dir = pathVariable.substr(start, end - start);
      start = end + 1;
      if (dir.empty() || dir[0] != '/') continue;  // the current folder, or one relative to it, is never searched
      const std::string candidate = dir + "/" + program;
      if (!isExecutable(candidate)) continue;
      // The newline separator makes zenity print one path per line, as --separate-output does for
      // kdialog.
      if (program == "zenity") {
        return std::vector<std::string>{candidate, "--file-selection", "--multiple", "--separator=\n",
                                        "--title=Add a picture",
                                        "--file-filter=Pictures (PNG, JPEG) | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"};
      }
      // kdialog takes a start folder before the filter, so one is passed even when HOME is unset.
      const char* home = std::getenv("HOME");
      return std::vector<std::string>{candidate, "--title", "Add a picture", "--getopenfilename",
                                      home ? home : "/", "*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG|Pictures (PNG, JPEG)",
                                      "--multiple", "--separate-output"};
    }
  }
  return std::nullopt;
}

std::unique_ptr<FilePicker> NewPortFilePicker() { return std::make_unique<ProgramPicker>(); }

}  // namespace detail

}  // namespace tessarine::platform
