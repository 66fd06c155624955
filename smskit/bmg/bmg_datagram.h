// BMG datagrams: STX, a two-digit command code, TAB, each parameter followed by a TAB, two
// hexadecimal checksum digits, ETX. The checksum is the sum of the bytes from the STX through the
// last TAB, modulo 256 (the STX counts, unlike in EMI).
//
// These routines are shared by the client (TBMG) and the simulated gateway; they never raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace smskit {

inline constexpr char kBMGSTX = '\x02';
inline constexpr char kBMGETX = '\x03';
inline constexpr char kBMGTAB = '\t';

// Parameters of a datagram, in order; an empty list stands for "no parameters".
using TBMGParams = std::vector<std::string>;

// The sum of the bytes of `text` modulo 256.
std::uint8_t BMGCheckSum(const std::string& text);

// The body of a datagram: the code as "%.2d", TAB, then each parameter and a TAB.
std::string BMGPrepareParams(std::uint8_t code, const TBMGParams& params);
// The inverse split. Only a text of at least 3 characters whose third is a TAB is split (true);
// otherwise code and params are left as they are (false). Text after the last TAB is ignored.
bool BMGRetrieveParams(const std::string& text, std::uint8_t& code, TBMGParams& params);

// STX + body + the two upper-case checksum digits + ETX.
std::string BMGFrame(const std::string& body);

// Every byte of 128 or more and every STX, ETX and TAB becomes a blank.
std::string BMGStrip8bit(std::string text);

// True when `s` holds a TAB, STX or ETX, which would change the shape of a datagram.
bool BMGHoldsFraming(const std::string& s);

enum TBMGFrameStatus { bfsOK, bfsTooShort, bfsBadCheckSum };

// Checks a frame cut by TBMGDatagramCutter (STX through ETX). On bfsOK `body` is the text
// without STX, checksum and ETX. Frames of 3 characters or fewer (ETX not counted) are too short;
// checksum digits are read in either case.
TBMGFrameStatus BMGValidateFrame(const std::string& frame, std::string& body);

// Cuts a byte stream into frames from an STX through the next ETX.
//  - Bytes before an STX are dropped (they can never be part of a frame).
//  - An STX before the first ETX starts the frame again, so a frame whose ETX was lost does not
//    swallow the next one.
//  - A frame that grows beyond `limit` bytes without an ETX is dropped; TakeDropped() gives the
//    bytes dropped that way since its last call.
class TBMGDatagramCutter {
 public:
  static constexpr std::size_t kDefaultLimit = 64 * 1024;

  explicit TBMGDatagramCutter(std::size_t limit = kDefaultLimit) : Limit(limit) {}

  // Appends the bytes and returns every complete frame now in the buffer, in order.
  std::vector<std::string> Feed(const std::string& bytes);
  void Clear() { Buffer.clear(); }
  std::size_t Pending() const { return Buffer.size(); }
  std::size_t TakeDropped() {
    std::size_t d = Dropped;
    Dropped = 0;
    return d;
  }

 private:
  std::size_t Limit;
  std::string Buffer;  // empty, or starting with an STX
  std::size_t Dropped = 0;
};

}  // namespace smskit
