// The client end of a simulated line for tests: opens a device by name in raw mode and reads
// what arrives until an expected text shows up or a generous deadline passes. Plain POSIX, so
// a test of a simulator does not depend on the library's serial port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace smskit::test {

class TTestLine {
 public:
  static constexpr std::chrono::milliseconds kDeadline{5000};

  explicit TTestLine(const std::string& path) { Open(path); }
  ~TTestLine() { Close(); }
  TTestLine(const TTestLine&) = delete;
  TTestLine& operator=(const TTestLine&) = delete;

  void Open(const std::string& path) {
    Close();
    Fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) throw std::runtime_error("cannot open " + path);
    termios t{};
    tcgetattr(Fd, &t);
    cfmakeraw(&t);
    tcsetattr(Fd, TCSANOW, &t);
    Pending.clear();
  }
  void Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }

  void Send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::write(Fd, data.data(), data.size());
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        throw std::runtime_error("write failed");
      } else {
        pollfd p{Fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
  }

  // Everything received up to and including the first `expected`; what follows stays for the
  // next call. Returns all that arrived (without a match) when the deadline passes.
  std::string ReadUntil(std::string_view expected, std::chrono::milliseconds deadline = kDeadline) {
    return ReadThrough(deadline, [&] {
      const std::size_t at = Pending.find(expected);
      return at == std::string::npos ? at : at + expected.size();
    });
  }

  // Whatever arrives within `window` (for asserting that nothing, or only so much, came).
  std::string ReadFor(std::chrono::milliseconds window) {
    auto end = std::chrono::steady_clock::now() + window;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Fill(left)) break;
    }
    std::string all;
    all.swap(Pending);
    return all;
  }

  // Sends a command line (CR added) and returns the answer through the final result code.
  std::string Command(std::string_view line) {
    Send(std::string(line) + "\r");
    return ReadFinal();
  }

  // Reads through the next final result code (OK, ERROR, +CME ERROR: n, +CMS ERROR: n) or the
  // "> " prompt; what follows it stays for the next call.
  std::string ReadFinal(std::chrono::milliseconds deadline = kDeadline) {
    return ReadThrough(deadline, [this] { return FinalEnd(); });
  }

 private:
  // Reads until `end()` finds where the wanted text ends in what has arrived (npos: not yet),
  // and returns everything through there; all that arrived when the deadline passes first.
  template <class EndOf>
  std::string ReadThrough(std::chrono::milliseconds deadline, EndOf end) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const std::size_t through = end();
      if (through != std::string::npos) {
        std::string head = Pending.substr(0, through);
        Pending.erase(0, through);
        return head;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Fill(left)) {
        std::string all;
        all.swap(Pending);
        return all;
      }
    }
  }
  // The end of the first final result line or prompt in what has arrived, or npos.
  std::size_t FinalEnd() const {
    std::size_t pos = 0;
    for (;;) {
      std::size_t eol = Pending.find("\r\n", pos);
      std::size_t prompt = Pending.find("\r\n> ", pos);
      if (prompt != std::string::npos && prompt == eol) return prompt + 4;
      if (eol == std::string::npos) return std::string::npos;
      std::string_view line(Pending.data() + pos, eol - pos);
      if (line == "OK" || line == "ERROR" || line.starts_with("+CME ERROR:") || line.starts_with("+CMS ERROR:"))
        return eol + 2;
      pos = eol + 2;
    }
  }
  // Waits up to `left` for bytes; false when none came.
  bool Fill(std::chrono::milliseconds left) {
    pollfd p{Fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r <= 0) return false;
    char buf[1024];
    ssize_t n = ::read(Fd, buf, sizeof buf);
    if (n <= 0) return false;
    Pending.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int Fd = -1;
  std::string Pending;
};

}  // namespace smskit::test
