/*
 * Simulates a GSM modem on a serial line, answering AT commands from state held in memory. Bytes
 * enter through Receive, which collects command lines and message bodies; ProcessLine and
 * FinishBody turn them into a TResponse, scripted replies may alter it, and SendResponse queues
 * the bytes that Pump writes in order. Effects such as arrivals and indications run after the
 * answer is queued. One mutex guards the state: public methods and scheduled callbacks take it,
 * the helpers below them expect it held. The line starts last in the constructor and is stopped by
 * the destructor.
 */
#include "sim/modem_sim.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

#include "smskit/connect/message_table.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

using namespace simtpdu;

namespace {

// Bounds on what the device keeps of one line, so garbage cannot grow memory without limit.
constexpr std::size_t kMaxCommandLine = 2048;
// A body may reach exactly 2048 bytes; one more sets BodyOverflow, and the whole message is
// refused when Ctrl-Z comes.
constexpr std::size_t kMaxBody = 2048;
// When the queue is full, the oldest indication is dropped to make room for the newest.
constexpr std::size_t kMaxHeldIndications = 64;

// V.25ter numeric result codes.
constexpr int kResultOk = 0;
// With ATV0 only OK and ERROR turn into numbers; +CME and +CMS errors stay text.
constexpr int kResultError = 4;

// GSM 07.07 §9.2 +CME ERROR codes the device answers with.
constexpr int kCmeNotAllowed = 3;
constexpr int kCmeSimPuk = 12;
constexpr int kCmeWrongPassword = 16;
// GSM 07.05 §3.2.5 +CMS ERROR codes.
constexpr int kCmsNotAllowed = 302;
constexpr int kCmsNotSupported = 303;
constexpr int kCmsBadPduParam = 304;
constexpr int kCmsBadTextParam = 305;
constexpr int kCmsSimPin = 311;
constexpr int kCmsSimPuk = 316;
// Also the answer to AT+CMGL on an empty list for dialects with EmptyListIsError.
constexpr int kCmsBadIndex = 321;
constexpr int kCmsMemoryFull = 322;
constexpr int kCmsScUnknown = 330;
constexpr int kCmsNoNetwork = 331;
constexpr int kCmsNoAckExpected = 340;

// GSM 07.05 §3.1 <stat> names by number.
constexpr const char* kStatusNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};

// Sent as it is in the answer to AT+CNMI=? and parsed by ParseRanges to check AT+CNMI=, so what is
// offered and what is accepted stay the same.
const char kDefaultCnmi[] = "(0-2),(0-3),(0,2),(0-2),(0,1)";
// The T260 announces stored status reports itself (by +CDS with storage and index) and has no
// direct report delivery, so its <ds> list lacks 1.
const char kT260Cnmi[] = "(0-2),(0-3),(0,2),(0,2),(0,1)";

// clang-format off
const std::vector<TModemDialect> kDialects = {
  // Name        Manufacturer            Model                    Revision                       Serial
  //   Pdu    Text   ScaPdu CmgsLen Creg   CsqInd Wind   SMSO   ListSt EmptyEr Prefix CdsSt  Storages     Default SM  ME  CNMI
  {"A1",        "SIEMENS",              "A1",                    "06",                          "350012000000011",
     true,  false, true,  false,  true,  false, false, true,  false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"M1",        "SIEMENS",              "M1",                    "04",                          "350012000000029",
     true,  false, false, false,  true,  false, false, false, false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"M20",       "SIEMENS",              "M20",                   "REVISION 04.010",             "350012000000037",
     true,  true,  true,  true,   true,  false, false, true,  false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"GM12",      "ERICSSON",             "GM12",                  "R3A007",                      "520012000000045",
     true,  false, true,  true,   true,  false, false, false, true,  false,  false,  false, "ME,SM",     "ME",   20, 50, kDefaultCnmi},
  {"Nokia6210", "Nokia Mobile Phones",  "Nokia 6210",            "V 05.27",                     "449012000000052",
     true,  true,  true,  true,   true,  false, false, false, false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"Nokia6650", "Nokia",                "Nokia 6650",            "Nokia 6650\nNHM-1\n03-09-22\nV 5.22",
                                                                                                "351012000000060",
     true,  true,  true,  true,   true,  false, false, false, false, false,  false,  false, "SM,ME,MT",  "MT",   10, 50, kDefaultCnmi},
  {"Nokia9110", "Nokia Mobile Phones",  "Nokia 9110",            "V 04.48",                     "449012000000078",
     false, true,  false, false,  true,  false, false, false, false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"M35",       "SIEMENS",              "M35",                   "REVISION 11.00",              "350012000000086",
     true,  true,  true,  true,   true,  false, false, true,  false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"S25",       "SIEMENS",              "S25",                   "REVISION 21.00",              "350012000000094",
     true,  true,  true,  true,   true,  false, false, true,  false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"T260",      "Motorola",             "T260",                  "R4411",                       "350012000000102",
     true,  false, true,  true,   false, true,  false, false, false, false,  true,   true,  "SM,ME",     "SM",   20, 50, kT260Cnmi},
  {"WaveCom",   "WAVECOM MODEM",        "900P",                  "441_09gm.2C 2026416 070301",  "330012000000110",
     true,  false, false, true,   true,  false, true,  false, false, true,   false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"TC35",      "SIEMENS",              "TC35",                  "REVISION 03.02",              "350012000000128",
     true,  true,  true,  true,   true,  false, false, true,  false, false,  false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
  {"Fasttrack", "WAVECOM MODEM",        "MULTIBAND  900E  1800", "641b09gg.Q2406B 1266500 012206",
                                                                                                "330012000000136",
     true,  true,  true,  true,   true,  false, true,  false, true,  true,   false,  false, "SM,ME",     "SM",   20, 50, kDefaultCnmi},
};
// clang-format on

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Parameters split at commas outside double quotes, each trimmed, quotes kept.
std::vector<std::string> SplitParams(std::string_view s) {
  std::vector<std::string> out;
  // Blank input gives no parameters, while 1,,2 gives three with an empty middle one, which
  // CmdCnmi and CmdCsmp take as "keep the setting".
  if (Trim(s).empty()) return out;
  std::string current;
  bool quoted = false;
  for (char c : s) {
    // The quotes stay in the text, so callers can tell "SM" from SM with IsQuoted.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(Trim(current));
  return out;
}

bool IsQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }
// Strips one pair of quotes; text without a full pair comes back unchanged.
std::string Unquote(std::string_view s) { return IsQuoted(s) ? std::string(s.substr(1, s.size() - 2)) : std::string(s); }

// Accepts plain digits only, so a sign, a space or an empty string fails. value is written only on
// success, which lets callers keep a default, such as status 2 in FinishBody.
bool ToInt(std::string_view s, int& value, int lo = 0, int hi = 65535) {
  // At most six digits keep v below 1000000, so the sum cannot overflow before the range check.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  value = v;
  return true;
}

// Reduces a number to its digits, so that +12 34 and 1234 compare equal when Submit looks for the
// device's own number.
std::string Digits(std::string_view number) {
  std::string out;
  for (char c : number)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// The plus is allowed only in front and counts towards the 21 characters; a lone plus and the
// empty string are refused.
bool ValidNumber(std::string_view s) {
  if (s.empty() || s.size() > 21) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (i == 0 && s[i] == '+'))) return false;
  return s != "+";
}

// The five lists of an AT+CNMI=? answer, "(0-2),(0-3),(0,2),(0-2),(0,1)".
std::vector<std::set<int>> ParseRanges(std::string_view text) {
  // The example gives {0,1,2}, {0,1,2,3}, {0,2}, {0,1,2} and {0,1}; the first list limits the
  // first parameter of AT+CNMI, and so on.
  std::vector<std::set<int>> lists;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '(') {
      ++i;
      continue;
    }
    std::size_t close = text.find(')', i);
    // An unclosed bracket ends the parse. The lists found so far still count, and CmdCnmi checks a
    // parameter without a list only against 0 to 9.
    if (close == std::string_view::npos) break;
    std::set<int> values;
    for (const std::string& part : SplitParams(text.substr(i + 1, close - i - 1))) {
      int lo, hi;
      std::size_t dash = part.find('-');
      if (dash == std::string::npos) {
        if (ToInt(part, lo)) values.insert(lo);
      } else if (ToInt(part.substr(0, dash), lo) && ToInt(part.substr(dash + 1), hi)) {
        // The cap at 255 bounds the loop for a span such as 0-65535.
        for (int v = lo; v <= hi && v < 256; ++v) values.insert(v);
      }
    }
    lists.push_back(values);
    i = close + 1;
  }
  return lists;
}

// GSM 07.07 "IRA" text and GSM default-alphabet codes (GSM 03.38 §6.2.1): the characters whose codes
// differ, and those of the extension table reached by the escape code 0x1B.
struct TIraCode {
  char Ira;
  // One code, or the escape 0x1B and a second code. The code of @ is 0x00, which reads as an empty
  // C string, so both converters take its length as 1.
  const char* Gsm;
};
constexpr TIraCode kIraCodes[] = {
    {'@', "\x00"},   {'$', "\x02"},   {'_', "\x11"},    {'[', "\x1b<"}, {'\\', "\x1b/"}, {']', "\x1b>"},
    {'^', "\x1b\x14"}, {'{', "\x1b("},   {'}', "\x1b)"},    {'|', "\x1b@"}, {'~', "\x1b="},
};

// Characters in the table are replaced, other ASCII passes through, and the backtick and bytes
// from 0x80 up become ?. So a[b turns into a, 0x1B, <, b.
std::string IraToGsm(std::string_view text) {
  std::string out;
  for (char c : text) {
    const TIraCode* code = std::find_if(std::begin(kIraCodes), std::end(kIraCodes), [c](const TIraCode& k) { return k.Ira == c; });
    if (code != std::end(kIraCodes))
      out.append(code->Gsm, code->Gsm[0] == '\0' ? 1 : std::char_traits<char>::length(code->Gsm));
    else
      out += static_cast<unsigned char>(c) < 0x80 && c != '`' ? c : '?';
  }
  return out;
}

// Reverses IraToGsm. At an escape the pair is looked up as a whole, so 0x1B < becomes [; an escape
// at the very end is looked up alone.
std::string GsmToIra(std::string_view codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::string_view one = codes.substr(i, codes[i] == '\x1b' && i + 1 < codes.size() ? 2 : 1);
    const TIraCode* code = std::find_if(std::begin(kIraCodes), std::end(kIraCodes), [one](const TIraCode& k) {
      return one == std::string_view(k.Gsm, k.Gsm[0] == '\0' ? 1 : std::char_traits<char>::length(k.Gsm));
    });
    if (code != std::end(kIraCodes)) {
      out += code->Ira;
      // Skips the second byte of a matched pair; the loop's own increment covers the first. An
      // unmatched escape yields ? and its partner is read again on its own, so 0x1B e gives ?e.
      i += one.size() - 1;
    } else {
      unsigned char c = static_cast<unsigned char>(codes[i]);
      out += c >= 0x20 && c < 0x80 ? static_cast<char>(c) : (c == '\n' || c == '\r') ? static_cast<char>(c) : '?';
    }
  }
  return out;
}

// A received status report shows no body line in text mode.
bool IsStatusReport(const TStoredMessage& m) {
  // The low two bits of the first octet give the message type, but they mean something else in
  // outgoing messages, so only the received statuses 0 and 1 qualify.
  return m.Status <= 1 && !m.Tpdu.empty() && (static_cast<unsigned char>(m.Tpdu[0]) & 3) == kMtiStatusReport;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The last line of a framed answer: where an injection "before the final result" goes.
std::size_t FinalLineStart(const std::string& text) {
  // Text without a closing CR LF, such as a prompt, has no final line here, so the injection goes
  // to the end.
  if (text.size() < 4 || text.compare(text.size() - 2, 2, "\r\n") != 0) return text.size();
  // Starting three from the end steps over the closing CR LF. For an information line followed by
  // a framed OK, the hit is the CR LF in front of OK.
  std::size_t at = text.rfind("\r\n", text.size() - 3);
  return at == std::string::npos ? 0 : at;
}

// Compares without case. A trailing * matches by prefix, so AT+CMG* takes at+cmgs=20, and a lone *
// takes every line.
bool MatchLine(std::string_view pattern, std::string_view line) {
  if (pattern == "*") return true;
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return line.size() >= pattern.size() && EqualsNoCase(line.substr(0, pattern.size()), pattern);
  }
  return EqualsNoCase(pattern, line);
}

}  // namespace

// What one command line answers: information lines, a final result (or the prompt) and the effects
// that follow the answer (arrivals, indications).
struct TModemSimulator::TResponse {
  // Shown as one block: SendResponse joins them with CR LF and frames the whole once.
  std::vector<std::string> Lines;
  // Stays empty until a command fails or the line ends, and while a prompt is given instead.
  std::string Final;
  bool Prompt = false;
  // Run by SendResponse with Lock held, after the answer is queued, so an indication cannot
  // overtake the result.
  std::vector<std::function<void()>> After;
};

// State of one command while ExecuteLine parses and runs it. The commands of a line write to the
// same TResponse, so their information lines add up.
struct TModemSimulator::TCommandContext {
  // AT+CMGF is kExec, AT+CMGF=1 is kSet, AT+CMGF? is kRead and AT+CMGF=? is kTest.
  enum TKind { kExec, kSet, kRead, kTest };
  std::string Name;  // "+CMGS", "E", "&F", "S"
  TKind Kind = kExec;
  std::string Args;
  // Stays -1 when no digits follow, so ATE and ATE0 both switch the echo off.
  int Number = -1;  // the digits of a basic command; the register of S
  TResponse& Response;
  bool Failed = false;

  explicit TCommandContext(TResponse& response) : Response(response) {}
  void Info(std::string line) { Response.Lines.push_back(std::move(line)); }
  // Does not leave the handler, hence the form return ctx.Fail(...). Failed then makes ExecuteLine
  // stop before the rest of the line.
  void Fail(std::string final) {
    Failed = true;
    Response.Final = std::move(final);
  }
};

struct TModemSimulator::TCommandEntry {
  const char* Name;
  THandler Handler;
  bool NeedsSim;  // a message-service command: refused while the SIM waits for its PIN or PUK
};

// Exact lookup of a name that ExecuteLine has put in capitals. A malformed command carries an
// added ? in its name and so finds nothing.
const TModemSimulator::TCommandEntry* TModemSimulator::FindCommand(std::string_view name) {
  static const TCommandEntry kCommands[] = {
      {"E", &TModemSimulator::CmdE, false},          {"V", &TModemSimulator::CmdV, false},
      {"Q", &TModemSimulator::CmdQ, false},          {"Z", &TModemSimulator::CmdZ, false},
      {"&F", &TModemSimulator::CmdAndF, false},      {"I", &TModemSimulator::CmdI, false},
      {"S", &TModemSimulator::CmdS, false},          {"H", &TModemSimulator::CmdH, false},
      {"+CPIN", &TModemSimulator::CmdCpin, false},   {"+CREG", &TModemSimulator::CmdCreg, false},
      {"+CSQ", &TModemSimulator::CmdCsq, false},     {"+CPMS", &TModemSimulator::CmdCpms, true},
      {"+CSMS", &TModemSimulator::CmdCsms, false},   {"+CSCA", &TModemSimulator::CmdCsca, true},
      {"+CMGF", &TModemSimulator::CmdCmgf, false},   {"+CSDH", &TModemSimulator::CmdCsdh, false},
      {"+CMEE", &TModemSimulator::CmdCmee, false},   {"+CNMI", &TModemSimulator::CmdCnmi, false},
      {"+CMGS", &TModemSimulator::CmdCmgs, true},    {"+CMGW", &TModemSimulator::CmdCmgw, true},
      {"+CMSS", &TModemSimulator::CmdCmss, true},    {"+CMGR", &TModemSimulator::CmdCmgr, true},
      {"+CMGL", &TModemSimulator::CmdCmgl, true},    {"+CMGD", &TModemSimulator::CmdCmgd, true},
      {"+CNMA", &TModemSimulator::CmdCnma, false},   {"+CSMP", &TModemSimulator::CmdCsmp, false},
      {"+CGMI", &TModemSimulator::CmdCgmi, false},   {"+CGMM", &TModemSimulator::CmdCgmm, false},
      {"+CGMR", &TModemSimulator::CmdCgmr, false},   {"+CGSN", &TModemSimulator::CmdCgsn, false},
      {"^SMSO", &TModemSimulator::CmdSmso, false},   {"+CFUN", &TModemSimulator::CmdCfun, false},
      {"+WIND", &TModemSimulator::CmdWind, false},   {"+CSCS", &TModemSimulator::CmdCscs, false},
  };
  for (const TCommandEntry& entry : kCommands)
    if (name == entry.Name) return &entry;
  return nullptr;
}

const std::vector<TModemDialect>& ModemDialects() { return kDialects; }

// The pointer refers to the constant kDialects table, so the simulator can keep it for its whole
// life; null means the model is unknown.
const TModemDialect* FindModemDialect(std::string_view name) {
  for (const TModemDialect& d : kDialects)
    if (EqualsNoCase(d.Name, name)) return &d;
  return nullptr;
}

// --- construction

TModemSimulator::TModemSimulator(TModemConfig config) : Config(std::move(config)) {
  Dialect = FindModemDialect(Config.Model);
  if (!Dialect) throw Exception("Unknown modem model: " + Config.Model);
  Pin = Config.Pin;
  // Without a configured PIN the SIM is ready at once; otherwise the message commands are refused
  // until it is unlocked.
  Sim = Pin.empty() ? simReady : simPin;
  PinLeft = Config.PinAttempts;
  Registration = Config.Registration;
  Signal = Config.SignalQuality;
  ServiceCentre = Config.ServiceCentre;
  CnmiRanges = Config.CnmiRanges.empty() ? Dialect->CnmiRanges : Config.CnmiRanges;
  ErrorMode = Config.ErrorMode;
  Format = Dialect->Pdu ? 0 : 1;
  // The three storages, for reading, writing and receiving, all start at the dialect's default.
  for (std::string& m : Mem) m = Dialect->DefaultStorage;
  Storages["SM"].Slots.resize(static_cast<std::size_t>(Dialect->SmCapacity));
  Storages["ME"].Slots.resize(static_cast<std::size_t>(Dialect->MeCapacity));
  // Taken before the line opens, so the starting state is not announced as a change.
  Reported = EffectiveRegistration();
  // Comes last because Receive may be called from here on and needs the state above.
  Line.Start([this](std::string_view data) { Receive(data); });
}

// Stops the line before the members go, since its callbacks use this object and Lock.
TModemSimulator::~TModemSimulator() { Line.Stop(); }

std::string TModemSimulator::GetOwnNumber() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Config.OwnNumber;
}

// --- input

void TModemSimulator::Receive(std::string_view data) {
  std::vector<std::string> entries;
  std::function<void(const std::string&)> handler;
  {
    // Held for the whole chunk, command execution included, so a public call from another thread
    // never sees a half-processed chunk.
    std::lock_guard<std::mutex> guard(Lock);
    std::string echo;
    for (char c : data) {
      // Read anew for each byte, because a CR can open a message body or switch the device off in
      // mid-chunk; the remaining bytes then go by the new state.
      switch (InputState) {
        case inOff:
          break;
        case inCommand:
          ReceiveCommandByte(c, echo);
          break;
        case inBody:
          ReceiveBodyByte(c, echo);
          break;
      }
    }
    // Echo still collected goes out at the end of the chunk; the byte handlers send it earlier
    // when an answer has to follow it.
    if (!echo.empty()) Send(echo);
    entries.swap(PendingLogCallbacks);
    handler = LogHandler;
  }
  // Called without Lock, so the handler may use the simulator's public methods, which would
  // otherwise block on the same mutex.
  if (handler)
    for (const std::string& e : entries) handler(e);
}

// Builds the command line byte by byte. CR completes it and backspace removes a character; echo is
// passed by reference so that it can be sent before the answer the byte triggers.
void TModemSimulator::ReceiveCommandByte(char c, std::string& echo) {
  if (Echo) echo += c;
  if (c == '\r') {  // S3
    Send(echo);
    echo.clear();
    std::string line;
    // Empties LineBuffer before the command runs, so the next line starts fresh whatever the
    // command does.
    line.swap(LineBuffer);
    bool overflow = LineOverflow;
    LineOverflow = false;
    // Only the first 2048 characters were kept, so the line is logged but not run: a command cut
    // short could mean something else.
    if (overflow) {
      AddLog(line);
      Send(ErrorText());
      return;
    }
    ProcessLine(line);
  } else if (c == '\b') {  // S5
    if (!LineBuffer.empty()) LineBuffer.pop_back();
  } else if (static_cast<unsigned char>(c) < 0x20) {
    // LF after CR and other control bytes are no part of a command line.
  } else if (LineBuffer.size() < kMaxCommandLine) {
    LineBuffer += c;
    // A/ acts as soon as the slash arrives, without a CR. After other characters it is not
    // recognised, as the buffer must hold exactly these two.
    if (LineBuffer.size() == 2 && EqualsNoCase(LineBuffer, "A/")) {  // repeat the last command line
      LineBuffer.clear();
      Send(echo);
      echo.clear();
      if (!LastLine.empty()) ProcessLine(LastLine);
    }
  } else {
    LineOverflow = true;
  }
}

// Collects the bytes after the prompt until Ctrl-Z or ESC. The end marks are tested before the
// size limit, so an overlong body can still be ended and then fails in FinishBody.
void TModemSimulator::ReceiveBodyByte(char c, std::string& echo) {
  if (Echo) echo += c;
  if (c == '\x1a' || c == '\x1b') {  // Ctrl-Z sends, ESC cancels
    Send(echo);
    echo.clear();
    FinishBody(c == '\x1a');
    return;
  }
  if (BodyBuffer.size() >= kMaxBody) {
    BodyOverflow = true;
    return;
  }
  if (Format == 1) {
    // Text is taken as it comes (in the GSM character set control codes are characters too);
    // a CR breaks the line and the device asks for the next one.
    BodyBuffer += c;
    if (c == '\r') {
      // With echo on, the CR just echoed and this LF complete the line break before the new
      // prompt.
      Send(echo + "\n> ");
      echo.clear();
    }
  } else if (static_cast<unsigned char>(c) >= 0x20) {
    BodyBuffer += c;  // line breaks around a PDU are no part of it
  }
}

// Called with Lock held. The copy in PendingLogCallbacks lets Receive call the handler after
// releasing Lock, while LogChanged wakes WaitForLog and WaitForEntry.
void TModemSimulator::AddLog(const std::string& entry) {
  Log.push_back(entry);
  PendingLogCallbacks.push_back(entry);
  LogChanged.notify_all();
}

// The first match in the order added wins, so a specific reply must be added before a catch-all *.
// The pointer is valid only until Replies changes.
TModemReply* TModemSimulator::MatchReply(const std::string& line) {
  for (auto it = Replies.begin(); it != Replies.end(); ++it) {
    if (!MatchLine(it->Match, line)) continue;
    return &*it;
  }
  return nullptr;
}

void TModemSimulator::ProcessLine(const std::string& raw) {
  // Devices look for the AT that begins a command; anything before it is line noise.
  std::size_t at = Upper(raw).find("AT");
  // A line without AT gets neither a log entry nor an answer; in xxAT+CSQ the first two characters
  // are dropped.
  if (at == std::string::npos) return;
  std::string line = raw.substr(at);
  AddLog(line);
  LastLine = line;

  std::optional<TModemReply> reply;
  if (TModemReply* r = MatchReply(line)) {
    // Copied first, as the entry may be erased just below while the reply is still needed, for a
    // body even beyond this call.
    reply = *r;
    // Counts down to removal: Times 2 serves two lines. With Times 0 from the start the reply
    // stays until ClearReplies.
    if (r->Times > 0 && --r->Times == 0)
      Replies.erase(Replies.begin() + (r - Replies.data()));
  }
  std::string upper = Upper(line);
  // These commands answer twice, first with the prompt and then after the body. +CMGW is matched
  // without = because it can be given without parameters.
  bool twoStage = upper.rfind("AT+CMGS=", 0) == 0 || upper.rfind("AT+CMGW", 0) == 0;
  // The reply as far as it applies to this first answer: for a two-stage command only if marked
  // AtPrompt; otherwise it is kept for FinishBody.
  const TModemReply* now = reply && (reply->AtPrompt || !twoStage) ? &*reply : nullptr;

  TResponse response;
  // A canned answer without Execute replaces the command entirely: no setting changes and no body
  // is awaited.
  if (now && now->Answer && !now->Execute) {
    SendResponse(response, now);
    return;
  }
  ExecuteLine(std::string_view(line).substr(2), response);
  if (response.Prompt) {
    // From here on bytes count as body text, even those that follow the CR in the same chunk.
    InputState = inBody;
    BodyBuffer.clear();
    BodyOverflow = false;
    if (reply && !reply->AtPrompt) BodyReply = reply;
    SendResponse(response, now);
  } else {
    // A two-stage command refused at once: the scripted answer is its only answer.
    SendResponse(response, reply ? &*reply : nullptr);
  }
}

// Runs the commands of one line from left to right into one response. +CMGF=1;+CSQ sets the format
// and then reports the signal. The first failure ends the line, but what earlier commands changed
// or reported stays.
void TModemSimulator::ExecuteLine(std::string_view s, TResponse& response) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == ';') {
      ++i;
      continue;
    }
    TCommandContext ctx(response);
    if (c == '+' || c == '^' || c == '%' || c == '$' || c == '*' || c == '#') {
      std::size_t b = i++;
      while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      // =? has to be tested before =, or a test would be taken for a set with the argument ?.
      if (s.compare(i, 2, "=?") == 0) {
        ctx.Kind = TCommandContext::kTest;
        i += 2;
      } else if (i < s.size() && s[i] == '?') {
        ctx.Kind = TCommandContext::kRead;
        ++i;
      } else if (i < s.size() && s[i] == '=') {
        ctx.Kind = TCommandContext::kSet;
        std::size_t e = ++i;
        bool quoted = false;
        // A semicolon inside quotes belongs to the argument and does not start the next command.
        while (e < s.size() && (quoted || s[e] != ';')) {
          if (s[e] == '"') quoted = !quoted;
          ++e;
        }
        ctx.Args = std::string(s.substr(i, e - i));
        i = e;
      }
      // Anything else up to the separator belongs to no known form.
      std::size_t e = i;
      while (e < s.size() && s[e] != ';') ++e;
      // The added ? matches no entry of the table, so AT+CSQ?x fails with ERROR like an unknown
      // command.
      if (e != i && Trim(s.substr(i, e - i)).size() > 0) ctx.Name += "?";  // malformed: unknown
      i = e;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
      std::size_t b = i++;
      // & takes one more character into the name, so AT&F is looked up as &F and digits after it
      // become the number.
      if (c == '&' && i < s.size()) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      std::size_t d = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i > d) ToInt(s.substr(d, i - d), ctx.Number);
      // For S the digits name the register and the value comes after =, so ATS0=3 gives Number 0
      // and Args 3.
      if (ctx.Name == "S") {
        if (i < s.size() && s[i] == '?') {
          ctx.Kind = TCommandContext::kRead;
          ++i;
        } else if (i < s.size() && s[i] == '=') {
          ctx.Kind = TCommandContext::kSet;
          std::size_t v = ++i;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
          ctx.Args = std::string(s.substr(v, i - v));
        }
      }
    } else {
      response.Final = "ERROR";
      return;
    }
    if (!ExecuteOne(ctx)) return;
    // Whatever follows a command that prompts is ignored, since the device now waits for a body;
    // Final stays empty.
    if (response.Prompt) return;
  }
  // Reached when the whole line succeeded, and also for a bare AT, where the loop never runs.
  response.Final = "OK";
}

bool TModemSimulator::ExecuteOne(TCommandContext& ctx) {
  const TCommandEntry* entry = FindCommand(ctx.Name);
  if (!entry) {
    ctx.Fail("ERROR");
    return false;
  }
  // Test forms pass, so a client can ask what is supported while the SIM is locked. A waiting PIN
  // is answered with 311, a waiting PUK with 316.
  if (entry->NeedsSim && Sim != simReady && ctx.Kind != TCommandContext::kTest) {
    ctx.Fail("+CMS ERROR: " + std::to_string(Sim == simPin ? kCmsSimPin : kCmsSimPuk));
    return false;
  }
  (this->*entry->Handler)(ctx);
  return !ctx.Failed;
}

// Ends body input and gives the second answer of +CMGS or +CMGW. ParsePduBody or BuildTextSubmit,
// depending on Format, makes a TPDU of the body, which is then submitted or stored.
void TModemSimulator::FinishBody(bool send) {
  AddLog(BodyBuffer + (send ? "\x1a" : "\x1b"));
  // Back to command mode before the answer's effects run: an indication they raise could otherwise
  // be held or discarded as if a body were still being typed.
  InputState = inCommand;
  std::optional<TModemReply> reply;
  // The swap clears BodyReply, so the script cannot apply to a later body.
  reply.swap(BodyReply);
  TResponse response;
  if (!send) {
    // Cancelling counts as success: the answer is OK, nothing is sent or stored, and a reply kept
    // for the body is used up.
    response.Final = "OK";
    SendResponse(response, nullptr);
  } else if (reply && reply->Answer && !reply->Execute) {
    SendResponse(response, &*reply);
  } else {
    int cms = 0;
    std::string tpdu, sca;
    bool ok = !BodyOverflow;
    if (!ok) cms = Format == 0 ? kCmsBadPduParam : kCmsBadTextParam;
    if (ok && Format == 0) {
      ok = ParsePduBody(BodyBuffer, tpdu, sca, cms);
    } else if (ok) {
      ok = BuildTextSubmit(BodyBuffer, tpdu, cms);
      sca = ServiceCentre;
    }
    if (ok && BodyCommand == "+CMGS") {
      int mr;
      ok = Submit(tpdu, response, mr, cms);
      if (ok) response.Lines.push_back("+CMGS: " + std::to_string(mr));
    } else if (ok) {
      int status = 2;
      std::vector<std::string> p = SplitParams(BodyArgs);
      // The status follows the length in PDU mode, as in AT+CMGW=20,3, but comes after number and
      // address type in text mode. Without a valid one the message is stored as 2, unsent.
      std::size_t statAt = Format == 0 ? 1 : 2;
      if (p.size() > statAt) {
        if (Format == 0) {
          ToInt(p[statAt], status, 2, 3);
        } else {
          for (int s = 2; s <= 3; ++s)
            if (Unquote(p[statAt]) == kStatusNames[s]) status = s;
        }
      }
      int index = Store(Mem[1], {0, status, tpdu, sca});
      if (index < 0) {
        ok = false;
        cms = kCmsMemoryFull;
      } else {
        response.Lines.push_back("+CMGW: " + std::to_string(index));
      }
    }
    response.Final = ok ? "OK" : "+CMS ERROR: " + std::to_string(cms);
    // Here a kept reply can still replace or wrap the answer, although the message was really
    // processed.
    SendResponse(response, reply ? &*reply : nullptr);
  }
  BodyBuffer.clear();
  // Indications held during the body follow the final result.
  FlushIndications();
}

// --- output

std::string TModemSimulator::InfoLine(std::string_view text) const {
  // Frames text by the ATV setting: CR LF on both sides with V1, only behind it with V0.
  return Verbose ? "\r\n" + std::string(text) + "\r\n" : std::string(text) + "\r\n";
}

// Quiet suppresses final results only; information lines still go out. OK is framed with V1 and
// becomes 0 and a CR with V0.
std::string TModemSimulator::FinalText(std::string_view result) const {
  if (Quiet) return {};
  if (Verbose) return "\r\n" + std::string(result) + "\r\n";
  if (result == "OK") return std::to_string(kResultOk) + "\r";
  if (result == "ERROR") return std::to_string(kResultError) + "\r";
  return std::string(result) + "\r\n";
}

// AT+CMEE picks the form: 0 gives ERROR, 1 the number, 2 the text. Texts sit at 5000 plus the
// code, so 16 is looked up as 5016, and a code without a text falls back to its number.
std::string TModemSimulator::CmeText(int code) const {
  if (ErrorMode == 0) return "ERROR";
  if (ErrorMode == 2)
    if (const char* text = FindMessageText(5000 + code)) return std::string("+CME ERROR: ") + text;
  return "+CME ERROR: " + std::to_string(code);
}

// Turns a response into bytes, lets a scripted reply change them, queues them and then runs the
// effects. A reply may replace the text, insert bytes, put bytes in front, and set the delay and
// the cuts.
void TModemSimulator::SendResponse(TResponse& response, const TModemReply* reply) {
  std::string text;
  if (reply && reply->Answer) {
    text = *reply->Answer;
  } else {
    if (!response.Lines.empty()) {
      std::string joined;
      // Joined into one block, so a +CMGR header and its PDU are separated by a single CR LF and
      // not framed one by one.
      for (std::size_t i = 0; i < response.Lines.size(); ++i) joined += (i ? "\r\n" : "") + response.Lines[i];
      text = InfoLine(joined);
    }
    if (response.Prompt)
      text += "\r\n> ";
    else if (!response.Final.empty())
      text += FinalText(response.Final);
  }
  if (reply) {
    // Inject is inserted before the Before text is put in front, so InjectAt counts from the start
    // of the answer itself. npos means just ahead of the final line, and a position past the end
    // is cut to the end.
    if (!reply->Inject.empty())
      text.insert(reply->InjectAt == std::string::npos ? FinalLineStart(text) : std::min(reply->InjectAt, text.size()),
                  reply->Inject);
    text = reply->Before + text;
    SendChunked(text, reply->SplitAt, reply->ChunkGap, AnswerDelay + reply->Delay);
  } else {
    SendChunked(text, {}, ChunkGap, AnswerDelay);
  }
  // A command replaced by a canned answer was not executed and has no effects to run; with Execute
  // they run even though the answer is scripted.
  if (!(reply && reply->Answer && !reply->Execute))
    for (auto& effect : response.After) effect();
}

// Queues a segment behind what was sent before. While a delayed segment waits, PumpScheduled keeps
// later calls from pumping, so output cannot overtake it.
void TModemSimulator::Send(std::string bytes, std::chrono::milliseconds delay) {
  if (bytes.empty() && delay.count() == 0) return;
  Outgoing.push_back({std::move(bytes), delay});
  if (!PumpScheduled) Pump();
}

void TModemSimulator::SendChunked(const std::string& bytes, const std::vector<std::size_t>& splitAt,
                                  std::chrono::milliseconds gap, std::chrono::milliseconds delay) {
  // Without bytes nothing is queued, not even the delay.
  if (bytes.empty()) return;
  std::vector<std::size_t> cuts;
  // Explicit cuts win over ChunkSize. Cuts at 0 or past the end are ignored, and sorting and
  // removing duplicates keeps pieces from being empty.
  if (!splitAt.empty()) {
    for (std::size_t at : splitAt)
      if (at > 0 && at < bytes.size()) cuts.push_back(at);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  } else if (ChunkSize > 0) {
    // With ChunkSize 4, ten bytes are cut at 4 and 8 into pieces of 4, 4 and 2.
    for (std::size_t at = ChunkSize; at < bytes.size(); at += ChunkSize) cuts.push_back(at);
  }
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
    // The answer delay applies to the first piece only, the gap to each later one.
    Send(bytes.substr(from, to - from), i == 0 ? delay : gap);
    from = to;
  }
}

// Writes queued segments until one has a delay, then schedules itself to go on from there. It
// needs Lock, which the scheduled callback takes for itself.
void TModemSimulator::Pump() {
  PumpScheduled = false;
  while (!Outgoing.empty()) {
    TSegment& segment = Outgoing.front();
    if (segment.Delay.count() > 0) {
      auto delay = segment.Delay;
      // Cleared so that the next run writes this segment instead of waiting for it again.
      segment.Delay = std::chrono::milliseconds(0);
      PumpScheduled = true;
      Line.Schedule(delay, [this] {
        std::lock_guard<std::mutex> guard(Lock);
        Pump();
      });
      return;
    }
    Line.Write(segment.Bytes);
    Outgoing.pop_front();
  }
}

// --- indications

void TModemSimulator::Indicate(const std::string& text) {
  if (PoweredOff) return;
  // The first AT+CNMI value decides: 0 holds the text at any time, 1 discards and 2 holds it
  // during a body, and 3 sends it even then. Outside a body, 1 to 3 all send at once.
  int mode = Cnmi[0];
  if (mode == 0 || (InputState == inBody && mode == 2)) {
    if (HeldIndications.size() >= kMaxHeldIndications) HeldIndications.pop_front();
    HeldIndications.push_back(text);
  } else if (InputState == inBody && mode == 1) {
    // Mode 1 discards indications while the line is busy.
  } else {
    Send(text);
  }
}

void TModemSimulator::FlushIndications() {
  // Mode 0 keeps holding, so the queue waits until AT+CNMI sets another mode; a body in progress
  // delays it as well.
  if (Cnmi[0] == 0 || InputState != inCommand) return;
  while (!HeldIndications.empty()) {
    Send(HeldIndications.front());
    HeldIndications.pop_front();
  }
}

simtpdu::TStamp TModemSimulator::Now() const {
  // A fixed stamp makes the times in messages repeatable.
  if (FixedStamp) return *FixedStamp;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  TStamp s;
  // std::tm counts years from 1900 and months from 0.
  s.Year = utc.tm_year + 1900;
  s.Month = utc.tm_mon + 1;
  s.Day = utc.tm_mday;
  s.Hour = utc.tm_hour;
  s.Minute = utc.tm_min;
  s.Second = utc.tm_sec;
  return s;
}

void TModemSimulator::Arrive(const std::string& tpdu, const std::string& sca) {
  TDeliver d;
  // A TPDU that does not parse counts as having no class, -1, and is still passed on.
  int cls = ParseDeliver(tpdu, d) ? MessageClass(d.DCS) : -1;
  int mt = Cnmi[1];
  // Mode 2 sends messages straight to the client except class 2, which belongs on the SIM; mode 3
  // does so for class 3 alone. The rest are stored, and announced by +CMTI unless the mode is 0.
  if ((mt == 2 && cls != 2) || (mt == 3 && cls == 3)) {
    DeliverDirect(tpdu, sca);
    return;
  }
  int index = Store(Mem[2], {0, 0, tpdu, sca});
  if (index < 0) return;  // storage full: the network keeps it (it never reaches this device)
  if (mt >= 1) Indicate(InfoLine("+CMTI: " + Quote(Mem[2]) + "," + std::to_string(index)));
}

void TModemSimulator::DeliverDirect(const std::string& tpdu, const std::string& sca) {
  std::string text;
  if (Format == 0) {
    // The length counts the TPDU alone, without the service centre field that may precede it in
    // the hex.
    text = "+CMT: ," + std::to_string(tpdu.size()) + "\r\n" + ToHex(ScaField(sca) + tpdu);
  } else {
    TDeliver d;
    ParseDeliver(tpdu, d);
    int length;
    std::string data = TextData(d.FO, d.DCS, d.UserData, length);
    text = "+CMT: " + Quote(d.OA) + ",," + Quote(TextStamp(d.SCTS));
    if (ShowHeaders)
      text += "," + std::to_string(d.OAType) + "," + std::to_string(d.FO) + "," + std::to_string(d.PID) + "," +
              std::to_string(d.DCS) + "," + Quote(sca) + "," + std::to_string(AddressType(sca)) + "," +
              std::to_string(length);
    text += "\r\n" + data;
  }
  // From service level 1 on the client is expected to confirm with AT+CNMA, which fails unless
  // this flag is set.
  if (ServiceLevel >= 1) AckPending = true;
  Indicate(InfoLine(text));
}

void TModemSimulator::ArriveStatusReport(const simtpdu::TStatusReport& report) {
  std::string tpdu = BuildStatusReport(report);
  // 1 passes the report on directly, 2 stores it and announces its place; with other values the
  // report is lost.
  if (Cnmi[3] == 1) {
    std::string text;
    if (Format == 0) {
      text = "+CDS: " + std::to_string(tpdu.size()) + "\r\n" + ToHex(ScaField(ServiceCentre) + tpdu);
    } else {
      text = "+CDS: " + std::to_string(report.FO) + "," + std::to_string(report.MR) + "," + Quote(report.RA) + "," +
             std::to_string(report.RAType) + "," + Quote(TextStamp(report.SCTS)) + "," +
             Quote(TextStamp(report.DT)) + "," + std::to_string(report.ST);
    }
    if (ServiceLevel >= 1) AckPending = true;
    Indicate(InfoLine(text));
  } else if (Cnmi[3] == 2) {
    int index = Store(Mem[2], {0, 0, tpdu, ServiceCentre});
    if (index >= 0)
      Indicate(InfoLine((Dialect->StoredReportAsCds ? "+CDS: " : "+CDSI: ") + Quote(Mem[2]) + "," +
                        std::to_string(index)));
  }
}

// --- registration

int TModemSimulator::EffectiveRegistration() const { return Sim != simReady || Cfun == 0 ? 0 : Registration; }

// Announces a change against the last state reported, so setting the same state twice says
// nothing. A SIM that is not ready or CFUN 0 makes the state 0, whatever Registration holds.
void TModemSimulator::UpdateRegistration() {
  int now = EffectiveRegistration();
  if (now == Reported || PoweredOff) return;
  Reported = now;
  // Sent directly and not through Indicate, so the AT+CNMI buffering does not apply to
  // registration lines.
  if (Dialect->Creg && CregMode >= 1) Send(InfoLine("+CREG: " + std::to_string(now)));
  if (Dialect->CsqIndication)
    Send(InfoLine("+CSQ: " + std::to_string(now == 1 || now == 5 ? Signal : 99) + ",99"));
}

// --- storages

bool TModemSimulator::KnowsStorage(const std::string& name) const {
  // The comparison is case-sensitive: SM is known, sm is not.
  for (const std::string& s : SplitParams(Dialect->Storages))
    if (s == name) return true;
  return false;
}

int TModemSimulator::Capacity(const std::string& storage) const {
  // MT has no slots of its own; 10 SIM slots and 50 in the phone make 60.
  if (storage == "MT") return Capacity("SM") + Capacity("ME");
  auto it = Storages.find(storage);
  return it == Storages.end() ? 0 : static_cast<int>(it->second.Slots.size());
}

const std::optional<TStoredMessage>* TModemSimulator::SlotAt(const std::string& storage, int index) const {
  // MT is the phone's combined view: the SIM's slots first, then the phone memory's.
  if (storage == "MT") {
    // With 10 SIM slots, index 10 is the last one of SM and index 11 is slot 1 of ME.
    int sm = Capacity("SM");
    return index <= sm ? SlotAt("SM", index) : SlotAt("ME", index - sm);
  }
  auto it = Storages.find(storage);
  // Indexes start at 1. Null means there is no such slot, whereas a slot without a message is an
  // empty optional, so callers have to test both.
  if (it == Storages.end() || index < 1 || index > static_cast<int>(it->second.Slots.size())) return nullptr;
  return &it->second.Slots[static_cast<std::size_t>(index - 1)];
}

// The pointers lead into the slots, so they hold only while Lock is held and nothing is deleted or
// resized.
std::vector<std::pair<int, TStoredMessage*>> TModemSimulator::List(const std::string& storage) {
  std::vector<std::pair<int, TStoredMessage*>> out;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = Slot(storage, i); slot && *slot) out.push_back({i, &**slot});
  return out;
}

int TModemSimulator::Used(const std::string& storage) const {
  int used = 0;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = SlotAt(storage, i); slot && *slot) ++used;
  return used;
}

// Puts a copy into the lowest free slot, so the index of a deleted message is used again. -1 means
// the storage is full or unknown.
int TModemSimulator::Store(const std::string& storage, const TStoredMessage& message) {
  for (int i = 1; i <= Capacity(storage); ++i) {
    auto* slot = Slot(storage, i);
    if (slot && !*slot) {
      *slot = message;
      (*slot)->Index = i;
      return i;
    }
  }
  return -1;
}

// Empty for dialects whose PDUs carry no service centre field, so callers can prepend the result
// without asking the dialect.
std::string TModemSimulator::ScaField(const std::string& sca) const {
  return Dialect->ScaInPdu ? EncodeScaField(sca) : std::string();
}

std::string TModemSimulator::PduLine(const TStoredMessage& m) const { return ToHex(ScaField(m.Sca) + m.Tpdu); }

// The text-mode header of a stored message (GSM 07.05 §3.4.3 / §3.4.2) and its body line.
std::string TModemSimulator::TextHeader(const TStoredMessage& m, bool list, int index, std::string& body) const {
  // list picks the +CMGL form with the index in front; the +CMGR form has none, as the client
  // asked for that index.
  std::string head = list ? "+CMGL: " + std::to_string(index) + "," : std::string("+CMGR: ");
  head += Quote(kStatusNames[std::clamp(m.Status, 0, 3)]);
  int mti = m.Tpdu.empty() ? -1 : static_cast<unsigned char>(m.Tpdu[0]) & 3;
  body.clear();
  int length = 0;
  std::string tosca = std::to_string(AddressType(m.Sca));
  // The status decides how the TPDU is read: 0 and 1 are received messages, 2 and 3 are outgoing
  // ones, where the same type bits have another meaning.
  if (m.Status <= 1 && mti == kMtiStatusReport) {
    TStatusReport r;
    ParseStatusReport(m.Tpdu, r);
    return head + "," + std::to_string(r.FO) + "," + std::to_string(r.MR) + "," + Quote(r.RA) + "," +
           std::to_string(r.RAType) + "," + Quote(TextStamp(r.SCTS)) + "," + Quote(TextStamp(r.DT)) + "," +
           std::to_string(r.ST);
  }
  if (m.Status <= 1) {
    TDeliver d;
    ParseDeliver(m.Tpdu, d);
    body = TextData(d.FO, d.DCS, d.UserData, length);
    head += "," + Quote(d.OA) + ",," + Quote(TextStamp(d.SCTS));
    if (ShowHeaders) {
      // A list adds only address type and length, while a single read shows all the header fields.
      if (list)
        head += "," + std::to_string(d.OAType) + "," + std::to_string(length);
      else
        head += "," + std::to_string(d.OAType) + "," + std::to_string(d.FO) + "," + std::to_string(d.PID) + "," +
                std::to_string(d.DCS) + "," + Quote(m.Sca) + "," + tosca + "," + std::to_string(length);
    }
    return head;
  }
  TSubmit s;
  ParseSubmit(m.Tpdu, s);
  body = TextData(s.FO, s.DCS, s.UserData, length);
  head += "," + Quote(s.DA) + ",";
  if (ShowHeaders) {
    if (list) {
      head += "," + std::to_string(s.DAType) + "," + std::to_string(length);
    } else {
      std::string vp;
      TStamp stamp;
      // The size of VP tells its format: one octet is a relative period shown as a number, seven
      // are an absolute time shown as a quoted stamp. Otherwise the field stays empty.
      if (s.VP.size() == 1) vp = std::to_string(static_cast<unsigned char>(s.VP[0]));
      else if (s.VP.size() == 7 && DecodeStamp(s.VP, stamp)) vp = Quote(TextStamp(stamp));
      head += "," + std::to_string(s.DAType) + "," + std::to_string(s.FO) + "," + std::to_string(s.PID) + "," +
              std::to_string(s.DCS) + "," + vp + "," + Quote(m.Sca) + "," + tosca + "," + std::to_string(length);
    }
  }
  return head;
}

std::string TModemSimulator::TextData(std::uint8_t fo, std::uint8_t dcs, const std::string& userData,
                                      int& length) const {
  std::string data = UserDataText(fo, dcs, userData, length);
  // Only plain default-alphabet text is mapped to IRA. With a user data header or another
  // alphabet, the result of UserDataText is passed on unchanged.
  bool codes = Alphabet(dcs) == 0 && !(fo & kUdhiBit);
  return codes && Charset == "IRA" ? GsmToIra(data) : data;
}

// --- sending

bool TModemSimulator::ParsePduBody(const std::string& body, std::string& tpdu, std::string& sca, int& cms) const {
  // Set up front, as each failure below reports this code; the caller uses it only when false
  // comes back.
  cms = kCmsBadPduParam;
  std::string octets;
  if (!FromHex(body, octets)) return false;
  std::size_t pos = 0;
  // In these dialects the service centre field stands in front of the TPDU, which begins at pos
  // once the field is decoded.
  if (Dialect->ScaInPdu) {
    if (!DecodeScaField(octets, pos, sca)) return false;
  }
  // An empty field means the centre configured in the device.
  if (sca.empty()) sca = ServiceCentre;
  tpdu = octets.substr(pos);
  // The announced length leaves out the service centre field: a body with 8 octets of it and 20 of
  // TPDU needs AT+CMGS=20.
  if (Dialect->CheckCmgsLength) {
    int length;
    std::vector<std::string> p = SplitParams(BodyArgs);
    if (p.empty() || !ToInt(p[0], length) || length != static_cast<int>(tpdu.size())) return false;
  }
  // s is needed only to see whether the TPDU can be parsed.
  TSubmit s;
  return ParseSubmit(tpdu, s);
}

// Builds the TPDU for text mode from the number in the command, the AT+CSMP values and the typed
// text.
bool TModemSimulator::BuildTextSubmit(const std::string& body, std::string& tpdu, int& cms) const {
  cms = kCmsBadTextParam;
  std::vector<std::string> p = SplitParams(BodyArgs);
  TSubmit s;
  s.DA = p.empty() ? std::string() : Unquote(p[0]);
  // AT+CMGS must have a recipient, while AT+CMGW may store a message without one; a number that is
  // given has to be valid for both.
  if (BodyCommand == "+CMGS" && !ValidNumber(s.DA)) return false;
  if (!s.DA.empty() && !ValidNumber(s.DA)) return false;
  s.DAType = AddressType(s.DA);
  // The message type is forced to SUBMIT, whatever AT+CSMP put into the low two bits.
  s.FO = static_cast<std::uint8_t>((Csmp[0] & ~3) | kMtiSubmit);
  s.PID = static_cast<std::uint8_t>(Csmp[2]);
  s.DCS = static_cast<std::uint8_t>(Csmp[3]);
  // Two bits choose the validity period. The value 17 set by AT&F gives 17 >> 3 = 2 and 2 & 3 = 2,
  // so the single relative octet is used.
  int vpf = (s.FO >> 3) & 3;
  if (vpf == 2) {
    s.VP = std::string(1, static_cast<char>(Csmp[1]));
  } else if (vpf == 3) {
    TStamp stamp;
    if (!ParseTextStamp(CsmpAbsoluteVp, stamp)) return false;
    s.VP = EncodeStamp(stamp);
  }
  std::string data;
  if (Alphabet(s.DCS) == 0) {
    data = Charset == "IRA" ? IraToGsm(body) : body;
    // Default-alphabet codes are 7 bits wide, so the top bit is dropped.
    for (char& c : data) c = static_cast<char>(c & 0x7F);
  } else if (!FromHex(body, data)) {
    // Other alphabets expect the body as hex: 00410042 gives four octets.
    return false;
  }
  s.UserData = BuildUserData(s.DCS, data);
  tpdu = BuildSubmit(s);
  return true;
}

// Plays the network's part for +CMGS and +CMSS: it checks the message, assigns a reference and
// lines up what comes back. The checks come before NextMr moves, so a refused message uses up no
// reference.
bool TModemSimulator::Submit(const std::string& tpdu, TResponse& response, int& mr, int& cms) {
  TSubmit s;
  if (!ParseSubmit(tpdu, s)) {
    cms = Format == 0 ? kCmsBadPduParam : kCmsBadTextParam;
    return false;
  }
  int reg = EffectiveRegistration();
  // 1 is the home network and 5 is roaming; in other states nothing can be sent.
  if (reg != 1 && reg != 5) {
    cms = kCmsNoNetwork;
    return false;
  }
  if (ServiceCentre.empty()) {
    cms = kCmsScUnknown;
    return false;
  }
  mr = NextMr;
  // The reference is one octet, so 255 is followed by 0.
  NextMr = (NextMr + 1) & 0xFF;
  TStamp stamp = Now();
  // Only digits are compared, so a plus does not matter. The first test keeps an empty address
  // from matching a missing own number.
  bool own = !Digits(s.DA).empty() && Digits(s.DA) == Digits(Config.OwnNumber);
  std::string sca = ServiceCentre;
  if (own) {
    TDeliver d;
    // The user data header flag has to come along, or the receiver would read the header octets as
    // text. kMmsBit says that no more messages are waiting.
    d.FO = static_cast<std::uint8_t>(kMmsBit | (s.FO & (kUdhiBit | 0x80)) | (s.FO & kSrrBit));
    d.OA = Config.OwnNumber;
    d.OAType = AddressType(d.OA);
    d.PID = s.PID;
    d.DCS = s.DCS;
    d.SCTS = stamp;
    d.UserData = s.UserData;
    std::string deliver = BuildDeliver(d);
    // Captured by value, because the locals are gone when a delayed delivery runs.
    response.After.push_back([this, deliver, sca] {
      if (Config.DeliveryDelay.count() > 0)
        Line.Schedule(Config.DeliveryDelay, [this, deliver, sca] {
          // The scheduled path must take Lock itself. The direct path below already runs with it
          // held, and taking it again would deadlock.
          std::lock_guard<std::mutex> guard(Lock);
          Arrive(deliver, sca);
        });
      else
        Arrive(deliver, sca);
    });
  }
  // A status report comes back only when the sender asked for one, whoever the recipient is. It
  // carries the same time for sending and delivery.
  if (s.FO & kSrrBit) {
    TStatusReport r;
    r.MR = static_cast<std::uint8_t>(mr);
    r.RA = s.DA;
    r.RAType = s.DAType;
    r.SCTS = stamp;
    r.DT = stamp;
    response.After.push_back([this, r] {
      if (Config.DeliveryDelay.count() > 0)
        Line.Schedule(Config.DeliveryDelay, [this, r] {
          std::lock_guard<std::mutex> guard(Lock);
          ArriveStatusReport(r);
        });
      else
        ArriveStatusReport(r);
    });
  }
  return true;
}

// --- command handlers

void TModemSimulator::CmdE(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  // The command's own echo is already out, so the setting applies to what is typed after it.
  Echo = ctx.Number == 1;
}

void TModemSimulator::CmdV(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  // Applies to this command's own result too, since the text is framed only after the line has
  // run: ATV0 is answered with 0 and a CR.
  Verbose = ctx.Number == 1;
}

void TModemSimulator::CmdQ(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  // ATQ1 already suppresses its own OK, because FinalText reads Quiet afterwards.
  Quiet = ctx.Number == 1;
}

void TModemSimulator::CmdZ(TCommandContext& ctx) { CmdAndF(ctx); }

// Resets the command settings, for ATZ as well. Storage choice, service level, character set,
// service centre and stored messages are left as they are.
void TModemSimulator::CmdAndF(TCommandContext&) {
  Echo = true;
  Verbose = true;
  Quiet = false;
  ErrorMode = Config.ErrorMode;
  Format = Dialect->Pdu ? 0 : 1;
  ShowHeaders = false;
  CregMode = 0;
  std::fill(std::begin(Cnmi), std::end(Cnmi), 0);
  Csmp[0] = 17;
  Csmp[1] = 167;
  Csmp[2] = Csmp[3] = 0;
  CsmpAbsoluteVp.clear();
}

void TModemSimulator::CmdI(TCommandContext& ctx) {
  ctx.Info(Dialect->Manufacturer);
  ctx.Info(Dialect->Model);
}

void TModemSimulator::CmdS(TCommandContext& ctx) {
  if (ctx.Number < 0) return ctx.Fail("ERROR");
  if (ctx.Kind == TCommandContext::kRead) {
    // A register without an entry reads as 000, and count keeps the read from adding one.
    int v = SRegisters.count(ctx.Number) ? SRegisters[ctx.Number] : 0;
    char text[8];
    std::snprintf(text, sizeof text, "%03d", v);
    ctx.Info(text);
  } else if (ctx.Kind == TCommandContext::kSet) {
    int v;
    if (!ToInt(ctx.Args, v, 0, 255)) return ctx.Fail("ERROR");
    SRegisters[ctx.Number] = v;
  }
}

// There is no call to end, so ATH only gets its OK.
void TModemSimulator::CmdH(TCommandContext&) {}

void TModemSimulator::CmdCpin(TCommandContext& ctx) {
  static constexpr const char* kStates[] = {"READY", "SIM PIN", "SIM PUK"};
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      // Indexed by Sim, so kStates has to keep the order of the TSimState values.
      return ctx.Info(std::string("+CPIN: ") + kStates[Sim]);
    case TCommandContext::kTest:
      return;
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  if (p.empty() || p.size() > 2) return ctx.Fail("ERROR");
  if (Sim == simReady) return ctx.Fail(CmeText(kCmeNotAllowed));
  if (Sim == simPin) {
    if (Unquote(p[0]) != Pin) {
      // With PinAttempts 3, the third wrong PIN puts the SIM into the PUK state, yet that answer
      // is still code 16; the next attempt sees the new state.
      if (--PinLeft <= 0) Sim = simPuk;
      return ctx.Fail(CmeText(kCmeWrongPassword));
    }
  } else {
    // In the PUK state the command needs two parameters, the PUK and a new PIN; one alone is
    // answered with code 12. Wrong PUKs are not counted.
    if (p.size() < 2) return ctx.Fail(CmeText(kCmeSimPuk));
    if (Unquote(p[0]) != Config.Puk) return ctx.Fail(CmeText(kCmeWrongPassword));
    Pin = Unquote(p[1]);
  }
  Sim = simReady;
  PinLeft = Config.PinAttempts;
  // Registration and readiness lines have to follow the OK, hence the deferred effect.
  ctx.Response.After.push_back([this] {
    UpdateRegistration();
    if (!Dialect->Wind || !(Wind & 0x0C)) return;
    // +WIND: 3 (ready for commands but phone book and messages) and +WIND: 4 (ready for all).
    std::string text;
    if (Wind & 0x04) text += InfoLine("+WIND: 3");
    if (Wind & 0x08) text += InfoLine("+WIND: 4");
    Send(text, Config.WindDelay);
  });
}

void TModemSimulator::CmdCreg(TCommandContext& ctx) {
  // Dialects without +CREG treat it like an unknown command.
  if (!Dialect->Creg) return ctx.Fail("ERROR");
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      std::string text = "+CREG: " + std::to_string(CregMode) + "," + std::to_string(EffectiveRegistration());
      if (CregMode == 2 && (Reported == 1 || Reported == 5)) text += ",\"00C3\",\"1A2B\"";
      return ctx.Info(text);
    }
    case TCommandContext::kTest:
      return ctx.Info("+CREG: (0-2)");
    case TCommandContext::kSet: {
      int n;
      if (!ToInt(ctx.Args, n, 0, 2)) return ctx.Fail(CmeText(kCmeNotAllowed));
      CregMode = n;
      return;
    }
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
  }
}

void TModemSimulator::CmdCsq(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSQ: (0-31,99),(0-7,99)");
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  int reg = EffectiveRegistration();
  // 99 means unknown and is given while the device is not registered, whatever Signal holds.
  ctx.Info("+CSQ: " + std::to_string(reg == 1 || reg == 5 ? Signal : 99) + ",99");
}

void TModemSimulator::CmdCpms(TCommandContext& ctx) {
  auto counts = [this](const std::string& m) { return std::to_string(Used(m)) + "," + std::to_string(Capacity(m)); };
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CPMS: " + Quote(Mem[0]) + "," + counts(Mem[0]) + "," + Quote(Mem[1]) + "," + counts(Mem[1]) +
                      "," + Quote(Mem[2]) + "," + counts(Mem[2]));
    case TCommandContext::kTest: {
      std::string list;
      for (const std::string& s : SplitParams(Dialect->Storages)) list += (list.empty() ? "" : ",") + Quote(s);
      return ctx.Info("+CPMS: (" + list + "),(" + list + "),(" + list + ")");
    }
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  if (p.empty() || p.size() > 3) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotAllowed));
  // All names are checked before one is set, so a wrong third storage leaves all three as they
  // were.
  for (const std::string& m : p)
    if (!IsQuoted(m) || !KnowsStorage(Unquote(m))) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotAllowed));
  // Fewer parameters change only the first storages: AT+CPMS="ME" moves reading and deleting,
  // while new messages still arrive in the old one.
  for (std::size_t i = 0; i < p.size(); ++i) Mem[i] = Unquote(p[i]);
  ctx.Info("+CPMS: " + counts(Mem[0]) + "," + counts(Mem[1]) + "," + counts(Mem[2]));
}

void TModemSimulator::CmdCsms(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CSMS: " + std::to_string(ServiceLevel) + ",1,1,1");
    case TCommandContext::kTest:
      return ctx.Info("+CSMS: (0,1)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet: {
      int n;
      if (!ToInt(ctx.Args, n, 0, 1)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
      ServiceLevel = n;
      // The answer lists the supported message kinds and not the level, so it is the same for 0
      // and 1.
      return ctx.Info("+CSMS: 1,1,1");
    }
  }
}

void TModemSimulator::CmdCsca(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CSCA: " + Quote(ServiceCentre) + "," + std::to_string(AddressType(ServiceCentre)));
    case TCommandContext::kTest:
      return;
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // The error follows the current format: 304 in PDU mode, 305 in text mode.
  if (p.empty() || p.size() > 2 || !IsQuoted(p[0]))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  std::string address = Unquote(p[0]);
  // An empty address leaves the one stored on the SIM, as the devices do that accept it.
  if (address.empty()) return;
  if (!ValidNumber(address))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  ServiceCentre = address;
}

void TModemSimulator::CmdCmgf(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CMGF: " + std::to_string(Format));
    case TCommandContext::kTest:
      return ctx.Info(Dialect->Pdu && Dialect->Text ? "+CMGF: (0,1)" : Dialect->Pdu ? "+CMGF: (0)" : "+CMGF: (1)");
    case TCommandContext::kExec:
      // AT+CMGF alone returns to the dialect's first choice, PDU where it exists.
      Format = Dialect->Pdu ? 0 : 1;
      return;
    case TCommandContext::kSet: {
      int n;
      // A number out of range and a format the dialect lacks get the same error, so a PDU-only
      // model refuses 1.
      if (!ToInt(ctx.Args, n, 0, 1) || (n == 0 && !Dialect->Pdu) || (n == 1 && !Dialect->Text))
        return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
      Format = n;
      return;
    }
  }
}

void TModemSimulator::CmdCsdh(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CSDH: " + std::to_string(ShowHeaders ? 1 : 0));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSDH: (0,1)");
  // AT+CSDH without a value counts as 0.
  int n = 0;
  if (ctx.Kind == TCommandContext::kSet && !ToInt(ctx.Args, n, 0, 1)) return ctx.Fail("ERROR");
  ShowHeaders = n == 1;
}

void TModemSimulator::CmdCmee(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CMEE: " + std::to_string(ErrorMode));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CMEE: (0-2)");
  // AT+CMEE alone means 0, which turns +CME errors into plain ERROR.
  int n = 0;
  if (ctx.Kind == TCommandContext::kSet && !ToInt(ctx.Args, n, 0, 2)) return ctx.Fail("ERROR");
  ErrorMode = n;
}

void TModemSimulator::CmdCnmi(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      std::string text = "+CNMI: ";
      for (int i = 0; i < 5; ++i) text += (i ? "," : "") + std::to_string(Cnmi[i]);
      return ctx.Info(text);
    }
    case TCommandContext::kTest:
      return ctx.Info("+CNMI: " + CnmiRanges);
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // Parsed at each set command, so SetCnmiRanges takes effect at once.
  std::vector<std::set<int>> ranges = ParseRanges(CnmiRanges);
  if (p.empty() || p.size() > 5) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
  int values[5];
  // The values are worked on in a copy, so a bad one in the middle changes none of the settings.
  std::copy(std::begin(Cnmi), std::end(Cnmi), values);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].empty()) continue;  // an omitted value keeps its setting
    int v;
    // With the default ranges AT+CNMI=2,1 passes, while 2,1,1 fails because the third list is
    // (0,2).
    if (!ToInt(p[i], v, 0, 9) || (i < ranges.size() && !ranges[i].count(v)))
      return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
    values[i] = v;
  }
  std::copy(std::begin(values), std::end(values), Cnmi);
  // A mode other than 0 releases what was held, after the OK. The fifth value decides whether the
  // queue is thrown away (1) or sent (0).
  if (Cnmi[0] != 0) {
    ctx.Response.After.push_back([this] {
      if (Cnmi[4] == 1) HeldIndications.clear();
      FlushIndications();
    });
  }
}

void TModemSimulator::CmdCsmp(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) {
    // The format bits of the first octet decide which validity period is shown, the same test that
    // BuildTextSubmit uses.
    std::string vp = (((Csmp[0] >> 3) & 3) == 3) ? Quote(CsmpAbsoluteVp) : std::to_string(Csmp[1]);
    return ctx.Info("+CSMP: " + std::to_string(Csmp[0]) + "," + vp + "," + std::to_string(Csmp[2]) + "," +
                    std::to_string(Csmp[3]));
  }
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind == TCommandContext::kExec) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  if (p.empty() || p.size() > 4) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  int values[4];
  std::copy(std::begin(Csmp), std::end(Csmp), values);
  std::string absolute = CsmpAbsoluteVp;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].empty()) continue;
    TStamp stamp;
    // A quoted time is kept apart from the number, so both stay stored and the first octet later
    // chooses between them.
    if (i == 1 && IsQuoted(p[i]) && ParseTextStamp(Unquote(p[i]), stamp)) {
      absolute = Unquote(p[i]);
      continue;
    }
    // Writes into the copy, so an error here leaves the settings in force untouched.
    if (!ToInt(p[i], values[i], 0, 255)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  }
  std::copy(std::begin(values), std::end(values), Csmp);
  CsmpAbsoluteVp = absolute;
}

void TModemSimulator::CmdCmgs(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int length;
  // PDU mode takes just the TPDU length, which some dialects later compare with the body in
  // ParsePduBody.
  if (Format == 0 && (p.size() != 1 || !ToInt(p[0], length, 1, 255)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadPduParam));
  if (Format == 1 && (p.empty() || p.size() > 2 || !IsQuoted(p[0]) || !ValidNumber(Unquote(p[0]))))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  // Kept in members for FinishBody, which runs after this context is gone.
  BodyCommand = "+CMGS";
  BodyArgs = ctx.Args;
  ctx.Response.Prompt = true;
}

void TModemSimulator::CmdCmgw(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind == TCommandContext::kRead) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int length;
  if (Format == 0 && (p.empty() || p.size() > 2 || !ToInt(p[0], length, 1, 255)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadPduParam));
  // In text mode all parameters may be left out, and a quoted empty number is allowed.
  if (Format == 1 && !p.empty() && (!IsQuoted(p[0]) || (!Unquote(p[0]).empty() && !ValidNumber(Unquote(p[0])))))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  BodyCommand = "+CMGW";
  BodyArgs = ctx.Args;
  ctx.Response.Prompt = true;
}

void TModemSimulator::CmdCmss(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int index;
  if (p.empty() || !ToInt(p[0], index)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  auto* slot = Slot(Mem[1], index);
  // Only outgoing messages, status 2 and 3, can be sent from storage; the index of a received one
  // is refused like that of an empty slot.
  if (!slot || !*slot || (*slot)->Status < 2) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  std::string tpdu = (*slot)->Tpdu;
  // A number in the command replaces the stored recipient for this sending; the copy in the slot
  // keeps its own.
  if (p.size() >= 2) {
    TSubmit s;
    if (!ParseSubmit(tpdu, s) || !ValidNumber(Unquote(p[1])))
      return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
    s.DA = Unquote(p[1]);
    s.DAType = AddressType(s.DA);
    tpdu = BuildSubmit(s);
  }
  int mr, cms;
  // On failure the handler ends here, so the stored message keeps its status.
  if (!Submit(tpdu, ctx.Response, mr, cms)) return ctx.Fail("+CMS ERROR: " + std::to_string(cms));
  (*slot)->Status = 3;
  ctx.Info("+CMSS: " + std::to_string(mr));
}

void TModemSimulator::CmdCmgr(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  int index;
  if (!ToInt(ctx.Args, index)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  auto* slot = Slot(Mem[0], index);
  if (!slot || !*slot) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  TStoredMessage& m = **slot;
  if (Format == 0) {
    // Status, an empty field and the TPDU length. The hex on the next line may be longer by the
    // service centre field.
    ctx.Info("+CMGR: " + std::to_string(m.Status) + ",," + std::to_string(m.Tpdu.size()));
    ctx.Info(PduLine(m));
  } else {
    std::string body;
    ctx.Info(TextHeader(m, false, index, body));
    if (!IsStatusReport(m)) ctx.Info(body);
  }
  // Changed only after the answer is built, so the first read shows the message as unread and the
  // next one as read.
  if (m.Status == 0) m.Status = 1;
}

void TModemSimulator::CmdCmgl(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest)
    return ctx.Info(Format == 0 ? "+CMGL: (0-4)"
                                : "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
  if (ctx.Kind == TCommandContext::kRead) return ctx.Fail("ERROR");
  if (ctx.Kind == TCommandContext::kExec && Dialect->ListNeedsStatus) return ctx.Fail("ERROR");
  // PDU mode takes the status as a number, text mode as the exact quoted name in capitals; 4 or
  // "ALL" selects everything. Without a value the filter stays 0, unread.
  int filter = 0;
  if (ctx.Kind == TCommandContext::kSet) {
    bool ok = false;
    if (Format == 0) {
      ok = ToInt(ctx.Args, filter, 0, 4);
    } else {
      for (int s = 0; s <= 4; ++s)
        if (Trim(ctx.Args) == Quote(kStatusNames[s])) {
          filter = s;
          ok = true;
        }
    }
    if (!ok) return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  }
  std::vector<std::pair<int, TStoredMessage*>> found;
  for (auto& entry : List(Mem[0]))
    if (filter == 4 || entry.second->Status == filter) found.push_back(entry);
  // Some dialects answer an empty list with error 321, the others with a plain OK.
  if (found.empty() && Dialect->EmptyListIsError) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  for (auto& [index, m] : found) {
    if (Format == 0) {
      ctx.Info("+CMGL: " + std::to_string(index) + "," + std::to_string(m->Status) + ",," +
               std::to_string(m->Tpdu.size()));
      ctx.Info(PduLine(*m));
    } else {
      std::string body;
      ctx.Info(TextHeader(*m, true, index, body));
      if (!IsStatusReport(*m)) ctx.Info(body);
    }
  }
  // Listing counts as reading: unread messages turn to read once their lines are built.
  for (auto& entry : found)
    if (entry.second->Status == 0) entry.second->Status = 1;
}

void TModemSimulator::CmdCmgd(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest)
    return ctx.Info("+CMGD: (1-" + std::to_string(Capacity(Mem[0])) + "),(0-4)");
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int index = 0, flag = 0;
  if (p.empty() || p.size() > 2 || (p.size() == 2 && !ToInt(p[1], flag, 0, 4)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  // Without a flag only the given index is deleted. An empty slot is accepted, an index outside
  // the storage is not.
  if (flag == 0) {
    auto* slot = ToInt(p[0], index) ? Slot(Mem[0], index) : nullptr;
    if (!slot) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
    slot->reset();
    return;
  }
  // GSM 07.05 <delflag>: 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
  for (int i = 1; i <= Capacity(Mem[0]); ++i) {
    auto* slot = Slot(Mem[0], i);
    if (!slot || !*slot) continue;
    int s = (*slot)->Status;
    // Flag 2 drops status 1 and 3 and keeps unread and unsent messages; unread ones go only with
    // flag 4. The index parameter is not looked at here.
    bool drop = flag == 4 || s == 1 || (flag >= 2 && s == 3) || (flag >= 3 && s == 2);
    if (drop) slot->reset();
  }
}

void TModemSimulator::CmdCnma(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  // One confirmation covers all deliveries since the last one, as AckPending is a flag and not a
  // count.
  if (!AckPending) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNoAckExpected));
  AckPending = false;
}

// Answers the four identity commands. A value with line breaks gives one information line for each
// part, so three breaks make four lines.
void TModemSimulator::Identification(TCommandContext& ctx, const char* prefix, const char* value) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  std::string_view rest(value);
  for (;;) {
    std::size_t nl = rest.find('\n');
    std::string line(rest.substr(0, nl));
    // With PrefixedIds the value is quoted behind the command name; other dialects send the bare
    // text.
    ctx.Info(Dialect->PrefixedIds ? std::string(prefix) + ": " + Quote(line) : line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

void TModemSimulator::CmdCgmi(TCommandContext& ctx) { Identification(ctx, "+CGMI", Dialect->Manufacturer); }
void TModemSimulator::CmdCgmm(TCommandContext& ctx) { Identification(ctx, "+CGMM", Dialect->Model); }
void TModemSimulator::CmdCgmr(TCommandContext& ctx) { Identification(ctx, "+CGMR", Dialect->Revision); }
void TModemSimulator::CmdCgsn(TCommandContext& ctx) { Identification(ctx, "+CGSN", Dialect->Serial); }

void TModemSimulator::CmdSmso(TCommandContext& ctx) {
  if (!Dialect->SiemensPowerOff || ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  ctx.Info("^SMSO: MS OFF");
  // Power goes once the answer is out: nothing is read or answered any more.
  ctx.Response.After.push_back([this] {
    // PoweredOff stops indications and inOff drops input without an echo; both last until PowerOn.
    PoweredOff = true;
    InputState = inOff;
  });
}

void TModemSimulator::CmdCfun(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CFUN: " + std::to_string(Cfun));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CFUN: (0,1,4)");
  int n;
  std::vector<std::string> p = SplitParams(ctx.Args);
  // 2 and 3 lie within the range given to ToInt but are not offered by the test form, so they are
  // refused one by one.
  if (ctx.Kind != TCommandContext::kSet || p.empty() || !ToInt(p[0], n, 0, 4) || n == 2 || n == 3)
    return ctx.Fail(CmeText(kCmeNotAllowed));
  // 4 is treated as 0, so after AT+CFUN=4 the query answers 0 and the device counts as not
  // registered.
  Cfun = n == 1 ? 1 : 0;
  // Deferred so that a +CREG line follows the OK.
  ctx.Response.After.push_back([this] { UpdateRegistration(); });
}

void TModemSimulator::CmdWind(TCommandContext& ctx) {
  if (!Dialect->Wind) return ctx.Fail("ERROR");
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+WIND: " + std::to_string(Wind));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+WIND: (0-4095)");
  int n;
  if (ctx.Kind != TCommandContext::kSet || !ToInt(ctx.Args, n, 0, 4095)) return ctx.Fail(CmeText(kCmeNotAllowed));
  // CmdCpin acts on 0x04 and 0x08; the other bits are just stored and read back.
  Wind = n;
}

void TModemSimulator::CmdCscs(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CSCS: " + Quote(Charset));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSCS: (\"GSM\",\"IRA\")");
  // Both sets are passed through unchanged: the codes of the text are the GSM codes.
  std::string set = Unquote(Trim(ctx.Args));
  if (ctx.Kind != TCommandContext::kSet || (set != "GSM" && set != "IRA")) return ctx.Fail(CmeText(kCmeNotAllowed));
  // With IRA, typed and shown default-alphabet text goes through IraToGsm and GsmToIra; with GSM
  // neither is applied.
  Charset = set;
}

// --- public configuration

void TModemSimulator::SetSimState(TSimState state) {
  std::lock_guard<std::mutex> guard(Lock);
  Sim = state;
  // Each call restores the full number of attempts, even when the state stays the same.
  PinLeft = Config.PinAttempts;
  UpdateRegistration();
}

TSimState TModemSimulator::GetSimState() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Sim;
}

void TModemSimulator::SetRegistration(int status) {
  std::lock_guard<std::mutex> guard(Lock);
  // Shows only while the SIM is ready and CFUN is 1; otherwise the value waits in Registration
  // until then.
  Registration = status;
  UpdateRegistration();
}

void TModemSimulator::SetSignalQuality(int rssi) {
  std::lock_guard<std::mutex> guard(Lock);
  // No line is sent for this; the value shows at the next AT+CSQ or change of registration.
  Signal = rssi;
}

void TModemSimulator::SetCnmiRanges(const std::string& ranges) {
  std::lock_guard<std::mutex> guard(Lock);
  CnmiRanges = ranges;
}

void TModemSimulator::SetCapacity(const std::string& storage, int slots) {
  std::lock_guard<std::mutex> guard(Lock);
  auto it = Storages.find(storage);
  // Shrinking drops the messages in the slots cut off, and a negative count gives an empty
  // storage. MT is ignored, having no entry of its own.
  if (it != Storages.end()) it->second.Slots.resize(static_cast<std::size_t>(std::max(slots, 0)));
}

bool TModemSimulator::IsPoweredOff() const {
  std::lock_guard<std::mutex> guard(Lock);
  return PoweredOff;
}

void TModemSimulator::PowerOn() {
  std::lock_guard<std::mutex> guard(Lock);
  PoweredOff = false;
  // Settings, messages and SIM state survive; a half-typed line is thrown away.
  InputState = inCommand;
  LineBuffer.clear();
}

int TModemSimulator::StoreMessage(const std::string& storage, int status, const std::string& tpduHex) {
  std::string tpdu;
  // The hex has to be the TPDU alone, without a service centre field. Its contents are not parsed
  // here.
  if (status < 0 || status > 3 || !FromHex(tpduHex, tpdu)) return -1;
  std::lock_guard<std::mutex> guard(Lock);
  return Store(storage, {0, status, tpdu, ServiceCentre});
}

int TModemSimulator::StoreText(const std::string& storage, int status, const std::string& from,
                               const std::string& text) {
  // The text is built into a received message, so only status 0 and 1 fit.
  if (status < 0 || status > 1) return -1;
  std::lock_guard<std::mutex> guard(Lock);
  TDeliver d;
  d.OA = from;
  d.OAType = AddressType(from);
  d.SCTS = Now();
  d.UserData = BuildUserData(0, text);
  return Store(storage, {0, status, BuildDeliver(d), ServiceCentre});
}

std::vector<TStoredMessage> TModemSimulator::GetMessages(const std::string& storage) const {
  std::lock_guard<std::mutex> guard(Lock);
  std::vector<TStoredMessage> out;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = SlotAt(storage, i); slot && *slot) {
      out.push_back(**slot);
      // Overwrites the index kept at storing, which differs when a message put into ME is read
      // through MT: with 10 SIM slots, ME slot 1 becomes 11.
      out.back().Index = i;
    }
  return out;
}

void TModemSimulator::ReceiveMessage(const std::string& tpduHex) {
  std::string tpdu;
  if (!FromHex(tpduHex, tpdu)) return;
  std::lock_guard<std::mutex> guard(Lock);
  // A device that is not registered is out of reach: the message is lost and not delivered later.
  if (EffectiveRegistration() != 1 && EffectiveRegistration() != 5) return;
  Arrive(tpdu, ServiceCentre);
}

void TModemSimulator::ReceiveText(const std::string& from, const std::string& text, std::uint8_t dcs) {
  std::lock_guard<std::mutex> guard(Lock);
  if (EffectiveRegistration() != 1 && EffectiveRegistration() != 5) return;
  TDeliver d;
  d.OA = from;
  d.OAType = AddressType(from);
  d.DCS = dcs;
  d.SCTS = Now();
  d.UserData = BuildUserData(dcs, text);
  Arrive(BuildDeliver(d), ServiceCentre);
}

void TModemSimulator::Broadcast(const simtpdu::TBroadcastPage& page) {
  std::lock_guard<std::mutex> guard(Lock);
  int bm = Cnmi[2];
  int cls = MessageClass(page.DCS);
  // Mode 2 shows each page and mode 3 only those of class 3, announcing the rest by index as mode
  // 1 does; mode 0 drops them.
  if (bm == 2 || (bm == 3 && cls == 3)) {
    std::string octets = BuildBroadcastPage(page);
    std::string text;
    if (Format == 0) {
      text = "+CBM: " + std::to_string(octets.size()) + "\r\n" + ToHex(octets);
    } else {
      std::string body = page.Text;
      // Pages outside the default alphabet are shown as hex. In the others trailing CRs, the
      // padding of a short page, are cut before the conversion.
      if (BroadcastAlphabet(page.DCS) != 0) {
        body = ToHex(body);
      } else {
        while (!body.empty() && body.back() == '\r') body.pop_back();
        if (Charset == "IRA") body = GsmToIra(body);
      }
      text = "+CBM: " + std::to_string(page.SerialNumber) + "," + std::to_string(page.MessageId) + "," +
             std::to_string(page.DCS) + "," + std::to_string(page.Page) + "," + std::to_string(page.Pages) + "\r\n" +
             body;
    }
    Indicate(InfoLine(text));
  } else if (bm == 1 || bm == 3) {
    // The index only counts up; no page is kept under it.
    Indicate(InfoLine("+CBMI: \"BM\"," + std::to_string(++NextBroadcastIndex)));
  }
}

void TModemSimulator::SetTimeStamp(std::optional<simtpdu::TStamp> stamp) {
  std::lock_guard<std::mutex> guard(Lock);
  FixedStamp = stamp;
}

void TModemSimulator::AddReply(TModemReply reply) {
  std::lock_guard<std::mutex> guard(Lock);
  Replies.push_back(std::move(reply));
}

void TModemSimulator::AnswerWith(const std::string& match, const std::string& result, int times) {
  std::lock_guard<std::mutex> guard(Lock);
  TModemReply reply;
  reply.Match = match;
  // Framed now, by the ATV and ATQ settings in force at this call and not by those at the time of
  // the match. Under ATQ1 the answer is empty.
  reply.Answer = FinalText(result);
  reply.Times = times;
  Replies.push_back(std::move(reply));
}

void TModemSimulator::Silence(const std::string& match, int times) {
  std::lock_guard<std::mutex> guard(Lock);
  TModemReply reply;
  reply.Match = match;
  // An empty answer differs from no answer at all: SendResponse then sends nothing instead of the
  // normal text.
  reply.Answer = std::string();
  reply.Times = times;
  Replies.push_back(std::move(reply));
}

void TModemSimulator::ClearReplies() {
  std::lock_guard<std::mutex> guard(Lock);
  // A reply already taken over for a body in progress stays in force, as BodyReply is a copy.
  Replies.clear();
}

void TModemSimulator::SetChunking(std::size_t size, std::chrono::milliseconds gap) {
  std::lock_guard<std::mutex> guard(Lock);
  // Zero turns splitting off, and the SplitAt cuts of a scripted reply win over this size.
  ChunkSize = size;
  ChunkGap = gap;
}

void TModemSimulator::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> guard(Lock);
  // Adds to a scripted reply's own delay. It applies to answers, not to echo or indications.
  AnswerDelay = delay;
}

void TModemSimulator::Emit(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(Lock);
  // Goes out whatever the AT+CNMI mode and power state are, but still waits behind delayed
  // segments.
  Send(bytes);
}

void TModemSimulator::EmitLine(const std::string& line) {
  std::lock_guard<std::mutex> guard(Lock);
  Send(InfoLine(line));
}

std::vector<std::string> TModemSimulator::GetLog() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Log;
}

void TModemSimulator::SetLogHandler(std::function<void(const std::string& entry)> handler) {
  std::lock_guard<std::mutex> guard(Lock);
  LogHandler = std::move(handler);
}

void TModemSimulator::ClearLog() {
  std::lock_guard<std::mutex> guard(Lock);
  // WaitForLog compares with the size of this list, so its count starts again from zero.
  Log.clear();
}

bool TModemSimulator::WaitForLog(std::size_t count, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> guard(Lock);
  // The wait releases Lock, so Receive can add entries meanwhile. count is the total in the log,
  // not the number of new entries.
  return LogChanged.wait_for(guard, deadline, [&] { return Log.size() >= count; });
}

bool TModemSimulator::WaitForEntry(const std::string& entry, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> guard(Lock);
  // Entries logged before the call count too, so an earlier match returns at once.
  return LogChanged.wait_for(guard, deadline,
                             [&] { return std::find(Log.begin(), Log.end(), entry) != Log.end(); });
}

}  // namespace smskit
