#include "smskit/netconnect/tcp_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "smskit/connect/errors.h"
#include "smskit/connect/wake_fd.h"
#include "smskit/netconnect/netconnect_messages.h"

namespace smskit {

namespace {

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TTCPClient>()}), true);

// Unread input is announced again after this long even when nobody reads and nothing new comes.
constexpr int kUnreadInputRecheckMs = 50;

using TClock = std::chrono::steady_clock;

// Milliseconds left of `timeout` since `start`; 0 when used up.
int Remaining(TClock::time_point start, int timeout) {
  if (timeout <= 0) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
  return elapsed < timeout ? static_cast<int>(timeout - elapsed) : 0;
}

// Waits up to `ms` for the socket to be ready for `events`; false when the time ran out.
bool WaitFor(int fd, short events, int ms) {
  const auto start = TClock::now();
  for (;;) {
    pollfd p{fd, events, 0};
    const int left = ms < 0 ? -1 : Remaining(start, ms);
    const int ready = ::poll(&p, 1, left);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the transfer itself report the error
  }
}

int SocketInQueue(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// What a readable socket with nothing to read means: -1 still connected (bytes arrived or the
// wake-up was spurious), 0 closed by the peer, else the error that ended it.
int PeerState(int fd) {
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return -1;
  if (n == 0) return 0;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
  return errno;
}

// A broken pipe is the peer's close seen by a write.
int PeerErrorOf(int error) { return error == EPIPE ? 0 : error; }

bool IsPeerGoneError(int error) {
  return error == EPIPE || error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT;
}

}  // namespace

// ---- the event thread --------------------------------------------------------------------

class TTCPEventThread : public TThread {
 public:
  TTCPEventThread(TTCPClient* client, int socket) : FClient(client), FSocket(socket) {
    if (!FWake.Valid()) throw EComError(LoadMessage(sTCPFailed, client->GetHost(), client->GetPort(), "eventfd",
                                                    std::strerror(errno)));
    Start();
  }
  ~TTCPEventThread() override {
    if (!GetFreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  }

  // Somebody read from the connection: announce input that was left unread again.
  void InputTaken() {
    FReads.fetch_add(1);
    if (FRxStalled.exchange(false)) FWake.Wake();
  }
  bool IsDeliveringHere() const { return FDeliveringOn.load() == std::this_thread::get_id(); }
  // Ends the thread without waiting for it, for a connection closed from within one of its own
  // notifications: the thread touches neither client nor socket again and frees itself.
  void Abandon() {
    FAbandoned = true;
    SetFreeOnTerminate(true);
    Terminate();
  }

 protected:
  void TerminatedSet() override { FWake.Wake(); }

  void Execute() override {
    bool gone = false;
    while (!Terminated()) {
      const bool stalled = FRxStalled.load();
      pollfd fds[2] = {{gone ? -1 : FSocket, static_cast<short>(stalled ? 0 : POLLIN), 0},
                       {FWake.Fd(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, stalled ? kUnreadInputRecheckMs : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;  // cannot wait any more: nothing sensible is left to do
      }
      if (Terminated()) break;
      if (fds[1].revents & POLLIN) FWake.Clear();
      if (ready == 0 && stalled) FRxStalled = false;  // announce the unread input again
      if (gone || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)) || FRxStalled) continue;

      bool received = SocketInQueue(FSocket) > 0;
      bool peerGone = false;
      if (!received) {
        const int state = PeerState(FSocket);
        received = state < 0 && SocketInQueue(FSocket) > 0;
        if (state >= 0) {
          FClient->NotePeerGone(state);
          peerGone = gone = true;  // reported once; a dead connection is not polled again
        }
      }
      if (received || peerGone) Deliver(received, peerGone);
    }
  }

 private:
  void Deliver(bool received, bool peerGone) {
    const std::uint32_t readsBefore = FReads.load();
    auto run = [this, received, peerGone] {
      FDeliveringOn = std::this_thread::get_id();
      struct TDone {
        std::atomic<std::thread::id>& on;
        ~TDone() { on = std::thread::id(); }
      } done{FDeliveringOn};
      FClient->HandleEvent(received, peerGone);
    };
    try {
      if (FClient->GetDontSynchronize()) run();
      else TThread::Synchronize(run);
    } catch (...) {
      // A handler's exception has nobody to go to here; the thread goes on watching.
    }
    if (FAbandoned || !received) return;
    // Input the handlers did not read at all would make poll return at once again and again: it
    // is announced again on the next read or after the re-check interval instead.
    if (FReads.load() == readsBefore && SocketInQueue(FSocket) > 0) FRxStalled = true;
  }

  TTCPClient* FClient;
  int FSocket;
  TWakeFd FWake;
  std::atomic<bool> FRxStalled{false};
  std::atomic<std::uint32_t> FReads{0};
  std::atomic<bool> FAbandoned{false};
  std::atomic<std::thread::id> FDeliveringOn{};
};

// ---- TTCPClient --------------------------------------------------------------------------

TTCPClient::TTCPClient(TComponent* AOwner) : TCommunicationConnection(AOwner) {}

TTCPClient::~TTCPClient() { CloseOnDestroy(); }

void TTCPClient::SetHost(const std::string& value) {
  CheckInactive();
  FHost = value;
}

void TTCPClient::SetPort(int value) {
  CheckInactive();
  FPort = value;
}

void TTCPClient::SetConnectTimeout(int value) {
  CheckInactive();
  FConnectTimeout = value;
}

void TTCPClient::OpenConn() {
  if (GetComponentState().Contains(csDesigning)) return;
  if (FHost.empty()) throw EComError(LoadMessage(sTCPNoHost));
  if (FPort < 1 || FPort > 65535) throw EComError(LoadMessage(sTCPBadPort, FPort, FHost));

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(FHost.c_str(), std::to_string(FPort).c_str(), &hints, &found);
  if (lookup != 0) {
    const char* why = lookup == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(lookup);
    throw EComError(LoadMessage(sTCPUnknownHost, FHost, FPort, why));
  }

  // Every address of the host in turn, within one connect time-out in all.
  const auto start = TClock::now();
  int fd = -1;
  int lastError = ECONNREFUSED;
  bool timedOut = false;
  for (addrinfo* a = found; a != nullptr && fd == -1 && !timedOut; a = a->ai_next) {
    const int s = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
      lastError = errno;
      continue;
    }
    int error = 0;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS || error == EINTR) {
        const int left = FConnectTimeout > 0 ? Remaining(start, FConnectTimeout) : -1;
        if (left == 0 || !WaitFor(s, POLLOUT, left)) {
          timedOut = true;
        } else {
          socklen_t len = sizeof error;
          if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
      }
    }
    if (error == 0 && !timedOut) {
      fd = s;
    } else {
      if (!timedOut) lastError = error;
      ::close(s);
    }
  }
  ::freeaddrinfo(found);

  if (fd == -1) {
    if (timedOut) throw EComError(LoadMessage(sTCPConnectTimedOut, FHost, FPort, FConnectTimeout));
    if (lastError == ECONNREFUSED) throw EComError(LoadMessage(sTCPRefused, FHost, FPort));
    if (lastError == ENETUNREACH || lastError == EHOSTUNREACH)
      throw EComError(LoadMessage(sTCPUnreachable, FHost, FPort, std::strerror(lastError)));
    throw EComError(LoadMessage(sTCPConnectFailed, FHost, FPort, std::strerror(lastError)));
  }

  // Protocols here send small requests and wait for their answers: no waiting to fill a segment.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  FPeerError = kPeerConnected;
  FSocket = fd;
  // The thread runs from its construction: a handler it calls may Read at once, and Read looks
  // at FEventThread under the same lock.
  TLockGuard hold(FThreadLock);
  FEventThread = std::make_unique<TTCPEventThread>(this, fd);
}

void TTCPClient::StopEventThread() {
  std::unique_ptr<TTCPEventThread> thread;
  {
    TLockGuard hold(FThreadLock);
    thread = std::move(FEventThread);
  }
  if (!thread) return;
  if (thread->IsDeliveringHere() || thread->GetThreadID() == GetCurrentThreadID()) {
    // Closed from inside one of its own notifications: the thread cannot be waited for from
    // here; it ends by itself once the notification returns.
    thread.release()->Abandon();
    return;
  }
  thread->Terminate();
  thread->WaitFor();  // on the main thread this runs the deliveries queued for it meanwhile
}

void TTCPClient::CloseConn() {
  StopEventThread();
  const int fd = FSocket.load();
  if (fd == -1) return;
  // Ends a transfer that another thread may be waiting in, so the locks below come free.
  ::shutdown(fd, SHUT_RDWR);
  {
    TLockGuard reading(FReadLock);
    TLockGuard writing(FWriteLock);
    FSocket = -1;
  }
  ::close(fd);
  FPeerError = kPeerConnected;
}

bool TTCPClient::NotePeerGone(int error) {
  int expected = kPeerConnected;
  return FPeerError.compare_exchange_strong(expected, error);
}

void TTCPClient::RaisePeerGone() const {
  const int error = FPeerError.load();
  throw EComError(LoadMessage(error > 0 ? sTCPResetByPeer : sTCPClosedByPeer, FHost, FPort));
}

void TTCPClient::RaiseFailure(const char* operation, int error) const {
  throw EComError(LoadMessage(sTCPFailed, FHost, FPort, operation, std::strerror(error)));
}

void TTCPClient::HandleEvent(bool received, bool peerGone) {
  if (received) {
    const int count = InQueCount();
    if (count > 0) DoOnRxChar(count);
  }
  if (peerGone) {
    const int error = FPeerError.load();
    OnError.Call(this, error > 0 ? error : 0);
  }
}

int TTCPClient::InQueCount() {
  const int fd = FSocket;
  return fd == -1 ? -1 : SocketInQueue(fd);
}

void TTCPClient::PurgeIn() {
  TLockGuard hold(FReadLock);
  const int fd = FSocket;
  if (fd == -1) return;
  char sink[4096];
  while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

void TTCPClient::PurgeOut() {}

int TTCPClient::Write(const void* Buf, int Count) {
  if (Count < 0) Count = 0;
  TLockGuard hold(FWriteLock);
  const int fd = FSocket;
  if (fd == -1) throw EComError(LoadMessage(sTCPNotOpen, FHost, FPort));
  if (GetPeerGone()) RaisePeerGone();
  const auto* data = static_cast<const char*>(Buf);
  const auto start = TClock::now();
  int done = 0;
  while (done < Count) {
    const ssize_t n = ::send(fd, data + done, static_cast<std::size_t>(Count - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    const int error = n == 0 ? EAGAIN : errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // The send buffer is full for now: wait for room rather than fail at once.
      const int left = Remaining(start, FWriteTimeout);
      if (left > 0 && WaitFor(fd, POLLOUT, left)) continue;
      throw EComError(LoadMessage(sTCPWriteTimedOut, FHost, FPort, FWriteTimeout));
    }
    if (IsPeerGoneError(error)) {
      NotePeerGone(PeerErrorOf(error));
      RaisePeerGone();
    }
    RaiseFailure("send", error);
  }
  return done;
}

int TTCPClient::Read(void* Buf, int Count) {
  if (Count <= 0) return 0;
  TLockGuard hold(FReadLock);
  const int fd = FSocket;
  if (fd == -1) throw EComError(LoadMessage(sTCPNotOpen, FHost, FPort));
  auto* data = static_cast<char*>(Buf);
  const auto start = TClock::now();
  int done = 0;
  struct TReportTaken {
    TTCPClient& client;
    ~TReportTaken() {
      TLockGuard hold(client.FThreadLock);
      if (client.FEventThread) client.FEventThread->InputTaken();
    }
  } report{*this};
  while (done < Count) {
    const ssize_t n = ::recv(fd, data + done, static_cast<std::size_t>(Count - done), MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      if (FReadTimeout <= 0) break;
      continue;
    }
    if (n == 0) {
      NotePeerGone(0);
      if (done > 0) break;
      RaisePeerGone();
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      const int left = Remaining(start, FReadTimeout);
      if (left > 0 && WaitFor(fd, POLLIN, left)) continue;
      if (done > 0) break;
      throw EComError(LoadMessage(sTCPReadTimedOut, FHost, FPort, FReadTimeout));
    }
    if (done > 0) break;  // the error shows again on the next read
    if (IsPeerGoneError(error)) {
      NotePeerGone(error);
      RaisePeerGone();
    }
    RaiseFailure("recv", error);
  }
  return done;
}

}  // namespace smskit
