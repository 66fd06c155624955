/*
 * Builds exact transfers, copying and size queries on the virtual Read, Write and Seek, and
 * implements these three over a string. The memory stream shares one position between reading and
 * writing. That position may lie past the end, where reads give nothing and a write first fills
 * the gap.
 */
#include "smskit/platform/streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "smskit/platform/exceptions.h"

namespace smskit {

std::int64_t TStream::GetSize() {
  // Measures by seeking to the end, then restores the position.
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    std::size_t n = Read(p + done, count - done);
    // A short read is retried for the rest; zero bytes means no progress, so the loop would never
    // end without the exception.
    if (n == 0) throw EReadError("Stream read error");
    done += n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    std::size_t n = Write(p + done, count - done);
    if (n == 0) throw EWriteError("Stream write error");
    done += n;
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  std::vector<char> buf(static_cast<std::size_t>(std::min<std::int64_t>(count, 64 * 1024)) + 1);
  std::int64_t left = count;
  while (left > 0) {
    // 100000 bytes go in pieces of 65537 and 34463. If the source runs out, pieces already written
    // stay written.
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (pos_ >= data_.size()) return 0;
  std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (pos_ > data_.size()) data_.resize(pos_, '\0');
  // Writing 4 bytes at position 3 of 5 replaces 2 and grows the data to 7.
  std::size_t overlap = std::min(count, data_.size() - pos_);
  data_.replace(pos_, overlap, static_cast<const char*>(buffer), count);
  pos_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<std::int64_t>(pos_)
                                                                      : static_cast<std::int64_t>(data_.size());
  std::int64_t p = base + offset;
  if (p < 0) p = 0;
  pos_ = static_cast<std::size_t>(p);
  return p;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  if (pos_ > data_.size()) pos_ = data_.size();
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

}  // namespace smskit
