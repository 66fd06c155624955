#include "smskit/gsm/sms_answers.h"

#include "smskit/connect/helpers.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_commands.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/string_list.h"
#include "smskit/platform/sysutils.h"

namespace smskit {
namespace {

bool IsQuoted(const std::string& p) { return p.find('"') != std::string::npos; }

// The body lines after the header at `first`, joined with LF until they hold `length` characters
// (length 0: the first line only).
std::string JoinBody(const TStrings& answer, int first, int length) {
  std::string body = answer[first];
  for (int i = first + 1; i < answer.GetCount() && static_cast<int>(body.size()) < length; ++i)
    body += "\n" + answer[i];
  return body;
}

}  // namespace

bool ReadTextDeliverHeader(TParamReader& p, TSMSDeliver& d, int& length) {
  p.Skip();  // alpha
  d.SCTS = TSMS2::DecodeTextStamp(TrimQuotes(p.Next()), d.SCTSTimeZone);
  if (!p.More()) return false;
  p.Skip();  // type of address
  d.PDUType = static_cast<std::uint8_t>(p.NextInt());
  d.PID = static_cast<std::uint8_t>(p.NextInt());
  d.DCS = static_cast<std::uint8_t>(p.NextInt());
  p.Skip(2);  // service centre and its type
  length = p.NextInt();
  return true;
}

bool TextModeBodyIsHex(const TSMS2& sms) { return !Is7Bit(sms.DCS) || sms.HasUDH(); }

void SetTextModeUD(TSMS2& sms, const std::string& body, int length, bool headerKnown) {
  if (!headerKnown || !TextModeBodyIsHex(sms)) {
    sms.UD = body;
    return;
  }
  // GSM 07.05 §3.1: the hexadecimal octets of TP-UD. TP-UDL counts septets for the default alphabet
  // (the header's <length>, in septets or octets), octets otherwise.
  std::string octets;
  try {
    octets = Hex2Bin(body);
  } catch (const EConvertError&) {
    sms.UD = body;
    return;
  }
  // Devices give the default alphabet's <length> in septets or in octets: septets when it fits.
  std::size_t udl = octets.size();
  if (Is7Bit(sms.DCS))
    udl = length > 0 && PackedOctets(static_cast<std::size_t>(length)) == octets.size() ? static_cast<std::size_t>(length)
                                                                                        : octets.size() * 8 / 7;
  sms.DecodeUD(std::string(1, static_cast<char>(udl & 0xFF)) + octets);
}

namespace {

std::unique_ptr<TSMS2> ParseTextCMGR(const TGSMLink* gsm, const TStrings& answer, int& status) {
  TParamReader p(StripATResponse(answer[0]));
  const std::string stat = TrimQuotes(p.Next());
  status = StatusIndex(stat);
  const std::string address = p.Next();
  if (!IsQuoted(address)) return nullptr;

  int length = 0;
  bool headerKnown = false;
  std::unique_ptr<TSMS2> result;
  if (stat.starts_with("REC ")) {
    auto d = std::make_unique<TSMSDeliver>();
    d->OA = TrimQuotes(address);
    headerKnown = ReadTextDeliverHeader(p, *d, length);
    result = std::move(d);
  } else if (stat.starts_with("STO ")) {
    auto s = std::make_unique<TSMSSubmit>();
    s->DA = TrimQuotes(address);
    p.Skip();  // alpha
    if (p.More()) {
      p.Skip();  // type of address
      s->PDUType = static_cast<std::uint8_t>(p.NextInt());
      s->PID = static_cast<std::uint8_t>(p.NextInt());
      s->DCS = static_cast<std::uint8_t>(p.NextInt());
      // A quoted value without "/" stands for no validity.
      const std::string vp = p.Next();
      if (!(IsQuoted(vp) && vp.find('/') == std::string::npos)) {
        const std::string v = TrimQuotes(vp);
        if (v.size() >= 1 && v.size() <= 3)
          s->VP = ValPerToDT(static_cast<std::uint8_t>(StrToInt(v)));
        else if (v.size() == 20)
          s->VP = TSMS2::DecodeTextStamp(v, s->VPTimeZone);
      }
      p.Skip(2);
      length = p.NextInt();
      headerKnown = true;
    }
    result = std::move(s);
  } else {
    return nullptr;
  }
  result->GSM = gsm;
  SetTextModeUD(*result, JoinBody(answer, 1, length), length, headerKnown);
  return result;
}

}  // namespace

std::unique_ptr<TSMS2> ParseCMGR(const TGSMLink* gsm, std::uint8_t format, const TStrings& answer, int& status) {
  if (answer.GetCount() < 2 || !IsATResponse(answer[0])) return nullptr;
  if (format == kSMSFormatText) return ParseTextCMGR(gsm, answer, status);
  TParamReader p(StripATResponse(answer[0]));
  status = p.NextInt();
  if (!IsMessageStatus(status)) GSMErrorFmt(sUnknownMessageStatus, status);
  return CreateSMS(gsm, answer[1], status < 2 ? sdFromNetwork : sdToNetwork);
}

namespace {

constexpr std::string_view kCMGL = "+CMGL:";

bool IsCMGLHeader(const std::string& line) { return line.starts_with(kCMGL); }

// A storage index: digits only, and not so many that the number overflows.
bool ReadIndex(const std::string& text, int& index) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  index = std::stoi(text);
  return true;
}

}  // namespace

TSMSList ParseCMGL(const TGSMLink* gsm, std::uint8_t format, const TStrings& answer) {
  TSMSList list;
  const int count = answer.GetCount();
  for (int i = 0; i < count; ++i) {
    const std::string line = answer[i];
    if (!IsCMGLHeader(line)) continue;
    // The body lines up to the next header belong to this entry, whatever becomes of it.
    int bodyEnd = i + 1;
    while (bodyEnd < count && !IsCMGLHeader(answer[bodyEnd])) ++bodyEnd;
    const bool hasBody = bodyEnd > i + 1;
    const int body = i + 1;
    i = bodyEnd - 1;

    TParamReader p(Trim(std::string_view(line).substr(kCMGL.size())));
    TSMSListEntry entry;
    const std::string index = p.Next();
    const std::string status = p.Next();
    if (!ReadIndex(index, entry.Index)) {
      entry.Index = -1;
      entry.Error = index.empty() ? LoadMessage(sListEntryNoIndex) : LoadMessage(sListEntryBadIndex, index);
    } else if (format == kSMSFormatText) {
      entry.Status = StatusIndex(TrimQuotes(status));
      if (entry.Status < 0) entry.Error = LoadMessage(sListEntryBadStatus, TrimQuotes(status));
      // An entry without a body (a status report) is followed at once by the next header.
    } else if (!TryStrToInt(status, entry.Status)) {
      entry.Error = LoadMessage(sListEntryBadStatus, status);
    } else if (!hasBody) {
      entry.Error = LoadMessage(sListEntryNoBody);
    } else if (IsMessageStatus(entry.Status)) {
      try {
        entry.SMS = CreateSMS(gsm, answer[body], entry.Status < 2 ? sdFromNetwork : sdToNetwork);
      } catch (const Exception& e) {
        entry.Error = e.what();
      }
    }
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace smskit
