// Seekable byte streams. `ReadBuffer`/`WriteBuffer` move exactly the bytes asked for or raise
// EReadError/EWriteError; `Read`/`Write` move what they can and say how much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace smskit {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t size);
  std::int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }

  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  // Copies count bytes from source's position (all of source, from its start, when count is 0).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream over memory it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  void Clear();
  const std::string& GetData() const { return data_; }
  const char* GetMemory() const { return data_.data(); }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// A memory stream whose content is read and set as a string.
class TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string data) : TMemoryStream(std::move(data)) {}
  const std::string& GetDataString() const { return GetData(); }
};

}  // namespace smskit
