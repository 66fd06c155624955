// The PDU codec side by side with the peer libraries that do the same work: encoding an SMS-SUBMIT
// and decoding an SMS-DELIVER of 160 7-bit characters, septet packing, and hexadecimal conversion
// of a 167-octet PDU. Every side gets the same text and the same PDU; before timing, each peer's
// reading of our PDUs (and ours of theirs) is compared, which guards our codec as much as the
// fairness of the inputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bench/peers/peers.h"
#include "bench/side_by_side.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/exceptions.h"

namespace {

using namespace smskit;
using smskit_bench::CrossCheck;
using smskit_bench::Goal;
using smskit_bench::kSmskit;
using smskit_bench::NotAvailable;
using smskit_bench::Note;
using smskit_bench::Register;

[[maybe_unused]] constexpr const char* kGsmlib = "gsmlib";
[[maybe_unused]] constexpr const char* kGammu = "libgammu";
[[maybe_unused]] constexpr const char* kOsmocore = "libosmocore";

// Every side registers under these names, which is what lines the libraries up in one row. The two
// pack rows start from GSM codes; the two text rows include the alphabet conversion as well.
const std::string kEncode = "encode submit 160 (7-bit)";
const std::string kDecode = "decode deliver 160 (7-bit)";
const std::string kPack = "septets pack 160";
const std::string kUnpack = "septets unpack 160";
const std::string kTextTo7 = "text to 7-bit 160";
const std::string k7ToText = "7-bit to text 160";
const std::string kToGsm = "alphabet ISO to GSM 160";
const std::string kFromGsm = "alphabet GSM to ISO 160";
const std::string kHexEncode = "hex encode 167 octets";
const std::string kHexDecode = "hex decode 167 octets";

// Letters, digits and punctuation that read the same in ASCII, ISO 8859-1 and the GSM alphabet, so
// that every side converts the same text without loss.
std::string MakeText() {
  // The phrase has 57 characters, so three copies make 171 and the cut to 160 ends the text at
  // "dog. 0". It uses no character from the GSM extension table, such as '[' or '{': those take
  // two septets, and 160 characters would no longer fit one message.
  const std::string phrase = "The quick brown fox jumps over the lazy dog. 0123456789! ";
  std::string text;
  while (text.size() < kMaxUDSeptets) text += phrase;
  text.resize(kMaxUDSeptets);
  return text;
}

const std::string kText = MakeText();
const std::string kNumber = "+15551234567";
// GSM 03.40 service centre address field of +15550001234 (length, type, semi-octets).
const std::string kSCAField = "07915155001032F4";

// One set of inputs, all derived from kText, so every library is timed on the same data and
// compared with the same expected values.
struct Inputs {
  std::string codes;       // GSM codes of kText
  // 160 septets are 1120 bits, which is exactly 140 octets with no fill bits.
  std::string packed;      // count octet + 140 octets
  std::string submitHex;   // our SMS-SUBMIT, empty service centre field
  std::string deliverHex;  // SMS-DELIVER with a service centre address: 167 octets
  std::string deliverBin;
};

// Builds the inputs with smskit's own codec. CheckSmskit and the peers' checks then test them
// before anything is timed.
Inputs MakeInputs() {
  Inputs in;
  in.codes = ISOtoSMS(kText);
  // With true the result starts with the count octet. The peers pack without it, so their checks
  // drop the first octet before comparing.
  in.packed = EncodeString(in.codes, true);

  TSMSSubmit submit;
  submit.DA = kNumber;
  submit.UD = in.codes;
  in.submitHex = submit.GetPDU();

  TSMSDeliver deliver;
  deliver.PDUType = 0x04;  // no more messages to send
  deliver.OA = kNumber;
  // A fixed time rather than the present one, so the PDU is the same in every run.
  deliver.SCTS = EncodeDateTime(2003, 3, 5, 14, 7, 9, 0);
  deliver.SCTSTimeZone = 4;
  deliver.UD = in.codes;
  // Our encoder writes an empty service centre field ("00"); a received PDU carries an address.
  in.deliverHex = kSCAField + deliver.GetPDU().substr(2);
  // substr(2) above cut the two digits of the empty field. The total is 8 octets of service centre
  // address, 1 of message type, 8 of sender address, 2 of protocol and coding, 7 of time stamp, 1
  // of length and 140 of text: 167.
  in.deliverBin = Hex2Bin(in.deliverHex);
  return in;
}

// Built at the first call, which RegisterAll makes through CheckSmskit, so no timed loop pays for
// it. The object lives to the end of the program, so the benchmarks may keep references into it.
const Inputs& In() {
  static const Inputs in = MakeInputs();
  return in;
}

// Lets hex from different libraries be compared without regard to letter case. It changes ASCII
// letters only and does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Only words the message; it does not compare. As a function argument it is built even when the
// check passes, which is why the checks stay out of the timed code.
std::string Differ(const std::string& got, const std::string& want) {
  return "got \"" + got + "\", want \"" + want + "\"";
}

// --- our side --------------------------------------------------------------------------------

void CheckSmskit() {
  const Inputs& in = In();
  CrossCheck("smskit: text survives the alphabet", SMStoISO(in.codes) == kText, Differ(SMStoISO(in.codes), kText));
  CrossCheck("smskit: deliver PDU is 167 octets", in.deliverBin.size() == 167,
             std::to_string(in.deliverBin.size()) + " octets");
  // Declared outside the try block because the checks after it still read the decoded message.
  std::unique_ptr<TSMS2> sms;
  try {
    sms = CreateSMS(nullptr, in.deliverHex, sdFromNetwork);
  } catch (const Exception& e) {
    CrossCheck("smskit: decodes its own deliver", false, e.what());
    // Without a decoded message there is nothing left to compare.
    return;
  }
  // Gives null if the PDU was decoded as some other message type. CrossCheck hands back its
  // verdict, so the fields are read only when the cast worked.
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  if (CrossCheck("smskit: decodes its own deliver", d != nullptr, "not a TSMSDeliver")) {
    CrossCheck("smskit: deliver text", SMStoISO(d->UD) == kText, Differ(SMStoISO(d->UD), kText));
    // The expected service centre comes from kSCAField: after the length 07 and the type 91, the
    // digit pairs 51 55 00 10 32 F4 are swapped to 15 55 00 01 23 4F, and the F is filler for the
    // odd eleventh digit.
    CrossCheck("smskit: deliver OA and SCA", d->OA == kNumber && d->SCA == "+15550001234", d->OA + " " + d->SCA);
  }
}

// The lambdas capture nothing: they use the constants above and In(), both of which outlive this
// function. References to inputs are taken before the loop, so the lookup is not timed.
void RegisterSmskit() {
  Register(kEncode, kSmskit, [](benchmark::State& state) {
    for (auto _ : state) {
      // A new message in each iteration, filled from plain text, so that construction and alphabet
      // conversion are counted, as they are for peers that take the text itself.
      TSMSSubmit s;
      s.DA = kNumber;
      s.DCS = 0;
      s.UD = ISOtoSMS(kText);
      std::string pdu = s.GetPDU();
      benchmark::DoNotOptimize(pdu);
    }
  });
  Register(kDecode, kSmskit, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    for (auto _ : state) {
      std::unique_ptr<TSMS2> sms = CreateSMS(nullptr, hex, sdFromNetwork);
      // The unchecked cast rests on CheckSmskit, which has tried the same PDU with dynamic_cast.
      auto& d = static_cast<TSMSDeliver&>(*sms);
      std::string text = SMStoISO(d.UD);
      benchmark::DoNotOptimize(text);
      // The sender address is part of the decoding work, so its result is kept as well as the
      // text.
      benchmark::DoNotOptimize(d.OA);
    }
  });
  Register(kPack, kSmskit, [](benchmark::State& state) {
    const std::string& codes = In().codes;
    for (auto _ : state) {
      std::string packed = EncodeString(codes, true);
      benchmark::DoNotOptimize(packed);
    }
  });
  Register(kUnpack, kSmskit, [](benchmark::State& state) {
    const std::string& packed = In().packed;
    for (auto _ : state) {
      // True because packed begins with the count octet, the form EncodeString gave it in
      // MakeInputs.
      std::string codes = DecodeString(packed, true);
      benchmark::DoNotOptimize(codes);
    }
  });
  Register(kTextTo7, kSmskit, [](benchmark::State& state) {
    for (auto _ : state) {
      // Alphabet and packing in one step, since libosmocore does not offer them apart; this row
      // makes the comparison with it possible.
      std::string packed = EncodeString(ISOtoSMS(kText), true);
      benchmark::DoNotOptimize(packed);
    }
  });
  Register(k7ToText, kSmskit, [](benchmark::State& state) {
    const std::string& packed = In().packed;
    for (auto _ : state) {
      std::string text = SMStoISO(DecodeString(packed, true));
      benchmark::DoNotOptimize(text);
    }
  });
  Register(kToGsm, kSmskit, [](benchmark::State& state) {
    for (auto _ : state) {
      std::string codes = ISOtoSMS(kText);
      benchmark::DoNotOptimize(codes);
    }
  });
  Register(kFromGsm, kSmskit, [](benchmark::State& state) {
    const std::string& codes = In().codes;
    for (auto _ : state) {
      std::string text = SMStoISO(codes);
      benchmark::DoNotOptimize(text);
    }
  });
  Register(kHexEncode, kSmskit, [](benchmark::State& state) {
    const std::string& bin = In().deliverBin;
    for (auto _ : state) {
      // Turns 167 octets into 334 digits; the row below does the reverse.
      std::string hex = Bin2Hex(bin);
      benchmark::DoNotOptimize(hex);
    }
  });
  Register(kHexDecode, kSmskit, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    for (auto _ : state) {
      std::string bin = Hex2Bin(hex);
      benchmark::DoNotOptimize(bin);
    }
  });
}

// --- gsmlib ----------------------------------------------------------------------------------

#ifdef SMSKIT_PEER_GSMLIB
namespace gl = bench_peers::gsmlib_side;

void CheckGsmlib() {
  const Inputs& in = In();
  // The peer's hex may be in lower case while ours is compared in upper case, hence Upper.
  // Equality here covers the whole PDU, including the empty service centre field in front.
  std::string theirs = Upper(gl::EncodeSubmit(kNumber, kText));
  CrossCheck("gsmlib: same submit PDU as smskit", theirs == in.submitHex, Differ(theirs, in.submitHex));
  try {
    // Reads the peer's own PDU rather than ours, so that the decoder is tested on input smskit did
    // not write. The direction is to the network, since this is a submit.
    std::unique_ptr<TSMS2> sms = CreateSMS(nullptr, theirs, sdToNetwork);
    auto* s = dynamic_cast<TSMSSubmit*>(sms.get());
    // A wrong message type gives a null s. Both the condition and the message test it before any
    // field is read.
    CrossCheck("smskit reads gsmlib's submit", s && s->DA == kNumber && SMStoISO(s->UD) == kText,
               s ? Differ(s->DA + " " + SMStoISO(s->UD), kNumber + " " + kText) : "not a TSMSSubmit");
  } catch (const Exception& e) {
    CrossCheck("smskit reads gsmlib's submit", false, e.what());
  }
  // The last argument tells the direction: false for the submit here, true for the deliver below.
  bench_peers::DecodedSMS s = gl::Decode(in.submitHex, false);
  CrossCheck("gsmlib reads smskit's submit", s.ok && s.address == kNumber && s.text == kText,
             Differ(s.address + " " + s.text, kNumber + " " + kText));
  bench_peers::DecodedSMS d = gl::Decode(in.deliverHex, true);
  CrossCheck("gsmlib reads smskit's deliver", d.ok && d.address == kNumber && d.text == kText,
             Differ(d.address + " " + d.text, kNumber + " " + kText));
  // With true the packed octets come back as hex text to compare. The benchmark passes false,
  // which leaves them in the encoder.
  std::string pack = gl::PackSeptets(in.codes, true);
  // Without the count octet, which the peer's packed result does not have.
  std::string ours = Bin2Hex(in.packed.substr(1));
  CrossCheck("gsmlib: same packed septets", Upper(pack) == ours, Differ(pack, ours));
  std::string packText = gl::PackText(kText, true);
  CrossCheck("gsmlib: same packed text", Upper(packText) == ours, Differ(packText, ours));
  std::string toGsm = gl::Latin1ToGsm(kText);
  // The codes are compared as they are but shown in hex, because GSM codes include control
  // characters: '@' is 0.
  CrossCheck("gsmlib: same GSM codes", toGsm == in.codes, Differ(Bin2Hex(toGsm), Bin2Hex(in.codes)));
  std::string fromGsm = gl::GsmToLatin1(in.codes);
  CrossCheck("gsmlib reads smskit's GSM codes", fromGsm == kText, Differ(fromGsm, kText));
  const auto* bin = reinterpret_cast<const std::uint8_t*>(in.deliverBin.data());
  std::string hex = gl::BufToHex(bin, in.deliverBin.size());
  CrossCheck("gsmlib: same hex text", Upper(hex) == in.deliverHex, Differ(hex, in.deliverHex));
  // The 167 octets fit well within 256. The && below lets memcmp look at them only if the
  // conversion reported success.
  std::uint8_t back[256] = {};
  bool ok = gl::HexToBuf(in.deliverHex, back) && std::memcmp(back, bin, in.deliverBin.size()) == 0;
  CrossCheck("gsmlib: same octets from hex", ok, "octets differ");
}

void RegisterGsmlib() {
  Register(kEncode, kGsmlib, [](benchmark::State& state) {
    for (auto _ : state) {
      std::string pdu = gl::EncodeSubmit(kNumber, kText);
      benchmark::DoNotOptimize(pdu);
    }
  });
  Register(kDecode, kGsmlib, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    for (auto _ : state) {
      bench_peers::DecodedSMS d = gl::Decode(hex, true);
      benchmark::DoNotOptimize(d);
    }
  });
  Register(kPack, kGsmlib, [](benchmark::State& state) {
    const std::string& codes = In().codes;
    // False, unlike in CheckGsmlib, so turning the octets into hex is not part of the packing
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(gl::PackSeptets(codes, false));
  });
  Note(kPack, kGsmlib, "its TPDU encoder object (markSeptet + setString); the octets stay in the encoder");
  // Gives the row a reason in place of a figure, so a gap in the table is not taken for a
  // forgotten measurement.
  NotAvailable(kUnpack, kGsmlib, "its septet decoder is constructed from hex text only");
  Register(kTextTo7, kGsmlib, [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gl::PackText(kText, false));
  });
  NotAvailable(k7ToText, kGsmlib, "its septet decoder is constructed from hex text only");
  Register(kToGsm, kGsmlib, [](benchmark::State& state) {
    for (auto _ : state) {
      std::string codes = gl::Latin1ToGsm(kText);
      benchmark::DoNotOptimize(codes);
    }
  });
  Register(kFromGsm, kGsmlib, [](benchmark::State& state) {
    const std::string& codes = In().codes;
    for (auto _ : state) {
      std::string text = gl::GsmToLatin1(codes);
      benchmark::DoNotOptimize(text);
    }
  });
  Register(kHexEncode, kGsmlib, [](benchmark::State& state) {
    const std::string& bin = In().deliverBin;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bin.data());
    for (auto _ : state) {
      std::string hex = gl::BufToHex(p, bin.size());
      benchmark::DoNotOptimize(hex);
    }
  });
  Register(kHexDecode, kGsmlib, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    // One buffer for all iterations, so the figure holds the conversion and no allocation.
    std::uint8_t out[256];
    for (auto _ : state) {
      benchmark::DoNotOptimize(gl::HexToBuf(hex, out));
      // DoNotOptimize above covers just the returned flag. This makes the compiler treat the
      // octets written to out as used.
      benchmark::ClobberMemory();
    }
  });
}
#endif

// --- libgammu --------------------------------------------------------------------------------

#ifdef SMSKIT_PEER_GAMMU
bench_peers::DecodedSMS GammuDecode(const std::string& hex) {
  // Both buffers belong to this function. The results are copied into d, so nothing returned
  // points into them.
  char number[1024];
  char text[4096];
  bench_peers::DecodedSMS d;
  int n = bench_gammu_decode_pdu(hex.data(), hex.size(), number, sizeof number, text, sizeof text);
  // On failure d goes back as it was constructed, so callers depend on ok being false from the
  // start.
  if (n < 0) return d;
  d.ok = true;
  d.address = number;
  // Takes the length from the decoder's result rather than looking for a terminator.
  d.text.assign(text, static_cast<std::size_t>(n));
  return d;
}

void CheckGammu() {
  const Inputs& in = In();
  bench_peers::DecodedSMS s = GammuDecode(in.submitHex);
  CrossCheck("libgammu reads smskit's submit", s.ok && s.address == kNumber && s.text == kText,
             Differ(s.address + " " + s.text, kNumber + " " + kText));
  bench_peers::DecodedSMS d = GammuDecode(in.deliverHex);
  CrossCheck("libgammu reads smskit's deliver", d.ok && d.address == kNumber && d.text == kText,
             Differ(d.address + " " + d.text, kNumber + " " + kText));
  // Room for 334 digits and the terminator, which the std::string conversions below need.
  char hex[1024];
  const auto* bin = reinterpret_cast<const std::uint8_t*>(in.deliverBin.data());
  bench_gammu_bin2hex(hex, bin, in.deliverBin.size());
  CrossCheck("libgammu: same hex text", Upper(hex) == in.deliverHex, Differ(hex, in.deliverHex));
  std::uint8_t back[256] = {};
  bool ok = bench_gammu_hex2bin(back, in.deliverHex.data(), in.deliverHex.size()) &&
            std::memcmp(back, bin, in.deliverBin.size()) == 0;
  CrossCheck("libgammu: same octets from hex", ok, "octets differ");
  char frame[2048];
  // Only success is checked: this encoder writes a phone frame, not a TPDU, so its output cannot
  // be set against submitHex.
  CrossCheck("libgammu: encodes the submit", bench_gammu_encode_submit(kNumber.c_str(), kText.c_str(), frame,
                                                                        sizeof frame) > 0);
}

void RegisterGammu() {
  Register(kEncode, kGammu, [](benchmark::State& state) {
    // The buffers stay outside the loop here and in the rows below, so the C functions are timed
    // without any allocation on our side.
    char hex[2048];
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_gammu_encode_submit(kNumber.c_str(), kText.c_str(), hex, sizeof hex));
      benchmark::ClobberMemory();
    }
  });
  Note(kEncode, kGammu,
       "its public encoder writes its phone-frame layout, not TPDU octets; that frame is hexed instead");
  Register(kDecode, kGammu, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    char number[1024];
    char text[4096];
    for (auto _ : state) {
      // Calls the C function directly instead of going through GammuDecode, which would add the
      // copies into strings to the time.
      benchmark::DoNotOptimize(bench_gammu_decode_pdu(hex.data(), hex.size(), number, sizeof number, text,
                                                      sizeof text));
      benchmark::ClobberMemory();
    }
  });
  for (const std::string& w : {kPack, kUnpack, kTextTo7, k7ToText, kToGsm, kFromGsm})
    NotAvailable(w, kGammu, "no septet or GSM alphabet routine in its installed headers");
  Register(kHexEncode, kGammu, [](benchmark::State& state) {
    const std::string& bin = In().deliverBin;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bin.data());
    char hex[1024];
    for (auto _ : state) {
      bench_gammu_bin2hex(hex, p, bin.size());
      benchmark::DoNotOptimize(hex);
      benchmark::ClobberMemory();
    }
  });
  Register(kHexDecode, kGammu, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    std::uint8_t out[256];
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_gammu_hex2bin(out, hex.data(), hex.size()));
      benchmark::ClobberMemory();
    }
  });
}
#endif

// --- libosmocore -----------------------------------------------------------------------------

#ifdef SMSKIT_PEER_OSMOCORE
void CheckOsmocore() {
  const Inputs& in = In();
  // The library returns bare septets, so our count octet is left out of the comparison.
  const std::string ours = in.packed.substr(1);
  std::uint8_t out[256] = {};
  int n = bench_osmo_septet_pack(out, reinterpret_cast<const std::uint8_t*>(in.codes.data()), in.codes.size());
  // A zero or negative result becomes an empty string and fails the check. Converted to a size
  // directly, a negative number would turn into a huge length.
  std::string pack(reinterpret_cast<const char*>(out), n > 0 ? static_cast<std::size_t>(n) : 0);
  CrossCheck("libosmocore: same packed septets", pack == ours, Differ(Bin2Hex(pack), Bin2Hex(ours)));
  int octets = 0;
  // Clears the octets of the packing test, which are the expected ones; left in place, they could
  // hide an encoder that wrote nothing.
  std::memset(out, 0, sizeof out);
  // Reports two sizes: septets as the result and octets through the pointer. For this text they
  // should be 160 and 140.
  int septets = bench_osmo_7bit_encode(out, sizeof out, kText.c_str(), &octets);
  std::string text7(reinterpret_cast<const char*>(out), octets > 0 ? static_cast<std::size_t>(octets) : 0);
  CrossCheck("libosmocore: same packed text", septets == 160 && text7 == ours,
             Differ(Bin2Hex(text7), Bin2Hex(ours)));
  char text[512];
  // The length is given in septets, not octets: 160, although ours holds 140 octets.
  int len = bench_osmo_7bit_decode(text, sizeof text, reinterpret_cast<const std::uint8_t*>(ours.data()), 160);
  std::string back(text, len > 0 ? static_cast<std::size_t>(len) : 0);
  CrossCheck("libosmocore reads smskit's septets", back == kText, Differ(back, kText));
  const auto* bin = reinterpret_cast<const std::uint8_t*>(in.deliverBin.data());
  // Copied into a string at once, because the library returns a buffer of its own that a later
  // call may overwrite.
  std::string hex = bench_osmo_hexdump(bin, static_cast<int>(in.deliverBin.size()));
  CrossCheck("libosmocore: same hex text", Upper(hex) == in.deliverHex, Differ(hex, in.deliverHex));
  std::memset(out, 0, sizeof out);
  // The result is the number of octets parsed. It has to be 167 before the contents are compared,
  // so a short parse fails on its length.
  n = bench_osmo_hexparse(in.deliverHex.c_str(), out, sizeof out);
  CrossCheck("libosmocore: same octets from hex",
             n == static_cast<int>(in.deliverBin.size()) && std::memcmp(out, bin, in.deliverBin.size()) == 0,
             "octets differ");
}

void RegisterOsmocore() {
  // One reason for two rows, since neither encoding nor decoding a whole message is offered.
  const char* noTpdu = "no TPDU codec; only parts (address, septets, hex) that the caller would assemble";
  NotAvailable(kEncode, kOsmocore, noTpdu);
  NotAvailable(kDecode, kOsmocore, noTpdu);
  Register(kPack, kOsmocore, [](benchmark::State& state) {
    const std::string& codes = In().codes;
    const auto* p = reinterpret_cast<const std::uint8_t*>(codes.data());
    std::uint8_t out[256];
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_osmo_septet_pack(out, p, codes.size()));
      benchmark::ClobberMemory();
    }
  });
  NotAvailable(kUnpack, kOsmocore, "its unpacking always converts the alphabet (see 7-bit to text)");
  for (const std::string& w : {kToGsm, kFromGsm})
    NotAvailable(w, kOsmocore, "converts the alphabet only together with packing (see the 7-bit rows)");
  Register(kTextTo7, kOsmocore, [](benchmark::State& state) {
    std::uint8_t out[256];
    int octets = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_osmo_7bit_encode(out, sizeof out, kText.c_str(), &octets));
      benchmark::ClobberMemory();
    }
  });
  Register(k7ToText, kOsmocore, [](benchmark::State& state) {
    const std::string& packed = In().packed;
    // Steps over the count octet, which this decoder does not expect. The count is passed as 160
    // septets in the call instead.
    const auto* p = reinterpret_cast<const std::uint8_t*>(packed.data()) + 1;
    char text[512];
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_osmo_7bit_decode(text, sizeof text, p, 160));
      benchmark::ClobberMemory();
    }
  });
  Register(kHexEncode, kOsmocore, [](benchmark::State& state) {
    const std::string& bin = In().deliverBin;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bin.data());
    for (auto _ : state) {
      // Only the returned pointer is handed to DoNotOptimize; ClobberMemory covers the digits
      // behind it.
      benchmark::DoNotOptimize(bench_osmo_hexdump(p, static_cast<int>(bin.size())));
      benchmark::ClobberMemory();
    }
  });
  Note(kHexEncode, kOsmocore, "writes lower-case digits into a buffer of its own");
  Register(kHexDecode, kOsmocore, [](benchmark::State& state) {
    const std::string& hex = In().deliverHex;
    std::uint8_t out[256];
    for (auto _ : state) {
      benchmark::DoNotOptimize(bench_osmo_hexparse(hex.c_str(), out, sizeof out));
      benchmark::ClobberMemory();
    }
  });
}
#endif

// For each library the check runs before its rows are registered. CheckSmskit comes first because
// the peers are measured against inputs our own codec made. A peer that is not built in is
// reported by name instead.
void RegisterAll() {
  Goal(kEncode, 10);
  Goal(kDecode, 8);
  // The packing rows share one goal. The two pure alphabet rows, kToGsm and kFromGsm, are measured
  // without one.
  for (const std::string& w : {kPack, kUnpack, kTextTo7, k7ToText}) Goal(w, 2);
  Goal(kHexEncode, 2);
  Goal(kHexDecode, 2);

  CheckSmskit();
  RegisterSmskit();
#ifdef SMSKIT_PEER_GSMLIB
  CheckGsmlib();
  RegisterGsmlib();
#else
  smskit_bench::PeerMissing(kGsmlib);
#endif
#ifdef SMSKIT_PEER_GAMMU
  CheckGammu();
  RegisterGammu();
#else
  smskit_bench::PeerMissing(kGammu);
#endif
#ifdef SMSKIT_PEER_OSMOCORE
  CheckOsmocore();
  RegisterOsmocore();
#else
  smskit_bench::PeerMissing(kOsmocore);
#endif
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
