#include "smskit/commconnect/comm.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "smskit/commconnect/comm_error.h"
#include "smskit/commconnect/comm_unix.h"
#include "smskit/commconnect/commconnect_messages.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/clock.h"

namespace smskit {

namespace {

// Names of the failed operations in "Error %d %s in function: %s".
constexpr const char* kOpCreateFile = "CreateFile";
constexpr const char* kOpFileWrite = "FileWrite";
constexpr const char* kOpFileRead = "FileRead";
constexpr const char* kOpModemLines = "ioctl TIOCMGET";
constexpr const char* kOpGetAttributes = "tcgetattr";
constexpr const char* kOpSetAttributes = "tcsetattr TSCANOW";

// SetEsc: the modem-control line of each index (3 drives no line; it discards the queues).
constexpr int kEscLines[] = {0, TIOCM_DTR, TIOCM_RTS, 0};
constexpr int kEscPurgeIndex = 3;

// Milliseconds left of `timeout` since `start`; 0 when used up.
std::uint32_t Remaining(std::uint32_t start, int timeout) {
  // A timeout of zero or less counts as used up at once, so callers never wait. With a timeout of
  // 500, 120 ms after `start` leaves 380, and 500 ms or more leaves 0.
  if (timeout <= 0) return 0;
  std::uint32_t elapsed = TickDiff(start, GetTickCount());
  auto limit = static_cast<std::uint32_t>(timeout);
  return elapsed < limit ? limit - elapsed : 0;
}

}  // namespace

// ---- TCommHandle -------------------------------------------------------------------------

TCommHandle::TCommHandle(TComponent* AOwner) : TCommunicationConnection(AOwner) {}

TCommHandle::~TCommHandle() { CloseOnDestroy(); }

// Stores a value only when it differs, then passes the settings on to an open device. On a closed
// port the value just waits in the field until OpenConn applies it.
template <class T>
void TCommHandle::Change(T& field, T value) {
  if (field == value) return;
  field = value;
  UpdateDataControlBlock();
}

void TCommHandle::SetBaudrate(TBaudrate value) { Change(FSettings.Baudrate, value); }
void TCommHandle::SetParity(TParity value) { Change(FSettings.Parity, value); }
void TCommHandle::SetStopbits(TStopbits value) { Change(FSettings.Stopbits, value); }
void TCommHandle::SetDatabits(TDatabits value) { Change(FSettings.Databits, value); }
void TCommHandle::SetFlowControl(TFlowControl value) { Change(FSettings.FlowControl, value); }
void TCommHandle::SetOptions(TCommOptions value) { Change(FOptions, value); }

char TCommHandle::GetEventChar(int index) const {
  switch (index) {
    case kXonCharIndex: return static_cast<char>(FSettings.XonChar);
    case kXoffCharIndex: return static_cast<char>(FSettings.XoffChar);
    case kErrorCharIndex: return FErrorChar;
    case kEofCharIndex: return static_cast<char>(FSettings.EofChar);
    case kEvtCharIndex: return static_cast<char>(FSettings.EvtChar);
    default: return 0;
  }
}

// The cast gives the value the same type as the FSettings fields, which Change's single template
// parameter demands; FErrorChar is a plain char and takes `value` itself. An unknown index is
// ignored, as GetEventChar answers it with 0.
void TCommHandle::SetEventChar(int index, char value) {
  const auto c = static_cast<unsigned char>(value);
  switch (index) {
    case kXonCharIndex: return Change(FSettings.XonChar, c);
    case kXoffCharIndex: return Change(FSettings.XoffChar, c);
    case kErrorCharIndex: return Change(FErrorChar, value);
    case kEofCharIndex: return Change(FSettings.EofChar, c);
    case kEvtCharIndex: return Change(FSettings.EvtChar, c);
    default: return;
  }
}

void TCommHandle::SetReadBufSize(int value) {
  CheckInactive();
  FReadBufSize = value;
}

void TCommHandle::SetWriteBufSize(int value) {
  CheckInactive();
  FWriteBufSize = value;
}

void TCommHandle::SetMonitorEvents(TCommEventTypes value) {
  CheckInactive();
  FMonitorEvents = value;
}

void TCommHandle::SethCommDev(int value) {
  CheckInactive();
  FhCommDev = value;
}

void TCommHandle::OpenConn() {
  if (IsDesigning()) return;
  // Relies on errno still holding the reason the device could not be opened, which TComm::OpenConn
  // preserves.
  if (FhCommDev == -1) ComError2(kOpCreateFile);
  // Must precede UpdateDCB below, which builds the termios from FSettings.
  FSettings.MarkParityErrors = FMonitorEvents.Contains(evError);
  {
    // The thread runs from its construction: a handler it calls may Read or Write at once, and
    // those look at FEventThread under the same lock.
    TLockGuard hold(FLock);
    FEventThread = std::make_unique<TCommEventThread>(this, FhCommDev.load(), FMonitorEvents);
  }
  UpdateCommTimeouts();
  UpdateDCB();
}

void TCommHandle::StopEventThread() {
  std::unique_ptr<TCommEventThread> thread;
  {
    TLockGuard hold(FLock);
    // Only the move happens under the lock. Waiting for the thread while holding FLock would
    // deadlock with a handler that calls Read or Write. From here on those two find FEventThread
    // null and skip their notifications.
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

void TCommHandle::CloseConn() {
  if (FhCommDev == -1) return;
  StopEventThread();
  int fd;
  {
    TLockGuard hold(FLock);
    // Read and Write hold FLock for their whole call, so this waits for a running one; later calls
    // see -1 and fail with EBADF instead of using a closed descriptor.
    fd = FhCommDev.exchange(-1);
  }
  // The event thread discards both queues when it ends; one left to end on its own cannot.
  ::tcflush(fd, TCIOFLUSH);
  // Exclusive mode would outlive us when another process (a simulator) keeps the device open.
  (void)::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

void TCommHandle::UpdateDataControlBlock() {
  if (GetActive() && FhCommDev != -1) UpdateDCB();
}

// Starts from the device's current attributes, so whatever BuildTermios leaves alone is kept.
// TCSANOW applies the change without waiting for pending output.
void TCommHandle::UpdateDCB() {
  const int fd = FhCommDev;
  termios attrs{};
  if (::tcgetattr(fd, &attrs) != 0) ComError2(kOpGetAttributes);
  BuildTermios(FSettings, attrs);
  if (::tcsetattr(fd, TCSANOW, &attrs) != 0) ComError2(kOpSetAttributes);
}

int TCommHandle::InQueCount() {
  const int fd = FhCommDev;
  return fd == -1 ? -1 : DeviceInQueCount(fd);
}

int TCommHandle::OutQueCount() {
  const int fd = FhCommDev;
  return fd == -1 ? -1 : DeviceOutQueCount(fd);
}

void TCommHandle::PurgeIn() {
  const int fd = FhCommDev;
  if (fd != -1) ::tcflush(fd, TCIFLUSH);
}

void TCommHandle::PurgeOut() {
  const int fd = FhCommDev;
  if (fd != -1) ::tcflush(fd, TCOFLUSH);
}

// Without a write timeout, the first successful write ends the call: if 60 of 100 bytes are taken,
// it returns 60. With a timeout it goes on from offset 60 until all are taken or the time, counted
// from the start of the call, is up.
int TCommHandle::Write(const void* Buf, int Count) {
  if (Count < 0) Count = 0;
  TLockGuard hold(FLock);
  const int fd = FhCommDev;
  const auto* data = static_cast<const char*>(Buf);
  const std::uint32_t start = GetTickCount();
  int done = 0;
  // Runs on every exit, exceptions included, and before `hold` releases the lock because it is
  // declared later. Nothing is reported when no byte was written.
  struct TReportDrain {
    TCommHandle& port;
    const int& done;
    ~TReportDrain() {
      if (done > 0 && port.FEventThread) port.FEventThread->TransmissionPending();
    }
  } report{*this, done};
  for (;;) {
    ssize_t n = fd == -1 ? (errno = EBADF, -1) : ::write(fd, data + done, static_cast<std::size_t>(Count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      if (done >= Count || Remaining(start, FWriteTimeout) == 0) return done;
      continue;
    }
    if (n == 0) {
      if (Count == 0) return 0;
      errno = EAGAIN;  // nothing taken: the same as no room
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN && FWriteTimeout > 0) {
      // The output queue is full for now: wait for room rather than fail at once.
      std::uint32_t left = Remaining(start, FWriteTimeout);
      // A wait that ends early without room is retried while time remains.
      if (left > 0 && (WaitWritable(fd, left) || Remaining(start, FWriteTimeout) > 0)) continue;
      errno = EAGAIN;
    }
    ComError2(kOpFileWrite);
  }
}

// Without a read timeout, returns what the first successful read gives. Otherwise it collects
// until Count bytes or the timeout, measured from the start and not from the last byte: asked for
// 10 with 4 arriving, it returns 4 once the time is up. No bytes at all raises EAGAIN.
int TCommHandle::Read(void* Buf, int Count) {
  if (Count <= 0) return 0;
  TLockGuard hold(FLock);
  const int fd = FhCommDev;
  auto* data = static_cast<char*>(Buf);
  const std::uint32_t start = GetTickCount();
  int done = 0;
  struct TReportTaken {
    TCommHandle& port;
    ~TReportTaken() {
      if (port.FEventThread) port.FEventThread->InputTaken();
    }
  } report{*this};
  while (done < Count) {
    ssize_t n = fd == -1 ? (errno = EBADF, -1) : ::read(fd, data + done, static_cast<std::size_t>(Count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      if (FReadTimeout <= 0) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const bool nothingThere = n == 0 || errno == EAGAIN;
    if (!nothingThere) ComError2(kOpFileRead);
    std::uint32_t left = Remaining(start, FReadTimeout);
    if (left == 0 || !WaitReadable(fd, left)) {
      if (done > 0) break;
      errno = EAGAIN;
      ComError2(kOpFileRead);
    }
    if (n == 0 && DeviceInQueCount(fd) <= 0) {
      // Readable but nothing to read: the line has hung up.
      if (done > 0) break;
      errno = EIO;
      ComError2(kOpFileRead);
    }
  }
  return done;
}

void TCommHandle::SetEscBreak(bool value) {
  const int fd = FhCommDev;
  // tcsendbreak ends the break itself, so false has nothing to do.
  if (value && fd != -1) ::tcsendbreak(fd, 0);
}

void TCommHandle::SetEsc(int index, bool value) {
  const int fd = FhCommDev;
  int lines = 0;
  if (fd == -1 || ::ioctl(fd, TIOCMGET, &lines) != 0) return;
  // Index 3 has an empty mask and leaves the lines as they were; the purge below then runs for
  // either `value`.
  if (index >= 1 && index < static_cast<int>(std::size(kEscLines))) {
    if (value) lines |= kEscLines[index];
    else lines &= ~kEscLines[index];
  }
  ::ioctl(fd, TIOCMSET, &lines);
  if (index == kEscPurgeIndex) ::tcflush(fd, TCIOFLUSH);
}

bool TCommHandle::GetModemState(int mask) {
  const int fd = FhCommDev;
  if (fd == -1) return false;
  int lines = 0;
  if (::ioctl(fd, TIOCMGET, &lines) != 0) ComError2(kOpModemLines);
  return (lines & mask) != 0;
}

void TCommHandle::HandleCommEvent(std::uint32_t Status) {
  // In this order; the line events first, then the received bytes, the event character and the
  // end of a transmission.
  const struct {
    std::uint32_t bit;
    TSharedEvent<TNotifyEvent> TCommHandle::*event;
  } lineEvents[] = {{kCommBreak, &TCommHandle::OnBreak}, {kCommCts, &TCommHandle::OnCts},
                    {kCommDsr, &TCommHandle::OnDsr},     {kCommError, nullptr},
                    {kCommRing, &TCommHandle::OnRing},   {kCommRlsd, &TCommHandle::OnRlsd}};
  for (const auto& e : lineEvents) {
    if (!(Status & e.bit)) continue;
    // OnError takes an extra argument and so cannot share the member-pointer type; the null entry
    // marks its place in the order.
    if (e.event == nullptr) OnError.Call(this, 0);
    else (this->*e.event).Call(this);
  }
  if (Status & kCommRxChar) {
    // Counted afresh because an earlier handler may have read the bytes or closed the port (-1).
    int count = InQueCount();
    if (count > 0) DoOnRxChar(count);
  }
  if (Status & kCommRxFlag) OnRxFlag.Call(this);
  if (Status & kCommTxEmpty) OnTxEmpty.Call(this);
}

// ---- TComm -------------------------------------------------------------------------------

TComm::TComm(TComponent* AOwner) : TCommHandle(AOwner) {}

// Closes here as well as in the base, because virtual calls made from the base destructor no
// longer reach TComm::CloseConn, which releases the lock.
TComm::~TComm() { CloseOnDestroy(); }

void TComm::SetDeviceName(const std::string& value) {
  CheckInactive();
  FDeviceName = value;
}

void TComm::SetLockDirectory(const std::string& value) {
  CheckInactive();
  FLockDirectory = value;
}

void TComm::OpenConn() {
  if (IsDesigning()) return;
  AcquireLock(FDeviceName, FLockDirectory);
  int fd = OpenSerialDevice(FDeviceName.c_str());
  // Gives the lock back and restores errno, which ReleaseLock may overwrite; the base OpenConn
  // then raises the error on seeing -1.
  if (fd == -1) {
    const int error = errno;
    ReleaseLock(FDeviceName, FLockDirectory);
    errno = error;
  }
  SethCommDev(fd);
  TCommHandle::OpenConn();
}

void TComm::CloseConn() {
  if (IsDesigning()) return;
  // Sampled before the base resets the descriptor. After a failed open it is false, so the lock is
  // not released a second time. The release comes last, so that nobody can take the lock while the
  // device is still open here.
  const bool open = GethCommDev() != -1;
  TCommHandle::CloseConn();
  if (open) ReleaseLock(FDeviceName, FLockDirectory);
}

}  // namespace smskit
