#include "support/test_support.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tessarine::test {

platform::InputState Idle(double x, double y) {
  platform::InputState in;
  in.cursorX = x;
  in.cursorY = y;
  return in;
}

platform::InputState WithPressed(platform::InputState in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) {
    in.justPressed[static_cast<std::size_t>(k)] = true;
    in.held[static_cast<std::size_t>(k)] = true;
  }
  return in;
}

platform::InputState WithHeld(platform::InputState in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) in.held[static_cast<std::size_t>(k)] = true;
  return in;
}

platform::InputState Click(double x, double y) {
  auto in = Idle(x, y);
  in.leftJustPressed = true;
  return in;
}

std::filesystem::path SaveFilePath() { return SaveRoot() / "Halvenor" / "block_game_01.txt"; }

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string AsUnprivileged(const std::function<std::string()>& fn, bool ownSaveFolder) {
  if (::geteuid() != 0) return fn();
  constexpr uid_t kNobody = 65534;
  std::filesystem::permissions(SaveRoot(), std::filesystem::perms(0755));
  if (ownSaveFolder && ::chown((SaveRoot() / "Halvenor").c_str(), kNobody, kNobody) != 0) {
    return "cannot hand over the save folder";
  }
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out = "cannot drop privileges";
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) out = fn();
    std::fflush(stdout);
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child ended abnormally)";
  return out;
}

Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace tessarine::test
