// Smart messaging content side by side with libgammu: a ringing tone of 30 notes, an RTTTL text of
// 30 notes to a tone and back, a 72x14 operator logo and a 72x28 picture message, each written to
// SMS-SUBMIT PDU hex and read back from it. Before timing, libgammu reads what we build and we read
// what it builds, for the tone, the logo, the caller icon and the picture message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/multipart_message.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_content.h"

#ifdef SMSKIT_PEER_GAMMU_SMART
#include <unistd.h>

#include "bench/peers/gammu_smart_side.h"
#endif

namespace {

using namespace smskit;
using smskit_bench::CrossCheck;
using smskit_bench::Goal;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using smskit_bench::Register;

[[maybe_unused]] constexpr const char* kGammu = "libgammu";
// The workload names are constants because both sides register under the same text: the part
// before "/" pairs our figure with libgammu's, and Goal, Note and NotAvailable build their keys
// from it too.
const std::string kToneEncode = "ringing tone 30 notes encode to PDU hex";
const std::string kToneDecode = "ringing tone 30 notes decode from PDU hex";
const std::string kRTTTL = "RTTTL 30 notes to a tone and back to RTTTL";
const std::string kLogoEncode = "operator logo 72x14 encode to PDU hex";
const std::string kLogoDecode = "operator logo 72x14 decode from PDU hex";
const std::string kPictureEncode = "picture message 72x28 encode to PDU hex";
const std::string kPictureDecode = "picture message 72x28 decode from PDU hex";
const std::string kNumber = "+4917012345";
// Thirty notes, counting the three pauses (8p). A bare "b" takes the defaults d=4 and o=5, so it
// is a quarter note in octave 5, while "8c6,d6,8c6" moves up an octave and back, which makes the
// scale change within the tune. The title "Sunday" is what CheckTone expects libgammu to read
// back.
const std::string kTune =
    "Sunday:d=4,o=5,b=140:8g,8a,b,8a,8g,e,8d,2e,8p,8g,8a,b,8a,8g,e,8d,2e,8p,8b,8c6,d6,8c6,8b,a,8g,2a,8p,8g,8a,2b";

// Black where (x * 3 + y * 5) % 7 < 2.
bool Black(int x, int y) { return (x * 3 + y * 5) % 7 < 2 || y == 0; }

// T is a bitmap content type. The dimensions go in first, then SizeImages fits the image to them,
// and only then are pixels drawn. Only the black ones are written; the rest stay as SizeImages
// leaves them, which is enough because PixelsOf asks of each pixel only whether it is clBlack.
template <class T>
std::unique_ptr<T> Picture(int width, int height) {
  auto p = std::make_unique<T>();
  p->SetWidth(width);
  p->SetHeight(height);
  p->SizeImages();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Black(x, y)) p->GetImage(0)->SetPixel(x, y, clBlack);
  return p;
}

// The network 234 15 is checked again as literal numbers in CheckPicture, so a change here has to
// be made there as well.
std::unique_ptr<TSMOperatorLogo> Logo() {
  auto logo = Picture<TSMOperatorLogo>(72, 14);
  logo->SetMCC(234);
  logo->SetMNC(15);
  return logo;
}

// The text item comes before the bitmap. Its "Sunday" is the same text GammuPicture gives
// libgammu, so both sides encode equal content. The message owns both items, and PictureIn finds
// the bitmap among them.
std::unique_ptr<TSMMultipartMessage> PictureMessage() {
  auto m = std::make_unique<TSMMultipartMessage>();
  auto text = std::make_unique<TSMTextISO>();
  text->Text = "Sunday";
  m->Items.push_back(std::move(text));
  m->Items.push_back(Picture<TSMOTABitmap>(72, 28));
  return m;
}

std::unique_ptr<TSMRingingTone> Tone() {
  auto tone = std::make_unique<TSMRingingTone>();
  tone->SetRTTTL(kTune);
  return tone;
}

// One hex PDU for each SMS-SUBMIT the content needs, in part order, which is the order the
// libgammu decoders ask for.
std::vector<std::string> PDUsOf(const TSmartMessage& content) {
  std::vector<std::string> pdus;
  for (auto& s : CreateContentSubmits(kNumber, content, 0, 0x42)) pdus.push_back(s->GetPDU());
  return pdus;
}

// Our reading of SMS-SUBMIT PDUs, as their receiver joins them: the content, or null.
std::unique_ptr<TSmartMessage> ReadPDUs(const std::vector<std::string>& pdus) {
  // The parts are gathered in this local stack, and p is set by ProcessSMS, so the content is
  // built from *p before the function returns and the stack goes away.
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  for (const std::string& hex : pdus) {
    std::unique_ptr<TSMS2> sms = TSMS2::CreateSMS(nullptr, hex, sdToNetwork);
    // A PDU that parses as some other message type gives null here and ends the reading.
    const auto* submit = dynamic_cast<const TSMSSubmit*>(sms.get());
    if (!submit) return nullptr;
    // The receiver sees an SMS-DELIVER, so each submit is recast as one: the destination stands in
    // for the sender, which gives all parts the same address. The UDHI bit has to follow the user
    // data, since it is what says that UD opens with a header; without it the header octets would
    // count as content and the parts could not be joined.
    TSMSDeliver d;
    d.OA = submit->DA;
    d.DCS = submit->DCS;
    d.UD = submit->UD;
    d.SetPDUTypeBit(kBitUDHI, submit->HasUDH());
    if (!stack.ProcessSMS(d, p)) return nullptr;
  }
  // An empty list ends here too: the loop does not run and p is still null. A message with parts
  // outstanding does not have the status smspsOK and also reads as null.
  if (!p || p->GetStatus() != smspsOK) return nullptr;
  return ContentOf(*p);
}

// One note in plain numbers, the common form in which tones from both libraries are compared. The
// defaulted == covers all five members, so a differing tempo or scale alone makes two notes
// unequal.
struct TNote {
  int note, duration, durationSpec, scale, tempo;
  bool operator==(const TNote&) const = default;
};

// The notes of a tone with the scale and tempo they sound in.
std::vector<TNote> NotesOf(const TSMRingingTone& tone) {
  std::vector<TNote> out;
  const TSMRTTemporarySong* song = tone.Song();
  if (!song || song->Patterns.empty()) return out;
  // Scale and tempo are separate instructions that hold for the notes after them, so the loop
  // carries the latest values along. These starting values apply to notes that come before any
  // such instruction; scale 1 is RTTTL octave 5.
  int scale = 1, tempo = 8;
  // Only the first pattern is read. In "8c6,d6" a scale instruction for octave 6 sets scale to 2,
  // and both notes are then recorded with 2 until the next scale instruction.
  for (const auto& i : song->Patterns[0]->Instructions) {
    if (const auto* s = dynamic_cast<const TSMRTScale*>(i.get())) scale = s->Scale;
    if (const auto* t = dynamic_cast<const TSMRTTempo*>(i.get())) tempo = t->Tempo;
    // The tempo is kept as the instruction's code and turned into beats per minute here, the unit
    // bench_sm_note uses.
    if (const auto* n = dynamic_cast<const TSMRTNote*>(i.get()))
      out.push_back({n->Note, n->Duration, n->DurationSpecifier, scale, TSMRTTempo::DecodeBeatsPerMin(tempo)});
  }
  return out;
}

// Writes each note as note/duration/specifier/scale/tempo, for the detail of a failed cross-check.
std::string Describe(const std::vector<TNote>& notes) {
  std::ostringstream o;
  for (const TNote& n : notes) o << n.note << "/" << n.duration << "/" << n.durationSpec << "/" << n.scale << "/" << n.tempo << " ";
  return o.str();
}

std::vector<std::vector<bool>> PixelsOf(const TSMOTABitmap& b) {
  // One inner vector per row, so comparing two results with == also compares the sizes: a picture
  // with another width or height is unequal even if the shared pixels agree.
  std::vector<std::vector<bool>> rows(static_cast<std::size_t>(b.GetHeight()));
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) rows[static_cast<std::size_t>(y)].push_back(b.GetImage(0)->GetPixel(x, y) == clBlack);
  return rows;
}

// Accepts a bare bitmap or a multipart message holding one, and returns the first found. A null m
// falls through both casts to null, so the result of a failed reading can be passed straight in.
// The pointer belongs to m and is valid only as long as m is.
const TSMOTABitmap* PictureIn(const TSmartMessage* m) {
  if (const auto* b = dynamic_cast<const TSMOTABitmap*>(m)) return b;
  if (const auto* mp = dynamic_cast<const TSMMultipartMessage*>(m))
    for (const auto& item : mp->Items)
      if (const auto* b = dynamic_cast<const TSMOTABitmap*>(item.get())) return b;
  return nullptr;
}

void RegisterOurs() {
  // make is a plain function pointer, which the lambdas below convert to because they capture
  // nothing; each wraps a maker's result as the common base type.
  struct TCase {
    std::string encode, decode;
    std::unique_ptr<TSmartMessage> (*make)();
  };
  static const TCase cases[] = {
      {kToneEncode, kToneDecode, [] { return std::unique_ptr<TSmartMessage>(Tone()); }},
      {kLogoEncode, kLogoDecode, [] { return std::unique_ptr<TSmartMessage>(Logo()); }},
      {kPictureEncode, kPictureDecode, [] { return std::unique_ptr<TSmartMessage>(PictureMessage()); }},
  };
  for (const TCase& c : cases) {
    // The benchmarks run after this function has returned, so the lambda must keep the content
    // alive itself; a shared_ptr does that and leaves the lambda copyable.
    std::shared_ptr<TSmartMessage> content(c.make());
    Register(c.encode, kSmskit, [content](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(PDUsOf(*content));
    });
    // Encoded once here and captured by value, so the decode figure holds no encoding time.
    const std::vector<std::string> pdus = PDUsOf(*content);
    Register(c.decode, kSmskit, [pdus](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(ReadPDUs(pdus));
    });
    Goal(c.encode, 10);
    Goal(c.decode, 10);
  }
  Register(kRTTTL, kSmskit, [](benchmark::State& state) {
    // One tone serves all iterations: SetRTTTL loads the tune anew each time, and constructing the
    // object stays out of the timing loop.
    TSMRingingTone tone;
    for (auto _ : state) {
      tone.SetRTTTL(kTune);
      benchmark::DoNotOptimize(tone.GetRTTTL());
    }
  });
  Goal(kRTTTL, 10);
}

#ifdef SMSKIT_PEER_GAMMU_SMART

// Declared ahead because ReadGammuUserData uses it before its definition.
std::vector<std::string> Lines(const std::string& text);

// Our reading of the user data of libgammu's last encoding, as SMS-SUBMITs of 8-bit data.
std::unique_ptr<TSmartMessage> ReadGammuUserData() {
  // Reads whatever libgammu encoded last, so it must follow the encode call it belongs to with no
  // other encoding in between.
  std::vector<std::string> pdus;
  for (const std::string& hex : Lines(bench_gammu_last_user_data())) {
    TSMSSubmit s;
    s.DA = kNumber;
    // 0x04 is the data coding for 8-bit data; with the UDHI bit below it describes the lines as
    // they come, header first and then the octets. Going through GetPDU lets ReadPDUs handle them
    // just like our own messages.
    s.DCS = 0x04;
    s.UD = Hex2Bin(hex);
    s.SetPDUTypeBit(kBitUDHI, true);
    pdus.push_back(s.GetPDU());
  }
  return ReadPDUs(pdus);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Empty lines are dropped, so they never turn into a part without user data.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// notes has room for 256 entries, which the tone must not exceed; kTune gives 30. The title is
// written out here to match the one in kTune, as it is not taken from the tone.
bench_sm_tone GammuTone(const TSMRingingTone& tone) {
  bench_sm_tone t{};
  std::snprintf(t.name, sizeof t.name, "Sunday");
  for (const TNote& n : NotesOf(tone)) t.notes[t.count++] = {n.note, n.duration, n.durationSpec, n.scale, n.tempo};
  return t;
}

std::vector<TNote> NotesOf(const bench_sm_tone& t) {
  std::vector<TNote> out;
  for (int i = 0; i < t.count; ++i) out.push_back({t.notes[i].note, t.notes[i].duration, t.notes[i].durationSpec, t.notes[i].scale, t.notes[i].tempo});
  return out;
}

bench_sm_picture GammuPicture(int kind, const TSMOTABitmap& b) {
  static bench_sm_picture p;
  // The working copy is static, so it is cleared on each call; otherwise the network of a logo
  // would still be there when a picture message is converted next. The caller gets its own copy.
  p = {};
  p.kind = kind;
  p.width = b.GetWidth();
  p.height = b.GetHeight();
  // Rows are packed at the picture's own width, not at 96: with a width of 72, pixel (0, 1) is at
  // index 72. Width times height must therefore fit the 9216 entries; 72x28 takes 2016.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels[y * p.width + x] = b.GetImage(0)->GetPixel(x, y) == clBlack;
  // Only an operator logo has a network, written as "234 15"; for other pictures the field stays
  // empty.
  if (const auto* logo = dynamic_cast<const TSMOperatorLogo*>(&b))
    std::snprintf(p.network, sizeof p.network, "%d %02d", logo->GetMCC(), logo->GetMNC());
  if (kind == BENCH_SM_PICTURE) std::snprintf(p.text, sizeof p.text, "Sunday");
  return p;
}

// Uses the same index, y * width + x, as GammuPicture, and gives the same shape as the overload
// for our bitmaps so that the two compare with ==.
std::vector<std::vector<bool>> PixelsOf(const bench_sm_picture& p) {
  std::vector<std::vector<bool>> rows(static_cast<std::size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) rows[static_cast<std::size_t>(y)].push_back(p.pixels[y * p.width + x] != 0);
  return rows;
}

// The pointers borrow from the strings, so pdus must stay alive and unchanged while they are in
// use.
std::vector<const char*> Pointers(const std::vector<std::string>& pdus) {
  std::vector<const char*> out;
  for (const std::string& s : pdus) out.push_back(s.c_str());
  return out;
}

void CheckTone() {
  const auto tone = Tone();
  const std::vector<TNote> ours = NotesOf(*tone);
  const std::vector<std::string> pdus = PDUsOf(*tone);
  // Being static it starts zeroed, so if the decoder fails without filling it, theirs is empty and
  // the check fails on the comparison as well as on got.
  static bench_sm_tone read;
  char what[128] = "";
  const int got = bench_gammu_tone_decode(Pointers(pdus).data(), static_cast<int>(pdus.size()), &read, what, sizeof what);
  const std::vector<TNote> theirs = NotesOf(read);
  CrossCheck("libgammu reads smskit's ringing tone (30 notes, title)",
             got == 1 && theirs == ours && std::string(read.name) == "Sunday",
             std::string(what) + ": " + read.name + " " + Describe(theirs) + "vs " + Describe(ours));

  static char hex[8192];
  static bench_sm_tone given;
  given = GammuTone(*tone);
  const int parts = bench_gammu_tone_encode(kNumber.c_str(), &given, hex, sizeof hex);
  // When libgammu encodes nothing, back stays null, the cast gives null, and the check is recorded
  // as failed with "not a tone".
  std::unique_ptr<TSmartMessage> back = parts > 0 ? ReadGammuUserData() : nullptr;
  const auto* backTone = dynamic_cast<const TSMRingingTone*>(back.get());
  CrossCheck("smskit reads libgammu's ringing tone", backTone && NotesOf(*backTone) == ours,
             backTone ? Describe(NotesOf(*backTone)) : "not a tone");
}

// ours is the content that gets encoded, picture the bitmap inside it to compare with. They are
// the same object for the logo and the icon; for a picture message the bitmap is one of the items.
void CheckPicture(const std::string& name, int kind, const TSmartMessage& ours, const TSMOTABitmap& picture) {
  const std::vector<std::string> pdus = PDUsOf(ours);
  static bench_sm_picture read;
  char what[128] = "";
  const int got = bench_gammu_picture_decode(Pointers(pdus).data(), static_cast<int>(pdus.size()), &read, what, sizeof what);
  // Serves both directions: its network is compared with what libgammu read, and the whole struct
  // is then libgammu's input for the way back.
  const bench_sm_picture expected = GammuPicture(kind, picture);
  const std::string detail = std::string(what) + ", " + std::to_string(read.width) + "x" + std::to_string(read.height) +
                             " network '" + read.network + "'";
  const std::string ourParts = " (" + std::to_string(pdus.size()) + " parts)";
  if (kind == BENCH_SM_LOGO) {
    // Our logo carries the version octet and the LF (135 octets, two messages); libgammu's decoder
    // reads no operator logo in two messages, not even its own. The check fails once it learns to.
    CrossCheck("libgammu reads no operator logo in two messages, so not ours" + ourParts, got != 1, detail);
  } else if (kind == BENCH_SM_CALLER) {
    // Its caller logo has no "0" octet before the bitmap: it reads ours as its own kind and size,
    // its pixels one octet off.
    CrossCheck("libgammu reads smskit's caller icon as a caller logo of its size" + ourParts,
               got == 1 && read.width == picture.GetWidth() && read.height == picture.GetHeight(), detail);
  } else {
    CrossCheck("libgammu reads smskit's " + name + ourParts,
               got == 1 && PixelsOf(read) == PixelsOf(picture) && std::string(read.network) == expected.network, detail);
  }

  static char hex[16384];
  const int parts = bench_gammu_picture_encode(kNumber.c_str(), &expected, hex, sizeof hex);
  std::string error;
  std::unique_ptr<TSmartMessage> back;
  // An exception while reading libgammu's data becomes the detail of a failed check, so the
  // remaining checks and the benchmarks still run.
  try {
    if (parts > 0) back = ReadGammuUserData();
  } catch (const std::exception& e) {
    error = e.what();
  }
  const TSMOTABitmap* b = PictureIn(back.get());
  // Starts true because only a logo carries a network; the caller icon and the picture message are
  // judged by their pixels alone.
  bool network = true;
  if (const auto* logo = dynamic_cast<const TSMOperatorLogo*>(b)) network = logo->GetMCC() == 234 && logo->GetMNC() == 15;
  CrossCheck("smskit reads libgammu's " + name + " (" + std::to_string(parts) + " parts)",
             b && PixelsOf(*b) == PixelsOf(picture) && network,
             error.empty() ? (b ? "other pixels or network" : "no picture") : error);
}

void CheckGammu() {
  CheckTone();
  const auto logo = Logo();
  CheckPicture("operator logo", BENCH_SM_LOGO, *logo, *logo);
  const auto icon = Picture<TSMCLIIcon>(72, 14);
  CheckPicture("caller icon", BENCH_SM_CALLER, *icon, *icon);
  // Kept in a variable because PictureIn returns a pointer into it, which has to last through the
  // call.
  const auto picture = PictureMessage();
  CheckPicture("picture message", BENCH_SM_PICTURE, *picture, *PictureIn(picture.get()));
}

void RegisterGammu() {
  // These are static because the benchmarks run after this function returns, and it also lets the
  // lambdas below use them without a capture. The temporary contents may go at the end of each
  // statement, as GammuPicture has copied the pixels out by then.
  static bench_sm_tone tone = GammuTone(*Tone());
  static const bench_sm_picture logo = GammuPicture(BENCH_SM_LOGO, *Logo());
  static const bench_sm_picture picture = GammuPicture(BENCH_SM_PICTURE, *PictureIn(PictureMessage().get()));
  static char hex[16384];
  Register(kToneEncode, kGammu, [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_gammu_tone_encode(kNumber.c_str(), &tone, hex, sizeof hex));
  });
  Register(kLogoEncode, kGammu, [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_gammu_picture_encode(kNumber.c_str(), &logo, hex, sizeof hex));
  });
  Register(kPictureEncode, kGammu, [](benchmark::State& state) {
    for (auto _ : state)
      benchmark::DoNotOptimize(bench_gammu_picture_encode(kNumber.c_str(), &picture, hex, sizeof hex));
  });
  // Decoding (libgammu reads no logo in two parts).
  struct TDecode {
    std::string workload;
    std::vector<std::string> pdus;
    bool tone;
  };
  // Both sides read the same standard PDUs (libgammu's own encoder writes its phone frame layout).
  static std::vector<TDecode> decodes;
  // Both entries must be in place before the loop below: its lambdas hold references to the
  // elements, and a later push_back could move them.
  decodes.push_back({kToneDecode, PDUsOf(*Tone()), true});
  decodes.push_back({kPictureDecode, PDUsOf(*PictureMessage()), false});
  for (const TDecode& d : decodes) {
    Register(d.workload, kGammu, [&d](benchmark::State& state) {
      static bench_sm_tone t;
      static bench_sm_picture p;
      char what[128];
      // The pointer array is built before the timing loop, so only the library's decoding is
      // measured.
      const std::vector<const char*> pdus = Pointers(d.pdus);
      for (auto _ : state)
        benchmark::DoNotOptimize(d.tone ? bench_gammu_tone_decode(pdus.data(), static_cast<int>(pdus.size()), &t, what, sizeof what)
                                        : bench_gammu_picture_decode(pdus.data(), static_cast<int>(pdus.size()), &p, what, sizeof what));
    });
  }
  smskit_bench::NotAvailable(kLogoDecode, kGammu, "its decoder reads no operator logo in two messages");
  // RTTTL: the library reads it only from a file, and writes it to one.
  static std::string path = "/tmp/smskit-bench-" + std::to_string(::getpid()) + ".rtttl";
  // The temporary stream is closed at the end of this statement, so the tune is completely on disk
  // before libgammu opens the file.
  std::ofstream(path) << kTune;
  Register(kRTTTL, kGammu, [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bench_gammu_rtttl_encode(path.c_str(), kNumber.c_str(), hex, sizeof hex));
  });
  Note(kRTTTL, kGammu, "RTTTL file read into a tone and encoded to PDU hex (it reads RTTTL only from files)");
}

#endif

void RegisterAll() {
  RegisterOurs();
#ifdef SMSKIT_PEER_GAMMU_SMART
  // The checks run during registration, whichever benchmarks the command line selects, because
  // their results go into the JSON context, which has to be complete before the run starts.
  CheckGammu();
  RegisterGammu();
#else
  smskit_bench::PeerMissing(kGammu);
#endif
}

}  // namespace

// A failed cross-check shows in the output but not in the exit code: RunMain returns 1 only for
// arguments it does not recognize.
int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
