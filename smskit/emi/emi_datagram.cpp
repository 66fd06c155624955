/*
 * Builds outgoing UCP datagrams and takes received ones apart. Received bytes pass through three
 * stages: TEMIDatagramCutter cuts them into frames, CheckEMIFrame validates a frame and yields its
 * text, and SplitRxCommand separates that text into TRN, O/R, OT and data. The cutter delivers
 * frames with STX and ETX still attached, while CheckEMIFrame expects the text between them, so
 * the caller strips both in between. State lives in the cutter alone, between calls of Append; the
 * free functions work on their arguments.
 */
#include "smskit/emi/emi_datagram.h"

#include "smskit/emi/emi_messages.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

// LEN counts the TRN and LEN fields, O/R, OT, their four separators, the final "/" of the data
// and the two checksum digits besides the data: 2 + 1 + 5 + 1 + 1 + 1 + 2 + 1 + 1 + 2.
constexpr int kBodyOverhead = 17;

// The digit's value 0 to 15, or -1 for another character, which CheckEMIFrame uses to reject a
// malformed checksum.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `value` in decimal, zero-padded to `width` digits (a negative value as "%.*d" writes it).
void AppendDecimal(std::string& s, long long value, int width) {
  if (value < 0) {
    s += '-';
    value = -value;
  }
  char digits[24];
  int n = 0;
  // The digits come out lowest first, so they are buffered and copied back in reverse. Testing at
  // the end of the loop gives a zero one digit. The width only pads: 7 with width 2 gives "07",
  // 123 gives "123".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) s += '0';
  while (n > 0) s += digits[--n];
}

void AppendHexByte(std::string& s, std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  s += kDigits[b >> 4];
  s += kDigits[b & 0xF];
}

// The start of field i of s and its end (the next "/" or the end of s); false when missing.
bool FieldBounds(std::string_view s, int i, std::size_t& begin, std::size_t& end) {
  if (i < 0) return false;
  begin = 0;
  for (int k = 0; k < i; ++k) {
    const std::size_t slash = s.find('/', begin);
    if (slash == std::string_view::npos) return false;
    begin = slash + 1;
  }
  end = s.find('/', begin);
  if (end == std::string_view::npos) end = s.size();
  return true;
}

std::uint8_t ToByte(std::string_view field) { return static_cast<std::uint8_t>(StrToInt(field)); }

}  // namespace

std::uint8_t CalcCheckSum(std::string_view text) {
  // Wrapping of the unsigned sum does no harm, because its modulus is a multiple of 256 and the
  // low byte stays right for a text of any length.
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum);
}

// The body as the format "%.2d/%.5d/%s/%.2d/%s/" writes it, appended to `out`.
void AppendBody(std::string& out, int TRN, bool result, int OT, std::string_view data) {
  AppendDecimal(out, TRN, 2);
  out += '/';
  // For the data "A//" this writes 3 + 17 = 20 as "00020".
  AppendDecimal(out, static_cast<long long>(data.size()) + kBodyOverhead, 5);
  out += result ? "/R/" : "/O/";
  AppendDecimal(out, OT, 2);
  out += '/';
  out.append(data);
  out += '/';
}

std::string EMIBody(int TRN, bool result, int OT, std::string_view data) {
  std::string body;
  body.reserve(data.size() + kBodyOverhead);
  AppendBody(body, TRN, result, OT, data);
  return body;
}

std::string EMIDatagram(int TRN, bool result, int OT, std::string_view data) {
  std::string datagram;
  datagram.reserve(data.size() + kBodyOverhead + 4);
  datagram += kSTX;
  AppendBody(datagram, TRN, result, OT, data);
  // The checksum covers the body alone, so substr(1) skips the STX, and the digits must be added
  // before the ETX.
  AppendHexByte(datagram, CalcCheckSum(std::string_view(datagram).substr(1)));
  datagram += kETX;
  return datagram;
}

// One more than the number of separators, in step with DataFields, which also gives one empty
// field for an empty string.
int DataFieldCount(std::string_view s) {
  int n = 1;
  for (char c : s) n += c == '/';
  return n;
}

std::string DataFieldStr(std::string_view s, int i) {
  std::size_t begin, end;
  if (!FieldBounds(s, i, begin, end)) return "";
  return std::string(s.substr(begin, end - begin));
}

// The text after the last "/" is a field too, even when empty, so ArrayToData joins the result
// back into exactly the same text.
std::vector<std::string> DataFields(std::string_view s) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = s.find('/', begin);
    if (slash == std::string_view::npos) {
      fields.emplace_back(s.substr(begin));
      return fields;
    }
    fields.emplace_back(s.substr(begin, slash - begin));
    begin = slash + 1;
  }
}

// The inverse of DataFields as long as no field contains "/"; one that does would read back as two
// fields.
std::string ArrayToData(const std::vector<std::string>& fields) {
  std::string data;
  std::size_t size = fields.size();
  for (const std::string& f : fields) size += f.size();
  data.reserve(size);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) data += '/';
    data += fields[i];
  }
  return data;
}

TVariant ArrayToVar(const std::vector<std::string>& fields) {
  TVariant::TArray a;
  a.reserve(fields.size());
  for (const std::string& f : fields) a.emplace_back(f);
  return TVariant(std::move(a));
}

TVariant DataToVariant(std::string_view s) { return ArrayToVar(DataFields(s)); }

// Field 1, LEN, is skipped because CheckEMIFrame has already compared it. A missing TRN or OT goes
// to the integer conversion as an empty string, and an O/R field other than "R" counts as an
// operation. The data may hold "/" itself, so it runs from field 4 to the end of the text instead
// of to the next separator.
void SplitRxCommand(std::string_view text, std::uint8_t& OT, std::uint8_t& TRN, bool& result, std::string& data) {
  std::size_t begin, end;
  TRN = ToByte(FieldBounds(text, 0, begin, end) ? text.substr(begin, end - begin) : "");
  OT = ToByte(FieldBounds(text, 3, begin, end) ? text.substr(begin, end - begin) : "");
  result = FieldBounds(text, 2, begin, end) && text.substr(begin, end - begin) == "R";
  data = FieldBounds(text, 4, begin, end) ? std::string(text.substr(begin)) : "";
}

TEMICommand SplitRxCommand(std::string_view text) {
  TEMICommand c;
  SplitRxCommand(text, c.OT, c.TRN, c.Result, c.Data);
  return c;
}

TEMIFrameCheck CheckEMIFrame(std::string_view frame, std::string& text) {
  // 17 characters is a frame with empty data, the shortest there can be. The test also makes the
  // access to the last two characters below valid.
  if (frame.size() < kBodyOverhead) return efcBadFormat;
  const int hi = HexDigit(frame[frame.size() - 2]), lo = HexDigit(frame[frame.size() - 1]);
  std::size_t begin, end;
  int len = 0;
  // FieldBounds has to succeed before begin and end are used, which the order of these conditions
  // ensures.
  if (hi < 0 || lo < 0 || !FieldBounds(frame, 1, begin, end) || !TryStrToInt(frame.substr(begin, end - begin), len))
    return efcBadFormat;
  // LEN includes the two checksum digits, so it is compared with the whole frame, not with the
  // body.
  if (len != static_cast<int>(frame.size())) return efcBadLength;
  const std::string_view body = frame.substr(0, frame.size() - 2);
  // The digits "9C" stand for 9 * 16 + 12 = 156. `text` is assigned only after this last check, so
  // a failed frame leaves it as the caller passed it.
  if (CalcCheckSum(body) != hi * 16 + lo) return efcBadCheckSum;
  text.assign(body);
  return efcOK;
}

int EMIFrameCheckMessage(TEMIFrameCheck check) {
  switch (check) {
    case efcBadLength: return sEMIBadLength;
    case efcBadCheckSum: return sEMIBadCheckSum;
    // efcOK would land here as well, so this is meant for failed checks only.
    default: return sEMIBadFormat;
  }
}

// A frame may arrive over several calls: FIn and FFrame carry the unfinished one from call to
// call, and while FIn is true FFrame starts with its STX. One call can also complete several
// frames, which queue up in FReady until Next takes them.
void TEMIDatagramCutter::Append(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (!FIn) {
      const std::size_t stx = bytes.find(kSTX, pos);
      if (stx == std::string_view::npos) return;  // noise outside a frame
      FIn = true;
      FFrame.assign(1, kSTX);
      pos = stx + 1;
      continue;
    }
    const std::size_t ctl = bytes.find_first_of(std::string_view("\x02\x03", 2), pos);
    const std::size_t stop = ctl == std::string_view::npos ? bytes.size() : ctl;
    FFrame.append(bytes.substr(pos, stop - pos));
    pos = stop;
    // Tested before a closing ETX is looked at, so an oversized frame is not delivered even when
    // it is complete. pos stays on the control character: outside a frame an ETX is then skipped
    // as noise, while an STX starts the next frame.
    if (FFrame.size() > kMaxFrame) {
      FReady.push_back({TPiece::pkTooLong, {}});
      FFrame.clear();
      FIn = false;
      continue;
    }
    if (ctl == std::string_view::npos) return;
    if (bytes[ctl] == kETX) {
      FFrame += kETX;
      FReady.push_back({TPiece::pkFrame, std::move(FFrame)});
      // A moved-from string has an unspecified value, so it is cleared explicitly; Held counts its
      // size.
      FFrame.clear();
      FIn = false;
      pos = ctl + 1;
    } else {
      // The STX that interrupts a frame is itself the start of the next one, so FIn stays true and
      // the buffer restarts with it.
      FReady.push_back({TPiece::pkCutShort, {}});
      FFrame.assign(1, kSTX);
      pos = ctl + 1;
    }
  }
}

bool TEMIDatagramCutter::Next(TPiece& piece) {
  if (FReady.empty()) return false;
  piece = std::move(FReady.front());
  FReady.pop_front();
  return true;
}

std::size_t TEMIDatagramCutter::Held() const {
  std::size_t n = FFrame.size();
  for (const TPiece& p : FReady) n += p.Frame.size();
  return n;
}

// Also discards finished pieces that Next has not handed out yet.
void TEMIDatagramCutter::Clear() {
  FFrame.clear();
  FIn = false;
  FReady.clear();
}

}  // namespace smskit
