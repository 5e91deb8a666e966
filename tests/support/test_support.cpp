/*
 * Makes input snapshots, reads and writes files, and runs code in a forked child whose result
 * string comes back through a pipe. The input builders take and return snapshots by value, so they
 * nest, as in WithPressed(Idle(x, y), keys). AsUnprivileged goes through RunInChild because root,
 * once given up, could not be regained by the test process.
 */
#include "support/test_support.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace tessarine::test {

platform::InputState Idle(double x, double y) {
  platform::InputState in;
  in.cursorX = x;
  in.cursorY = y;
  return in;
}

platform::InputState WithPressed(platform::InputState in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) {
    // A key that goes down this tick is also held; WithHeld sets the held flag alone.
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

ChildResult RunInChild(const std::function<std::string()>& fn, int seconds) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed", false, true};
  // Text still buffered here would be copied into the child and could be printed twice.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = fn();
    // _exit skips the stdio flush, along with exit handlers and static destructors, which are left
    // to the parent.
    std::fflush(stdout);
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ChildResult result;
  // Still 0 means the deadline passed with the child running; it is killed, then reaped so that no
  // zombie stays.
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    result.hung = true;
    return result;
  }
  char buf[512];
  // The loop stops at end of file, which needs the parent's own write end closed as well.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  result.crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return result;
}

std::string AsUnprivileged(const std::function<std::string()>& fn, bool ownSaveFolder) {
  // Root bypasses file permission checks, so only root has to become another user first.
  if (::geteuid() != 0) return fn();
  constexpr uid_t kNobody = 65534;
  std::filesystem::permissions(SaveRoot(), std::filesystem::perms(0755));
  if (ownSaveFolder && ::chown((SaveRoot() / "Halvenor").c_str(), kNobody, kNobody) != 0) {
    return "cannot hand over the save folder";
  }
  const ChildResult child = RunInChild([&] {
    // setuid comes last, since the two calls before it need root.
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) return fn();
    return std::string("cannot drop privileges");
  });
  return child.hung || child.crashed ? child.out + " (child ended abnormally)" : child.out;
}

Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  // Rows of 4-byte pixels: with width 10, x 3 and y 2 start at byte 92.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace tessarine::test
