/*
 * Serves loopback TCP clients from one thread: Run repeats a round of running due tasks, flushing
 * queued output, closing finished connections and polling for more work. Write, Drop and Schedule
 * do no socket work themselves; they change shared state under Lock and wake the poll, and the
 * next round acts on the change. Callbacks and tasks are called with Lock released, so they may
 * call those same methods. Stop joins the thread before it closes the client sockets, so the two
 * never use a socket at the same time.
 */
#include "sim/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {

// Reads errno, so no call that may change it can come between the failure and this one.
[[noreturn]] void RaiseSystem(const char* what) { throw Exception(Format("%s: %s", what, std::strerror(errno))); }

void CloseSocket(int fd, bool reset) {
  if (reset) {
    // A zero linger time makes close send RST instead of FIN.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(fd);
}

}  // namespace

TTCPServer::TTCPServer(int port) {
  if (!Wake.Valid()) RaiseSystem("eventfd");
  Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Listener < 0) RaiseSystem("socket");
  const int one = 1;
  ::setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t len = sizeof addr;
  if (::bind(Listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(Listener, SOMAXCONN) < 0 ||
      ::getsockname(Listener, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
    // close may overwrite errno, which RaiseSystem needs for its message. The destructor does not
    // run when a constructor throws, so the socket has to be closed here.
    const int error = errno;
    ::close(Listener);
    errno = error;
    RaiseSystem("listen");
  }
  // With port 0 the system picks a free port; getsockname has replaced the 0 in addr with the
  // number it chose.
  Port = ntohs(addr.sin_port);
}

TTCPServer::~TTCPServer() {
  // The thread polls Listener, so it must have ended before that descriptor is closed.
  Stop();
  ::close(Listener);
}

void TTCPServer::Start(THandlers handlers) {
  if (Server.joinable()) return;
  // Set before the thread exists, so the server thread can read Handlers without Lock.
  Handlers = std::move(handlers);
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = false;
  }
  Server = std::thread([this] { Run(); });
}

void TTCPServer::Stop() {
  if (!Server.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  // Without this, join would wait until poll returned by itself, which with no task and no traffic
  // may be never.
  Wake.Wake();
  Server.join();
  std::lock_guard<std::mutex> guard(Lock);
  // Connections closed here get no OnDisconnect; only Close raises it.
  for (auto& [id, client] : Clients) ::close(client.Fd);
  Clients.clear();
  Tasks.clear();
}

void TTCPServer::Write(TConnectionId id, std::string_view data) {
  if (data.empty()) return;
  {
    std::lock_guard<std::mutex> guard(Lock);
    auto it = Clients.find(id);
    if (it == Clients.end() || it->second.DropWhenFlushed || it->second.ResetNow) return;
    std::string& out = it->second.Output;
    // Only the part that fits is queued: with 1,048,570 bytes pending, a write of 10 bytes keeps
    // its first 6.
    const std::size_t room = kMaxPendingOutput > out.size() ? kMaxPendingOutput - out.size() : 0;
    out.append(data.substr(0, room));
  }
  Wake.Wake();
}

void TTCPServer::Drop(TConnectionId id, bool reset) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    auto it = Clients.find(id);
    if (it == Clients.end()) return;
    // From here on Write ignores this id and Connections leaves it out, though the socket stays
    // open until Run finds the queue empty.
    it->second.DropWhenFlushed = true;
    if (reset) {
      it->second.ResetNow = true;
      it->second.Output.clear();
    }
  }
  Wake.Wake();
}

std::vector<TTCPServer::TConnectionId> TTCPServer::Connections() const {
  std::lock_guard<std::mutex> guard(Lock);
  std::vector<TConnectionId> ids;
  for (const auto& [id, client] : Clients)
    if (!client.DropWhenFlushed) ids.push_back(id);
  return ids;
}

std::size_t TTCPServer::ConnectionCount() const { return Connections().size(); }

void TTCPServer::Schedule(std::chrono::milliseconds delay, TTask task) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Tasks.push_back({TClock::now() + delay, NextSeq++, std::move(task)});
  }
  Wake.Wake();
}

void TTCPServer::CancelPending() {
  std::lock_guard<std::mutex> guard(Lock);
  for (auto& [id, client] : Clients) client.Output.clear();
  Tasks.clear();
}

void TTCPServer::RunDueTasks() {
  // Picks one task per turn and searches again after it has run, because a task may schedule or
  // cancel others and so invalidate any iterator. With Due 10 (Seq 4), Due 10 (Seq 3) and Due 12
  // all overdue, the order is Seq 3, Seq 4, then Due 12.
  for (;;) {
    TTask task;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (Stopping) return;
      const auto now = TClock::now();
      auto due = Tasks.end();
      for (auto it = Tasks.begin(); it != Tasks.end(); ++it)
        if (it->Due <= now && (due == Tasks.end() || it->Due < due->Due || (it->Due == due->Due && it->Seq < due->Seq)))
          due = it;
      if (due == Tasks.end()) return;
      task = std::move(due->Task);
      Tasks.erase(due);
    }
    if (task) task();
  }
}

// Reads Tasks, so the caller must hold Lock. The result is poll's timeout, where -1 means no
// limit.
int TTCPServer::NextTimeout() {
  if (Tasks.empty()) return -1;
  const auto next =
      std::min_element(Tasks.begin(), Tasks.end(), [](const TScheduled& a, const TScheduled& b) { return a.Due < b.Due; })
          ->Due;
  // Rounded up: with 1.2 ms left poll waits 2 ms, while 1 ms would wake it before the task is due.
  // An overdue task gives 0, and the cap of 60,000 merely causes an extra round.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void TTCPServer::Accept() {
  for (;;) {
    const int fd = ::accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: none left; anything else: try again on the next wake-up
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TConnectionId id;
    {
      std::lock_guard<std::mutex> guard(Lock);
      id = NextId++;
      // Registered before OnConnect runs, so that the callback can already Write to or Drop this
      // id.
      Clients[id].Fd = fd;
    }
    if (Handlers.OnConnect) Handlers.OnConnect(id);
  }
}

// Called with Lock held.
void TTCPServer::FlushOutput(TConnectionId, TClient& client) {
  while (!client.Output.empty()) {
    const ssize_t n = ::send(client.Fd, client.Output.data(), client.Output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // send may take only part of the queue; the rest stays at the front for the next attempt.
      client.Output.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: the client's window is full; poll tells when it has room again. Any other error:
    // the connection is gone (its reader sees that); drop what cannot be delivered.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) client.Output.clear();
    break;
  }
}

void TTCPServer::Close(TConnectionId id) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    auto it = Clients.find(id);
    if (it == Clients.end()) return;
    CloseSocket(it->second.Fd, it->second.ResetNow);
    Clients.erase(it);
  }
  // The id is already out of Clients, so a Write to it from the callback does nothing.
  if (Handlers.OnDisconnect) Handlers.OnDisconnect(id);
}

void TTCPServer::Run() {
  ServerId = std::this_thread::get_id();
  std::vector<char> buffer(64 * 1024);
  std::vector<pollfd> fds;
  std::vector<TConnectionId> ids;
  for (;;) {
    RunDueTasks();
    int timeout;
    std::vector<TConnectionId> finished;
    // Both lists are rebuilt each round. The listener and the wake-up take the first two places in
    // fds, so the client at fds[i] has its id at ids[i - 2].
    fds.clear();
    ids.clear();
    fds.push_back({Listener, POLLIN, 0});
    fds.push_back({Wake.Fd(), POLLIN, 0});
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (Stopping) return;
      for (auto& [id, client] : Clients) {
        if (!client.ResetNow) FlushOutput(id, client);
        if (client.ResetNow || (client.DropWhenFlushed && client.Output.empty())) {
          finished.push_back(id);
          continue;
        }
        // POLLOUT is asked for only while output waits; an idle socket is usually writable and
        // would make poll return at once, over and over.
        fds.push_back({client.Fd, static_cast<short>(POLLIN | (client.Output.empty() ? 0 : POLLOUT)), 0});
        ids.push_back(id);
      }
      timeout = NextTimeout();
    }
    if (!finished.empty()) {
      for (TConnectionId id : finished) Close(id);
      continue;  // the callbacks may have queued more
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) Wake.Clear();
    // Accepting comes before any Close in this round, so a new connection cannot be given the
    // number of a descriptor that was closed but is still listed in fds.
    if (fds[0].revents & POLLIN) Accept();
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n > 0) {
        // The view points into the one buffer shared by all connections, so a callback must copy
        // what it wants to keep.
        if (Handlers.OnReceive) Handlers.OnReceive(ids[i - 2], std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Close(ids[i - 2]);
      }
    }
  }
}

}  // namespace smskit
