// Ringing tones of Nokia Smart Messaging (port 5505, multipart item 3): a bit-packed list of
// commands, each made of command parts; the sound part holds a song of patterns, each pattern a
// list of instructions (notes, scale, style, tempo, volume). The whole structure is kept as a
// tree that can be inspected, changed, converted to and from RTTTL text and encoded again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/xsms/bit_stream.h"
#include "smskit/xsms/smart_message.h"

namespace smskit {

// Instructions of a pattern. Decode and Encode read and write the fields after the 3-bit code.
class TSMRTInstruction : public TObject {
 public:
  virtual void Decode(TBitStream& stream) = 0;
  virtual void Encode(TBitStream& stream) const = 0;
  // Reads the code and the fields; codes 0, 6 and 7 raise "Bad ringing tone format".
  static std::unique_ptr<TSMRTInstruction> CreateFromStream(TBitStream& stream);
};

enum TSMRTNoteValue : std::uint8_t {
  rtnPause, rtnC, rtnCis, rtnD, rtnDis, rtnE, rtnF, rtnFis, rtnG, rtnGis, rtnA, rtnAis, rtnH,
};

class TSMRTNote : public TSMRTInstruction {
 public:
  TSMRTNote() = default;
  TSMRTNote(std::uint8_t note, std::uint8_t duration, std::uint8_t specifier)
      : Note(note), Duration(duration), DurationSpecifier(specifier) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  std::uint8_t Note = 0;               // 4 bits: 0 pause, 1 C ... 12 B (TSMRTNoteValue)
  std::uint8_t Duration = 0;           // 3 bits: 0 whole ... 5 thirty-second
  std::uint8_t DurationSpecifier = 0;  // 2 bits: 0 none, 1 dotted, 2 double dotted, 3 two-thirds
};

class TSMRTScale : public TSMRTInstruction {
 public:
  TSMRTScale() = default;
  explicit TSMRTScale(std::uint8_t scale) : Scale(scale) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  std::uint8_t Scale = 0;  // 2 bits: RTTTL octaves 4 to 7
};

class TSMRTStyle : public TSMRTInstruction {
 public:
  TSMRTStyle() = default;
  explicit TSMRTStyle(std::uint8_t style) : Style(style) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  std::uint8_t Style = 0;  // 2 bits: 0 natural, 1 continuous, 2 staccato
};

class TSMRTTempo : public TSMRTInstruction {
 public:
  TSMRTTempo() = default;
  explicit TSMRTTempo(std::uint8_t tempo) : Tempo(tempo) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  // Beats per minute of an index (clamped to 0..31).
  static int DecodeBeatsPerMin(int index);
  // The first index whose beats per minute are at least the given ones; 31 when none is.
  static std::uint8_t EncodeBeatsPerMin(int beatsPerMin);

  std::uint8_t Tempo = 0;  // 5 bits: index into the beats-per-minute table
};

class TSMRTVolume : public TSMRTInstruction {
 public:
  TSMRTVolume() = default;
  explicit TSMRTVolume(std::uint8_t volume) : Volume(volume) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  std::uint8_t Volume = 0;  // 4 bits
};

class TSMRTPattern : public TObject {
 public:
  virtual void Decode(TBitStream& stream);
  // Writes at most 255 instructions.
  virtual void Encode(TBitStream& stream) const;

  std::uint8_t PatternId = 0;  // 2 bits
  std::uint8_t LoopValue = 0;  // 4 bits
  std::vector<std::unique_ptr<TSMRTInstruction>> Instructions;
};

// Command parts. Decode and Encode read and write what follows the 7-bit part code.
class TSMRTCommandPart : public TObject {
 public:
  virtual void Decode(TBitStream&) {}
  virtual void Encode(TBitStream&) const {}
  // Reads the part code and the part; an unknown code raises "Bad ringing tone format".
  static std::unique_ptr<TSMRTCommandPart> CreateFromStream(TBitStream& stream);
};

// Marks a ringing tone programming command.
class TSMRTRingingTone : public TSMRTCommandPart {};

// Switches the stream to 16-bit title characters.
class TSMRTUnicode : public TSMRTCommandPart {
 public:
  void Decode(TBitStream& stream) override { stream.Unicode = true; }
  void Encode(TBitStream& stream) const override { stream.Unicode = true; }
};

class TSMRTCancel : public TSMRTCommandPart {
 public:
  TSMRTCancel() = default;
  explicit TSMRTCancel(std::uint8_t part) : CancelledPart(part) {}
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  std::uint8_t CancelledPart = 0;  // 7-bit code; cancelling 34 (Unicode) ends 16-bit titles
};

// A sound: the song type (3 bits, written by Encode) and the song.
class TSMRTSound : public TSMRTCommandPart {
 public:
  // Reads the song type and the song; types 0, 6 and 7 raise "Bad ringing tone format".
  static std::unique_ptr<TSMRTSound> CreateFromStream(TBitStream& stream);
  // Writes the song type of this class; another class raises "Ringing code encoding error".
  void EncodeType(TBitStream& stream) const;
  // The song type; a song adds its content.
  void Encode(TBitStream& stream) const override { EncodeType(stream); }
  [[noreturn]] static void UnsupportedSongType();
};

class TSMRTTemporarySong : public TSMRTSound {
 public:
  void Decode(TBitStream& stream) override;
  // Writes at most 255 patterns.
  void Encode(TBitStream& stream) const override;

  std::vector<std::unique_ptr<TSMRTPattern>> Patterns;

 protected:
  void DecodePatterns(TBitStream& stream);
  void EncodePatterns(TBitStream& stream) const;
};

class TSMRTBasicSong : public TSMRTTemporarySong {
 public:
  void Decode(TBitStream& stream) override;
  void Encode(TBitStream& stream) const override;

  const std::u16string& GetTitle() const { return title_; }
  // Keeps the first 15 characters (a surrogate pair is not split).
  void SetTitle(std::u16string_view value);

 private:
  std::u16string title_;
};

// Song types the codec knows but does not read: decoding raises "Unsupported song type", and so
// does encoding after the song type.
class TSMRTUnsupportedSong : public TSMRTSound {
 public:
  void Decode(TBitStream&) override { UnsupportedSongType(); }
  void Encode(TBitStream& stream) const override;
};
class TSMRTMidiSong : public TSMRTUnsupportedSong {};
class TSMRTDigitisedSong : public TSMRTUnsupportedSong {};
class TSMRTPolyphonicSong : public TSMRTUnsupportedSong {};

class TSMRTCommand : public TObject {
 public:
  virtual void Decode(TBitStream& stream);
  // Writes at most 255 parts.
  virtual void Encode(TBitStream& stream) const;

  std::vector<std::unique_ptr<TSMRTCommandPart>> Parts;
};

class TSMRingingTone : public TSmartMessage {
 public:
  // Commands back to back, then an octet 0. A failed decode keeps the commands completed before.
  std::string Encode() const override;
  void Decode(std::string_view data) override;

  // RTTTL text (UTF-8), name:settings:notes. SetRTTTL replaces the tone and raises "Bad RTTTL
  // format" (changing nothing) unless the text has exactly three colon-separated sections;
  // GetRTTTL is empty for a tone that is not a ringing tone command with a song.
  std::string GetRTTTL() const;
  void SetRTTTL(std::string_view text);

  // The song of a tone shaped as SetRTTTL builds it (first command: ringing tone part, then a
  // basic or temporary song), or nullptr.
  const TSMRTTemporarySong* Song() const;

  std::vector<std::unique_ptr<TSMRTCommand>> Commands;
};

}  // namespace smskit
