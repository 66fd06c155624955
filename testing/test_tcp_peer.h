// Loopback places for the failures of a TCP client: a port where nobody listens (connecting is
// refused) and a listener whose queue is full (connecting hangs until the client gives up). The
// working peer of the tests is the simulators' own listener, sim/tcp_server.h.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace smskit::test {

// A loopback socket bound to a free port; listening on it when `backlog` is not negative.
class TLoopbackSocket {
 public:
  explicit TLoopbackSocket(int backlog = -1) {
    Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (backlog >= 0 && ::listen(Fd, backlog) != 0) ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot set up a loopback socket");
    Port = ntohs(addr.sin_port);
  }
  ~TLoopbackSocket() { ::close(Fd); }
  TLoopbackSocket(const TLoopbackSocket&) = delete;
  TLoopbackSocket& operator=(const TLoopbackSocket&) = delete;

  int Fd = -1;
  int Port = 0;
};

// Bound, not listening: a connection to its port is refused.
class TRefusingPort : public TLoopbackSocket {};

// Listening with a queue of one that is already taken and never accepted: the system drops
// further connection requests, so a client's connect waits until its own time-out.
class TFullListener : public TLoopbackSocket {
 public:
  TFullListener() : TLoopbackSocket(0) {
    Queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(Port));
    if (Queued < 0 || ::connect(Queued, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("cannot fill the listener's queue");
  }
  ~TFullListener() { ::close(Queued); }

 private:
  int Queued = -1;
};

}  // namespace smskit::test
