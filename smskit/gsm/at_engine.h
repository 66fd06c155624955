// The pieces of the AT command engine that need no device: the command flags and answer states,
// the routines that read answer text, the result-code table, the collector that cuts the bytes a
// device sends during a command into lines and classifies them, the device-error message, and the
// guards that keep secrets out of logs and caller text out of command syntax. TGSM (gsm.h) puts
// them together with a transport.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "smskit/gsm/line_framer.h"
#include "smskit/platform/set.h"
#include "smskit/platform/string_list.h"

namespace smskit {

// Flags of SendATCommand: what the answer of a command must hold. Each flag is the bit of its
// value in the byte the engine's flags have always been given as (atfResultOK 0x01, atfAnswer
// 0x02, ... atfErrorEnds 0x40; TATFlags::FromByte reads such a byte).
enum TATFlag {
  atfResultOK,   // a final result is required and must be a success
  atfAnswer,     // an answer line or a final result is required
  atfResult,     // a final result (any) is required
  atfTwoStage,   // "head>body": head, the > prompt, body and Ctrl-Z
  atfFilter,     // only "<name>:" lines are answers, stored without it
  atfLineEnd,    // the last chunk must end a line
  atfErrorEnds,  // an ERROR result ends the command without repeats
};

// What has arrived for the pending command.
enum TATStateBit {
  atsResult,       // a final result
  atsAnswer,       // an answer line or a final result
  atsBoth,         // atsResult and atsAnswer
  atsPrompt,       // the > of a two-stage command
  atsLineEnd = 5,  // a chunk that ends a line
};

// A TSet of flags or state bits that a single value converts to, so that a command reads
// SendATCommand(cmd, atfResultOK) or SendATCommand(cmd, atfResultOK | atfAnswer).
template <class E>
class TATBits : public TSet<E> {
 public:
  constexpr TATBits() = default;
  constexpr TATBits(E v) { this->Include(v); }  // NOLINT: one flag is a set of flags
  constexpr TATBits(TSet<E> s) : TSet<E>(s) {}  // NOLINT
  static constexpr TATBits FromByte(std::uint8_t bits) { return TSet<E>::FromBits(bits); }
  constexpr std::uint8_t Byte() const { return static_cast<std::uint8_t>(this->Bits()); }
  friend constexpr TATBits operator|(TATBits a, TATBits b) { return TSet<E>(a) + TSet<E>(b); }
  friend constexpr TATBits operator-(TATBits a, TATBits b) { return TSet<E>(a) - TSet<E>(b); }
  constexpr TATBits& operator|=(TATBits o) {
    *this = *this | o;
    return *this;
  }
};
using TATFlags = TATBits<TATFlag>;
using TATState = TATBits<TATStateBit>;
constexpr TATFlags operator|(TATFlag a, TATFlag b) { return TATFlags(a) | TATFlags(b); }
constexpr TATState operator|(TATStateBit a, TATStateBit b) { return TATState(a) | TATState(b); }

// The state each flag waits for; atfFilter and atfErrorEnds wait for nothing.
struct TATFlagState {
  TATFlag Flag;
  TATStateBit State;
};
inline constexpr TATFlagState kATFlagStates[] = {
    {.Flag = atfResultOK, .State = atsResult}, {.Flag = atfAnswer, .State = atsAnswer},
    {.Flag = atfResult, .State = atsBoth},     {.Flag = atfTwoStage, .State = atsPrompt},
    {.Flag = atfLineEnd, .State = atsLineEnd},
};

// Whether the state holds everything the flags ask for.
constexpr bool ATAttemptComplete(TATFlags flags, TATState state) {
  for (const TATFlagState& f : kATFlagStates)
    if (flags.Contains(f.Flag) && !state.Contains(f.State)) return false;
  return true;
}

inline constexpr char kCtrlZ = 0x1A;  // ends the body of a two-stage command (GSM 07.05 §3.5.1)
inline constexpr char kEsc = 0x1B;    // cancels it

// --- answer text

// Not empty, begins with "+" or "^" and holds ": ".
bool IsATResponse(std::string_view s);
// The text after the first ": ", trimmed, of an answer line; anything else unchanged.
std::string StripATResponse(std::string_view s);
// The parameter at the 1-based position `pos` up to the next comma outside double quotes, trimmed
// of blanks (quotes kept); `pos` moves past that comma, or to the end (length + 1).
std::string ExtractParam(std::string_view s, int& pos);

// A set of the numbers 0-255.
using TByteSet = std::bitset<256>;
// The next parameter read like ExtractParam, a parenthesised one with the commas inside it, as the
// set of its numbers: "(0-3)" {0,1,2,3}, "(0,2)" {0,2}, "(1,3-5)" {1,3,4,5}. Numbers above 255
// are left out.
TByteSet ExtractParamSet(std::string_view s, int& pos);
// `s` without its leading and trailing double quotes.
std::string TrimQuotes(std::string_view s);

// Reads the parameters of one answer or indication line in turn, as ExtractParam cuts them.
class TParamReader {
 public:
  explicit TParamReader(std::string text) : text_(std::move(text)) {}
  std::string Next() { return ExtractParam(text_, pos_); }
  int NextInt();  // the next parameter as a number (StrToInt)
  void Skip(int n = 1) {
    for (int i = 0; i < n; ++i) Next();
  }
  bool More() const { return pos_ <= static_cast<int>(text_.size()); }

 private:
  std::string text_;
  int pos_ = 1;
};

// --- commands

// The name of a command: upper case, without the leading AT, cut at the first "=", "?" or ";"
// ("AT+CMGS=23" +CMGS, "ATE1" E1, "AT" empty). `cmd` must begin with AT (after blanks).
std::string ATCommandName(std::string_view cmd);

// The result-code table after construction: name=value entries, and "<name>.Params" entries that
// mark the final results (RES) and the successful one (OK).
void SetDefaultResultCodes(TStrings& table);

// The device-error message for the final result line `line` of the command `cmd`; the text of a
// numbered +CME/+CMS error is put in double quotes after the line when the table has one.
std::string ATDeviceErrorMessage(const std::string& line, const std::string& cmd);
// The table's text for a numbered "+CME ERROR: n" / "+CMS ERROR: n" line, or nullptr.
const char* ATErrorText(std::string_view line);
// Whether the final result `line` refuses the command for a reason that sending it again cannot
// change (a parameter the device does not take, a SIM that is not there, memory full, ...), so
// that the command is not repeated. `beforePrompt`: the line answered the head of a two-stage
// command instead of its prompt, where a plain ERROR is such a refusal too.
bool ATResultIsRefusal(std::string_view line, bool beforePrompt);

// --- secrets and caller text

// `text` with the parameters of commands that carry a password (AT+CPIN, AT+CPWD, AT+CLCK)
// replaced by "****", for logs and error messages.
std::string MaskATSecrets(std::string_view text);

// The same for a byte stream cut into chunks at any place (a log of what a device sent or was
// sent): state carries over from one chunk to the next, so a command split anywhere is still masked.
class TATSecretMask {
 public:
  std::string Mask(std::string_view chunk);

 private:
  std::string tail_;      // the last characters seen, upper case, to spot a secret command
  bool masking_ = false;  // inside its parameters, up to the line end
};

// Raises EGSMError unless `value` can stand inside a quoted AT parameter: no double quote, no
// '>', no control byte (CR, LF, Ctrl-Z, ESC, ...) and no DEL. `what` names the value in the message.
void CheckATArgument(std::string_view value, const char* what);

// --- the answer of one command

// Collects what arrives while a command is pending: cuts the bytes into lines and classifies each
// line as echo, final result, answer line or something else. It remembers where in the byte
// stream the lines that answered a command were, so that the background parser can tell them
// from lines the device sent on its own. Not locked: its owner serialises access.
class TATAnswer {
 public:
  // Sets up for a new command (name as ATCommandName gives it); `answer` may be null. `sent`:
  // the command goes out now, so the lines that answer it are remembered (see IsAnswerAt).
  void Start(std::string name, const TStrings* codes, TStrings* answer, bool sent = true);
  void SetFlags(TATFlags flags) { flags_ = flags; }
  TATFlags GetFlags() const { return flags_; }
  TATState GetState() const { return state_; }
  void ClearState() { state_ = {}; }
  void ClearBuffer() { framer_.Clear(); }
  // Clears the result line and sets the result code to 0.
  void ClearResult() { resultCode_ = 0; resultLine_.clear(); }
  int GetResultCode() const { return resultCode_; }
  const std::string& GetResultLine() const { return resultLine_; }
  // Whether the table marks `line` as the successful final result.
  bool ResultIsSuccess() const;

  // A chunk received while flags are pending, whose first byte is at stream position `at`;
  // `lineEnded` tells whether it ended a line (see ChunkEndsLine). Returns the number of bytes
  // dropped because a line grew past kMaxATLine.
  std::size_t Feed(std::string_view chunk, bool lineEnded, std::uint64_t at = 0);

  // Whether a line starting at stream position `start` answered a command (its echo, an answer
  // line, the final result or the prompt). Positions are asked in increasing order: what lies
  // before `start` is forgotten.
  bool IsAnswerAt(std::uint64_t start);

 private:
  void Classify(const TFramedLine& line);
  void Remember(std::uint64_t start, std::uint64_t end);

  struct TSpan {
    std::uint64_t Start;
    std::uint64_t End;
  };
  static constexpr std::size_t kMaxSpans = 4096;

  std::string name_;
  const TStrings* codes_ = nullptr;
  TStrings* answer_ = nullptr;
  bool sent_ = false;
  TATFlags flags_;
  TATState state_;
  TLineFramer framer_{kAnswerLines};
  int resultCode_ = 0;
  std::string resultLine_;
  std::deque<TSpan> spans_;
};

// Whether a received chunk ends a line: its last byte is CR or LF, or > while a prompt is awaited.
bool ChunkEndsLine(std::string_view chunk, bool promptAwaited);

}  // namespace smskit
