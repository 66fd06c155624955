#include "smskit/commconnect/comm_unix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "smskit/commconnect/commconnect_messages.h"
#include "smskit/connect/errors.h"

namespace smskit {

namespace {

struct TBaudrateEntry {
  int rate;
  speed_t speed;  // B0: the line cannot run at this rate
};

// In enumeration order. 256000 bit/s has no line speed; the nearest one, 230400, is used.
constexpr TBaudrateEntry kBaudrates[] = {
    {110, B110},     {300, B300},       {600, B600},     {1200, B1200},   {2400, B2400},
    {4800, B4800},   {9600, B9600},     {14400, B0},     {19200, B19200}, {38400, B38400},
    {56000, B0},     {57600, B57600},   {115200, B115200}, {128000, B0},  {256000, B230400},
};
static_assert(std::size(kBaudrates) == br256000 + 1);

constexpr tcflag_t kCharacterSizes[] = {0, CS5, CS6, CS7, CS8};  // by TDatabits; da4 refused

[[noreturn]] void Refuse(int message) { throw EComError(LoadMessage(message)); }

int RetryPoll(pollfd* fds, nfds_t count, int timeout) {
  int r;
  do r = ::poll(fds, count, timeout);
  while (r < 0 && errno == EINTR);
  return r;
}

bool WaitFor(int fd, short events, std::uint32_t milliseconds) {
  pollfd p{fd, events, 0};
  int timeout = milliseconds > 0x7fffffffu ? -1 : static_cast<int>(milliseconds);
  return RetryPoll(&p, 1, timeout) > 0;
}

}  // namespace

bool Int2BaudRate(int rate, TBaudrate& baud) {
  for (std::size_t i = 0; i < std::size(kBaudrates); ++i) {
    if (kBaudrates[i].rate == rate) {
      baud = static_cast<TBaudrate>(i);
      return true;
    }
  }
  return false;
}

int BaudRate2Int(TBaudrate baud) {
  auto i = static_cast<std::size_t>(baud);
  return i < std::size(kBaudrates) ? kBaudrates[i].rate : 0;
}

speed_t BaudrateSpeed(TBaudrate baud) {
  auto i = static_cast<std::size_t>(baud);
  return i < std::size(kBaudrates) ? kBaudrates[i].speed : B0;
}

std::uint32_t ModemLineEvents(TCommEventTypes monitored, int before, int after) {
  static constexpr struct {
    TCommEventType event;
    int line;
    std::uint32_t bit;
  } kLines[] = {{evCts, TIOCM_CTS, 0x0008}, {evDsr, TIOCM_DSR, 0x0010}, {evRing, TIOCM_RNG, 0x0100}};
  const int changed = before ^ after;
  std::uint32_t bits = 0;
  for (const auto& l : kLines)
    if (monitored.Contains(l.event) && (changed & l.line)) bits |= l.bit;
  return bits;
}

int DrainWaitMs(int queued, int bitsPerSecond) {
  constexpr int kBitsPerCharacter = 11;  // start, 8 data, parity, stop, rounded up
  constexpr long long kMin = 1, kMax = 1000;
  if (bitsPerSecond <= 0) bitsPerSecond = 9600;
  long long ms = static_cast<long long>(std::max(queued, 0)) * kBitsPerCharacter * 1000 / bitsPerSecond + 1;
  return static_cast<int>(std::clamp(ms, kMin, kMax));
}

int SpeedBitsPerSecond(speed_t speed) {
  static constexpr struct {
    speed_t speed;
    int rate;
  } kSpeeds[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
                 {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
                 {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (const auto& s : kSpeeds)
    if (s.speed == speed) return s.rate;
  return 0;
}

void BuildTermios(const TLineSettings& s, termios& attrs) {
  // Every refusal comes before the first change, so a refused setting leaves `attrs` as it was.
  if (s.Databits == da4 || s.Databits > da8) Refuse(sDatabitsNotSupported);
  if (s.Stopbits == sb15 || s.Stopbits > sb20) Refuse(sStopbitsNotSupported);
  if (s.Parity == paMark || s.Parity == paSpace || s.Parity > paSpace) Refuse(sParityNotSupported);
  if (s.FlowControl == fcDTR || s.FlowControl > fcDefault) Refuse(sFlowControlNotSupported);
  const speed_t speed = BaudrateSpeed(s.Baudrate);
  if (speed == B0) Refuse(sBaudrateNotSupported);

  termios t = attrs;
  const tcflag_t hardwareFlow = t.c_cflag & CRTSCTS;
  ::cfmakeraw(&t);

  const bool checkParity = s.Parity == paOdd || s.Parity == paEven;
  t.c_iflag |= IGNBRK;
  // Marking parity errors makes the line discipline double every received 0xFF byte, so it is
  // asked for only where there can be parity errors to mark.
  if (s.MarkParityErrors && checkParity) {
    t.c_iflag &= ~IGNPAR;
    t.c_iflag |= PARMRK;
  } else {
    t.c_iflag |= IGNPAR;
    t.c_iflag &= ~PARMRK;
  }
  if (checkParity) t.c_iflag |= INPCK;
  else t.c_iflag &= ~INPCK;

  if (s.FlowControl == fcSoftware) t.c_iflag |= IXON | IXOFF | IXANY;
  else if (s.FlowControl != fcDefault) t.c_iflag &= ~(IXON | IXOFF | IXANY);

  t.c_cflag |= CREAD | HUPCL | CLOCAL;
  t.c_cflag = (t.c_cflag & ~CSIZE) | kCharacterSizes[s.Databits];
  if (s.Stopbits == sb20) t.c_cflag |= CSTOPB;
  else t.c_cflag &= ~CSTOPB;
  if (s.Parity == paNone) t.c_cflag &= ~(PARENB | PARODD);
  else if (s.Parity == paOdd) t.c_cflag |= PARENB | PARODD;
  else t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
  t.c_cflag &= ~CRTSCTS;
  if (s.FlowControl == fcCTS) t.c_cflag |= CRTSCTS;
  else if (s.FlowControl == fcDefault) t.c_cflag |= hardwareFlow;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);

  t.c_lflag &= ~ICANON;
  t.c_cc[VEOF] = s.EofChar;
  t.c_cc[VSTART] = s.XonChar;
  t.c_cc[VSTOP] = s.XoffChar;
  t.c_cc[VINTR] = s.EvtChar;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  attrs = t;
}

int OpenSerialDevice(const char* device) {
  int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Programs that guard a port with flock instead of a lock file are kept out too; a device or
  // file system without flock support is simply not held this way.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    errno = EBUSY;
    return -1;
  }
  // Exclusive mode makes later opens by others fail (except for privileged processes); a device
  // that does not know it is used as it is.
  (void)::ioctl(fd, TIOCEXCL);
  return fd;
}

int DeviceInQueCount(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

int DeviceOutQueCount(int fd) {
  int count = 0;
  return ::ioctl(fd, TIOCOUTQ, &count) == 0 ? count : -1;
}

bool WaitReadable(int fd, std::uint32_t milliseconds) { return WaitFor(fd, POLLIN, milliseconds); }
bool WaitWritable(int fd, std::uint32_t milliseconds) { return WaitFor(fd, POLLOUT, milliseconds); }

}  // namespace smskit
