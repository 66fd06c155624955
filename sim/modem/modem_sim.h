// A GSM modem on a pseudo-terminal: an AT peer that answers as the supported equipment models do
// (GSM 07.07 and 07.05 behaviour in each model's dialect), keeps a SIM, message storages and its
// own number, delivers the messages sent to that number back as its new-message indication
// settings say, and injects faults on request. Tests drive the device end of the line; the
// `smskit sim modem` command runs it for any other modem software.
//
// The implementation has one file per concern in sim/modem/: dialects (one row per model),
// dispatch (the command table), line input, output, the network side, storage, message formats,
// character sets, scripting, and the session, network and message command handlers.
//
// Threads: the simulator works on its pseudo-terminal's reader thread. Every public member locks
// the simulator's state and may be called from any thread at any time (a test configures and
// scripts it from the main thread while the client talks to it); the waiting calls (WaitForLog,
// WaitForEntry) must not be called from the reader thread itself, and nothing may be called after
// the destructor has begun.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/modem/charsets.h"
#include "sim/modem/dialects.h"
#include "sim/modem/sim_tpdu.h"
#include "sim/pty.h"

namespace smskit {

enum TSimState { simReady, simPin, simPuk };

// What the network makes of a message that asks for a status report.
struct TReportOutcome {
  enum TKind {
    kDelivered,  // one report: received by the recipient
    kRetry,      // a temporary failure (recipient busy, 0x21), then, DeliveryDelay later, delivered
    kFailed,     // one report of a permanent failure with Status
  };
  TKind Kind = kDelivered;
  std::uint8_t Status = 0x41;  // kFailed: GSM 03.40 TP-ST, 0x40-0x7F
};
// "delivered", "retry", "failed" or "failed:0x46" (also decimal) in turn, comma-separated; false on
// anything else.
bool ParseReportOutcomes(std::string_view text, std::vector<TReportOutcome>& outcomes);

struct TModemConfig {
  std::string Model = "TC35";
  std::string Pin;  // empty: the SIM starts READY; otherwise it asks for this PIN
  std::string Puk = "12345678";
  int PinAttempts = 3;  // wrong PINs before the SIM asks for its PUK
  std::string OwnNumber = "+15550100";
  std::string Imsi = "001010123456789";        // AT+CIMI: the test network 001 01
  std::string Iccid = "89001010123456789012";  // AT+CCID
  std::string ServiceCentre = "+15550001234";
  int Registration = 1;     // GSM 07.07 +CREG <stat> once the SIM is ready: 1 home, 5 roaming, ...
  int SignalQuality = 20;   // +CSQ <rssi> while registered
  std::string CnmiRanges;   // empty: the dialect's
  int ErrorMode = 1;        // initial AT+CMEE: 0 plain ERROR, 1 numeric, 2 verbose
  // Time from a send until the message (or its status report) arrives back.
  std::chrono::milliseconds DeliveryDelay{0};
  // Time from a USSD request until its answer, which comes after the request's OK.
  std::chrono::milliseconds UssdDelay{0};
  // The outcome of each message that asks for a status report, in turn; delivered after the last.
  std::vector<TReportOutcome> ReportOutcomes;
  // Time from an accepted PIN until the +WIND start-up indications (models that send them).
  std::chrono::milliseconds WindDelay{0};
};

// A scripted change of how the device answers the command lines that match.
struct TModemReply {
  // The command lines it applies to, compared case-insensitively: "AT+CMGS=22" exactly, or a prefix
  // ending in "*" ("AT+CMGS*"); "*" alone matches every line.
  std::string Match;
  // The answer sent instead of the device's own, bytes exactly as given (framing included);
  // "" answers nothing at all. Unset: the device answers as usual (for delays, chunks, injections).
  std::optional<std::string> Answer;
  // Run the command all the same (its effects happen, its own answer is replaced). Without it a
  // replaced answer means the command did nothing.
  bool Execute = false;
  // For two-stage commands (AT+CMGS, AT+CMGW): replace the "> " prompt itself (the body is never
  // read). Otherwise the prompt is given and the answer after the body is the one replaced.
  bool AtPrompt = false;
  std::string Before;                 // bytes sent ahead of the answer (garbage, "\r\nRING\r\n")
  std::string Inject;                 // bytes put into the answer at InjectAt
  std::size_t InjectAt = 0;           // offset in the answer; npos: just before the final result line
  std::chrono::milliseconds Delay{0};  // before the answer starts
  std::vector<std::size_t> SplitAt;   // offsets where the answer is cut into separate writes
  std::chrono::milliseconds ChunkGap{0};
  int Times = 1;  // matching lines it applies to; 0 = every one
};

// One message in a storage (indexes start at 1).
struct TStoredMessage {
  int Index = 0;
  int Status = 0;        // 0 REC UNREAD, 1 REC READ, 2 STO UNSENT, 3 STO SENT
  std::string Tpdu;      // octets, without the service-centre field
  std::string Sca;       // the service-centre address that came with it
};

class TModemSimulator {
 public:
  explicit TModemSimulator(TModemConfig config = {});
  ~TModemSimulator();
  TModemSimulator(const TModemSimulator&) = delete;
  TModemSimulator& operator=(const TModemSimulator&) = delete;

  // The device a client opens, e.g. "/dev/pts/7".
  const std::string& GetDevicePath() const { return Line.GetDevicePath(); }
  const TModemDialect& GetDialect() const { return *Dialect; }
  std::string GetOwnNumber() const;

  // --- device state
  void SetSimState(TSimState state);
  TSimState GetSimState() const;
  // A network registration change (+CREG <stat>), announced as the device announces it.
  void SetRegistration(int status);
  void SetSignalQuality(int rssi);
  void SetCnmiRanges(const std::string& ranges);  // the AT+CNMI=? lists, "(0-2),(0-3),(0,2),(0-2),(0,1)"
  // Slots of "SM" or "ME" (MT is their combined view); messages beyond a smaller size are dropped.
  void SetCapacity(const std::string& storage, int slots);
  bool IsPoweredOff() const;  // after AT^SMSO
  void PowerOn();

  // --- storages
  // Stores a TPDU (hexadecimal, no service-centre field) with a status 0-3; the index, or -1 when
  // the storage is full or the arguments are not valid.
  int StoreMessage(const std::string& storage, int status, const std::string& tpduHex);
  // Stores an SMS-DELIVER from `from` with default-alphabet text (GSM codes) as REC UNREAD (0) or
  // REC READ (1); the index or -1.
  int StoreText(const std::string& storage, int status, const std::string& from, const std::string& text);
  std::vector<TStoredMessage> GetMessages(const std::string& storage) const;

  // --- the network side
  // A message arriving from the network (SMS-DELIVER TPDU as hexadecimal, no service-centre field),
  // stored or delivered as AT+CNMI says.
  void ReceiveMessage(const std::string& tpduHex);
  // The same for a default-alphabet text from `from`.
  void ReceiveText(const std::string& from, const std::string& text, std::uint8_t dcs = 0);
  // A cell broadcast page, shown as +CBM (or +CBMI) as AT+CNMI says.
  void Broadcast(const simtpdu::TBroadcastPage& page);
  // Network-initiated USSD: a +CUSD line with `status` (GSM 07.07 §7.15 <m>) and `text` in the
  // model's coding (no text when empty).
  void NetworkUssd(int status, const std::string& text);
  // Fixes the service-centre time stamps of what arrives from now on (unset: the current UTC time).
  void SetTimeStamp(std::optional<simtpdu::TStamp> stamp);

  // --- scripting and fault injection
  void AddReply(TModemReply reply);
  // Answers matching lines with the final result line `result` ("+CMS ERROR: 500"), framed as usual.
  void AnswerWith(const std::string& match, const std::string& result, int times = 1);
  // Matching lines get no answer at all.
  void Silence(const std::string& match, int times = 1);
  void ClearReplies();
  // Cuts every answer into writes of at most `size` bytes (0 = off), `gap` apart.
  void SetChunking(std::size_t size, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // Delays every answer by `delay`.
  void SetAnswerDelay(std::chrono::milliseconds delay);
  // Sends bytes to the client now (after what is already on its way): garbage, RING, any line.
  void Emit(const std::string& bytes);
  // Sends an unsolicited result line, framed as the device frames one.
  void EmitLine(const std::string& line);
  // Vendor noise, as some devices send it unasked: `count` lines of ^RSSI, ^BOOT, ^MODE and +CIEV
  // in turn, now; or, with NoiseDuring, half before and half inside the answer of every command
  // line that matches (before its final result), as long as the simulator lives.
  void EmitNoise(std::size_t count);
  void NoiseDuring(const std::string& match, std::size_t count);
  static std::string NoiseText(std::size_t count);  // the lines, framed

  // --- what the device received
  // Every AT command line received (without its CR), and every body of a two-stage command with
  // the Ctrl-Z or ESC that ended it.
  std::vector<std::string> GetLog() const;
  void ClearLog();
  // Blocks until the log holds at least `count` entries, or the deadline passes; false on time-out.
  bool WaitForLog(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Blocks until an entry equal to `entry` is in the log.
  bool WaitForEntry(const std::string& entry, std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // `handler` runs on the reader thread (outside the simulator's lock) for every log entry as it
  // arrives; the tool prints them. Safe to set at any time.
  void SetLogHandler(std::function<void(const std::string& entry)> handler);

 private:
  struct TResponse;
  struct TCommandContext;
  using THandler = void (TModemSimulator::*)(TCommandContext&);
  struct TCommandEntry;
  struct TSegment {
    std::string Bytes;
    std::chrono::milliseconds Delay{0};
  };

  static const TCommandEntry* FindCommand(std::string_view name);

  void Receive(std::string_view data);
  void ReceiveCommandByte(char c, std::string& echo);
  void ReceiveBodyByte(char c, std::string& echo);
  void ProcessLine(const std::string& line);
  void FinishBody(bool send);
  void ExecuteLine(std::string_view commands, TResponse& response);
  bool ExecuteOne(TCommandContext& ctx);
  void SendResponse(TResponse& response, const TModemReply* reply);
  void AddLog(const std::string& entry);
  TModemReply* MatchReply(const std::string& line);

  // Output: everything the device sends goes through one ordered queue.
  void Send(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void SendChunked(const std::string& bytes, const std::vector<std::size_t>& splitAt,
                   std::chrono::milliseconds gap, std::chrono::milliseconds delay);
  void Pump();
  std::string InfoLine(std::string_view text) const;
  std::string FinalText(std::string_view result) const;
  std::string OkText() const { return FinalText("OK"); }
  std::string ErrorText() const { return FinalText("ERROR"); }
  std::string CmeText(int code) const;
  std::string CmsText(int code) const { return FinalText("+CMS ERROR: " + std::to_string(code)); }

  // New-message indications, held or passed on as the AT+CNMI mode says.
  void Indicate(const std::string& text);
  void FlushIndications();
  void Arrive(const std::string& tpdu, const std::string& sca);
  void ArriveStatusReport(const simtpdu::TStatusReport& report);
  // The report, DeliveryDelay after now (at once without one).
  void ScheduleStatusReport(const simtpdu::TStatusReport& report, int delays);
  void DeliverDirect(const std::string& tpdu, const std::string& sca);
  int Store(const std::string& storage, const TStoredMessage& message);
  simtpdu::TStamp Now() const;

  // Registration as the network and SIM leave it, announced when it changes.
  int EffectiveRegistration() const;
  int GprsRegistration() const;
  void UpdateRegistration();
  std::string OperatorName(int format) const;  // in an AT+COPS <format>

  // Storages.
  struct TStorage {
    std::vector<std::optional<TStoredMessage>> Slots;
  };
  bool KnowsStorage(const std::string& name) const;
  const std::optional<TStoredMessage>* SlotAt(const std::string& storage, int index) const;
  std::optional<TStoredMessage>* Slot(const std::string& storage, int index) {
    return const_cast<std::optional<TStoredMessage>*>(SlotAt(storage, index));
  }
  std::vector<std::pair<int, TStoredMessage*>> List(const std::string& storage);
  int Capacity(const std::string& storage) const;
  int Used(const std::string& storage) const;
  static bool IsStatusReport(const TStoredMessage& m);  // shows no body line in text mode
  std::string ScaField(const std::string& sca) const;
  std::string PduLine(const TStoredMessage& m) const;
  // User data as text mode shows it in the current character set.
  std::string TextData(std::uint8_t fo, std::uint8_t dcs, const std::string& userData, int& length) const;
  std::string TextHeader(const TStoredMessage& m, bool list, int index, std::string& body) const;

  // Sending: a SUBMIT octet string, from AT+CMGS or AT+CMSS; false with a +CMS code on failure.
  bool Submit(const std::string& tpdu, TResponse& response, int& mr, int& cms);
  bool BuildTextSubmit(const std::string& body, std::string& tpdu, int& cms) const;
  bool ParsePduBody(const std::string& body, std::string& tpdu, std::string& sca, int& cms) const;

  // The command handlers.
  void CmdE(TCommandContext&);
  void CmdV(TCommandContext&);
  void CmdQ(TCommandContext&);
  void CmdZ(TCommandContext&);
  void CmdAndF(TCommandContext&);
  void CmdI(TCommandContext&);
  void CmdS(TCommandContext&);
  void CmdH(TCommandContext&);
  void CmdCpin(TCommandContext&);
  void CmdCreg(TCommandContext&);
  void CmdCsq(TCommandContext&);
  void CmdCpms(TCommandContext&);
  void CmdCsms(TCommandContext&);
  void CmdCsca(TCommandContext&);
  void CmdCmgf(TCommandContext&);
  void CmdCsdh(TCommandContext&);
  void CmdCmee(TCommandContext&);
  void CmdCnmi(TCommandContext&);
  void CmdCmgs(TCommandContext&);
  void CmdCmgw(TCommandContext&);
  void CmdCmss(TCommandContext&);
  void CmdCmgr(TCommandContext&);
  void CmdCmgl(TCommandContext&);
  void CmdCmgd(TCommandContext&);
  void CmdCnma(TCommandContext&);
  void CmdCsmp(TCommandContext&);
  void CmdCgmi(TCommandContext&);
  void CmdCgmm(TCommandContext&);
  void CmdCgmr(TCommandContext&);
  void CmdCgsn(TCommandContext&);
  void CmdSmso(TCommandContext&);
  void CmdCfun(TCommandContext&);
  void CmdWind(TCommandContext&);
  void CmdCscs(TCommandContext&);
  void CmdCimi(TCommandContext&);
  void CmdCcid(TCommandContext&);
  void CmdCnum(TCommandContext&);
  void CmdCpas(TCommandContext&);
  void CmdCind(TCommandContext&);
  void CmdCbc(TCommandContext&);
  void CmdClip(TCommandContext&);
  void CmdCpbs(TCommandContext&);
  void CmdGcap(TCommandContext&);
  void CmdGmi(TCommandContext&);
  void CmdGmm(TCommandContext&);
  void CmdGmr(TCommandContext&);
  void CmdCops(TCommandContext&);
  void CmdCgreg(TCommandContext&);
  void CmdCgatt(TCommandContext&);
  void CmdCsas(TCommandContext&);
  void CmdCres(TCommandContext&);
  void CmdCmms(TCommandContext&);
  void CmdCusd(TCommandContext&);
  // The +CUSD line of an answer in the model's coding.
  std::string UssdLine(int status, const std::string& text) const;
  // A string parameter (a number) as the character set sends it, and as it shows one.
  std::string FromTe(std::string_view text) const { return simat::TeToAscii(Charset, text); }
  std::string ToTe(std::string_view text) const { return simat::AsciiToTe(Charset, text); }
  void Identification(TCommandContext& ctx, const char* prefix, const char* value);

  const TModemDialect* Dialect;
  TModemConfig Config;

  mutable std::mutex Lock;
  std::condition_variable LogChanged;
  std::vector<std::string> Log;

  // Line state.
  enum TInputState { inCommand, inBody, inOff };
  TInputState InputState = inCommand;
  std::string LineBuffer;
  bool LineOverflow = false;
  std::string BodyBuffer;
  bool BodyOverflow = false;
  std::string BodyCommand;  // "+CMGS" or "+CMGW"
  std::string BodyArgs;
  std::optional<TModemReply> BodyReply;
  std::string LastLine;

  // Settings (GSM 07.07 / 07.05 parameters).
  bool Echo = true;
  bool Verbose = true;
  bool Quiet = false;
  int ErrorMode = 1;
  int Format = 0;  // AT+CMGF
  bool ShowHeaders = false;
  int CregMode = 0;
  int CgregMode = 0;
  bool GprsAttached = true;  // models with GPRS service
  int CopsFormat = 0;        // AT+COPS <format>: 0 long name, 1 short name, 2 numeric
  int ClipMode = 0;
  int UssdPresentation = 0;  // AT+CUSD <n>
  bool UssdMenu = false;     // a USSD session waits for the choice of its menu
  int MoreMessages = 0;      // AT+CMMS
  int ServiceLevel = 0;
  int Cnmi[5] = {0, 0, 0, 0, 0};  // mode, mt, bm, ds, bfr
  std::string CnmiRanges;
  int Csmp[4] = {17, 167, 0, 0};  // fo, vp, pid, dcs
  std::string CsmpAbsoluteVp;     // the quoted stamp when the validity period is absolute
  std::string Mem[3];
  std::string ServiceCentre;
  int Wind = 0;
  int Cfun = 1;
  std::map<int, int> SRegisters;
  simat::TCharset Charset = simat::csGSM;
  // The message service settings AT+CSAS saves and AT+CRES restores (GSM 07.05 §3.3.4).
  struct TSavedSettings {
    std::string ServiceCentre;
    int Csmp[4];
    std::string CsmpAbsoluteVp;
  };
  TSavedSettings Saved;

  // SIM and network.
  TSimState Sim = simReady;
  int PinLeft = 3;
  std::string Pin;
  int Registration = 1;
  int Reported = 0;
  int ReportedGprs = 0;
  int Signal = 20;
  bool PoweredOff = false;
  int NextMr = 0;
  std::size_t NextReportOutcome = 0;
  int NextBroadcastIndex = 0;
  bool AckPending = false;
  std::optional<simtpdu::TStamp> FixedStamp;

  std::map<std::string, TStorage> Storages;
  std::deque<std::string> HeldIndications;

  // Scripting and output.
  std::vector<TModemReply> Replies;
  std::size_t ChunkSize = 0;
  std::chrono::milliseconds ChunkGap{0};
  std::chrono::milliseconds AnswerDelay{0};
  std::deque<TSegment> Outgoing;
  bool PumpScheduled = false;
  std::vector<std::string> PendingLogCallbacks;
  std::function<void(const std::string& entry)> LogHandler;

  TPseudoTerminal Line;  // last: its reader thread stops before the state above goes
};

}  // namespace smskit
