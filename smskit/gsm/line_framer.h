// TLineFramer: cuts the bytes a GSM device sends into lines, and into bodies of a known length.
// Pure: bytes in, lines out, no device and no threads. Both readers of a device use it: the AT
// engine's answer collector (lines end at LF, a CR before it is dropped) and the background
// parser of TGSM (lines end at CR; after a header it takes a body of a known length, which may
// hold line ends of its own).
//
// Bounded: a line longer than kMaxATLine is dropped, up to its end however long it goes on, and
// its bytes are counted; the framer never keeps more than kMaxATLine bytes of an unfinished line,
// nor more than its capacity of complete lines that nobody has taken yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smskit {

// Longest line kept while its end is awaited; a PDU line of GSM 07.05 is far shorter.
inline constexpr std::size_t kMaxATLine = 8192;

// How lines end. Any other control byte ends a run of text that is no line: it is dropped
// (the echo of a two-stage body ends with Ctrl-Z, for instance).
struct TLineEnding {
  char Terminator;  // the byte that ends a line
  bool CRInLine;    // CR belongs to the text of a line (one CR just before the terminator is dropped)
};
inline constexpr TLineEnding kAnswerLines{.Terminator = '\n', .CRInLine = true};
inline constexpr TLineEnding kDeviceLines{.Terminator = '\r', .CRInLine = false};

// One line or body, with its place in the byte stream: Start is the position of its first byte,
// End one past the last byte it consumed (its terminator included).
struct TFramedLine {
  std::string Text;
  std::uint64_t Start = 0;
  std::uint64_t End = 0;
  bool Body = false;
};

class TLineFramer {
 public:
  // `capacity`: bytes of complete lines kept while nobody takes them; beyond it the oldest
  // bytes go (and an unfinished line with them).
  explicit TLineFramer(TLineEnding ending, std::size_t capacity = std::size_t{1} << 20)
      : ending_(ending), capacity_(capacity) {}

  void Feed(std::string_view bytes);
  // The next complete line (or the body asked for), or false when none is complete yet.
  bool Next(TFramedLine& line);

  // The next item is a body of `length` bytes: after the line just taken, past its own CRs and
  // one LF, up to `length` bytes or to a CR (consumed), whichever comes first.
  void ExpectBody(std::size_t length);
  bool ExpectsBody() const { return bodyLength_ > 0; }

  // Forgets every byte kept and any body expected; the next byte fed is at `position`.
  void Clear(std::uint64_t position);
  void Clear() { Clear(position_ + buffer_.size()); }
  // Bytes kept, not yet cut into a line that was taken.
  std::size_t Buffered() const { return buffer_.size(); }
  char BufferedAt(std::size_t i) const { return buffer_[i]; }
  // Stream position of the next byte fed.
  std::uint64_t Position() const { return position_ + buffer_.size(); }
  // Bytes dropped (overlong lines, overflow) since the last call.
  std::size_t TakeDropped() {
    const std::size_t n = dropped_;
    dropped_ = 0;
    return n;
  }

 private:
  bool InLine(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 || (ending_.CRInLine && c == '\r');
  }
  void Consume(std::size_t n);
  bool NextBody(TFramedLine& line);

  TLineEnding ending_;
  std::size_t capacity_;
  std::string buffer_;          // bytes from position_ on
  std::uint64_t position_ = 0;  // stream position of buffer_[0]
  std::size_t scanned_ = 0;     // bytes of buffer_ known to hold no complete line
  bool skipping_ = false;       // dropping the rest of an overlong line
  std::size_t bodyLength_ = 0;  // a body is expected next
  bool bodyStarted_ = false;    // the header's own line end is behind us
  bool bodyLF_ = false;         // its LF too
  std::size_t dropped_ = 0;
};

}  // namespace smskit
