#include "sim/smsc/ucp_datagram.h"

#include <cstdio>

namespace smskit {

namespace {

constexpr std::size_t kMaxPending = 200'000;

std::string Digits(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string TwoHex(unsigned v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

}  // namespace

std::string WriteUCP(int trn, bool result, int ot, const std::vector<std::string>& fields) {
  std::string data;
  for (const std::string& f : fields) data += f + "/";
  // TRN/ LEN/ O/ OT/ take 2+1+5+1+1+1+2+1 characters, the checksum two more.
  const std::size_t len = 14 + data.size() + 2 + (trn > 99 ? std::to_string(trn).size() - 2 : 0);
  std::string body = Digits(trn, 2) + "/" + Digits(static_cast<int>(len), 5) + "/" + (result ? "R" : "O") + "/" +
                     Digits(ot, 2) + "/" + data;
  unsigned sum = 0;
  for (char c : body) sum += static_cast<unsigned char>(c);
  return std::string(1, kUCPSTX) + body + TwoHex(sum) + std::string(1, kUCPETX);
}

std::string SpoilChecksum(std::string datagram) {
  if (datagram.size() >= 4) {
    char& c = datagram[datagram.size() - 2];
    c = c == '0' ? '1' : '0';
  }
  return datagram;
}

TUCPFrame ReadUCP(std::string_view frame) {
  TUCPFrame f;
  if (frame.size() < 17) {
    f.Faults.push_back("shorter than 17 characters");
    return f;
  }
  const std::string_view sum = frame.substr(frame.size() - 2);
  const std::string_view body = frame.substr(0, frame.size() - 2);
  if (body.back() != '/') f.Faults.push_back("no \"/\" before the checksum");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (body[i] == '/') {
      parts.emplace_back(body.substr(start, i - start));
      start = i + 1;
    }
  if (parts.size() < 4) {
    f.Faults.push_back("fewer than four header fields");
    return f;
  }
  if (!AllDigits(parts[0]) || parts[0].size() < 2) f.Faults.push_back("TRN is not two digits: " + parts[0]);
  else f.TRN = std::stoi(parts[0]);
  if (!AllDigits(parts[1]) || parts[1].size() != 5) f.Faults.push_back("LEN is not five digits: " + parts[1]);
  else if (std::stoul(parts[1]) != frame.size())
    f.Faults.push_back("LEN " + parts[1] + " but " + std::to_string(frame.size()) + " characters");
  if (parts[2] != "O" && parts[2] != "R") f.Faults.push_back("neither O nor R: " + parts[2]);
  f.Result = parts[2] == "R";
  if (!AllDigits(parts[3]) || parts[3].size() != 2) f.Faults.push_back("OT is not two digits: " + parts[3]);
  else f.OT = std::stoi(parts[3]);
  f.Fields.assign(parts.begin() + 4, parts.end());
  const int hi = Hex(sum[0]), lo = Hex(sum[1]);
  if (hi < 0 || lo < 0) {
    f.Faults.push_back("checksum is not hexadecimal");
    return f;
  }
  if ((sum[0] >= 'a' && sum[0] <= 'f') || (sum[1] >= 'a' && sum[1] <= 'f'))
    f.Faults.push_back("checksum in lower case");
  unsigned total = 0;
  for (char c : body) total += static_cast<unsigned char>(c);
  if ((total & 0xFF) != static_cast<unsigned>(hi * 16 + lo)) {
    f.ChecksumWrong = true;
    f.Faults.push_back("checksum " + std::string(sum) + " instead of " + TwoHex(total));
  }
  const int expected = f.OT >= 0 ? ExpectedFieldCount(f.Result, f.OT) : 0;
  if (expected > 0 && static_cast<int>(f.Fields.size()) != expected && !(f.Result && static_cast<int>(f.Fields.size()) == 2))
    f.Faults.push_back(std::to_string(f.Fields.size()) + " data fields instead of " + std::to_string(expected));
  return f;
}

int ExpectedFieldCount(bool result, int ot) {
  if (result) return ot == 52 || ot == 53 ? 3 : 0;  // ACK|NAK, MVP|EC, SM
  switch (ot) {
    case 31: return 2;
    case 51:
    case 52:
    case 53: return 33;
    case 60: return 12;
    default: return 0;
  }
}

void TUCPReader::Append(std::string_view bytes, std::vector<std::string>& frames, std::vector<std::string>& faults) {
  for (char c : bytes) {
    if (c == kUCPSTX) {
      Noise = false;
      if (Open) faults.push_back("a new STX inside a datagram");
      Open = true;
      Pending.clear();
    } else if (c == kUCPETX) {
      if (Open) frames.push_back(Pending);
      else faults.push_back("ETX outside a datagram");
      Open = false;
      Pending.clear();
    } else if (Open) {
      Pending += c;
      if (Pending.size() > kMaxPending) {
        faults.push_back("unterminated datagram over 200000 bytes");
        Open = false;
        Pending.clear();
      }
    } else if (!Noise) {
      faults.push_back("bytes outside a datagram");  // one note for a run of them
      Noise = true;
    }
  }
}

}  // namespace smskit
