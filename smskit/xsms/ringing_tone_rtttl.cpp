// RTTTL text to and from the ringing tone tree: name:settings:notes, for example
// Tune:d=4,o=5,b=100:8c,8e,g,2c6. Only the first command, its song and the song's first pattern
// take part.
#include <charconv>

#include "smskit/gsm/gsm_error.h"
#include "smskit/platform/sysutils.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {
namespace {

// Note values 13 to 15 have no name: they are written as pauses, so the tone keeps its timing.
constexpr const char* kNoteNames[16] = {"p", "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "h", "p", "p", "p"};
// Style 3 has no letter (and is not written).
constexpr char kStyleLetters[3] = {'n', 'c', 's'};
// Indexed by a note's two-bit duration specifier; the reader turns the same characters back into 1
// to 3.
constexpr const char* kSpecifiers[4] = {"", ".", ":", ";"};
constexpr int kDefaultScale = 1;
constexpr int kDefaultDuration = 2;  // quarter
constexpr int kDefaultTempo = 8;     // 63 beats per minute
constexpr int kDefaultStyle = 0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A whole decimal number (an optional sign, digits), or -1.
int NumberOr(std::string_view text, int fallback) {
  // std::from_chars reads a minus sign but refuses a plus, so the plus is dropped first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the text: "8x" stops early and an overflow sets ec, and both give the
  // fallback.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

// The Duration field of an RTTTL duration number (any other number is a quarter).
std::uint8_t DurationOf(std::string_view digits) {
  const int number = NumberOr(digits, -1);
  // Durations are powers of two: 16 is 1 << 4 and gives 4, while 3 matches none and ends as a
  // quarter.
  for (std::uint8_t d = 0; d <= 5; ++d)
    if (number == 1 << d) return d;
  return kDefaultDuration;
}

// Appends instructions to one pattern, which must outlive the reader because out_ refers into it.
// The settings have to be read before the notes, since they change the defaults that later notes
// fall back on.
class TRTTTLReader {
 public:
  explicit TRTTTLReader(TSMRTPattern& pattern) : out_(pattern.Instructions) {}

  void Setting(std::string token) {
    // "d=4" and "d4" become the same token, so the value starts at index 1 in both forms.
    if (token.size() >= 2 && token[1] == '=') token.erase(1, 1);
    if (token.size() < 2) return;
    const int value = NumberOr(std::string_view(token).substr(1), -1);
    switch (Lower(token[0])) {
      case 'b':
        // The tempo is kept as a table index, not as beats: 100 becomes 12. Zero, negative and
        // unreadable values add nothing.
        if (value > 0) out_.push_back(std::make_unique<TSMRTTempo>(TSMRTTempo::EncodeBeatsPerMin(value)));
        break;
      case 'd':
        // A default duration adds no instruction; it stays an RTTTL number for notes without
        // digits. A value such as 3 keeps the earlier default.
        for (int d = 0; d <= 5; ++d)
          if (value == 1 << d) defaultDuration_ = value;
        break;
      case 'o':
        if (value >= 4 && value <= 7) {
          out_.push_back(std::make_unique<TSMRTScale>(static_cast<std::uint8_t>(value - 4)));
          // The scale instruction just added already selects this octave, so currentScale_ moves
          // too and a following plain note adds no second one.
          defaultScale_ = currentScale_ = value - 4;
        }
        break;
      case 's':
        for (std::uint8_t style = 0; style < 3; ++style)
          if (Lower(token[1]) == kStyleLetters[style]) out_.push_back(std::make_unique<TSMRTStyle>(style));
        break;
      default:
        break;
    }
  }

  void Settings(std::string_view text) {
    ForEachToken(text, [this](std::string_view token) { Setting(std::string(token)); });
  }

  // Reads digits, a letter, an optional sharp, then specifier and octave in either order, the last
  // of each winning. "16g.5" gives duration 4, note g, specifier 1 and scale 1. An unknown letter
  // adds no note.
  void Note(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && IsDigit(token[i])) ++i;
    const std::string_view digits = token.substr(0, i);
    // Empty tokens and bare numbers stop here, before token[i] is read.
    if (i == token.size()) return;
    int note = -1;
    switch (Lower(token[i++])) {
      case 'p': note = rtnPause; break;
      case 'c': note = rtnC; break;
      case 'd': note = rtnD; break;
      case 'e': note = rtnE; break;
      case 'f': note = rtnF; break;
      case 'g': note = rtnG; break;
      case 'a': note = rtnA; break;
      case 'b':
      case 'h': note = rtnH; break;
      default: break;
    }
    if (i < token.size() && token[i] == '#') {
      // One step up from these five notes is their sharp. For e and h the sign is skipped and the
      // note stays as it is.
      if (note == rtnC || note == rtnD || note == rtnF || note == rtnG || note == rtnA) ++note;
      ++i;
    }
    std::uint8_t specifier = 0;
    int scale = defaultScale_;
    for (; i < token.size(); ++i) {
      const char c = token[i];
      if (c == '.') specifier = 1;
      else if (c == ':') specifier = 2;
      else if (c == ';') specifier = 3;
      else if (c >= '4' && c <= '7') scale = c - '4';
      else if (!IsDigit(c)) break;
    }
    if (note >= 0) {
      // A scale instruction goes ahead of the note when the octave changes: after o=5, "2c6" adds
      // scale 2, then the note.
      if (scale != currentScale_) {
        out_.push_back(std::make_unique<TSMRTScale>(static_cast<std::uint8_t>(scale)));
        currentScale_ = scale;
      }
      const std::uint8_t duration =
          digits.empty() ? DurationOf(std::to_string(defaultDuration_)) : DurationOf(digits);
      out_.push_back(std::make_unique<TSMRTNote>(static_cast<std::uint8_t>(note), duration, specifier));
    }
    // A setting written behind a note ("8cb=100") is read back here.
    Settings(token.substr(i));
  }

  template <class F>
  static void ForEachToken(std::string_view text, F handle) {
    // Empty text yields one empty token, and a trailing comma an empty last one; Setting and Note
    // both ignore these.
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = text.find(',', start);
      handle(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) return;
      start = comma + 1;
    }
  }

 private:
  std::vector<std::unique_ptr<TSMRTInstruction>>& out_;
  int defaultDuration_ = 4;
  int defaultScale_ = kDefaultScale;
  int currentScale_ = kDefaultScale;
};

}  // namespace

void TSMRingingTone::SetRTTTL(std::string_view text) {
  const std::size_t first = text.find(':');
  // With no first colon, first + 1 would wrap to 0 and search from the start, hence the npos test.
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
    GSMErrorFmt(sRTTTLFormat);
  const std::string_view name = text.substr(0, first);
  const std::string_view settings = text.substr(first + 1, second - first - 1);
  const std::string_view notes = text.substr(second + 1);

  auto command = std::make_unique<TSMRTCommand>();
  command->Parts.push_back(std::make_unique<TSMRTRingingTone>());
  std::unique_ptr<TSMRTTemporarySong> song;
  if (Trim(name).empty()) {
    song = std::make_unique<TSMRTTemporarySong>();
  } else {
    auto basic = std::make_unique<TSMRTBasicSong>();
    basic->SetTitle(UTF8ToWide(name));
    song = std::move(basic);
  }
  auto pattern = std::make_unique<TSMRTPattern>();
  TRTTTLReader reader(*pattern);
  reader.Settings(settings);
  TRTTTLReader::ForEachToken(notes, [&reader](std::string_view token) { reader.Note(token); });
  song->Patterns.push_back(std::move(pattern));
  command->Parts.push_back(std::move(song));
  // The old commands go once the new tree is complete, so a format error above leaves the tone
  // unchanged.
  Commands.clear();
  Commands.push_back(std::move(command));
}

std::string TSMRingingTone::GetRTTTL() const {
  const TSMRTTemporarySong* song = Song();
  if (song == nullptr) return "";
  std::string out;
  if (const auto* basic = dynamic_cast<const TSMRTBasicSong*>(song)) out = WideToUTF8(basic->GetTitle());
  out += ':';
  if (song->Patterns.empty()) return out;
  // The header is the fixed text "o=5,d=4,b=63:" whatever the pattern holds; the notes carry the
  // differences.
  out += "o=" + std::to_string(kDefaultScale + 4) + ",d=" + std::to_string(1 << kDefaultDuration) +
         ",b=" + std::to_string(TSMRTTempo::DecodeBeatsPerMin(kDefaultTempo)) + ":";
  int scale = kDefaultScale, tempo = kDefaultTempo, style = kDefaultStyle;
  // What the text has stated so far. Changes are compared at each note, so several between two
  // notes shrink to the last, and one behind the final note is not written.
  int writtenTempo = kDefaultTempo, writtenStyle = kDefaultStyle;
  bool any = false;
  for (const auto& instruction : song->Patterns[0]->Instructions) {
    if (const auto* s = dynamic_cast<const TSMRTScale*>(instruction.get())) {
      scale = s->Scale;
    } else if (const auto* t = dynamic_cast<const TSMRTTempo*>(instruction.get())) {
      tempo = t->Tempo;
    } else if (const auto* st = dynamic_cast<const TSMRTStyle*>(instruction.get())) {
      if (st->Style < 3) style = st->Style;
    } else if (const auto* n = dynamic_cast<const TSMRTNote*>(instruction.get())) {
      // Durations 6 and 7 have no RTTTL number: the shortest one stands for them.
      const int duration = std::min<int>(n->Duration, 5);
      if (duration != kDefaultDuration) out += std::to_string(1 << duration);
      out += kNoteNames[n->Note & 0x0F];
      if (scale != kDefaultScale) out += static_cast<char>('4' + scale);
      out += kSpecifiers[n->DurationSpecifier & 3];
      if (tempo != writtenTempo) {
        // Joined to the note without a comma, as in "8cb=100", because Note hands the rest of its
        // token to Settings.
        out += "b=" + std::to_string(TSMRTTempo::DecodeBeatsPerMin(tempo));
        writtenTempo = tempo;
      }
      if (style != writtenStyle) {
        out += std::string("s=") + kStyleLetters[style];
        writtenStyle = style;
      }
      out += ',';
      any = true;
    }
  }
  // Without a note there is no trailing comma, and pop_back would remove the header's colon.
  if (any) out.pop_back();
  return out;
}

}  // namespace smskit
