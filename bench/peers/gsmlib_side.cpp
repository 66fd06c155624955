// gsmlib (libgsmme) side of the benchmarks. Compiled as C++14: the library's headers carry throw(...)
// clauses on their functions, which later dialects reject.
#include <gsmlib/gsm_sms.h>
#include <gsmlib/gsm_sms_codec.h>
#include <gsmlib/gsm_util.h>

#include "bench/peers/peers.h"

namespace bench_peers {
namespace gsmlib_side {

std::string EncodeSubmit(const std::string& number, const std::string& isoText) {
  gsmlib::SMSSubmitMessage m;
  gsmlib::Address da(number);
  m.setDestinationAddress(da);
  // The format lives twice: in the first octet's bits and in the period the encoder writes.
  gsmlib::TimePeriod::Format none = gsmlib::TimePeriod::NotPresent;
  gsmlib::TimePeriod vp;
  vp._format = none;
  m.setValidityPeriodFormat(none);
  m.setValidityPeriod(vp);
  m.setRejectDuplicates(false);
  m.setUserData(isoText);  // the library converts to the GSM alphabet itself
  return m.encode();
}

DecodedSMS Decode(const std::string& hex, bool scToMe) {
  DecodedSMS out;
  try {
    gsmlib::SMSMessageRef m = gsmlib::SMSMessage::decode(hex, scToMe);
    out.address = m->address().toString();
    out.text = m->userData();
    out.ok = true;
  } catch (const gsmlib::GsmException&) {
  }
  return out;
}

std::string PackSeptets(const std::string& codes, bool wantHex) {
  gsmlib::SMSEncoder e;
  e.markSeptet();
  e.setString(codes);
  return wantHex ? e.getHexString() : std::string();
}

std::string PackText(const std::string& isoText, bool wantHex) {
  return PackSeptets(gsmlib::latin1ToGsm(isoText), wantHex);
}

std::string Latin1ToGsm(const std::string& isoText) { return gsmlib::latin1ToGsm(isoText); }

std::string GsmToLatin1(const std::string& codes) { return gsmlib::gsmToLatin1(codes); }

std::string BufToHex(const std::uint8_t* buf, std::size_t n) { return gsmlib::bufToHex(buf, n); }

bool HexToBuf(const std::string& hex, std::uint8_t* buf) { return gsmlib::hexToBuf(hex, buf); }

}  // namespace gsmlib_side
}  // namespace bench_peers
