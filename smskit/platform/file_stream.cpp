/*
 * Implements a file stream on a POSIX descriptor that carries an advisory flock, if the mode asks
 * for one, from construction to destruction. The constructor opens the file, takes the lock
 * without waiting and only then empties the file if asked to create; the other methods work on
 * that descriptor. Failures to open, seek or resize raise exceptions, whereas Read and Write
 * report them as a count of 0.
 */
#include "smskit/platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {

constexpr unsigned kAccessMask = 0x0003;
constexpr unsigned kShareMask = 0x00F0;

// The flock operation for an access and a share mode, or 0 for none (see the header).
int LockFor(bool writer, unsigned share) {
  // A writer takes at least a shared lock even with fmShareDenyNone, so it collides with a holder
  // of an exclusive lock yet coexists with other such writers.
  switch (share) {
    case fmShareExclusive:
      return LOCK_EX;
    case fmShareDenyWrite:
      return writer ? LOCK_EX : LOCK_SH;
    default:
      return writer ? LOCK_SH : 0;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  // fmCreate spans several bits, so all of them must be set; share bits may be added, as in
  // 0xFF20, which masks to fmShareDenyWrite.
  const bool create = (mode & fmCreate) == fmCreate;
  const unsigned access = create ? fmOpenReadWrite : mode & kAccessMask;
  int flags = O_CLOEXEC | O_NOCTTY;
  flags |= access == fmOpenRead ? O_RDONLY : access == fmOpenWrite ? O_WRONLY : O_RDWR;
  // Never truncate on open: the file may belong to a writer whose lock we are about to meet.
  if (create || ((mode & fmOpenOrCreate) && access != fmOpenRead)) flags |= O_CREAT;

  auto fail = [&](int error) {
    std::string reason = error == EWOULDBLOCK ? "The file is in use by another process" : std::strerror(error);
    if (create) throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName_, reason));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName_, reason));
  };

  do {
    fd_ = ::open(fileName_.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(errno);

  int error = 0;
  int lock = LockFor(access != fmOpenRead, mode & kShareMask);
  if (lock != 0) {
    while (::flock(fd_, lock | LOCK_NB) != 0) {
      if (errno != EINTR) {
        error = errno;
        break;
      }
    }
  }
  // Emptying waits for the lock, so a refused create leaves the holder's data intact.
  if (error == 0 && create && ::ftruncate(fd_, 0) != 0) error = errno;
  // A throwing constructor runs no destructor, so the descriptor is closed here; the error was
  // saved first because close may change errno.
  if (error != 0) {
    ::close(fd_);
    fd_ = -1;
    fail(error);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

// End of file and a failed read both give 0, and a short count is possible.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  ssize_t n;
  do {
    n = ::write(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) throw EStreamError(Format("Cannot seek in file \"%s\". %s", fileName_, std::strerror(errno)));
  return pos;
}

std::int64_t TFileStream::GetSize() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw EStreamError(Format("Cannot read the size of file \"%s\". %s", fileName_, std::strerror(errno)));
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError(Format("Cannot change the size of file \"%s\". %s", fileName_, std::strerror(errno)));
}

}  // namespace smskit
