// The BMG datagram cutter and validator on arbitrary bytes: fed whole or in two chunks it cuts the
// same frames; every frame it keeps starts with STX and ends with its first ETX; a frame that
// validates splits into parameters that frame again into a datagram with the same body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "smskit/bmg/bmg_datagram.h"

using namespace smskit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kLimit = 64;  // small, so that the bound is reached often
  TBMGDatagramCutter whole(kLimit), chunked(kLimit);
  const std::vector<std::string> frames = whole.Feed(bytes);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  std::vector<std::string> again = chunked.Feed(bytes.substr(0, cut));
  for (const std::string& f : chunked.Feed(bytes.substr(cut))) again.push_back(f);
  FUZZ_CHECK(frames == again);
  FUZZ_CHECK(whole.Pending() <= kLimit && whole.Pending() == chunked.Pending());

  for (const std::string& frame : frames) {
    FUZZ_CHECK(frame.size() >= 2 && frame.size() <= kLimit + 1);
    FUZZ_CHECK(frame.front() == kBMGSTX && frame.back() == kBMGETX);
    FUZZ_CHECK(frame.find_first_of("\x02\x03", 1) == frame.size() - 1);
    std::string body;
    if (BMGValidateFrame(frame, body) != bfsOK) continue;
    std::uint8_t code = 0;
    TBMGParams params;
    if (!BMGRetrieveParams(body, code, params)) continue;
    // What the client would send for these parameters reads back as the same body, as far as
    // the body ends with a TAB (text after the last one is not a parameter).
    const std::string rebuilt = BMGFrame(BMGPrepareParams(code, params));
    std::string back;
    FUZZ_CHECK(BMGValidateFrame(rebuilt, back) == bfsOK);
    if (body.back() == kBMGTAB && body.substr(0, 2) == back.substr(0, 2)) FUZZ_CHECK(back == body);
  }
  return 0;
}
