// The UCP datagram cutter and validator on arbitrary received bytes: fed whole or in two chunks it
// gives the same pieces; every frame starts with STX, ends with ETX and holds neither inside; the
// bytes held stay bounded; a frame that passes the checks splits (or raises the conversion error
// only) and, framed again from its parts, passes the checks with the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "smskit/emi/emi_datagram.h"
#include "smskit/platform/exceptions.h"

using namespace smskit;

namespace {

std::vector<std::string> Pieces(TEMIDatagramCutter& cutter) {
  std::vector<std::string> out;
  TEMIDatagramCutter::TPiece piece;
  while (cutter.Next(piece)) out.push_back(std::to_string(piece.Kind) + ":" + piece.Frame);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TEMIDatagramCutter whole, chunked;
  whole.Append(bytes);
  const std::vector<std::string> pieces = Pieces(whole);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  chunked.Append(bytes.substr(0, cut));
  std::vector<std::string> again = Pieces(chunked);
  chunked.Append(bytes.substr(cut));
  for (const std::string& p : Pieces(chunked)) again.push_back(p);
  FUZZ_CHECK(pieces == again);
  FUZZ_CHECK(whole.Held() <= TEMIDatagramCutter::kMaxFrame + 1);
  FUZZ_CHECK(whole.InFrame() == chunked.InFrame());

  for (const std::string& p : pieces) {
    if (p[0] != '0' + TEMIDatagramCutter::TPiece::pkFrame) continue;
    const std::string frame = p.substr(2);
    FUZZ_CHECK(frame.size() >= 2 && frame.front() == kSTX && frame.back() == kETX);
    FUZZ_CHECK(frame.find_first_of(std::string("\x02\x03", 2), 1) == frame.size() - 1);
    std::string text;
    if (CheckEMIFrame(frame.substr(1, frame.size() - 2), text) != efcOK) continue;
    TEMICommand c;
    try {
      c = SplitRxCommand(text);
    } catch (const EConvertError&) {
      continue;
    }
    // Framed again from its parts (data without its final "/"), it passes the checks; the text
    // is the same when the header was written as this library writes it.
    if (c.Data.empty() || c.Data.back() != '/') continue;
    const std::string rebuilt = EMIDatagram(c.TRN, c.Result, c.OT, c.Data.substr(0, c.Data.size() - 1));
    std::string back;
    FUZZ_CHECK(CheckEMIFrame(rebuilt.substr(1, rebuilt.size() - 2), back) == efcOK);
    if (EMIBody(c.TRN, c.Result, c.OT, c.Data.substr(0, c.Data.size() - 1)) == text) FUZZ_CHECK(back == text);
  }
  return 0;
}
