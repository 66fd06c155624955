/*
 * Serves the master side of a pseudo-terminal from one reader thread, while other threads hand it
 * work. Write and Schedule change Output and Tasks under Lock, then poke the wake-up pipe so that
 * the thread looks again. Each round of Run runs due tasks, flushes output, works out how long it
 * may sleep, and polls. Stop joins that thread before the destructor closes the descriptors it
 * uses.
 */
#include "sim/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {

// Reads errno, so it must be called before anything else that can change it.
[[noreturn]] void RaiseSystem(const char* what) {
  throw Exception(Format("%s: %s", what, std::strerror(errno)));
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) RaiseSystem("fcntl");
}

// Resets the caller's variable to -1, which makes a second call on the same descriptor do nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

TPseudoTerminal::TPseudoTerminal() {
  char name[256] = {};
  if (openpty(&Master, &Slave, name, nullptr, nullptr) < 0) RaiseSystem("openpty");
  DevicePath = name;
  int pipeFds[2];
  // Non-blocking ends matter twice: Wake cannot stall on a full pipe, and the drain loop in Run
  // ends once the pipe is empty.
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) < 0) {
    int saved = errno;
    CloseFd(Master);
    CloseFd(Slave);
    errno = saved;
    RaiseSystem("pipe2");
  }
  WakeRead = pipeFds[0];
  WakeWrite = pipeFds[1];
  // A constructor that throws gets no destructor call, so the descriptors have to be closed here.
  try {
    // The slave's line discipline handles the traffic both ways (input processing for what the
    // master writes, output processing for what the client writes), so raw there means no echo,
    // CR/LF mapping or erase whoever opens first. The master's own settings are set raw where the
    // kernel accepts them, for clients that look at them.
    termios raw{};
    if (tcgetattr(Slave, &raw) < 0) RaiseSystem("tcgetattr");
    cfmakeraw(&raw);
    raw.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    if (tcsetattr(Slave, TCSANOW, &raw) < 0) RaiseSystem("tcsetattr");
    tcsetattr(Master, TCSANOW, &raw);
    fcntl(Master, F_SETFD, FD_CLOEXEC);
    fcntl(Slave, F_SETFD, FD_CLOEXEC);
    SetNonBlocking(Master);
  } catch (...) {
    CloseFd(Master);
    CloseFd(Slave);
    CloseFd(WakeRead);
    CloseFd(WakeWrite);
    throw;
  }
}

TPseudoTerminal::~TPseudoTerminal() {
  Stop();
  CloseFd(Master);
  CloseFd(Slave);
  CloseFd(WakeRead);
  CloseFd(WakeWrite);
}

void TPseudoTerminal::Start(TReceiveHandler onReceive) {
  if (Reader.joinable()) return;
  // Set before the thread exists, so the reader can use the handler without taking Lock.
  OnReceive = std::move(onReceive);
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = false;
  }
  Reader = std::thread([this] { Run(); });
}

void TPseudoTerminal::Stop() {
  if (!Reader.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Wake();
  Reader.join();
  // Clearing waits until after the join because a task or callback still finishing may queue more.
  std::lock_guard<std::mutex> guard(Lock);
  Output.clear();
  Tasks.clear();
}

void TPseudoTerminal::Write(std::string_view data) {
  if (data.empty()) return;
  {
    std::lock_guard<std::mutex> guard(Lock);
    // With 1,048,000 bytes pending, a 1,000-byte write keeps its first 576 bytes.
    std::size_t room = kMaxPendingOutput > Output.size() ? kMaxPendingOutput - Output.size() : 0;
    Output.append(data.substr(0, room));
  }
  Wake();
}

void TPseudoTerminal::Schedule(std::chrono::milliseconds delay, TTask task) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Tasks.push_back({TClock::now() + delay, NextSeq++, std::move(task)});
  }
  Wake();
}

void TPseudoTerminal::CancelPending() {
  std::lock_guard<std::mutex> guard(Lock);
  Output.clear();
  Tasks.clear();
}

void TPseudoTerminal::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost when this write fails.
  [[maybe_unused]] ssize_t n = write(WakeWrite, &byte, 1);
}

void TPseudoTerminal::FlushOutput() {
  std::lock_guard<std::mutex> guard(Lock);
  while (!Output.empty()) {
    // Lock is held across this call, which is tolerable only because Master is non-blocking. A
    // partial write leaves the rest at the front of Output.
    ssize_t n = write(Master, Output.data(), Output.size());
    if (n > 0) {
      Output.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: the client's input queue is full; poll tells when it has room again.
    // Any other error: the line is gone; drop what cannot be delivered.
    if (n < 0 && errno != EAGAIN) Output.clear();
    break;
  }
}

// Picks one task per pass, earliest Due first and lowest Seq on a tie, then looks again, so a task
// scheduled with no delay by another task runs in the same call.
void TPseudoTerminal::RunDueTasks() {
  for (;;) {
    TTask task;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (Stopping) return;
      auto now = TClock::now();
      auto due = Tasks.end();
      for (auto it = Tasks.begin(); it != Tasks.end(); ++it)
        if (it->Due <= now && (due == Tasks.end() || it->Due < due->Due ||
                               (it->Due == due->Due && it->Seq < due->Seq)))
          due = it;
      if (due == Tasks.end()) return;
      task = std::move(due->Task);
      Tasks.erase(due);
    }
    // Runs without Lock, since a task may call Write or Schedule, which take that non-recursive
    // mutex.
    if (task) task();
  }
}

void TPseudoTerminal::Run() {
  ReaderId = std::this_thread::get_id();
  char buffer[4096];
  for (;;) {
    RunDueTasks();
    FlushOutput();
    int timeout = -1;
    bool wantOutput;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (Stopping) return;
      // POLLOUT is requested only with output pending; otherwise a writable master would make poll
      // return at once, round after round.
      wantOutput = !Output.empty();
      if (!Tasks.empty()) {
        auto next = std::min_element(Tasks.begin(), Tasks.end(),
                                     [](const TScheduled& a, const TScheduled& b) { return a.Due < b.Due; })
                        ->Due;
        // Rounds up so that 0.4 ms left becomes a 1 ms wait, not a burst of zero timeouts. Longer
        // waits are cut to 60 seconds and simply recomputed.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
      }
    }
    pollfd fds[2] = {{Master, static_cast<short>(POLLIN | (wantOutput ? POLLOUT : 0)), 0},
                     {WakeRead, POLLIN, 0}};
    int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(WakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(Master, buffer, sizeof buffer);
      if (n > 0 && OnReceive) OnReceive(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
}

}  // namespace smskit
