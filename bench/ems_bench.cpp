// EMS content side by side with libgammu's EMS support: a message with a 32x32 picture, a 16x16
// animation and two formatting runs, written to SMS-SUBMIT PDU hex and read back from SMS-DELIVER
// PDU hex. Before timing, libgammu reads what we build (predefined sound and animation, both fixed
// picture sizes, an animation and a bold run: text, positions and pixels) and we read what it
// builds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/ems_objects.h"
#include "smskit/xsms/ems_submits.h"
#include "smskit/gsm/sms_text.h"

#ifdef SMSKIT_PEER_GAMMU_EMS
#include "bench/peers/gammu_ems_side.h"
#endif

namespace {

using namespace smskit;
using smskit_bench::CrossCheck;
using smskit_bench::Goal;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using smskit_bench::Register;

[[maybe_unused]] constexpr const char* kGammu = "libgammu";
// Register, Goal and Note take these same strings, so both libraries' rows and their notes meet
// under one workload name.
const std::string kEncode = "EMS encode to PDU hex";
const std::string kDecode = "EMS decode from PDU hex";
const std::string kNumber = "+4917012345";

// The content as one list: text runs and objects in message order, so both sides get the same.
enum TKind { kText, kBold, kSound, kAnimationId, kPicture, kAnimation };
// Pieces are filled by position: {kPicture, "", 0, 32} has to pass an empty text and number 0 to
// reach Side, while {kSound, "", 3} stops at Number and leaves Side at 0.
struct TPiece {
  TKind Kind;
  std::string Text;  // kText, kBold
  int Number = 0;    // kSound, kAnimationId
  int Side = 0;      // kPicture, kAnimation
};

// Black where (x * 3 + y * 5) % 7 < 2, different in every frame.
bool Black(int frame, int x, int y) { return (x * 3 + y * 5 + frame) % 7 < 2; }

// Only black pixels are written; the others keep the colour a new TBitmap has. In frame 0 pixel
// (0,0) gives 0 and is black, (1,0) gives 3 and is not; in frame 2 pixel (0,0) gives 2 and is no
// longer black.
TBitmap Frame(int frame, int side) {
  TBitmap b(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (Black(frame, x, y)) b.SetPixel(x, y, clBlack);
  return b;
}

// Objects sit at the text length reached so far. For kTimed the first text has 11 characters, so
// the picture lands at 11; 18 more put the animation at 29, and the first bold run starts at 29
// too, with length 10.
TEMSContent ContentOf(const std::vector<TPiece>& pieces) {
  TEMSContent c;
  for (const TPiece& p : pieces) {
    // Taken before the piece adds its own text, so for a bold piece it is the start of the run,
    // not its end.
    const std::size_t at = c.Text.size();
    switch (p.Kind) {
      case kText: c.Text += ISOToWide(p.Text); break;
      case kBold: {
        auto f = std::make_unique<TEMSTextFormat>();
        f->SetBold(true);
        // The run length is the byte count of Text, which equals the number of wide characters as
        // long as each character is one byte, as in the lists below.
        c.Add(at, std::move(f), p.Text.size());
        c.Text += ISOToWide(p.Text);
        break;
      }
      case kSound: {
        auto s = std::make_unique<TEMSSoundPredef>();
        s->SoundId = static_cast<std::uint8_t>(p.Number);
        c.Add(at, std::move(s));
        break;
      }
      case kAnimationId: {
        auto a = std::make_unique<TEMSAnimationPredef>();
        a->AnimationId = static_cast<std::uint8_t>(p.Number);
        c.Add(at, std::move(a));
        break;
      }
      case kPicture: {
        // The base pointer lets both sizes share SetImage. A Side other than 16 takes the large
        // class, so a picture piece should say 16 or 32.
        std::unique_ptr<TEMSPicture> pic;
        if (p.Side == 16)
          pic = std::make_unique<TEMSPictureSmall>();
        else
          pic = std::make_unique<TEMSPictureLarge>();
        pic->SetImage(Frame(0, p.Side));
        c.Add(at, std::move(pic));
        break;
      }
      case kAnimation: {
        auto a = std::make_unique<TEMSAnimationLarge>();
        // SetImage counts frames from 1 and Frame from 0, so slot 1 gets pattern 0 and slot 4 gets
        // pattern 3. The side is fixed at 16 here, while EntriesOf uses p.Side: an animation piece
        // must say 16 or the two sides get different images.
        for (int i = 1; i <= 4; ++i) a->SetImage(i, Frame(i - 1, 16));
        c.Add(at, std::move(a));
        break;
      }
    }
  }
  return c;
}

// The measured message: a 32x32 picture, a 16x16 animation and two formatting runs.
const std::vector<TPiece> kTimed = {
    {kText, "A picture: "}, {kPicture, "", 0, 32}, {kText, " and an animation "}, {kAnimation, "", 0, 16},
    {kBold, "bold words"},  {kText, " then "},     {kBold, "more bold"},          {kText, " to end."},
};

// Everything the cross-checks cover.
const std::vector<TPiece> kChecked = {
    {kText, "EMS side by side: a tone "}, {kSound, "", 3},          {kText, ", a face "},
    {kAnimationId, "", 5},                {kText, ", a small picture "}, {kPicture, "", 0, 16},
    {kText, ", a large one "},            {kPicture, "", 0, 32},    {kText, ", an animation "},
    {kAnimation, "", 0, 16},              {kText, " and "},         {kBold, "a bold run"},
    {kText, " to end."},
};

// Rewraps each submit part as the SMS-DELIVER a phone would receive, one hex string per part in
// part order, because both readers are measured on received messages.
std::vector<std::string> DeliveredPDUs(const TEMSContent& c) {
  std::vector<std::string> pdus;
  for (const auto& s : CreateEMSSubmits(kNumber, c, 0x21)) {
    TSMSDeliver d;
    d.OA = kNumber;
    d.DCS = s->DCS;
    d.UD = s->UD;
    // The user data copied above still begins with its header. Without this bit a reader would
    // take the header octets for message text and find no objects.
    d.SetPDUTypeBit(kBitUDHI, s->HasUDH());
    pdus.push_back(d.GetPDU());
  }
  return pdus;
}

// Decodes each PDU by itself, then hands all parts together to ReadEMSContent, which puts text and
// objects back into one content.
TEMSContent ReadPDUs(const std::vector<std::string>& pdus) {
  // Owns the messages while parts holds bare pointers to them. Growing this vector moves the
  // unique_ptrs but not the messages, so the pointers stay valid until the return.
  std::vector<std::unique_ptr<TSMS2>> owned;
  std::vector<const TSMS2*> parts;
  for (const std::string& hex : pdus) {
    owned.push_back(CreateSMS(nullptr, hex, sdFromNetwork));
    parts.push_back(owned.back().get());
  }
  return ReadEMSContent(parts);
}

void RegisterOurs() {
  // Static because the lambda captures nothing and may run after this function has returned. It
  // also keeps building the content out of the measured time.
  static const TEMSContent content = ContentOf(kTimed);
  Register(kEncode, kSmskit, [](benchmark::State& state) {
    for (auto _ : state) {
      std::string hex;
      // The split into parts is inside the loop, so the figure covers laying out the objects as
      // well as writing the hex.
      for (const auto& s : CreateEMSSubmits(kNumber, content, 0x21)) hex += s->GetPDU() + "\n";
      benchmark::DoNotOptimize(hex);
    }
  });
  static const std::vector<std::string> pdus = DeliveredPDUs(ContentOf(kTimed));
  Register(kDecode, kSmskit, [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadPDUs(pdus));
  });
  Goal(kEncode, 10);
  Goal(kDecode, 10);
}

#ifdef SMSKIT_PEER_GAMMU_EMS

// Gives libgammu's side the same list as ContentOf gives ours: one entry per piece, in the same
// order. The vector zeroes new entries, so fields a kind does not use stay 0.
std::vector<bench_ems_entry> EntriesOf(const std::vector<TPiece>& pieces) {
  std::vector<bench_ems_entry> out(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TPiece& p = pieces[i];
    bench_ems_entry& e = out[i];
    e.number = p.Number;
    // Text longer than the fixed array is cut and still terminated, and the "%s" keeps a percent
    // sign in the text from being read as a format.
    std::snprintf(e.text, sizeof e.text, "%s", p.Text.c_str());
    switch (p.Kind) {
      case kText: e.kind = BENCH_EMS_TEXT; break;
      case kBold: e.kind = BENCH_EMS_BOLD_TEXT; break;
      case kSound: e.kind = BENCH_EMS_SOUND; break;
      case kAnimationId: e.kind = BENCH_EMS_ANIMATION_ID; break;
      case kPicture:
      case kAnimation:
        e.kind = p.Kind == kPicture ? BENCH_EMS_PICTURE : BENCH_EMS_ANIMATION;
        e.width = e.height = p.Side;
        e.frames = p.Kind == kPicture ? 1 : 4;
        // Pixels lie frame after frame, row after row: in a 16x16 animation, frame 1, row 2,
        // column 3 is (16 + 2) * 16 + 3 = 291. A 32x32 picture and four 16x16 frames both need
        // 1024 places. FromOurs fills the same layout.
        for (int f = 0; f < e.frames; ++f)
          for (int y = 0; y < p.Side; ++y)
            for (int x = 0; x < p.Side; ++x) e.pixels[(f * p.Side + y) * p.Side + x] = Black(f, x, y);
        break;
    }
  }
  return out;
}

// What one side read, in a form both can give: the text, and each object (formatting aside) as
// kind, position, number and pixels.
struct TRead {
  std::string Text;
  // Strings made by ObjectText, in message order, so that comparing two objects is a plain string
  // comparison.
  std::vector<std::string> Objects;
  std::vector<std::pair<std::size_t, std::size_t>> Bold;  // start, length
};

// One digit per pixel, '1' for black. An entry with 0 frames gives an empty string, which FromOurs
// relies on for sounds and predefined animations.
std::string Pixels(const bench_ems_entry& e) {
  std::string s;
  for (int i = 0; i < e.frames * e.width * e.height; ++i) s += e.pixels[i] ? '1' : '0';
  return s;
}

// The sound in kChecked follows 25 characters of text, so it reads as its kind number and then
// "@25#3:" with no pixels after the colon.
std::string ObjectText(int kind, std::size_t pos, int number, const std::string& pixels) {
  return std::to_string(kind) + "@" + std::to_string(pos) + "#" + std::to_string(number) + ":" + pixels;
}

// The entries carry no positions, so each is worked out from the text gathered before it; this
// needs the entries in message order.
TRead FromGammu(const std::vector<bench_ems_entry>& entries) {
  TRead r;
  for (const bench_ems_entry& e : entries) {
    if (e.kind == BENCH_EMS_TEXT || e.kind == BENCH_EMS_BOLD_TEXT) {
      // Must come before the text is appended, since the run starts at the present end of the
      // text.
      if (e.kind == BENCH_EMS_BOLD_TEXT) r.Bold.emplace_back(r.Text.size(), std::strlen(e.text));
      r.Text += e.text;
      continue;
    }
    const bool image = e.kind == BENCH_EMS_PICTURE || e.kind == BENCH_EMS_ANIMATION;
    // Images report number 0 and other kinds report no pixels, matching what FromOurs produces;
    // otherwise equal objects would compare as different.
    r.Objects.push_back(ObjectText(e.kind, r.Text.size(), image ? 0 : e.number, image ? Pixels(e) : ""));
  }
  return r;
}

// Brings our content into the form FromGammu gives. It serves both for contents just built and for
// contents read back from PDUs.
TRead FromOurs(const TEMSContent& c) {
  TRead r;
  // Keeps the low octet of each character: exact up to U+00FF, while U+0141 would turn into 'A'.
  // The texts compared here are plain ASCII.
  for (char16_t ch : c.Text) r.Text += static_cast<char>(ch);
  for (const TEMSItem& item : c.Items) {
    const TEMSObject* o = item.Object.get();
    // A text format item counts as a bold run without a look at its attributes, which fits because
    // ContentOf makes no other formatting.
    if (dynamic_cast<const TEMSTextFormat*>(o)) {
      r.Bold.emplace_back(item.Position, item.Length);
      continue;
    }
    // Zeroed, so for an object without an image Pixels sees 0 frames and returns nothing.
    bench_ems_entry e{};
    // An object of a type not listed below keeps this kind, so it still shows up in the comparison
    // instead of being dropped.
    int kind = BENCH_EMS_OTHER, number = 0;
    if (const auto* s = dynamic_cast<const TEMSSoundPredef*>(o)) {
      kind = BENCH_EMS_SOUND;
      number = s->SoundId;
    } else if (const auto* a = dynamic_cast<const TEMSAnimationPredef*>(o)) {
      kind = BENCH_EMS_ANIMATION_ID;
      number = a->AnimationId;
    } else if (const auto* p = dynamic_cast<const TEMSPicture*>(o)) {
      kind = BENCH_EMS_PICTURE;
      e.frames = 1;
      e.width = p->GetWidth();
      e.height = p->GetHeight();
      for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) e.pixels[y * e.width + x] = p->GetImage().GetPixel(x, y) == clBlack;
    } else if (const auto* n = dynamic_cast<const TEMSAnimation*>(o)) {
      kind = BENCH_EMS_ANIMATION;
      e.frames = 4;
      e.width = n->GetWidth();
      e.height = n->GetHeight();
      for (int f = 0; f < 4; ++f)
        for (int y = 0; y < e.height; ++y)
          for (int x = 0; x < e.width; ++x)
            e.pixels[(f * e.height + y) * e.width + x] = n->GetImage(f + 1).GetPixel(x, y) == clBlack;
    }
    r.Objects.push_back(ObjectText(kind, item.Position, number, Pixels(e)));
  }
  return r;
}

// An empty result means equal. Bold is not compared. Text goes first because object positions
// depend on it, and the sizes are checked before the loop indexes both lists.
std::string Differ(const TRead& a, const TRead& b) {
  if (a.Text != b.Text) return "text \"" + a.Text + "\" vs \"" + b.Text + "\"";
  if (a.Objects.size() != b.Objects.size())
    return std::to_string(a.Objects.size()) + " objects vs " + std::to_string(b.Objects.size());
  for (std::size_t i = 0; i < a.Objects.size(); ++i)
    if (a.Objects[i] != b.Objects[i]) return "object " + std::to_string(i + 1) + " differs: " + a.Objects[i].substr(0, 12) + " vs " + b.Objects[i].substr(0, 12);
  return {};
}

// For the runs of kTimed this gives "29+10, 45+9", each as start and length.
std::string Runs(const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  std::string s;
  for (const auto& [start, length] : runs) s += (s.empty() ? "" : ", ") + std::to_string(start) + "+" + std::to_string(length);
  return s.empty() ? "none" : s;
}

// What the cross-check found of the bold run, for the decoding note.
std::string& BoldRuns() {
  // CheckGammu fills this and RegisterGammu reads it when it builds its note, so the check has to
  // run first or the note ends without the finding.
  static std::string text;
  return text;
}

// Returns the decoder's own result, negative on failure, and leaves the entries it read in out.
int GammuDecode(const std::vector<std::string>& pdus, std::vector<bench_ems_entry>& out) {
  std::vector<const char*> texts;
  for (const std::string& p : pdus) texts.push_back(p.c_str());
  // Makes room for the 64 entries the decoder is told it may fill; the vector is cut to the real
  // number afterwards. A caller that reuses out keeps its capacity between calls.
  out.resize(64);
  const int n = bench_gammu_ems_decode(texts.data(), static_cast<int>(texts.size()), out.data(), 64);
  // A failure leaves out empty, so FromGammu can be run on it without a separate test.
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return n;
}

// The SMS-DELIVERs of the parts libgammu's encoder builds, through our codec (its encoder writes
// the phone's frame layout, not TPDU octets).
std::vector<std::string> GammuParts(const std::vector<TPiece>& pieces, std::string& why) {
  const std::vector<bench_ems_entry> entries = EntriesOf(pieces);
  std::vector<bench_ems_part> parts(16);
  // The encoder call takes a hex buffer, but this function reads only parts. Static keeps 64 KiB
  // off the stack.
  static char hex[64 * 1024];
  const int n = bench_gammu_ems_encode(kNumber.c_str(), entries.data(), static_cast<int>(entries.size()), parts.data(),
                                       16, hex, sizeof hex);
  if (n < 0) {
    why = "its encoder refused the content";
    return {};
  }
  std::vector<std::string> pdus;
  for (int i = 0; i < n && i < 16; ++i) {
    const bench_ems_part& p = parts[static_cast<std::size_t>(i)];
    std::u16string text;
    // The text comes as UCS-2 with the high octet first: 0x00 0x41 becomes U+0041.
    for (std::size_t k = 0; k < p.textLength; ++k) text += static_cast<char16_t>(p.ucs2[2 * k] << 8 | p.ucs2[2 * k + 1]);
    TSMSDeliver d;
    d.OA = kNumber;
    d.DCS = static_cast<std::uint8_t>(p.coding);
    // Header first, text after it, the order SMS user data has. The explicit length keeps zero
    // octets in the header.
    d.UD.assign(reinterpret_cast<const char*>(p.udh), p.udhLength);
    d.SetPDUTypeBit(kBitUDHI, p.udhLength > 0);
    std::string body;
    if (p.coding == 8)
      body = TSMS::WideToUCS2(text);
    else
      WideToGSM(text, body);
    d.UD += body;
    // A part holds 160 septets or 140 octets. In 7-bit coding the header takes whole septets,
    // rounded up: 12 octets are 96 bits, (96 + 6) / 7 = 14 septets, leaving 146 characters. One
    // part over the limit rejects the whole message, with the reason in why.
    if ((p.coding == 0 && (p.udhLength * 8 + 6) / 7 + body.size() > 160) || (p.coding != 0 && d.UD.size() > 140)) {
      why = "part " + std::to_string(i + 1) + " holds " + std::to_string(d.UD.size()) + " octets of user data";
      return {};
    }
    pdus.push_back(d.GetPDU());
  }
  return pdus;
}

void CheckGammu() {
  const TEMSContent ours = ContentOf(kChecked);
  const std::vector<std::string> pdus = DeliveredPDUs(ours);
  std::vector<bench_ems_entry> read;
  // Zero entries count as a failure too, not just a negative result.
  const bool decoded = GammuDecode(pdus, read) > 0;
  const TRead theirs = FromGammu(read);
  // Taken from the content before encoding, so a mistake in our own writer shows up as a
  // difference instead of being repeated in the expectation.
  const TRead expected = FromOurs(ours);
  CrossCheck("libgammu reads smskit's EMS message (" + std::to_string(pdus.size()) + " parts)",
             decoded && Differ(theirs, expected).empty(), decoded ? Differ(theirs, expected) : "it refused it");
  BoldRuns() = "bold run: we wrote " + Runs(expected.Bold) + ", libgammu read " + Runs(theirs.Bold) +
               " (its decoder applies a formatting element to its part's whole text), so runs are left out "
               "of the comparisons";
  CrossCheck("smskit reads back its own EMS message", Differ(FromOurs(ReadPDUs(pdus)), expected).empty(),
             Differ(FromOurs(ReadPDUs(pdus)), expected));

  // libgammu puts what it is given into one message, however long: give it the same objects as
  // four messages that each fit.
  const std::vector<std::vector<TPiece>> messages = {
      {kChecked.begin(), kChecked.begin() + 6},
      {{kText, "big "}, {kPicture, "", 0, 32}},
      {{kText, "moving "}, {kAnimation, "", 0, 16}},
      {{kText, " and "}, {kBold, "a bold run"}, {kText, " to end."}},
  };
  int n = 0;
  for (const auto& third : messages) {
    ++n;
    std::string why;
    const std::vector<std::string> built = GammuParts(third, why);
    // An empty list means the message was refused or a part was too long. That is one failed
    // check, and the next message is still tried.
    if (built.empty()) {
      CrossCheck("smskit reads libgammu's EMS message " + std::to_string(n), false, why);
      continue;
    }
    TRead got;
    std::string error;
    // Reading PDUs made from another encoder's output may throw. Catching it here turns the error
    // into one failed check with its text and lets the remaining messages run.
    try {
      got = FromOurs(ReadPDUs(built));
    } catch (const std::exception& e) {
      error = e.what();
    }
    const TRead want = FromOurs(ContentOf(third));
    const std::string diff = error.empty() ? Differ(got, want) : error;
    CrossCheck("smskit reads libgammu's EMS message " + std::to_string(n), diff.empty(), diff);
  }
}

void RegisterGammu() {
  static const std::vector<bench_ems_entry> entries = EntriesOf(kTimed);
  Register(kEncode, kGammu, [](benchmark::State& state) {
    static char hex[64 * 1024];
    // No part list is asked for (nullptr, 0), so the measured result is the hex alone.
    for (auto _ : state)
      benchmark::DoNotOptimize(bench_gammu_ems_encode(kNumber.c_str(), entries.data(), static_cast<int>(entries.size()),
                                                      nullptr, 0, hex, sizeof hex));
  });
  Note(kEncode, kGammu,
       "GSM_EncodeMultiPartSMS, then each part's phone frame (GSM_EncodeSMSFrame) as hex; it puts every object "
       "of this content in one part");
  // The same PDUs as in our decoding row, written by smskit, so both decoders work on identical
  // input.
  static const std::vector<std::string> pdus = DeliveredPDUs(ContentOf(kTimed));
  Register(kDecode, kGammu, [](benchmark::State& state) {
    // Outside the loop, so its storage is reused from one iteration to the next.
    std::vector<bench_ems_entry> out;
    for (auto _ : state) benchmark::DoNotOptimize(GammuDecode(pdus, out));
  });
  Note(kDecode, kGammu, "GSM_DecodePDUFrame for each part, then GSM_DecodeMultiPartSMS with EMS on; " + BoldRuns());
}

#endif

// Our rows do not depend on the peer. With the peer built in, CheckGammu goes before
// RegisterGammu, both to compare the inputs before timing and to have BoldRuns filled for the
// note.
void RegisterAll() {
  RegisterOurs();
#ifdef SMSKIT_PEER_GAMMU_EMS
  CheckGammu();
  RegisterGammu();
#else
  smskit_bench::PeerMissing(kGammu);
#endif
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
