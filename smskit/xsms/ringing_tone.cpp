#include "smskit/xsms/ringing_tone.h"

#include <algorithm>
#include <array>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {
namespace {

// Command part codes (7 bits), song types and instruction codes (3 bits).
enum : std::uint8_t { kPartCancel = 5, kPartSound = 29, kPartUnicode = 34, kPartRingingTone = 37 };
enum : std::uint8_t { kSongBasic = 1, kSongTemporary = 2, kSongMidi = 3, kSongDigitised = 4, kSongPolyphonic = 5 };
enum : std::uint8_t { kNote = 1, kScale = 2, kStyle = 3, kTempo = 4, kVolume = 5 };
constexpr std::size_t kMaxCount = 255;  // an 8-bit count field

constexpr std::array<int, 32> kBeatsPerMin = {25,  28,  31,  35,  40,  45,  50,  56,  63,  70,  80,
                                              90,  100, 112, 125, 140, 160, 180, 200, 225, 250, 285,
                                              320, 355, 400, 450, 500, 565, 635, 715, 800, 900};

[[noreturn]] void BadFormat() { GSMErrorFmt(sRingingFormat); }
[[noreturn]] void EncodingError() { GSMErrorFmt(sRingingEncoding); }

template <class T>
bool Is(const TObject& object) {
  return dynamic_cast<const T*>(&object) != nullptr;
}

template <class T>
std::unique_ptr<T> Decoded(TBitStream& stream) {
  auto object = std::make_unique<T>();
  object->Decode(stream);
  return object;
}

std::uint8_t Bits(TBitStream& stream, std::uint8_t count) { return static_cast<std::uint8_t>(stream.GetBits(count)); }

}  // namespace

// Instructions.

std::unique_ptr<TSMRTInstruction> TSMRTInstruction::CreateFromStream(TBitStream& stream) {
  switch (stream.GetBits(3)) {
    case kNote: return Decoded<TSMRTNote>(stream);
    case kScale: return Decoded<TSMRTScale>(stream);
    case kStyle: return Decoded<TSMRTStyle>(stream);
    case kTempo: return Decoded<TSMRTTempo>(stream);
    case kVolume: return Decoded<TSMRTVolume>(stream);
    default: BadFormat();
  }
}

void TSMRTNote::Decode(TBitStream& stream) {
  Note = Bits(stream, 4);
  Duration = Bits(stream, 3);
  DurationSpecifier = Bits(stream, 2);
}

void TSMRTNote::Encode(TBitStream& stream) const {
  stream.PutBits(Note, 4);
  stream.PutBits(Duration, 3);
  stream.PutBits(DurationSpecifier, 2);
}

void TSMRTScale::Decode(TBitStream& stream) { Scale = Bits(stream, 2); }
void TSMRTScale::Encode(TBitStream& stream) const { stream.PutBits(Scale, 2); }
void TSMRTStyle::Decode(TBitStream& stream) { Style = Bits(stream, 2); }
void TSMRTStyle::Encode(TBitStream& stream) const { stream.PutBits(Style, 2); }
void TSMRTTempo::Decode(TBitStream& stream) { Tempo = Bits(stream, 5); }
void TSMRTTempo::Encode(TBitStream& stream) const { stream.PutBits(Tempo, 5); }
void TSMRTVolume::Decode(TBitStream& stream) { Volume = Bits(stream, 4); }
void TSMRTVolume::Encode(TBitStream& stream) const { stream.PutBits(Volume, 4); }

int TSMRTTempo::DecodeBeatsPerMin(int index) { return kBeatsPerMin[static_cast<std::size_t>(std::clamp(index, 0, 31))]; }

std::uint8_t TSMRTTempo::EncodeBeatsPerMin(int beatsPerMin) {
  const auto it = std::lower_bound(kBeatsPerMin.begin(), kBeatsPerMin.end(), beatsPerMin);
  return static_cast<std::uint8_t>(it == kBeatsPerMin.end() ? 31 : it - kBeatsPerMin.begin());
}

// Patterns.

void TSMRTPattern::Decode(TBitStream& stream) {
  if (stream.GetBits(3) != 0) BadFormat();
  PatternId = Bits(stream, 2);
  LoopValue = Bits(stream, 4);
  const std::uint32_t count = stream.GetBits(8);
  Instructions.clear();
  for (std::uint32_t i = 0; i < count; ++i) Instructions.push_back(TSMRTInstruction::CreateFromStream(stream));
}

void TSMRTPattern::Encode(TBitStream& stream) const {
  const std::size_t count = std::min(Instructions.size(), kMaxCount);
  stream.PutBits(0, 3);
  stream.PutBits(PatternId, 2);
  stream.PutBits(LoopValue, 4);
  stream.PutBits(static_cast<std::uint32_t>(count), 8);
  for (std::size_t i = 0; i < count; ++i) {
    const TSMRTInstruction& instruction = *Instructions[i];
    std::uint8_t code;
    if (Is<TSMRTNote>(instruction)) code = kNote;
    else if (Is<TSMRTScale>(instruction)) code = kScale;
    else if (Is<TSMRTStyle>(instruction)) code = kStyle;
    else if (Is<TSMRTTempo>(instruction)) code = kTempo;
    else if (Is<TSMRTVolume>(instruction)) code = kVolume;
    else EncodingError();
    stream.PutBits(code, 3);
    instruction.Encode(stream);
  }
}

// Command parts.

std::unique_ptr<TSMRTCommandPart> TSMRTCommandPart::CreateFromStream(TBitStream& stream) {
  switch (stream.GetBits(7)) {
    case kPartCancel: return Decoded<TSMRTCancel>(stream);
    case kPartRingingTone: return Decoded<TSMRTRingingTone>(stream);
    case kPartUnicode: return Decoded<TSMRTUnicode>(stream);
    case kPartSound: return TSMRTSound::CreateFromStream(stream);
    default: BadFormat();
  }
}

void TSMRTCancel::Decode(TBitStream& stream) {
  CancelledPart = Bits(stream, 7);
  if (CancelledPart == kPartUnicode) stream.Unicode = false;
}

void TSMRTCancel::Encode(TBitStream& stream) const {
  stream.PutBits(CancelledPart, 7);
  if (CancelledPart == kPartUnicode) stream.Unicode = false;
}

std::unique_ptr<TSMRTSound> TSMRTSound::CreateFromStream(TBitStream& stream) {
  switch (stream.GetBits(3)) {
    case kSongBasic: return Decoded<TSMRTBasicSong>(stream);
    case kSongTemporary: return Decoded<TSMRTTemporarySong>(stream);
    case kSongMidi: return Decoded<TSMRTMidiSong>(stream);
    case kSongDigitised: return Decoded<TSMRTDigitisedSong>(stream);
    case kSongPolyphonic: return Decoded<TSMRTPolyphonicSong>(stream);
    default: BadFormat();
  }
}

void TSMRTSound::EncodeType(TBitStream& stream) const {
  std::uint8_t type;
  if (Is<TSMRTBasicSong>(*this)) type = kSongBasic;
  else if (Is<TSMRTTemporarySong>(*this)) type = kSongTemporary;
  else if (Is<TSMRTMidiSong>(*this)) type = kSongMidi;
  else if (Is<TSMRTDigitisedSong>(*this)) type = kSongDigitised;
  else if (Is<TSMRTPolyphonicSong>(*this)) type = kSongPolyphonic;
  else EncodingError();
  stream.PutBits(type, 3);
}

void TSMRTSound::UnsupportedSongType() { GSMErrorFmt(sRingingSongType); }

void TSMRTUnsupportedSong::Encode(TBitStream& stream) const {
  EncodeType(stream);
  UnsupportedSongType();
}

void TSMRTTemporarySong::DecodePatterns(TBitStream& stream) {
  const std::uint32_t count = stream.GetBits(8);
  Patterns.clear();
  for (std::uint32_t i = 0; i < count; ++i) Patterns.push_back(Decoded<TSMRTPattern>(stream));
}

void TSMRTTemporarySong::EncodePatterns(TBitStream& stream) const {
  const std::size_t count = std::min(Patterns.size(), kMaxCount);
  stream.PutBits(static_cast<std::uint32_t>(count), 8);
  for (std::size_t i = 0; i < count; ++i) Patterns[i]->Encode(stream);
}

void TSMRTTemporarySong::Decode(TBitStream& stream) { DecodePatterns(stream); }

void TSMRTTemporarySong::Encode(TBitStream& stream) const {
  EncodeType(stream);
  EncodePatterns(stream);
}

void TSMRTBasicSong::SetTitle(std::u16string_view value) {
  std::size_t n = std::min<std::size_t>(value.size(), 15);
  if (n < value.size() && n > 0 && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF) --n;
  title_.assign(value.substr(0, n));
}

void TSMRTBasicSong::Decode(TBitStream& stream) {
  const std::uint32_t length = stream.GetBits(4);
  std::u16string title;
  for (std::uint32_t i = 0; i < length; ++i) title.push_back(static_cast<char16_t>(stream.GetBits(stream.Unicode ? 16 : 8)));
  title_ = std::move(title);
  DecodePatterns(stream);
}

void TSMRTBasicSong::Encode(TBitStream& stream) const {
  EncodeType(stream);
  stream.PutBits(static_cast<std::uint32_t>(title_.size()), 4);
  for (char16_t c : title_) stream.PutBits(stream.Unicode ? c : (c & 0xFFu), stream.Unicode ? 16 : 8);
  EncodePatterns(stream);
}

// Commands.

void TSMRTCommand::Decode(TBitStream& stream) {
  const std::uint32_t count = stream.GetBits(8);
  Parts.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    Parts.push_back(TSMRTCommandPart::CreateFromStream(stream));
    stream.SkipFillers();
  }
}

void TSMRTCommand::Encode(TBitStream& stream) const {
  const std::size_t count = std::min(Parts.size(), kMaxCount);
  stream.PutBits(static_cast<std::uint32_t>(count), 8);
  for (std::size_t i = 0; i < count; ++i) {
    const TSMRTCommandPart& part = *Parts[i];
    std::uint8_t code;
    if (Is<TSMRTCancel>(part)) code = kPartCancel;
    else if (Is<TSMRTRingingTone>(part)) code = kPartRingingTone;
    else if (Is<TSMRTSound>(part)) code = kPartSound;
    else if (Is<TSMRTUnicode>(part)) code = kPartUnicode;
    else EncodingError();
    stream.PutBits(code, 7);
    part.Encode(stream);
    stream.PutFillers();
  }
}

// The tone.

std::string TSMRingingTone::Encode() const {
  TBitStream stream;
  stream.SetData("");
  for (const auto& command : Commands) command->Encode(stream);
  stream.PutBits(0, 8);
  return stream.GetData();
}

void TSMRingingTone::Decode(std::string_view data) {
  Commands.clear();
  TBitStream stream;
  stream.SetData(data);
  while (stream.GetBits(8) != 0) {
    stream.Move(-8);
    Commands.push_back(Decoded<TSMRTCommand>(stream));
  }
}

const TSMRTTemporarySong* TSMRingingTone::Song() const {
  if (Commands.empty()) return nullptr;
  const auto& parts = Commands[0]->Parts;
  if (parts.size() < 2 || !Is<TSMRTRingingTone>(*parts[0])) return nullptr;
  return dynamic_cast<const TSMRTTemporarySong*>(parts[1].get());
}

}  // namespace smskit
