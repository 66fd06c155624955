/*
 * Works out what the lines a device sends mean to the pending AT command. Received chunks enter
 * TATAnswer::Feed, which spots the prompt, has the framer cut the rest into lines and hands each
 * line to Classify. Classify sets the state bits, stores answer text and the result, and records
 * stream positions that IsAnswerAt is asked about later. Which lines are final results is decided
 * by the result-code table, not by code, so a table without ".Params" entries ends no command. The
 * free functions keep no state between calls; TATAnswer and TATSecretMask do.
 */
#include "smskit/gsm/at_engine.h"

#include <algorithm>
#include <array>

#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/gsm_messages.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kCmeError = "+CME ERROR: ";
constexpr std::string_view kCmsError = "+CMS ERROR: ";
// Added to the device's error number to get the message number: +CME ERROR: 10 looks up 5010, +CMS
// ERROR: 310 looks up 6310.
constexpr int kCmeTextBase = 5000;
constexpr int kCmsTextBase = 6000;

// Commands whose parameters are passwords (GSM 07.07 §8.3, §7.4, §7.5).
// Without the AT prefix, so that a secret command chained after ';' is caught too.
constexpr std::array<std::string_view, 3> kSecretCommands = {"+CPIN=", "+CPWD=", "+CLCK="};
constexpr std::string_view kMasked = "****";

// The result-code table after construction, in this order.
constexpr std::array<std::pair<const char*, const char*>, 12> kDefaultResultCodes = {{
    {"OK", "0"},
    {"RING", "2"},
    {"NO CARRIER", "3"},
    {"ERROR", "4"},
    {"NO DIAL TONE", "6"},
    {"BUSY", "7"},
    {"+CMS ERROR:", "255"},
    {"+CME ERROR:", "254"},
    {"OK.Params", "RES,OK"},
    {"ERROR.Params", "RES,ERR"},
    {"+CMS ERROR:.Params", "RES,ERR"},
    {"+CME ERROR:.Params", "RES,ERR"},
}};

std::string ParamsOf(const TStrings& codes, const std::string& name) {
  return codes.GetValue(name + ".Params");
}

}  // namespace

// ---- answer text

bool IsATResponse(std::string_view s) {
  return !s.empty() && (s[0] == '+' || s[0] == '^') && s.find(": ") != std::string_view::npos;
}

std::string StripATResponse(std::string_view s) {
  if (!IsATResponse(s)) return std::string(s);
  return Trim(s.substr(s.find(": ") + 2));
}

// In "\"a,b\",5" the first call skips the quoted comma, returns "\"a,b\"" and moves pos from 1 to
// 7; the second returns "5" and sets pos to 8, length + 1. An unclosed quote takes the rest of the
// text.
std::string ExtractParam(std::string_view s, int& pos) {
  const std::size_t start = pos < 1 ? 0 : static_cast<std::size_t>(pos - 1);
  if (start >= s.size()) {
    pos = static_cast<int>(s.size()) + 1;
    return std::string();
  }
  bool quoted = false;
  std::size_t end = start;
  for (; end < s.size(); ++end) {
    if (s[end] == '"')
      quoted = !quoted;
    else if (s[end] == ',' && !quoted)
      break;
  }
  // `end` is 0-based and pos 1-based, so the character after the comma is at end + 2.
  pos = static_cast<int>(end < s.size() ? end + 2 : s.size() + 1);
  return Trim(s.substr(start, end - start));
}

TByteSet ExtractParamSet(std::string_view s, int& pos) {
  std::size_t start = pos < 1 ? 0 : static_cast<std::size_t>(pos - 1);
  while (start < s.size() && s[start] == ' ') ++start;
  std::string text;
  if (start < s.size() && s[start] == '(') {
    const std::size_t close = s.find(')', start);
    // Without a closing parenthesis the list runs to the end of the text.
    const std::size_t end = close == std::string_view::npos ? s.size() : close;
    text = std::string(s.substr(start + 1, end - start - 1));
    // Past the closing parenthesis and the comma after it.
    int next = static_cast<int>(std::min(end + 1, s.size())) + 1;
    // Called only to move `next`: in "(0-3),5" it starts on the comma at position 6, reads an
    // empty parameter and leaves 7, where the "5" is.
    ExtractParam(s, next);
    pos = next;
  } else {
    text = ExtractParam(s, pos);
  }

  TByteSet set;
  constexpr long kCap = 1000000;  // a longer digit string is simply a number above 255
  long previous = -1;
  bool range = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsDigit(c)) {
      long n = 0;
      // Capping at each digit keeps a long digit string from overflowing, while the value stays
      // above 255 and so out of the set.
      for (; i < text.size() && IsDigit(text[i]); ++i) n = std::min(kCap, n * 10 + (text[i] - '0'));
      // The lower bound was already set as a single number. "250-300" adds 250 to 255, and a
      // descending "5-3" adds nothing beyond the 5. A dash with no number before it is ignored.
      if (range && previous >= 0) {
        for (long v = previous; v <= std::min(n, 255L); ++v) set.set(static_cast<std::size_t>(v));
      } else if (n <= 255) {
        set.set(static_cast<std::size_t>(n));
      }
      previous = n;
      range = false;
      continue;
    }
    // Blanks leave a pending range alone, so "0 - 3" reads like "0-3"; a comma or other character
    // cancels it.
    if (c == '-')
      range = true;
    else if (c != ' ')
      range = false;
    ++i;
  }
  return set;
}

std::string TrimQuotes(std::string_view s) {
  const std::size_t first = s.find_first_not_of('"');
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = s.find_last_not_of('"');
  return std::string(s.substr(first, last - first + 1));
}

int TParamReader::NextInt() { return StrToInt(Next()); }

// ---- commands

std::string ATCommandName(std::string_view cmd) {
  std::string name = UpperCase(Trim(cmd));
  if (StartsWith(name, "AT")) name.erase(0, 2);
  const std::size_t cut = name.find_first_of("=?;");
  if (cut != std::string::npos) name.erase(cut);
  return name;
}

void SetDefaultResultCodes(TStrings& table) {
  // Emptied first, so a second call restores the defaults instead of doubling the entries.
  table.Clear();
  for (const auto& [name, value] : kDefaultResultCodes) table.Add(std::string(name) + "=" + value);
}

const char* ATErrorText(std::string_view line) {
  const std::string up = UpperCase(line);
  int base;
  if (StartsWith(up, kCmeError))
    base = kCmeTextBase;
  else if (StartsWith(up, kCmsError))
    base = kCmsTextBase;
  else
    return nullptr;
  // Both prefixes are 12 characters long, so the size of one cuts either.
  const std::string rest = Trim(std::string_view(up).substr(kCmeError.size()));
  // At most six digits keeps std::stoi within range; an error given as words has no number and
  // yields nullptr.
  if (rest.empty() || rest.size() > 6 || !std::all_of(rest.begin(), rest.end(), IsDigit)) return nullptr;
  return FindMessageText(base + std::stoi(rest));
}

namespace {

// The numbered errors that repeating cannot change (GSM 07.05 §3.2.5, GSM 07.07 §9.2). Not here,
// so repeated: +CMS 300 (ME failure), 313/314 (SIM failure, busy), 320 (memory failure), 331/332
// (no network, network time-out), 500 and up (unknown, manufacturer's); +CME 0-2, 13, 14, 23,
// 30-32, 100 and up.
struct TRefusalRange {
  std::string_view Prefix;
  // Both bounds are inclusive.
  int First;
  int Last;
};
constexpr TRefusalRange kRefusals[] = {
    {.Prefix = kCmsError, .First = 301, .Last = 305},  // service reserved, not allowed, not supported, bad parameters
    {.Prefix = kCmsError, .First = 310, .Last = 312},  // SIM not inserted, PIN required, PH-SIM PIN required
    {.Prefix = kCmsError, .First = 315, .Last = 318},  // SIM wrong, PUK required, PIN2, PUK2 required
    {.Prefix = kCmsError, .First = 321, .Last = 322},  // invalid memory index, memory full
    {.Prefix = kCmsError, .First = 330, .Last = 330},  // SMSC address unknown
    {.Prefix = kCmsError, .First = 340, .Last = 340},  // no +CNMA acknowledgement expected
    {.Prefix = kCmeError, .First = 3, .Last = 5},      // not allowed, not supported, PH-SIM PIN required
    {.Prefix = kCmeError, .First = 10, .Last = 12},    // SIM not inserted, PIN required, PUK required
    {.Prefix = kCmeError, .First = 15, .Last = 18},    // SIM wrong, incorrect password, PIN2, PUK2 required
    {.Prefix = kCmeError, .First = 20, .Last = 22},    // memory full, invalid index, not found
    {.Prefix = kCmeError, .First = 24, .Last = 27},    // text or dial string too long, bad characters
};

}  // namespace

bool ATResultIsRefusal(std::string_view line, bool beforePrompt) {
  const std::string up = UpperCase(Trim(line));
  for (const TRefusalRange& r : kRefusals) {
    if (!StartsWith(up, r.Prefix)) continue;
    const std::string rest = Trim(std::string_view(up).substr(r.Prefix.size()));
    int code = 0;
    // Ends the search at once, since the other rows with this prefix would meet the same unusable
    // number.
    if (rest.empty() || rest.size() > 6 || !std::all_of(rest.begin(), rest.end(), IsDigit)) return false;
    code = std::stoi(rest);
    if (code >= r.First && code <= r.Last) return true;
  }
  return beforePrompt && up == "ERROR";
}

std::string ATDeviceErrorMessage(const std::string& line, const std::string& cmd) {
  const char* text = ATErrorText(line);
  const std::string quoted = text != nullptr ? std::string(" \"") + text + "\"" : std::string();
  // The command is masked here because the message may be shown or logged.
  return LoadMessage(sErrorOnAT, line, quoted, MaskATSecrets(cmd));
}

// ---- secrets and caller text

std::string TATSecretMask::Mask(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  for (char c : chunk) {
    if (masking_) {
      // The control byte itself is kept, so line ends survive: "AT+CPIN=1234\r" becomes
      // "AT+CPIN=****\r".
      if (static_cast<unsigned char>(c) < 0x20) {  // the line (or the two-stage body) ends
        masking_ = false;
        out += c;
      }
      continue;
    }
    out += c;
    tail_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // The tail must stay at least as long as the longest entry of kSecretCommands (now six
    // characters), or that entry would never match.
    if (tail_.size() > 8) tail_.erase(0, tail_.size() - 8);
    for (std::string_view secret : kSecretCommands) {
      if (tail_.size() >= secret.size() && tail_.compare(tail_.size() - secret.size(), secret.size(), secret) == 0) {
        // The mask is written once, when the "=" arrives. The chunks "AT+CP", "IN=12", "34\r" come
        // out as "AT+CP", "IN=****", "\r".
        out += kMasked;
        masking_ = true;
        tail_.clear();
        break;
      }
    }
  }
  return out;
}

std::string MaskATSecrets(std::string_view text) {
  TATSecretMask mask;
  return mask.Mask(text);
}

void CheckATArgument(std::string_view value, const char* what) {
  for (char c : value) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the < 0x20 test without
    // this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '>' || b < 0x20 || b == 0x7F) GSMErrorFmt(sBadCommandArgument, what);
  }
}

// ---- the answer of one command

bool ChunkEndsLine(std::string_view chunk, bool promptAwaited) {
  if (chunk.empty()) return false;
  const char last = chunk.back();
  return last == '\r' || last == '\n' || (promptAwaited && last == '>');
}

// Flags, state, result, buffered bytes and remembered spans are left as they were; the Clear
// methods and SetFlags handle those. `codes` and `answer` are kept as pointers, so both must
// outlive the command.
void TATAnswer::Start(std::string name, const TStrings* codes, TStrings* answer, bool sent) {
  name_ = std::move(name);
  codes_ = codes;
  answer_ = answer;
  sent_ = sent;
}

bool TATAnswer::ResultIsSuccess() const {
  // The whole result line is the key: "OK" finds "RES,OK", whereas "ERROR" finds "RES,ERR", which
  // holds no "OK".
  return codes_ != nullptr && ParamsOf(*codes_, resultLine_).find("OK") != std::string::npos;
}

void TATAnswer::Remember(std::uint64_t start, std::uint64_t end) {
  if (!sent_) return;
  // The oldest span is given up first, which bounds the memory when nobody asks IsAnswerAt.
  if (spans_.size() >= kMaxSpans) spans_.pop_front();
  spans_.push_back({start, end});
}

bool TATAnswer::IsAnswerAt(std::uint64_t start) {
  while (!spans_.empty() && spans_.front().End <= start) spans_.pop_front();
  // The loop left only spans that end after `start`, so the lower bound is all there is to test.
  // With spans 10-14 and 20-26, asking for 15 drops the first and answers false; asking for 20
  // then answers true.
  return !spans_.empty() && spans_.front().Start <= start;
}

std::size_t TATAnswer::Feed(std::string_view chunk, bool lineEnded, std::uint64_t at) {
  if (lineEnded && flags_.Contains(atfLineEnd)) state_ |= atsLineEnd;
  // Positions restart from this chunk only when no partial line is waiting; otherwise the start of
  // that line would be lost.
  if (framer_.Buffered() == 0) framer_.Clear(at);
  if (flags_.Contains(atfTwoStage)) {
    // Searched in the raw chunk because a device sends the prompt without a line end. With `at`
    // 100 and the chunk "\r\n> " the span is 102-103.
    const std::size_t prompt = chunk.find('>');
    if (prompt != std::string_view::npos) {
      state_ |= atsPrompt;
      Remember(at + prompt, at + prompt + 1);
    }
  }
  framer_.Feed(chunk);
  TFramedLine line;
  while (framer_.Next(line)) Classify(line);
  return framer_.TakeDropped();
}

void TATAnswer::Classify(const TFramedLine& framed) {
  const std::string& line = framed.Text;
  const std::string up = UpperCase(line);
  // Tested before all else, so that an echo is neither stored as an answer nor taken for a result.
  if (StartsWith(up, "AT" + name_)) {  // the device's echo
    Remember(framed.Start, framed.End);
    return;
  }

  if (codes_ != nullptr) {
    std::string key = line;
    int index = codes_->IndexOfName(key);
    // A numbered error is not in the default table under its full text, so it borrows the "ERROR"
    // entry: "+CMS ERROR: 310" gives result code 4, while resultLine_ keeps the whole line for
    // ATErrorText and ATResultIsRefusal.
    if (index < 0 && up.find("ERROR") != std::string::npos) {
      key = "ERROR";
      index = codes_->IndexOfName(key);
    }
    if (index >= 0) {
      if (ParamsOf(*codes_, key).find("RES") != std::string::npos) {
        resultCode_ = StrToIntDef(codes_->GetValueFromIndex(index), 0);
        resultLine_ = line;
        // A final result counts as an answer too, so a lone OK also satisfies atfAnswer and
        // atfResult.
        state_ |= atsResult | atsAnswer;
        Remember(framed.Start, framed.End);
      }
      // Otherwise a known line that ends nothing (RING, NO CARRIER, ...): ignored.
      if (state_.Contains(atsResult) && state_.Contains(atsAnswer)) state_ |= atsBoth;
      // Lines found in the table never reach the answer list. One without RES, such as RING, is
      // not remembered either, so IsAnswerAt does not claim it.
      return;
    }
  }

  const std::string prefix = name_ + ":";
  const bool ours = StartsWith(up, prefix);
  bool answered = false;
  if (flags_.Contains(atfFilter)) {
    if (ours) {
      // For +CSQ the line "+CSQ: 20,99" is stored as "20,99".
      if (answer_ != nullptr) answer_->Add(Trim(std::string_view(line).substr(prefix.size())));
      answered = true;
    }
  } else if (line[0] == '+' || line[0] == '^') {
    // Another command's or an unsolicited indication's line unless it names this command.
    if (ours) {
      if (answer_ != nullptr) answer_->Add(line);
      answered = true;
    }
  } else if (!line.empty()) {
    // Text without a leading + or ^, such as the PDU line after a header, cannot be matched by
    // name and is taken as this command's.
    if (answer_ != nullptr) answer_->Add(line);
    answered = true;
  }
  if (answered) {
    state_ |= atsAnswer;
    Remember(framed.Start, framed.End);
  }
  if (state_.Contains(atsResult) && state_.Contains(atsAnswer)) state_ |= atsBoth;
}

}  // namespace smskit
