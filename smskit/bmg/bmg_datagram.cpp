#include "smskit/bmg/bmg_datagram.h"

#include "smskit/util/aux_str.h"

namespace smskit {

std::uint8_t BMGCheckSum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string BMGPrepareParams(std::uint8_t code, const TBMGParams& params) {
  std::string text = AuxStr::NumToStrI(code, 2);
  text += kBMGTAB;
  for (const std::string& p : params) {
    text += p;
    text += kBMGTAB;
  }
  return text;
}

bool BMGRetrieveParams(const std::string& text, std::uint8_t& code, TBMGParams& params) {
  if (text.size() < 3 || text[2] != kBMGTAB) return false;
  code = static_cast<std::uint8_t>(AuxStr::StrToNum(text.substr(0, 2)));
  params.clear();
  std::size_t start = 3;
  for (std::size_t tab = text.find(kBMGTAB, start); tab != std::string::npos; tab = text.find(kBMGTAB, start)) {
    params.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  return true;
}

std::string BMGFrame(const std::string& body) {
  std::string frame(1, kBMGSTX);
  frame += body;
  frame += AuxStr::RStr(AuxStr::NumToHexStrI(BMGCheckSum(frame), 2), 2);
  frame += kBMGETX;
  return frame;
}

std::string BMGStrip8bit(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 128 || c == kBMGSTX || c == kBMGETX || c == kBMGTAB) c = ' ';
  return text;
}

bool BMGHoldsFraming(const std::string& s) { return s.find_first_of("\t\x02\x03") != std::string::npos; }

TBMGFrameStatus BMGValidateFrame(const std::string& frame, std::string& body) {
  std::string text = frame;
  if (!text.empty() && text.back() == kBMGETX) text.pop_back();
  if (text.size() <= 3) return bfsTooShort;
  const int sent = AuxStr::StrToNum(std::string(1, AuxStr::HexPrefix) + text.substr(text.size() - 2));
  text.resize(text.size() - 2);
  if (sent != BMGCheckSum(text)) return bfsBadCheckSum;
  body = text.substr(1);
  return bfsOK;
}

std::vector<std::string> TBMGDatagramCutter::Feed(const std::string& bytes) {
  std::vector<std::string> frames;
  std::size_t from = 0;
  for (;;) {
    if (Buffer.empty()) {
      const std::size_t stx = bytes.find(kBMGSTX, from);
      if (stx == std::string::npos) break;
      from = stx;
    }
    // Buffer holds the start of a frame (or nothing, and bytes[from] is an STX).
    const std::size_t end = bytes.find_first_of("\x02\x03", Buffer.empty() ? from + 1 : from);
    if (end == std::string::npos) {
      Buffer.append(bytes, from, std::string::npos);
      if (Buffer.size() > Limit) {
        Dropped += Buffer.size();
        Buffer.clear();
      }
      break;
    }
    if (bytes[end] == kBMGSTX) {  // a new frame begins before this one ended
      Buffer.clear();
      from = end;
      continue;
    }
    Buffer.append(bytes, from, end + 1 - from);
    from = end + 1;
    if (Buffer.size() > Limit + 1) {
      Dropped += Buffer.size();
    } else {
      frames.push_back(std::move(Buffer));
    }
    Buffer.clear();
  }
  return frames;
}

}  // namespace smskit
