// Thin adapters over the peer libraries that the benchmarks run side by side with smskit. Each
// adapter is compiled only when its library is installed (SMSKIT_PEER_GSMLIB, SMSKIT_PEER_GAMMU,
// SMSKIT_PEER_OSMOCORE) and uses nothing but the library's installed public headers. The peers'
// headers stay out of the benchmark programs: gsmlib's need an older C++ dialect, libosmocore's and
// libgammu's are C.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_peers {

// A decoded SMS-DELIVER or SMS-SUBMIT: the address as text and the message text in ISO 8859-1.
struct DecodedSMS {
  bool ok = false;
  std::string address;
  std::string text;
};

}  // namespace bench_peers

#ifdef SMSKIT_PEER_GSMLIB
namespace bench_peers {
namespace gsmlib_side {
// SMS-SUBMIT to PDU hex, no validity period, message reference 0, empty service centre field.
std::string EncodeSubmit(const std::string& number, const std::string& isoText);
// PDU hex (with service centre field) to fields; `scToMe` selects SMS-DELIVER over SMS-SUBMIT.
DecodedSMS Decode(const std::string& hex, bool scToMe);
// Packs the septets (GSM codes, one per byte) into the library's encoder; returns the encoder's
// hex text only when `wantHex`, so the benchmark can leave the hex conversion out.
std::string PackSeptets(const std::string& codes, bool wantHex);
// ISO 8859-1 text through the library's alphabet conversion, then packed as above.
std::string PackText(const std::string& isoText, bool wantHex);
// The library's alphabet conversions, ISO 8859-1 to GSM codes (one per byte) and back.
std::string Latin1ToGsm(const std::string& isoText);
std::string GsmToLatin1(const std::string& codes);
std::string BufToHex(const std::uint8_t* buf, std::size_t n);
bool HexToBuf(const std::string& hex, std::uint8_t* buf);
}  // namespace gsmlib_side
}  // namespace bench_peers
#endif

#include "bench/peers/peers_c.h"
