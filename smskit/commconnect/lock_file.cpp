#include "smskit/commconnect/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "smskit/commconnect/commconnect_messages.h"
#include "smskit/connect/errors.h"

namespace smskit {

namespace {

// Lock files are readable by everybody (other programs check them) and writable by the owner.
constexpr mode_t kLockFileMode = 0644;
// Rounds of "create, or inspect and replace a stale lock" before giving up; each round fails only
// when another process changed the lock meanwhile.
constexpr int kLockAttempts = 4;

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return FFd; }

 private:
  int FFd;
};

void MakeDirectories(const std::string& directory) {
  // Failures are not reported here: creating the lock file reports them with the directory.
  for (std::size_t pos = 1; pos <= directory.size(); ++pos) {
    if (pos == directory.size() || directory[pos] == '/') ::mkdir(directory.substr(0, pos).c_str(), 0755);
  }
}

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  if (::getsid(static_cast<pid_t>(pid)) >= 0) return true;
  return errno == EPERM;  // it exists, in a session we may not query
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReadSome(int fd) {
  char buf[128];
  std::string text;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() >= 64) break;  // the first line is all that matters
  }
  return text;
}

[[noreturn]] void RaiseLocked(const std::string& device) { throw EComError(LoadMessage(sDeviceLocked, device)); }

[[noreturn]] void RaiseNotWritable(const std::string& directory, int error) {
  throw EFCreateError(LoadMessage(sLockDirectoryNotWritable, directory, std::strerror(error)));
}

// Creates `path` holding our lock text, atomically: the text is written to a private temporary
// file that is then hard-linked to `path` (link fails if `path` exists, and never follows a
// symbolic link). Returns 0, or the errno of the failure (EEXIST: somebody holds a lock).
int CreateLockFile(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::string temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), flags, kLockFileMode);
  if (fd < 0 && errno == EEXIST) {  // left behind by a process that died here with our pid
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), flags, kLockFileMode);
  }
  if (fd < 0) return errno == EEXIST ? EBUSY : errno;
  int error = 0;
  if (::fchmod(fd, kLockFileMode) != 0 || !WriteAll(fd, LockFileText(::getpid()))) error = errno ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::link(temp.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temp.c_str());
  return error;
}

}  // namespace

std::string LockFileName(const std::string& directory, const std::string& device) {
  std::string::size_type slash = device.find_last_of('/');
  std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
  std::string dir = directory;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/LCK.." + base;
}

std::string LockFileText(long pid) {
  std::string digits = std::to_string(pid);
  return std::string(digits.size() < 10 ? 10 - digits.size() : 0, ' ') + digits + "\n";
}

long ParseLockFileText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  long pid = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (pid > 99999999L) return -1;  // longer than any process id
    pid = pid * 10 + (text[i] - '0');
  }
  if (digits == 0 || pid == 0) return -1;
  return pid;
}

void AcquireLock(const std::string& device, const std::string& directory) {
  MakeDirectories(directory);
  const std::string path = LockFileName(directory, device);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int error = CreateLockFile(path);
    if (error == 0) return;
    if (error != EEXIST) RaiseNotWritable(directory, error);

    TFd existing(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (existing.get() < 0) {
      if (errno == ENOENT) continue;  // removed meanwhile: try again
      throw EFOpenError(LoadMessage(sLockFileUnreadable, path, std::strerror(errno)));
    }
    // Whoever replaces a stale lock holds flock on it; one that is held is being replaced or is
    // held by its owner's program, so it is not ours to take.
    if (::flock(existing.get(), LOCK_EX | LOCK_NB) != 0) RaiseLocked(device);
    struct stat opened {}, current {};
    if (::fstat(existing.get(), &opened) != 0 || ::lstat(path.c_str(), &current) != 0 ||
        opened.st_ino != current.st_ino || opened.st_dev != current.st_dev)
      continue;  // replaced while we looked: look again
    if (ProcessAlive(ParseLockFileText(ReadSome(existing.get())))) RaiseLocked(device);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseNotWritable(directory, errno);
    error = CreateLockFile(path);
    if (error == 0) return;
    if (error != EEXIST) RaiseNotWritable(directory, error);
  }
  RaiseLocked(device);
}

void ReleaseLock(const std::string& device, const std::string& directory) {
  const std::string path = LockFileName(directory, device);
  TFd existing(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (existing.get() < 0) return;
  if (ParseLockFileText(ReadSome(existing.get())) == static_cast<long>(::getpid())) ::unlink(path.c_str());
}

}  // namespace smskit
