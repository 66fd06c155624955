// smskit sm decode|encode, and the smart messaging pieces of send, pdu join and watch.
#include "tools/smskit/sm.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/mime_directory.h"
#include "smskit/xsms/multipart_message.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/smart_content.h"
#include "smskit/xsms/smart_message_ports.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/ems.h"

namespace smskit::tool {
namespace {

// Indexed by the four bits of a note value: 0 is a pause and 1 to 12 run from C to B. The values
// 13 to 15 name no note and show as their number, so an odd tone can still be printed.
constexpr const char* kNoteNames[16] = {"pause", "C",  "C#", "D",  "D#", "E",  "F",  "F#",
                                        "G",     "G#", "A",  "A#", "B",  "13", "14", "15"};
// Entry n is a whole note divided by 2 to the power n; 6 and 7 have no name and show as numbers.
constexpr const char* kDurationNames[8] = {"whole", "half", "quarter", "eighth", "sixteenth", "thirty-second", "6", "7"};
constexpr const char* kSpecifierNames[4] = {"", " dotted", " double dotted", " two-thirds"};
constexpr const char* kStyleNames[4] = {"natural", "continuous", "staccato", "3"};

// Null when the object is not a T, and also when the pointer passed in is null. The result points
// into the caller's object and owns nothing.
template <class T, class U>
const T* SMAs(const U* o) {
  return dynamic_cast<const T*>(o);
}

// Record text as it travels: UTF-8 when it is that, else 8-bit text.
std::string SMTextOf(const std::string& bytes) {
  // Bytes that are not valid UTF-8 do not survive the trip to wide text and back, and this is how
  // they are told apart. A lone octet FC fails the comparison and becomes the two UTF-8 octets of
  // a u umlaut. JSON strings have to be UTF-8, so record text goes through here before it enters a
  // view.
  return WideToUTF8(UTF8ToWide(bytes)) == bytes ? bytes : ISOToUTF8(bytes);
}

// Reads in binary mode, so the CR LF line ends of a record reach its decoder unchanged.
std::string SMReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- JSON views

Json SMInstructionToJson(const TSMRTInstruction& i) {
  // An instruction matches at most one branch below; one without a value of its own is left with
  // just its class.
  Json j{{"class", i.ClassName()}};
  if (const auto* n = SMAs<TSMRTNote>(&i)) {
    j["Note"] = n->Note;
    j["Duration"] = n->Duration;
    j["DurationSpecifier"] = n->DurationSpecifier;
  } else if (const auto* s = SMAs<TSMRTScale>(&i)) {
    j["Scale"] = s->Scale;
  } else if (const auto* st = SMAs<TSMRTStyle>(&i)) {
    j["Style"] = st->Style;
  } else if (const auto* t = SMAs<TSMRTTempo>(&i)) {
    j["Tempo"] = t->Tempo;
  } else if (const auto* v = SMAs<TSMRTVolume>(&i)) {
    j["Volume"] = v->Volume;
  }
  return j;
}

// The one-line form of an instruction. The masks keep an out-of-range value inside the name
// tables: note 1 with duration 3 and specifier 0 gives "note C eighth".
std::string SMInstructionText(const TSMRTInstruction& i) {
  if (const auto* n = SMAs<TSMRTNote>(&i))
    return std::string("note ") + kNoteNames[n->Note & 15] + " " + kDurationNames[n->Duration & 7] +
           kSpecifierNames[n->DurationSpecifier & 3];
  // Scales count from octave 4, so scale 1 is octave 5. RingingToneWAV rests on the same offset.
  if (const auto* s = SMAs<TSMRTScale>(&i)) return "scale " + std::to_string(s->Scale) + " (octave " + std::to_string(s->Scale + 4) + ")";
  if (const auto* st = SMAs<TSMRTStyle>(&i)) return std::string("style ") + kStyleNames[st->Style & 3];
  // Tempo holds a code and not a speed, so it has to be decoded before it is shown.
  if (const auto* t = SMAs<TSMRTTempo>(&i))
    return "tempo " + std::to_string(TSMRTTempo::DecodeBeatsPerMin(t->Tempo)) + " beats per minute";
  if (const auto* v = SMAs<TSMRTVolume>(&i)) return "volume " + std::to_string(v->Volume);
  return i.ClassName();
}

// These are separate tests and not an else chain, because one part can be both a basic and a
// temporary song and then needs Title as well as Patterns.
Json SMPartToJson(const TSMRTCommandPart& part) {
  Json j{{"class", part.ClassName()}};
  if (const auto* c = SMAs<TSMRTCancel>(&part)) j["CancelledPart"] = c->CancelledPart;
  if (const auto* b = SMAs<TSMRTBasicSong>(&part)) j["Title"] = WideToUTF8(b->GetTitle());
  if (const auto* song = SMAs<TSMRTTemporarySong>(&part)) {
    Json patterns = Json::array();
    for (const auto& p : song->Patterns) {
      Json instructions = Json::array();
      for (const auto& i : p->Instructions) instructions.push_back(SMInstructionToJson(*i));
      // LoopValue is given as stored: it counts the repeats after the first pass, and 15 means
      // without end. The instructions are listed once whatever it says.
      patterns.push_back({{"PatternId", p->PatternId}, {"LoopValue", p->LoopValue}, {"Instructions", instructions}});
    }
    j["Patterns"] = patterns;
  }
  return j;
}

// Builds two views in one walk: Commands keeps the nesting of commands, parts and patterns, while
// instructions is a flat list of readable lines over every song in order. Repeats are not unrolled
// in either.
Json SMToneToJson(const TSMRingingTone& tone) {
  Json commands = Json::array();
  Json instructions = Json::array();
  for (const auto& c : tone.Commands) {
    Json parts = Json::array();
    for (const auto& p : c->Parts) {
      parts.push_back(SMPartToJson(*p));
      if (const auto* song = SMAs<TSMRTTemporarySong>(p.get()))
        for (const auto& pattern : song->Patterns)
          for (const auto& i : pattern->Instructions) instructions.push_back(SMInstructionText(*i));
    }
    commands.push_back({{"Parts", parts}});
  }
  Json j;
  // A tone may have no song, and a temporary song need not be a basic one; in both cases Title is
  // left out.
  if (const TSMRTTemporarySong* song = tone.Song())
    if (const auto* basic = SMAs<TSMRTBasicSong>(song)) j["Title"] = WideToUTF8(basic->GetTitle());
  j["rtttl"] = tone.GetRTTTL();
  j["instructions"] = instructions;
  j["Commands"] = commands;
  return j;
}

// Width and Height describe one frame, but the preview comes from the exported strip, which holds
// the frames side by side. With several frames its rows are therefore longer than Width.
Json SMBitmapToJson(const TSMOTABitmap& b) {
  Json j;
  std::string info;
  // The info fields are gathered as raw octets first, so that they appear as one hexadecimal
  // string.
  for (int i = 0; i < b.GetInfoFieldCount(); ++i) info += static_cast<char>(b.GetInfoFields(i));
  j["InfoFields"] = Bin2Hex(info);
  j["Width"] = b.GetWidth();
  j["Height"] = b.GetHeight();
  j["Depth"] = b.GetDepth();
  j["AnimatedImageCount"] = b.GetAnimatedImageCount();
  j["images"] = b.GetImageCount();
  TBitmap strip;
  b.ExportToImage(strip);
  Json rows = Json::array();
  for (int y = 0; y < strip.GetHeight(); ++y) {
    std::string row;
    // Anything that is not exactly black counts as white here.
    for (int x = 0; x < strip.GetWidth(); ++x) row += strip.GetPixel(x, y) == clBlack ? '#' : '.';
    rows.push_back(row);
  }
  j["preview"] = rows;
  return j;
}

// Names, values, parameters and the kind each pass through SMTextOf on their own, so one Latin-1
// value does not change how its UTF-8 neighbours are read.
Json SMRecordsToJson(const TDirectoryRecords& r) {
  Json entries = Json::array();
  for (int i = 0; i < r.GetCount(); ++i) {
    Json params = Json::array();
    const TStringList& p = *r.GetParams(i);
    for (int k = 0; k < p.GetCount(); ++k) params.push_back(SMTextOf(p[k]));
    entries.push_back(
        {{"name", SMTextOf(r.GetName(i))}, {"value", SMTextOf(r.GetValueFromIndex(i))}, {"params", params}});
  }
  return {{"Kind", SMTextOf(r.GetKind())}, {"FoldingLength", r.GetFoldingLength()}, {"entries", entries}};
}

// Every picture of a content object, for --png.
void SMCollectPictures(const TSmartMessage& content, std::vector<const TSMOTABitmap*>& out) {
  // Operator logos match here too. The pointers collected belong to content, which must outlive
  // the list. Nested items are visited depth first, and that order decides the numbering of the
  // PNG files in RunSMDecode.
  if (const auto* b = SMAs<TSMOTABitmap>(&content)) out.push_back(b);
  if (const auto* m = SMAs<TSMMultipartMessage>(&content))
    for (const auto& item : m->Items)
      if (item) SMCollectPictures(*item, out);
}

// Returns the first tone found depth first, or null. The tone still belongs to content.
const TSMRingingTone* SMFindTone(const TSmartMessage& content) {
  if (const auto* t = SMAs<TSMRingingTone>(&content)) return t;
  if (const auto* m = SMAs<TSMMultipartMessage>(&content))
    for (const auto& item : m->Items)
      if (const TSMRingingTone* t = item ? SMFindTone(*item) : nullptr) return t;
  return nullptr;
}

}  // namespace

// Starts from the class and port and then merges in a view for every type the object matches. An
// operator logo is also a bitmap, so it gets MCC and MNC together with the size and preview; an
// else chain would lose one of the two.
Json SmartContentToJson(const TSmartMessage& content) {
  Json j{{"class", content.ClassName()}};
  // Port 0 stands for no port of its own and leaves the field out.
  if (const std::uint16_t port = SmartMessagePortOf(content)) j["port"] = port;
  if (const auto* tone = SMAs<TSMRingingTone>(&content)) j.update(SMToneToJson(*tone));
  if (const auto* logo = SMAs<TSMOperatorLogo>(&content)) {
    j["MCC"] = logo->GetMCC();
    j["MNC"] = logo->GetMNC();
  }
  if (const auto* b = SMAs<TSMOTABitmap>(&content)) j.update(SMBitmapToJson(*b));
  if (const auto* d = SMAs<TSMMIMEDirectory>(&content)) j.update(SMRecordsToJson(d->Records));
  if (const auto* u = SMAs<TSMTextUnicode>(&content)) j["Text"] = WideToUTF8(u->Text);
  // Both text classes end up under the same key as UTF-8, and the class name tells which one it
  // was.
  if (const auto* t = SMAs<TSMTextISO>(&content)) j["Text"] = ISOToUTF8(t->Text);
  // Content of an unknown type is kept as its type number and hexadecimal octets, so nothing in a
  // multipart message is dropped for being unfamiliar.
  if (const auto* u = SMAs<TSMUnknown>(&content)) {
    j["ItemType"] = u->ItemType;
    j["RawData"] = Bin2Hex(u->RawData);
  }
  if (const auto* m = SMAs<TSMMultipartMessage>(&content)) {
    Json items = Json::array();
    // Recurses, so an item gets the same view it would have as a message of its own. Empty slots
    // are skipped, and an item's position here can then be lower than in Items.
    for (const auto& item : m->Items)
      if (item) items.push_back(SmartContentToJson(*item));
    j["Items"] = items;
  }
  return j;
}

// Works from the JSON alone and prints whatever keys it finds, so its key names must match those
// of SmartContentToJson: a renamed key there makes its lines vanish here without an error.
void PrintSmartContent(std::ostream& out, const Json& c, const std::string& indent) {
  out << indent << c["class"].get<std::string>();
  if (c.contains("port")) out << " (port " << c["port"].get<int>() << ")";
  out << "\n";
  const std::string in = indent + "  ";
  if (c.contains("Title")) out << in << "title: " << c["Title"].get<std::string>() << "\n";
  if (c.contains("rtttl")) {
    out << in << "rtttl: " << c["rtttl"].get<std::string>() << "\n";
    out << in << "instructions:";
    for (const auto& i : c["instructions"]) out << "\n" << in << "  " << i.get<std::string>();
    out << "\n";
  }
  if (c.contains("MCC")) out << in << "network: MCC " << c["MCC"].get<int>() << ", MNC " << c["MNC"].get<int>() << "\n";
  if (c.contains("preview")) {
    // Width, Height and images are read without a test because SMBitmapToJson sets them whenever
    // it sets preview.
    out << in << "picture: " << c["Width"].get<int>() << "x" << c["Height"].get<int>() << ", " << c["images"].get<int>()
        << (c["images"].get<int>() == 1 ? " frame" : " frames") << "\n";
    for (const auto& row : c["preview"]) out << in << "  " << row.get<std::string>() << "\n";
  }
  if (c.contains("entries")) {
    out << in << "kind: " << c["Kind"].get<std::string>() << "\n";
    // A parameter follows the name after a semicolon, as in the record itself: "TEL;CELL: +123".
    for (const auto& e : c["entries"]) {
      out << in << "  " << e["name"].get<std::string>();
      for (const auto& p : e["params"]) out << ";" << p.get<std::string>();
      out << ": " << e["value"].get<std::string>() << "\n";
    }
  }
  if (c.contains("Text")) out << in << "text: " << c["Text"].get<std::string>() << "\n";
  if (c.contains("RawData")) out << in << "item type " << c["ItemType"].get<int>() << ": " << c["RawData"].get<std::string>() << "\n";
  // Nested items print one level deeper, since the indent grows by two blanks with each call.
  if (c.contains("Items"))
    for (const auto& item : c["Items"]) PrintSmartContent(out, item, in);
}

void AddSmartContent(Json& message, const TSMSProtocol& done) {
  try {
    // The right side is evaluated before the key is created, so a decoder that throws leaves no
    // empty content entry behind. When ContentOf returns null, the message stays as it was.
    if (const std::unique_ptr<TSmartMessage> content = ContentOf(done)) message["content"] = SmartContentToJson(*content);
  } catch (const std::exception& e) {
    // Caught here so that one undecodable payload costs its own content and not the rest of the
    // message or the run.
    message["content_error"] = e.what();
  }
}

void PrintSmartContentOf(std::ostream& out, const Json& message) {
  if (message.contains("content")) PrintSmartContent(out, message["content"], "  ");
  if (message.contains("content_error"))
    out << "  content error: " << message["content_error"].get<std::string>() << "\n";
}

// --- WAV

std::string RingingToneWAV(const TSMRingingTone& tone) {
  constexpr int kRate = 8000;
  // Ten minutes are 4,800,000 samples of one octet each. The limit bounds memory for a tone with
  // many long, repeated patterns.
  constexpr std::size_t kMaxSamples = std::size_t{kRate} * 600;
  std::string samples;
  // The settings in force until the tone changes them: scale 1 is octave 5, and tempo is the code
  // DecodeBeatsPerMin takes, not beats per minute. They carry over from note to note and across
  // patterns and commands.
  int scale = 1, tempo = 8, style = 0;
  // Appends the samples of one note. It captures by reference, so it uses scale, tempo and style
  // as they stand when the note is reached.
  auto play = [&](const TSMRTNote& n) {
    // Factors in the order of kSpecifierNames: plain, dotted, double dotted and two-thirds.
    static constexpr double kLength[4] = {1.0, 1.5, 1.75, 2.0 / 3.0};
    // Length in beats, where a quarter note is one beat. An eighth (3) is 4 / 8 = 0.5 beats, and
    // dotted 0.75. Durations 6 and 7 are played as thirty-seconds.
    const double beats = 4.0 / (1 << std::min<int>(n.Duration, 5)) * kLength[n.DurationSpecifier & 3];
    // At 120 beats per minute half a beat lasts 0.25 seconds, which is 2000 samples; a fraction of
    // a sample is dropped.
    const std::size_t total = static_cast<std::size_t>(beats * 60.0 / TSMRTTempo::DecodeBeatsPerMin(tempo) * kRate);
    // Staccato sounds for half the note, natural for most of it, continuous for all of it.
    const double sounding = style == 2 ? 0.5 : style == 1 ? 1.0 : 0.9;
    // The values 13 to 15 are no notes and take up their time in silence.
    const bool pause = n.Note == 0 || n.Note > 12;
    // A4 = 440 Hz is note A of scale 0.
    const double frequency = 440.0 * std::pow(2.0, (n.Note - 10) / 12.0 + scale);
    // Once the limit is reached, later notes add nothing and the file simply ends there.
    for (std::size_t i = 0; i < total && samples.size() < kMaxSamples; ++i) {
      // The fraction is the position within the current period, and its first half is the high
      // level. At 523 Hz a period takes about 15.3 samples. The phase starts afresh with each
      // note.
      const bool on = !pause && i < total * sounding && std::fmod(i * frequency / kRate, 1.0) < 0.5;
      // Eight-bit WAV samples are unsigned with silence at 128; 200 and 56 lie 72 above and below
      // it. The silent cases are tested first, because on is false for them as well and would
      // otherwise select the low level.
      samples.push_back(static_cast<char>(pause || i >= total * sounding ? 128 : on ? 200 : 56));
    }
  };
  for (const auto& c : tone.Commands)
    for (const auto& p : c->Parts)
      if (const auto* song = SMAs<TSMRTTemporarySong>(p.get()))
        for (const auto& pattern : song->Patterns) {
          // A loop value of 15 repeats for ever; once is enough here.
          const int times = pattern->LoopValue == 15 ? 1 : pattern->LoopValue + 1;
          // LoopValue counts repeats after the first pass: 0 plays once, 2 plays three times. A
          // scale or style set late in a pattern still holds when the next pass begins.
          for (int t = 0; t < times; ++t)
            for (const auto& i : pattern->Instructions) {
              // Settings change the state for the notes after them and make no sound themselves.
              // Other instructions, such as volume, have no effect on the samples.
              if (const auto* s = SMAs<TSMRTScale>(i.get())) scale = s->Scale;
              else if (const auto* te = SMAs<TSMRTTempo>(i.get())) tempo = te->Tempo;
              else if (const auto* st = SMAs<TSMRTStyle>(i.get())) style = st->Style;
              else if (const auto* n = SMAs<TSMRTNote>(i.get())) play(*n);
            }
        }
  // WAV numbers are little-endian: le(8000, 4) gives the octets 40 1F 00 00.
  auto le = [](std::uint32_t v, int octets) {
    std::string s;
    for (int i = 0; i < octets; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  // One sample is one octet, so this is also the length of the data chunk; the sample limit keeps
  // it far below 32 bits.
  const auto n = static_cast<std::uint32_t>(samples.size());
  // The 36 counts what follows the size field besides the samples: 4 octets of "WAVE", 24 of the
  // format chunk and 8 of the data chunk's head. The format is PCM, one channel; with one octet
  // per sample the byte rate equals the sample rate and the block size is 1.
  return "RIFF" + le(36 + n, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(kRate, 4) + le(kRate, 4) +
         le(1, 2) + le(8, 2) + "data" + le(n, 4) + samples;
}

// --- building content

namespace {

// A picture from a PNG: black where the PNG is dark.
template <class T>
std::unique_ptr<T> SMPictureFromPNG(const std::string& path) {
  const TBitmap image = ReadPNG(path);
  auto b = std::make_unique<T>();
  // The content takes the size of the PNG as it is, without scaling. Both sides are set before
  // SizeImages, and the frames are sized before the import fills them.
  b->SetWidth(image.GetWidth());
  b->SetHeight(image.GetHeight());
  b->SizeImages();
  b->ImportFromImage(image);
  return b;
}

// Lets the record class itself judge the file. A decoding error is reworded to name the file and
// the form expected, while the "cannot read" error of SMReadFile passes through unchanged.
std::unique_ptr<TSmartMessage> SMRecordOf(const std::string& path, bool card) {
  std::unique_ptr<TSMMIMEDirectory> r;
  if (card) r = std::make_unique<TSMvCard>();
  else r = std::make_unique<TSMvCalendar>();
  try {
    r->Decode(SMReadFile(path));
  } catch (const EGSMError& e) {
    throw std::runtime_error(path + " is not a " + (card ? "vCard" : "vCalendar") + " (BEGIN:" +
                             (card ? "VCARD" : "VCALENDAR") + " ... END:" + (card ? "VCARD" : "VCALENDAR") +
                             "): " + e.what());
  }
  return r;
}

std::unique_ptr<TSmartMessage> SMLogoOf(const std::string& path, int mcc, int mnc) {
  // Both start at -1, which marks them as not given. `send` cannot declare them required, since
  // they matter with --logo alone, so the check is made here.
  if (mcc < 0 || mnc < 0) throw UsageError("a logo needs --mcc and --mnc");
  auto logo = SMPictureFromPNG<TSMOperatorLogo>(path);
  // The option checks limit these to 999 and 99, so neither cast loses bits.
  logo->SetMCC(static_cast<std::uint16_t>(mcc));
  logo->SetMNC(static_cast<std::uint8_t>(mnc));
  return logo;
}

// The text, if there is one, goes before the picture. Without a text the result is still a
// multipart message, with the picture as its single item.
std::unique_ptr<TSmartMessage> SMPictureOf(const std::string& path, const std::string& text) {
  auto m = std::make_unique<TSMMultipartMessage>();
  if (!text.empty()) {
    std::string iso;
    // Latin-1 is tried first; the text becomes Unicode content when it has a character that
    // Latin-1 lacks.
    if (UTF8ToISO(text, iso)) {
      auto t = std::make_unique<TSMTextISO>();
      t->Text = iso;
      m->Items.push_back(std::move(t));
    } else {
      auto t = std::make_unique<TSMTextUnicode>();
      t->Text = UTF8ToWide(text);
      m->Items.push_back(std::move(t));
    }
  }
  m->Items.push_back(SMPictureFromPNG<TSMOTABitmap>(path));
  return m;
}

// SetRTTTL parses the text, and its error for a malformed one goes straight to the caller.
std::unique_ptr<TSmartMessage> SMToneOf(const std::string& rtttl) {
  auto tone = std::make_unique<TSMRingingTone>();
  tone->SetRTTTL(rtttl);
  return tone;
}

// Changes the GSM link of each submit, which is why the list is not const; afterwards every submit
// is left with NoSCALink.
Json SMSubmitsToJson(std::vector<std::unique_ptr<TSMSSubmit>>& submits, bool noSCA) {
  Json parts = Json::array();
  for (auto& s : submits) {
    // This link decides whether the PDU text has a service centre field. It is set again below
    // because the length must leave that field out even when the text has it.
    s->GSM = noSCA ? &NoSCALink() : nullptr;
    Json part;
    part["pdu"] = s->GetPDU();
    s->GSM = &NoSCALink();  // AT+CMGS counts the octets after the service centre field
    part["length"] = s->EncodePDU().size();
    parts.push_back(part);
  }
  return parts;
}

// --- sm decode

struct TSMDecodeOptions {
  // -1 means not given, as 0 is a port the option accepts.
  int Port = -1;
  std::string Hex;
  std::vector<std::string> PDUs;
  std::string Direction = "in";
  std::string PNG, WAV;
  bool Json = false;
  bool NoSCA = false;
};

// Joins the parts through a protocol stack of its own and turns the finished message into content.
// The stack stays alive until ContentOf has built a separate object from p.
std::unique_ptr<TSmartMessage> SMContentOfPDUs(const TSMDecodeOptions& o) {
  const bool in = o.Direction == "in";
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  for (std::size_t i = 0; i < o.PDUs.size(); ++i) {
    // Counted from 1 in the order given, so that an error names the PDU as the user would.
    const std::string which = "PDU " + std::to_string(i + 1);
    std::unique_ptr<TSMS2> sms;
    try {
      sms = DecodeStrictly(o.NoSCA ? &NoSCALink() : nullptr, o.PDUs[i], in ? sdFromNetwork : sdToNetwork);
    } catch (const EGSMError& e) {
      GSMError(which + ": " + e.what());
    }
    // A fresh object for every PDU, so no field of one part leaks into the next.
    TSMSDeliver deliver;
    // A type that does not fit --direction falls through to the error below, even when it decoded
    // well.
    if (const auto* d = SMAs<TSMSDeliver>(sms.get()); d && in) {
      deliver = *d;
    } else if (const auto* s = SMAs<TSMSSubmit>(sms.get()); s && !in) {
      // The stack reassembles what arrives: our submit as its receiver gets it.
      deliver.OA = s->DA;
      // The destination stands in for the sender, so all parts of one message still share an
      // address.
      deliver.DCS = s->DCS;
      deliver.UD = s->UD;
      // The bit says that UD begins with a header. Without it the port and part numbers would be
      // taken for user data.
      deliver.SetPDUTypeBit(kBitUDHI, s->HasUDH());
    } else {
      GSMError(which + " is not an " + (in ? "SMS-DELIVER" : "SMS-SUBMIT"));
    }
    if (!stack.ProcessSMS(deliver, p)) GSMError(which + " is no part of a port-addressed message");
  }
  // p is what ProcessSMS left after the last PDU. If a part is missing or belongs to another
  // message, the status is not complete; one of two parts gives "1 of 2 parts".
  if (p == nullptr || p->GetStatus() != smspsOK)
    GSMError("the PDUs are not the whole of one message: " + std::to_string(p ? p->GetInsertedCount() : 0) + " of " +
             std::to_string(p ? p->GetFragmentCount() : 0) + " parts");
  std::unique_ptr<TSmartMessage> content = ContentOf(*p);
  // A complete message can still be addressed to a port that has nothing to do with smart
  // messaging.
  if (!content) {
    const auto* p2 = SMAs<TSMSProtocol2>(p);
    GSMError("port " + std::to_string(p2 ? p2->GetDestinationAddress() : 0) + " carries no smart messaging content");
  }
  return content;
}

void RunSMDecode(const TSMDecodeOptions& o) {
  // True when both or neither are given: the left side asks for a port, the right for PDUs, and
  // exactly one of them may hold.
  if ((o.Port >= 0) == !o.PDUs.empty()) throw UsageError("give either --port PORT HEX or --pdu PDU...");
  if (o.Port >= 0 && o.Hex.empty()) throw UsageError("--port needs the payload as hexadecimal text");
  if (o.Port < 0 && !o.Hex.empty()) throw UsageError("a payload needs --port");
  std::unique_ptr<TSmartMessage> content;
  if (o.Port >= 0) {
    std::string data;
    try {
      data = Hex2Bin(o.Hex);
    } catch (const std::exception&) {
      // Text that is not hexadecimal counts as bad data, exit status 1, and not as a usage error.
      GSMError("the payload is not hexadecimal text: " + o.Hex);
    }
    // The range check on --port keeps the value within 16 bits. Null means that no content class
    // belongs to the port, while a payload the class rejects raises an error.
    content = TSmartMessage::CreateSM(data, static_cast<std::uint16_t>(o.Port));
    if (!content) GSMError("port " + std::to_string(o.Port) + " carries no smart messaging content");
  } else {
    content = SMContentOfPDUs(o);
  }
  // Both output forms come from this one view. The files are written before anything is printed,
  // so a failed write leaves no half answer on standard output.
  Json j = SmartContentToJson(*content);
  if (!o.PNG.empty()) {
    std::vector<const TSMOTABitmap*> pictures;
    SMCollectPictures(*content, pictures);
    if (pictures.empty()) GSMError("the content holds no picture for --png");
    Json files = Json::array();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      std::string path = o.PNG;
      // The first picture gets the name as given and later ones a number: with out.png the second
      // goes to out-2.png.
      if (i > 0) {
        const std::size_t dot = path.rfind('.');
        path = (dot == std::string::npos ? path : path.substr(0, dot)) + "-" + std::to_string(i + 1) + ".png";
      }
      TBitmap strip;
      pictures[i]->ExportToImage(strip);
      WritePNG(path, strip);
      files.push_back(path);
    }
    j["png"] = files;
  }
  if (!o.WAV.empty()) {
    const TSMRingingTone* tone = SMFindTone(*content);
    if (!tone) GSMError("the content holds no ringing tone for --wav");
    std::ofstream out(o.WAV, std::ios::binary);
    const std::string wav = RingingToneWAV(*tone);
    // A file that could not be opened is noticed here as well, because writing to a failed stream
    // fails.
    if (!out.write(wav.data(), static_cast<std::streamsize>(wav.size()))) throw std::runtime_error("cannot write " + o.WAV);
    j["wav"] = o.WAV;
  }
  if (o.Json) {
    std::cout << j.dump() << "\n";
    return;
  }
  PrintSmartContent(std::cout, j);
  if (j.contains("png"))
    for (const auto& f : j["png"]) std::cout << "picture written to " << f.get<std::string>() << "\n";
  if (j.contains("wav")) std::cout << "tone written to " << j["wav"].get<std::string>() << "\n";
}

// --- sm encode

struct TSMEncodeOptions {
  // Empty means that just the payload is wanted and no submits are built.
  std::string To;
  int Reference = kFreshReference;
  bool Json = false;
  bool NoSCA = false;
};

// Without --to the payload is printed, with it the PDUs, one to a line and without the payload.
// The JSON form has the payload in both cases and adds parts when --to is given.
void PrintSMEncoded(const TSmartMessage& content, TSMEncodeOptions& o) {
  const std::string payload = content.Encode();
  Json j{{"class", content.ClassName()}, {"port", SmartMessagePortOf(content)}, {"payload", Bin2Hex(payload)}};
  if (!o.To.empty()) {
    auto submits = CreateContentSubmits(o.To, content, 0, o.Reference);
    j["parts"] = SMSubmitsToJson(submits, o.NoSCA);
  }
  if (o.Json) {
    std::cout << j.dump() << "\n";
    return;
  }
  if (!o.To.empty()) {
    for (const auto& part : j["parts"]) std::cout << part["pdu"].get<std::string>() << "\n";
    return;
  }
  std::cout << j["payload"].get<std::string>() << "\n";
}

}  // namespace

// MCC, MNC and PictureText do not count, as they merely qualify a logo or a picture.
bool TSmartSendOptions::Any() const {
  return !Ringtone.empty() || !Logo.empty() || !Icon.empty() || !Picture.empty() || !VCard.empty() || !VCalendar.empty();
}

// The parser keeps references to the fields of o, so o must live until the command line has been
// parsed.
void AddSmartSendOptions(CLI::App& command, TSmartSendOptions& o) {
  command.add_option("--ringtone", o.Ringtone, "instead of --text: a ringing tone, as RTTTL text");
  command.add_option("--logo", o.Logo, "instead of --text: an operator logo from a PNG (with --mcc, --mnc)");
  command.add_option("--mcc", o.MCC, "the logo's mobile country code")->check(CLI::Range(0, 999));
  command.add_option("--mnc", o.MNC, "the logo's mobile network code")->check(CLI::Range(0, 99));
  command.add_option("--icon", o.Icon, "instead of --text: a caller-line icon from a PNG");
  command.add_option("--picture", o.Picture, "instead of --text: a picture message from a PNG");
  command.add_option("--picture-text", o.PictureText, "the text of a picture message (UTF-8)");
  command.add_option("--vcard", o.VCard, "instead of --text: a business card, a vCard file");
  command.add_option("--vcalendar", o.VCalendar, "instead of --text: a calendar entry, a vCalendar file");
}

std::vector<std::unique_ptr<TSMSSubmit>> SmartSubmitsOf(const TSmartSendOptions& o, const std::string& to) {
  // Adds up truth values, so two kinds of content give 2 and are refused just as none is.
  const int given = !o.Ringtone.empty() + !o.Logo.empty() + !o.Icon.empty() + !o.Picture.empty() + !o.VCard.empty() +
                    !o.VCalendar.empty();
  if (given != 1) throw UsageError("give one of --ringtone, --logo, --icon, --picture, --vcard, --vcalendar");
  std::unique_ptr<TSmartMessage> content;
  // Relies on the count above: with exactly one given, the order of the tests does not matter and
  // the last branch must be a vCard or a vCalendar.
  if (!o.Ringtone.empty()) content = SMToneOf(o.Ringtone);
  else if (!o.Logo.empty()) content = SMLogoOf(o.Logo, o.MCC, o.MNC);
  else if (!o.Icon.empty()) content = SMPictureFromPNG<TSMCLIIcon>(o.Icon);
  else if (!o.Picture.empty()) content = SMPictureOf(o.Picture, o.PictureText);
  else content = SMRecordOf(o.VCard.empty() ? o.VCalendar : o.VCard, !o.VCard.empty());
  return CreateContentSubmits(to, *content);
}

void AddSmartMessageCommands(CLI::App& app) {
  CLI::App& sm = SubcommandGroup(app, "sm", "Smart messaging content: ringing tones, logos, icons, pictures, vCards");

  // Held by a shared pointer because parsing and the callback happen after this function has
  // returned. The callback's copy keeps the fields alive that the options refer to.
  auto d = std::make_shared<TSMDecodeOptions>();
  CLI::App* decode = sm.add_subcommand("decode", "Print the content of a payload sent to a port, or of a message's PDUs");
  decode->add_option("HEX", d->Hex, "the payload as hexadecimal text (with --port)");
  decode->add_option("--port", d->Port, "the destination port the payload was sent to")->check(CLI::Range(0, 0xFFFF));
  // Takes all words up to the next option, so the parts can follow one --pdu. A payload placed
  // after them would be read as another PDU.
  decode->add_option("--pdu", d->PDUs, "instead of --port: the PDUs of the message's parts (any order)");
  decode->add_option("--direction", d->Direction, "in: SMS-DELIVERs from the service centre; out: our SMS-SUBMITs")
      ->check(CLI::IsMember({"in", "out"}));
  decode->add_flag("--no-sca", d->NoSCA, "the PDUs have no service centre field");
  decode->add_option("--png", d->PNG, "write the picture (all frames side by side) as a PNG file");
  decode->add_option("--wav", d->WAV, "write the ringing tone as a WAV file");
  decode->add_flag("--json", d->Json, "print one JSON object");
  decode->callback([d] { RunSMDecode(*d); });

  CLI::App* encode = sm.add_subcommand("encode", "Print the payload of content, or with --to its SMS-SUBMIT PDUs");
  // With none of the kinds below, `sm encode` ends as a usage error.
  encode->require_subcommand(1);
  // The options shared by every kind of content; all six subcommands write to the same object.
  auto common = [](CLI::App* c, TSMEncodeOptions& o) {
    c->add_option("--to", o.To, "destination number: print the SMS-SUBMIT PDUs that carry the content")
        ->check(kDestinationNumber);
    // The range applies to a value the user types. The default kFreshReference is not put through
    // it.
    c->add_option("--reference", o.Reference, "concatenation reference (0-65535; default: a fresh one)")
        ->check(CLI::Range(0, 0xFFFF));
    c->add_flag("--json", o.Json, "print one JSON object");
    c->add_flag("--no-sca", o.NoSCA, "write no service centre field");
  };
  // One set of fields for all kinds: PNG serves three subcommands and File two. They do not clash,
  // because exactly one subcommand is run.
  struct TSMContentOptions {
    TSMEncodeOptions Encode;
    std::string RTTTL, PNG, Text, File;
    int MCC = -1, MNC = -1;
  };
  auto e = std::make_shared<TSMContentOptions>();
  CLI::App* ringtone = encode->add_subcommand("ringtone", "A ringing tone from RTTTL text (port 5505)");
  ringtone->add_option("--rtttl", e->RTTTL, "the tone, name:settings:notes")->required();
  CLI::App* logo = encode->add_subcommand("logo", "An operator logo from a PNG (port 5506)");
  logo->add_option("--png", e->PNG, "the picture, 72x14 for most phones")->required();
  // Required here, so parsing stops before SMLogoOf could see -1; its own check is there for
  // `send`.
  logo->add_option("--mcc", e->MCC, "mobile country code")->required()->check(CLI::Range(0, 999));
  logo->add_option("--mnc", e->MNC, "mobile network code")->required()->check(CLI::Range(0, 99));
  CLI::App* icon = encode->add_subcommand("icon", "A caller-line icon from a PNG (port 5507)");
  icon->add_option("--png", e->PNG, "the picture, 72x14 for most phones")->required();
  CLI::App* picture = encode->add_subcommand("picture", "A picture message from a PNG, with a text (port 5514)");
  picture->add_option("--png", e->PNG, "the picture, 72x28 for most phones")->required();
  picture->add_option("--text", e->Text, "the text (UTF-8)");
  CLI::App* vcard = encode->add_subcommand("vcard", "A business card from a vCard file (port 9204)");
  vcard->add_option("--file", e->File, "the vCard")->required();
  CLI::App* vcalendar = encode->add_subcommand("vcalendar", "A calendar entry from a vCalendar file (port 9205)");
  vcalendar->add_option("--file", e->File, "the vCalendar")->required();
  for (CLI::App* c : {ringtone, logo, icon, picture, vcard, vcalendar}) common(c, e->Encode);
  // The content is a temporary that lives until the whole call ends, so PrintSMEncoded may use the
  // reference. Errors from building it leave through the callback.
  ringtone->callback([e] { PrintSMEncoded(*SMToneOf(e->RTTTL), e->Encode); });
  logo->callback([e] { PrintSMEncoded(*SMLogoOf(e->PNG, e->MCC, e->MNC), e->Encode); });
  icon->callback([e] { PrintSMEncoded(*SMPictureFromPNG<TSMCLIIcon>(e->PNG), e->Encode); });
  picture->callback([e] { PrintSMEncoded(*SMPictureOf(e->PNG, e->Text), e->Encode); });
  vcard->callback([e] { PrintSMEncoded(*SMRecordOf(e->File, true), e->Encode); });
  vcalendar->callback([e] { PrintSMEncoded(*SMRecordOf(e->File, false), e->Encode); });
}

}  // namespace smskit::tool
