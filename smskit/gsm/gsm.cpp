#include "smskit/gsm/gsm.h"

#include <algorithm>
#include <utility>

#include "smskit/gsm/gsm_error.h"
#include "smskit/platform/clock.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

// Pauses the engine keeps between steps of a command.
constexpr unsigned kAttemptPause = 150;  // ms after every attempt
constexpr unsigned kSettleStep = 50;     // ms, waiting for the end of a line that is arriving
constexpr unsigned kWindStep = 10;       // ms, between runs of the parser while +WIND: 4 is awaited
// A receive buffer beyond this has lost its reader; the oldest bytes are dropped.
constexpr std::size_t kMaxRxBuffer = 1 << 20;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Final results that say the device cannot take the command yet (GSM 07.07 §9.2: 14 SIM busy,
// 515 busy, retry later; GSM 07.05 §3.2.5: 314 SIM busy), numeric and verbose.
constexpr std::string_view kBusyResults[] = {"+CME ERROR: 14", "+CME ERROR: 515", "+CMS ERROR: 314",
                                             "+CME ERROR: SIM busy", "+CMS ERROR: SIM busy"};

bool IsBusyResult(std::string_view line) {
  const std::string trimmed = Trim(std::string(line));
  for (std::string_view busy : kBusyResults)
    if (trimmed == busy) return true;
  return false;
}

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TGSM>()}), true);

}  // namespace

// The link from the port's receive handler to the component. The handler that the port holds
// keeps the gate alive; CloseComDevice closes the gate, waiting for a delivery in progress, so
// that a delivery the port started before the handler was given back never reaches a component
// that has let go of the port (or no longer exists).
struct TGSM::TReceiveGate {
  std::shared_mutex Lock;
  TGSM* Owner;
  explicit TReceiveGate(TGSM* owner) : Owner(owner) {}
};

// ---- TGSMAsyncThread

TGSMAsyncThread::TGSMAsyncThread(TGSM* owner) : FOwner(owner) { Start(); }

TGSMAsyncThread::~TGSMAsyncThread() {
  Terminate();
  WaitFor();
}

void TGSMAsyncThread::cmRxChar() { FOwner->cmRxChar(); }

void TGSMAsyncThread::Execute() {
  while (!Terminated()) {
    FWake.WaitFor(INFINITE);
    FWake.ResetEvent();
    if (Terminated()) break;
    try {
      Synchronize([this] { cmRxChar(); });
    } catch (...) {
      // An event handler's failure must not end the reception.
    }
  }
}

// ---- TGSM: construction

TGSM::TGSM(TComponent* AOwner) : TConnection(AOwner) {
  SetDefaultResultCodes(FErrorCodes);
  FWorker = std::make_unique<TGSMAsyncThread>(this);
}

TGSM::~TGSM() {
  CloseOnDestroy();
  if (FHoldsDevice) CloseComDevice(true);  // held for an operation of an inactive component
  FWorker.reset();  // terminates, wakes and waits; cmRxChar does nothing while destroying
}

// ---- the AT engine

void TGSM::Busy() {
  if (++FBusyCount == 1) DoBusyChanged(true);
}

void TGSM::Unbusy() {
  if (FBusyCount > 0 && --FBusyCount == 0) {
    // A device lost during the operation is announced now that it is over.
    if (FDeviceLost && !FDeviceLostReported && FWorker) FWorker->Wake();
    DoBusyChanged(false);
  }
}

void TGSM::DoBusyChanged(bool busy) {
  if (OnBusyChanged) OnBusyChanged(this, busy);
}

void TGSM::SetErrorCodes(const TStrings& value) {
  std::lock_guard<std::mutex> hold(FAnswerLock);
  FErrorCodes.Clear();
  FErrorCodes.AddStrings(value);
}

int TGSM::RxBufferLength() {
  TLockGuard hold(FRxLock);
  return static_cast<int>(FRxFramer.Buffered() + FRxBuffer.size());
}

char TGSM::RxBufferI(int index) {
  TLockGuard hold(FRxLock);
  if (index < 1) return '\0';
  auto i = static_cast<std::size_t>(index - 1);
  if (i < FRxFramer.Buffered()) return FRxFramer.BufferedAt(i);
  i -= FRxFramer.Buffered();
  return i < FRxBuffer.size() ? FRxBuffer[i] : '\0';
}

TATState TGSM::State() {
  std::lock_guard<std::mutex> hold(FAnswerLock);
  return FAnswer.GetState();
}

void TGSM::SetPending(TATFlags flags, bool clearState) {
  std::lock_guard<std::mutex> hold(FAnswerLock);
  if (clearState) FAnswer.ClearState();
  FAnswer.SetFlags(flags);
}

void TGSM::Write(const std::string& text) {
  // The port's Send would log the text as it is; a password must not reach the log.
  FCOMDevice->Log(1, MaskATSecrets(text));
  FCOMDevice->Write(text.data(), static_cast<int>(text.size()));
}

bool TGSM::WaitAnswerEvent(unsigned timeoutMs) {
  if (Stopped()) return true;
  const bool signalled = Event_WaitFor(&FAnswerEvent, timeoutMs) == wrSignaled;
  FAnswerEvent.ResetEvent();
  if (IsMainThread()) cmRxChar();
  return signalled;
}

void TGSM::Settle(TATFlags flags) {
  if (FChunkOpen) {
    SetPending(flags | atfLineEnd, true);
    FAnswerEvent.ResetEvent();
    while (Event_WaitFor(&FAnswerEvent, kSettleStep) == wrSignaled) {
      FAnswerEvent.ResetEvent();
      if (State().Contains(atsLineEnd)) break;
    }
  }
  SetPending({}, false);
}

bool TGSM::WaitForPrompt() {
  for (;;) {
    const bool signalled = WaitAnswerEvent(static_cast<unsigned>(std::max(FRecTimeout, 0)));
    if (Stopped()) return false;
    const TATState state = State();
    if (state.Contains(atsPrompt)) return true;
    if (state.Contains(atsResult) || !signalled) return false;  // a final result instead ends the attempt
  }
}

bool TGSM::WaitForCompletion(TATFlags flags, unsigned totalMs) {
  const std::uint32_t start = GetTickCount();
  for (;;) {
    unsigned wait = static_cast<unsigned>(std::max(FRecTimeout, 0));
    if (totalMs > 0) {
      const std::uint32_t spent = TickDiff(start, GetTickCount());
      if (spent >= totalMs) return ATAttemptComplete(flags, State());
      wait = totalMs - spent;
    }
    const bool signalled = WaitAnswerEvent(wait);
    // The state is read after the event was reset, so a chunk that arrives meanwhile signals
    // the next wait rather than being missed.
    if (ATAttemptComplete(flags, State())) return true;
    if (Stopped()) return false;
    if (!signalled && totalMs == 0) return false;
  }
}

void TGSM::CheckStopped() {
  if (FDeviceLost) GSMErrorFmt(sDeviceGone);
  if (FInterrupted) GSMErrorFmt(sInterrupted);
}

void TGSM::Interrupt() {
  FInterrupted = true;
  FAnswerEvent.SetEvent();
}

void TGSM::PortError() {
  // On the port's event thread: a terminal reports no line error but a device gone.
  FDeviceLost = true;
  FAnswerEvent.SetEvent();
  if (FWorker) FWorker->Wake();
}

void TGSM::DoDeviceLost() {
  if (OnDeviceLost) OnDeviceLost(this);
}

int TGSM::SendATCommand(const std::string& Cmd, TATFlags Flags, TStrings* Answer, int RepeatCount) {
  Busy();
  TFinally unbusy([this] { Unbusy(); });

  const std::string upper = UpperCase(Trim(Cmd));
  if (!StartsWith(upper, "AT")) GSMErrorFmt(sBadATCommand);
  if (FCOMDevice == nullptr) GSMErrorFmt(sNoCOMDevice);
  const std::size_t prompt = Cmd.find('>');
  if (Flags.Contains(atfTwoStage) && prompt == std::string::npos) GSMErrorFmt(sBadPDUFormat);
  CheckStopped();
  const int attempts = RepeatCount != 0 ? RepeatCount : FRepeatCount;

  bool success = false;
  bool haveResult = false;
  bool bodySent = false;
  std::string resultLine;
  int resultCode = 0;
  // Lines an attempt added are taken back before the next one, so a repeated command does not
  // hand its answer over twice.
  const int answerStart = Answer != nullptr ? Answer->GetCount() : 0;
  int busyRetries = 0;
  for (int attempt = 1; attempt <= std::max(attempts, 1); ++attempt) {
    {
      std::lock_guard<std::mutex> hold(FAnswerLock);
      FAnswer.Start(ATCommandName(upper), &FErrorCodes, nullptr, false);
      FAnswer.ClearResult();
      if (Answer != nullptr)
        while (Answer->GetCount() > answerStart) Answer->Delete(Answer->GetCount() - 1);
    }
    // Whatever arrives before the command goes out belongs to something else: it is collected
    // without an answer list and then thrown away.
    Settle(Flags);
    bool promptMissed = false;
    {
      TFinally endAttempt([this] { SetPending({}, false); });
      FCOMDevice->PurgeOut();
      {
        std::lock_guard<std::mutex> hold(FAnswerLock);
        FAnswer.Start(ATCommandName(upper), &FErrorCodes, Answer);
        FAnswer.ClearBuffer();
        FAnswer.ClearState();
        FAnswer.ClearResult();
      }
      FAnswerEvent.ResetEvent();
      // After a missed prompt the device may still be reading a body: ESC cancels it, so that
      // the command line is not taken for message text.
      const std::string lead = FEscNext ? std::string(1, kEsc) : std::string();
      FEscNext = false;

      bool sent = true;
      TATFlags pending = Flags;
      if (!Flags.Contains(atfTwoStage)) {
        SetPending(Flags, false);
        Write(lead + Cmd + "\r");
      } else {
        SetPending(atfTwoStage, false);
        Write(lead + Cmd.substr(0, prompt) + "\r");
        sent = WaitForPrompt();
        if (sent) {
          Settle(Flags - atfTwoStage);
          FAnswerEvent.ResetEvent();
          pending = Flags - atfTwoStage;
          SetPending(pending, true);
          Write(Cmd.substr(prompt + 1) + std::string(1, kCtrlZ));
          bodySent = true;
        }
      }

      if (sent) {
        success = pending.Empty() ||
                  WaitForCompletion(pending, bodySent ? static_cast<unsigned>(std::max(FSendTimeout, 1)) : 0);
      }
      std::lock_guard<std::mutex> hold(FAnswerLock);
      if (success && Flags.Contains(atfResultOK)) success = FAnswer.ResultIsSuccess();
      if (sent && !success && Flags.Contains(atfErrorEnds))
        success = FAnswer.GetResultLine().find("ERROR") != std::string::npos;
      haveResult = !FAnswer.GetResultLine().empty();
      resultLine = FAnswer.GetResultLine();
      resultCode = FAnswer.GetResultCode();
      promptMissed = !sent && !haveResult;
    }
    CheckStopped();
    if (promptMissed) FEscNext = true;
    Pause(kAttemptPause);
    if (success) break;
    // The body went out: the message may be on its way, so it is never sent again.
    if (bodySent) break;
    if (haveResult && busyRetries < FBusyRetryCount && IsBusyResult(resultLine)) {
      ++busyRetries;
      Pause(static_cast<unsigned>(std::max(FBusyRetryPause, 0)));
      --attempt;  // not one of the repeats
      continue;
    }
    if (haveResult && ATResultIsRefusal(resultLine, Flags.Contains(atfTwoStage))) break;
    if (attempt < attempts) Pause(static_cast<unsigned>(std::max(FRepeatTimeout, 0)));
  }
  if (!success) {
    if (haveResult) GSMError(ATDeviceErrorMessage(resultLine, Cmd));
    if (bodySent) GSMErrorFmt(sNoFinalResult, FSendTimeout, MaskATSecrets(Cmd));
    GSMErrorFmt(sNoReplyOnAT, MaskATSecrets(Cmd));
  }
  return resultCode;
}

void TGSM::CheckAT(int code) {
  if (code == 0) return;
  std::string line;
  {
    std::lock_guard<std::mutex> hold(FAnswerLock);
    line = FAnswer.GetResultLine();
  }
  GSMErrorFmt(sErrorReturned, line);
}

void TGSM::NoteDropped(int message, std::size_t limit, std::size_t count) {
  try {
    if (TComm* dev = FCOMDevice) dev->Log(3, LoadMessage(message, static_cast<int>(limit), static_cast<int>(count)));
  } catch (...) {
    // A log that cannot be written must not stop the reception.
  }
}

void TGSM::DoComRxChar(TObject* /*Sender*/, int Count) {
  if (Count <= 0) return;
  TComm* dev = FCOMDevice;
  if (dev == nullptr) return;
  std::string chunk(static_cast<std::size_t>(Count), '\0');
  try {
    chunk.resize(static_cast<std::size_t>(std::max(dev->Read(chunk.data(), Count), 0)));
    // As the port's Retrieve would, but with passwords in an echo masked.
    dev->Log(2, FRxMask.Mask(chunk));
  } catch (...) {
    return;  // a failed read or log: the bytes are announced again or gone with the device
  }
  ReceiveChunk(chunk);
}

void TGSM::ReceiveChunk(const std::string& chunk) {
  if (chunk.empty()) return;
  std::size_t overflow = 0;
  std::uint64_t at;
  {
    TLockGuard hold(FRxLock);
    FRxBuffer.append(chunk);
    if (FRxBuffer.size() > kMaxRxBuffer) {
      overflow = FRxBuffer.size() - kMaxRxBuffer;
      FRxBuffer.erase(0, overflow);
      FRxStart += overflow;
      FDelivered -= std::min(FDelivered, overflow);
    }
    at = FRxStart + FRxBuffer.size() - chunk.size();
  }
  if (overflow > 0) NoteDropped(sRxBufferDropped, kMaxRxBuffer, overflow);

  std::size_t dropped = 0;
  bool pending;
  {
    std::lock_guard<std::mutex> hold(FAnswerLock);
    const TATFlags flags = FAnswer.GetFlags();
    const bool ended = ChunkEndsLine(chunk, flags.Contains(atfTwoStage));
    FChunkOpen = !ended;
    pending = !flags.Empty();
    if (pending) dropped = FAnswer.Feed(chunk, ended, at);
  }
  if (pending || FUSSDWaiting) FAnswerEvent.SetEvent();
  if (dropped > 0) NoteDropped(sRxLineDropped, kMaxATLine, dropped);
  if (FWorker) FWorker->Wake();
}

bool TGSM::DeliverRxChars() {
  // One byte at a time under the lock, so that a handler that sends a command (and so runs this
  // parser again) keeps the order of what it is shown.
  if (OnRxChar) {
    for (;;) {
      char c;
      {
        TLockGuard hold(FRxLock);
        if (FDelivered >= FRxBuffer.size()) break;
        c = FRxBuffer[FDelivered++];
      }
      try {
        DoRxChar(c);
      } catch (...) {
        // A handler's failure is the handler's; reception goes on.
      }
    }
  }
  TLockGuard hold(FRxLock);
  if (!OnRxChar) FDelivered = FRxBuffer.size();
  if (FDelivered == 0) return false;
  // Bytes the receive buffer had to drop leave a gap: the line they were cut from goes.
  if (FRxFramer.Position() != FRxStart) FRxFramer.Clear(FRxStart);
  FRxFramer.Feed(std::string_view(FRxBuffer).substr(0, FDelivered));
  FRxBuffer.erase(0, FDelivered);
  FRxStart += FDelivered;
  FDelivered = 0;
  return true;
}

void TGSM::cmRxChar() {
  if (IsDestroying()) return;
  for (;;) {
    DeliverRxChars();
    // Lines wait until the pending command has completed.
    {
      std::lock_guard<std::mutex> hold(FAnswerLock);
      if (!FAnswer.GetFlags().Empty()) return;
    }
    if (FDeviceLost && !FDeviceLostReported && FBusyCount == 0) {
      FDeviceLostReported = true;
      try {
        DoDeviceLost();
      } catch (...) {
        // The handler's failure is the handler's.
      }
    }
    TFramedLine line;
    bool haveLine;
    std::size_t dropped;
    {
      TLockGuard hold(FRxLock);
      haveLine = FRxFramer.Next(line);
      dropped = FRxFramer.TakeDropped();
    }
    if (dropped > 0) NoteDropped(sRxLineDropped, kMaxATLine, dropped);
    if (!haveLine) return;
    {
      std::lock_guard<std::mutex> hold(FAnswerLock);
      FLineAnswered = !line.Body && FAnswer.IsAnswerAt(line.Start);
    }
    try {
      ProcessRxLine(line.Text);
    } catch (...) {
      // The line is gone; the next one is processed as usual.
    }
    TLockGuard hold(FRxLock);
    if (FBodyLength > 0) FRxFramer.ExpectBody(static_cast<std::size_t>(FBodyLength));
  }
}

void TGSM::DoRxChar(char c) {
  if (OnRxChar) OnRxChar(this, c);
}

void TGSM::DoUnsolicitedLine(const std::string& line) {
  if (OnUnsolicitedLine) OnUnsolicitedLine(this, line);
}

void TGSM::DoUnsolicitedSMS(int index, TSMS* message) {
  if (OnUnsolicitedSMS) OnUnsolicitedSMS(this, index, message);
}

void TGSM::DoNetworkRegistration(int status) {
  if (OnNetworkRegistration) OnNetworkRegistration(this, status);
  FNetworkStatus = status;
}

int TGSM::GetCMGLength(const TSMS2& message) {
  const TGSMEquipmentInfo& info = GSMEquipmentInfo(FEquipment);
  if (info.FixedCMGSLength > 0) return info.FixedCMGSLength;
  // The one-octet empty service-centre field at the front is not part of the TPDU.
  return static_cast<int>(message.GetPDU().size() / 2) - (info.SCAinPDU ? 1 : 0);
}

// ---- the session

void TGSM::OpenComDevice() {
  if (FCOMDevice == nullptr) GSMErrorFmt(sNoCOMDevice);
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  TComm* dev = FCOMDevice;
  FSavedRxChar = dev->OnRxChar.Get();
  FSavedActive = dev->GetActive();
  FSavedDontSynchronize = dev->GetDontSynchronize();
  FHoldsDevice = true;
  FGate = std::make_shared<TReceiveGate>(this);
  dev->OnRxChar = [gate = FGate](TObject* Sender, int Count) {
    std::shared_lock<std::shared_mutex> hold(gate->Lock);
    if (gate->Owner != nullptr) gate->Owner->DoComRxChar(Sender, Count);
  };
  FSavedError = dev->OnError.Get();
  dev->OnError = [gate = FGate](TObject*, int) {
    std::shared_lock<std::shared_mutex> hold(gate->Lock);
    if (gate->Owner != nullptr) gate->Owner->PortError();
  };
  // Before the port opens, so that no delivery of ours waits for the main thread while it is
  // busy with the commands of the open.
  dev->SetDontSynchronize(true);
  dev->Open();
  dev->PurgeIn();
  dev->PurgeOut();
  // A delivery the port had queued for the main thread before it was handed over: run it now
  // rather than leave the port's event thread waiting through our commands.
  if (IsMainThread()) CheckSynchronize(0);
}

void TGSM::CloseComDevice(bool restore) {
  if (!FHoldsDevice) return;
  TComm* dev = FCOMDevice;
  if (restore) {
    dev->SetDontSynchronize(FSavedDontSynchronize);
    dev->OnRxChar = FSavedRxChar;
    dev->OnError = FSavedError;
  }
  if (FGate) {
    std::unique_lock<std::shared_mutex> hold(FGate->Lock);  // waits for a delivery in progress
    FGate->Owner = nullptr;
  }
  FGate.reset();
  FHoldsDevice = false;
  if (!IsDestroying()) dev->SetActive(FSavedActive);
}

void TGSM::DoSetCommandEcho() { CheckAT(SendATCommand(Format("ATE%d", FCommandEcho ? 1 : 0), atfResultOK)); }

void TGSM::OpenConn() {
  if (IsDesigning()) return;
  // Busy before the port is taken, so that the whole open is one busy period.
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  OpenComDevice();
  FMEIdCache.Clear();
  const TGSMEquipmentInfo& info = GSMEquipmentInfo(FEquipment);

  DoSetCommandEcho();
  if (!info.SkipPIN) OpenPIN(info);

  switch (info.Registration) {
    case regCREG:
      CheckAT(SendATCommand("AT+CREG?", atfResultOK | atfAnswer | atfFilter));
      CheckAT(SendATCommand("AT+CREG=1", atfResultOK));
      break;
    case regCSQ:
      CheckAT(SendATCommand("AT+CSQ", atfResultOK | atfAnswer | atfFilter, nullptr, 1));
      break;
    case regNone:
      break;
  }

  TStringList answer;
  CheckAT(SendATCommand("AT+CPMS?", atfResultOK | atfAnswer | atfFilter, &answer));
  if (answer.GetCount() > 0) {
    int pos = 1;
    std::string storage = ExtractParam(answer[0], pos);
    if (!storage.empty()) FStorageName = storage;
  }
  answer.Clear();
  CheckAT(SendATCommand("AT+CSMS?", atfAnswer | atfFilter, &answer));
  if (answer.GetCount() > 0) {
    int pos = 1;
    FServiceLevel = StrToIntDef(ExtractParam(answer[0], pos), 0);
  }

  CheckAT(SendATCommand(Format("AT+CSCA=\"%s\"", FSCA), atfResultOK));
  CheckAT(SendATCommand(Format("AT+CMGF=%d", static_cast<int>(FSMSFormat)), atfResultOK));
  if (info.ServiceLevel != nullptr) CheckAT(SendATCommand(info.ServiceLevel, atfResultOK));
  if (info.Storage != nullptr) FStorageName = info.Storage;  // not active yet: nothing is sent
  if (FSMSFormat == kSMSFormatText) CheckAT(SendATCommand("AT+CSDH=1", atfResultOK));
  if (ExtendedErrorMsg && info.ExtendedErrors) CheckAT(SendATCommand("AT+CMEE=1", atfResultOK));
  FUnsolicitedIndication -= DoSetUnsolicitedIndication(FUnsolicitedIndication);
}

void TGSM::OpenPIN(const TGSMEquipmentInfo& info) {
  TStringList answer;
  if (info.WaitWind) {
    CheckAT(SendATCommand("AT+WIND=12", atfResultOK));
    CheckAT(SendATCommand("AT+CPIN?", atfAnswer | atfFilter, &answer));
  } else {
    CheckAT(SendATCommand("AT+CPIN?", atfResultOK | atfAnswer | atfFilter, &answer));
  }
  const std::string first = answer.GetCount() > 0 ? answer[0] : LoadMessage(sPINNoResponse);
  if (first == "READY") return;
  if (first != "SIM PIN") GSMErrorFmt(sPINNotExpected, first);

  {
    const int savedTimeout = FRecTimeout;
    TFinally restore([this, savedTimeout] { FRecTimeout = savedTimeout; });
    if (info.LongPINTimeout) FRecTimeout = static_cast<int>(kPINRecTimeout);
    if (FPIN.empty()) GSMErrorFmt(sPINRequired);
    CheckAT(SendATCommand(Format("AT+CPIN=\"%s\"", FPIN), atfResultOK, nullptr, 1));
  }
  if (info.PausePIN) Pause(kPINPause);
  if (info.WaitWind) WaitWind4();
}

void TGSM::WaitWind4() {
  FAnswerEvent.ResetEvent();
  if (IsMainThread()) {
    const std::uint32_t start = GetTickCount();
    while (!FAnswerEvent.IsSet() && TickDiff(start, GetTickCount()) < kWindTimeout) {
      cmRxChar();
      if (Event_WaitFor(&FAnswerEvent, kWindStep) == wrSignaled) break;
    }
  } else {
    Event_WaitFor(&FAnswerEvent, kWindTimeout);
  }
  CheckStopped();
  if (!FAnswerEvent.IsSet()) GSMErrorFmt(sWavecomInitError);
}

TGSMUnsolicitedIndications TGSM::DoSetUnsolicitedIndication(TGSMUnsolicitedIndications requested) {
  TStringList answer;
  CheckAT(SendATCommand("AT+CNMI=?", atfResultOK | atfAnswer | atfFilter, &answer));
  const TCNMIChoice choice = ChooseCNMI(answer.GetCount() > 0 ? answer[0] : std::string(), requested);
  // A device that lists nothing is not asked for anything it did not offer.
  if (!choice.Params.empty()) CheckAT(SendATCommand("AT+CNMI=" + choice.Params, atfResultOK));
  return choice.Unsupported;
}

void TGSM::CloseConn() {
  if (IsDesigning()) return;
  FUnsolicited.Reset();
  FUSSDLines.Reset();
  FUSSDRawLines.clear();
  FBodyLength = 0;
  {
    TLockGuard hold(FRxLock);
    FRxFramer.ExpectBody(0);
  }
  CloseComDevice(true);
  FInterrupted = false;
  FDeviceLost = false;
  FDeviceLostReported = false;
  FEscNext = false;
  if (FNetworkStatus != 0) DoNetworkRegistration(0);
}

// ---- properties

void TGSM::SetCOMDevice(TComm* value) {
  CheckInactive();
  FCOMDevice = value;
}

void TGSM::SetEquipment(TGSMEquipment value) {
  FEquipment = value;
  if (!GetSupportedSMSFormats().Contains(FSMSFormat))
    SetSMSFormat(FSMSFormat == kSMSFormatText ? kSMSFormatPDU : kSMSFormatText);
}

void TGSM::SetSMSFormat(std::uint8_t value) {
  CheckInactive();
  if (!GetSupportedSMSFormats().Contains(value)) GSMErrorFmt(sSMSFormatNotSupported, static_cast<int>(value));
  FSMSFormat = value;
}

void TGSM::SetUnsolicitedIndication(TGSMUnsolicitedIndications value) {
  if (GetActive() && value != FUnsolicitedIndication) {
    Busy();
    TFinally unbusy([this] { Unbusy(); });
    FUnsolicitedIndication = value - DoSetUnsolicitedIndication(value);
  } else {
    FUnsolicitedIndication = value;
  }
}

void TGSM::SetPIN(const std::string& value) {
  CheckInactive();
  CheckATArgument(value, "PIN");
  FPIN = value;
}

void TGSM::SetSCA(const std::string& value) {
  CheckATArgument(value, "SCA");
  if (GetActive() && value != FSCA) CheckAT(SendATCommand(Format("AT+CSCA=\"%s\"", value), atfResultOK));
  FSCA = value;
}

void TGSM::SetCommandEcho(bool value) {
  FCommandEcho = value;
  if (GetActive() && !IsDesigning()) DoSetCommandEcho();
}

void TGSM::SetDefaults() {
  CheckInactive();
  if (FCOMDevice == nullptr) GSMErrorFmt(sNoCOMDevice);
  FCOMDevice->SetBaudrate(GSMEquipmentInfo(FEquipment).DefaultBaudrate);
}

void TGSM::SwitchOff() {
  const char* command = GSMEquipmentInfo(FEquipment).SwitchOff;
  if (command != nullptr) CheckAT(SendATCommand(command, atfResultOK));
}

}  // namespace smskit
