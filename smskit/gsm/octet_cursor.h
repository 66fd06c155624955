// A small cursor over TPDU octets for the field decoders: every read is checked against the end
// of the data, so a short PDU is a clear EGSMError ("PDU too short") and never an out-of-bounds read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace smskit {

[[noreturn]] void RaisePDUTooShort();

class TOctetReader {
 public:
  explicit TOctetReader(std::string_view data, std::size_t pos = 0) : data_(data), pos_(pos) {
    if (pos_ > data_.size()) RaisePDUTooShort();
  }

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  std::string_view Data() const { return data_; }

  // Raises EGSMError when fewer than n octets are left.
  void Need(std::size_t n) const {
    if (n > Remaining()) RaisePDUTooShort();
  }
  std::uint8_t Octet() {
    Need(1);
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::uint8_t Peek() const {
    Need(1);
    return static_cast<std::uint8_t>(data_[pos_]);
  }
  std::string_view Octets(std::size_t n) {
    Need(n);
    std::string_view v = data_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  // Everything left; the cursor moves to the end.
  std::string_view Rest() {
    std::string_view v = data_.substr(pos_);
    pos_ = data_.size();
    return v;
  }
  void Skip(std::size_t n) {
    Need(n);
    pos_ += n;
  }

 private:
  std::string_view data_;
  std::size_t pos_;
};

}  // namespace smskit
