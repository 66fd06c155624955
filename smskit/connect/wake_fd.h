// TWakeFd: a wake-up counter (eventfd) for a thread that blocks in poll. Any thread calls Wake;
// the waiting thread polls Fd() for POLLIN beside its device and calls Clear once it is awake.
// Wake-ups given while the thread is busy are kept, so none is lost between two polls.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace smskit {

class TWakeFd {
 public:
  TWakeFd() : FFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~TWakeFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TWakeFd(const TWakeFd&) = delete;
  TWakeFd& operator=(const TWakeFd&) = delete;

  // False when the system gave no descriptor (errno tells why); the owner raises its own error.
  bool Valid() const { return FFd >= 0; }
  int Fd() const { return FFd; }

  void Wake() {
    const std::uint64_t one = 1;
    // A counter that cannot take more already holds a wake-up.
    [[maybe_unused]] ssize_t n = ::write(FFd, &one, sizeof one);
  }
  void Clear() {
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(FFd, &count, sizeof count);
  }

 private:
  int FFd;
};

}  // namespace smskit
