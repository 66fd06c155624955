// A stream over a file. The mode combines an access (fmCreate, fmOpenRead, fmOpenWrite,
// fmOpenReadWrite, optionally fmOpenOrCreate) with a share mode that other openers of the same
// file must respect. Share modes are advisory whole-file locks (flock), taken without waiting:
//   fmShareExclusive   nobody else may open the file with a lock;
//   fmShareDenyWrite   a writer keeps every other writer out; readers may share;
//   fmShareDenyNone    (and fmShareCompat) no restriction beyond those of the others.
// So two writers that both ask for fmShareDenyWrite (a log file, say) never write one file at
// once: the second is refused with EFOpenError. Openers that take no lock (readers with
// fmShareDenyNone) are never refused.
#pragma once

#include <cstdint>
#include <string>

#include "smskit/platform/streams.h"

namespace smskit {

enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  // Creates the file, or empties one that exists (only once the share lock is held).
  fmCreate = 0xFF00,
  // With fmOpenWrite or fmOpenReadWrite: create the file when it is missing, keep it otherwise.
  fmOpenOrCreate = 0x10000,
};

class TFileStream : public TStream {
 public:
  // Raises EFCreateError (fmCreate) or EFOpenError with the system's reason.
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t size) override;

  const std::string& GetFileName() const { return fileName_; }
  int GetHandle() const { return fd_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

}  // namespace smskit
