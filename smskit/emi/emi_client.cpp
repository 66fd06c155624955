#include "smskit/emi/emi_client.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "smskit/platform/clock.h"
#include "smskit/connect/helpers.h"
#include "smskit/emi/emi_messages.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TEMIClient>()}), true);

// Flow control: received operations waiting in the command buffer.
constexpr std::size_t kDropOperationsFrom = 50;
constexpr std::size_t kLongPauseFrom = 10;
constexpr std::size_t kShortPauseFrom = 5;
constexpr unsigned kLongFlowPause = 1000;
constexpr unsigned kShortFlowPause = 200;
// After attaching the transport: a settling pause that ends early when a datagram arrives.
constexpr unsigned kSettlePause = 500;
constexpr std::uint8_t kKeepAliveCentreOT = 52;

using TSteady = std::chrono::steady_clock;

// The prescribed pauses go through the clock, so tests see them without waiting them out.
void PauseMs(int ms) {
  if (ms > 0) Pause(static_cast<unsigned>(ms));
}

bool ReadsAs(const std::string& field, int value) {
  int v;
  return TryStrToInt(field, v) && v == value;
}

// The text after the fourth "/" (the data of a datagram text), final "/" included.
std::string AfterOT(const std::string& text) {
  std::size_t pos = 0;
  for (int k = 0; k < 4; ++k) {
    pos = text.find('/', pos);
    if (pos == std::string::npos) return "";
    ++pos;
  }
  return text.substr(pos);
}

}  // namespace

// ---- TEMIAsyncThread --------------------------------------------------------------------

TEMIAsyncThread::TEMIAsyncThread(TEMIClient* client) : Client(client) { Start(); }

TEMIAsyncThread::~TEMIAsyncThread() {
  Terminate();
  WaitFor();
}

void TEMIAsyncThread::Execute() {
  while (!Terminated()) {
    WakeEvent.WaitFor(INFINITE);
    WakeEvent.ResetEvent();
    if (Terminated()) break;
    try {
      Synchronize([this] { Client->ProcessRxData(true, !Hold.load()); });
    } catch (...) {
      // A handler's failure must not end the reception.
    }
  }
}

// ---- the windowed submits ----------------------------------------------------------------

// Sends queued submits while the window has room, each on a TRN of its own (01-99), repeats
// those not answered within RecTimeout and gives up after RepeatCount attempts. Results are
// matched by the receive handler through Resolve.
class TEMISubmitThread : public TThread {
 public:
  explicit TEMISubmitThread(TEMIClient* client) : FClient(client) { Start(); }
  ~TEMISubmitThread() override {
    Terminate();
    WaitFor();
  }

  void Queue(std::uint64_t id, std::string data) {
    {
      std::lock_guard<std::mutex> hold(FLock);
      FWaiting.push_back({id, std::move(data)});
    }
    FChanged.notify_all();
  }

  // The result of a submit in flight on this TRN; false when none is (the result is not ours).
  bool Resolve(std::uint8_t TRN, const std::string& data) {
    const std::string ack = DataFieldStr(data, 0);
    if (ack != "A" && ack != "N") return false;
    TEMISubmitResult result;
    {
      std::lock_guard<std::mutex> hold(FLock);
      auto it = FFlight.find(TRN);
      if (it == FFlight.end()) return false;
      result.Id = it->second.Id;
      FFlight.erase(it);
    }
    FChanged.notify_all();
    if (ack == "A") {
      result.Accepted = true;
      const std::string sm = DataFieldStr(data, 2);
      const std::size_t colon = sm.find(':');
      result.SCTS = colon == std::string::npos ? 0 : VPToDT(sm.substr(colon + 1));
    } else {
      result.ErrorCode = StrToIntDef(DataFieldStr(data, 1), -1);
      result.ErrorText = GetErrorString(result.ErrorCode);
    }
    FClient->QueueSubmitOutcome(std::move(result));
    return true;
  }

  int Pending() {
    std::lock_guard<std::mutex> hold(FLock);
    return static_cast<int>(FWaiting.size() + FFlight.size());
  }

  // Ends the thread; what was not answered fails with `why`.
  void Finish(const std::string& why) {
    Terminate();
    WaitFor();
    std::vector<std::uint64_t> left;
    {
      std::lock_guard<std::mutex> hold(FLock);
      for (const auto& w : FWaiting) left.push_back(w.Id);
      for (const auto& [trn, f] : FFlight) left.push_back(f.Id);
      FWaiting.clear();
      FFlight.clear();
    }
    std::sort(left.begin(), left.end());
    for (std::uint64_t id : left) Fail(id, why);
  }

 protected:
  void TerminatedSet() override {
    std::lock_guard<std::mutex> hold(FLock);
    FChanged.notify_all();
  }

  void Execute() override {
    std::unique_lock<std::mutex> hold(FLock);
    while (!Terminated()) {
      const auto window = static_cast<std::size_t>(FClient->FSubmitWindow);
      if (!FWaiting.empty() && FFlight.size() < window) {
        const std::uint8_t trn = FreeTRN();
        TWaiting w = std::move(FWaiting.front());
        FWaiting.pop_front();
        FFlight[trn] = {w.Id, w.Data, 1, TSteady::now() + RecTimeout()};
        hold.unlock();
        Send(trn, w.Id, w.Data);
        PauseMs(FClient->FRequestPause);
        hold.lock();
        continue;
      }
      // What timed out is sent again, or given up.
      const auto now = TSteady::now();
      std::vector<std::pair<std::uint8_t, TFlight>> again;
      std::vector<std::uint64_t> failed;
      for (auto it = FFlight.begin(); it != FFlight.end();) {
        if (it->second.Deadline > now) {
          ++it;
          continue;
        }
        if (it->second.Attempts < std::max(FClient->FRepeatCount, 1)) {
          ++it->second.Attempts;
          it->second.Deadline = now + RecTimeout();
          again.emplace_back(it->first, it->second);
          ++it;
        } else {
          failed.push_back(it->second.Id);
          it = FFlight.erase(it);
        }
      }
      if (!again.empty() || !failed.empty()) {
        const int attempts = std::max(FClient->FRepeatCount, 1);
        hold.unlock();
        for (std::uint64_t id : failed) Fail(id, LoadMessage(sEMISubmitNotAnswered, attempts));
        for (const auto& [trn, f] : again) Send(trn, f.Id, f.Data);
        hold.lock();
        continue;
      }
      if (FFlight.empty()) {
        FChanged.wait(hold, [&] { return Terminated() || (!FWaiting.empty()); });
      } else {
        auto earliest = FFlight.begin()->second.Deadline;
        for (const auto& [trn, f] : FFlight) earliest = std::min(earliest, f.Deadline);
        FChanged.wait_until(hold, earliest, [&] {
          return Terminated() || (!FWaiting.empty() && FFlight.size() < static_cast<std::size_t>(FClient->FSubmitWindow));
        });
      }
    }
  }

 private:
  struct TWaiting {
    std::uint64_t Id;
    std::string Data;
  };
  struct TFlight {
    std::uint64_t Id;
    std::string Data;
    int Attempts;
    TSteady::time_point Deadline;
  };

  std::chrono::milliseconds RecTimeout() const { return std::chrono::milliseconds(std::max(FClient->FRecTimeout, 1)); }

  // Called with FLock held; the window is never larger than the free TRNs.
  std::uint8_t FreeTRN() {
    for (;;) {
      const std::uint8_t trn = FNextTRN;
      FNextTRN = static_cast<std::uint8_t>(FNextTRN % TEMIClient::kMaxSubmitWindow + 1);
      if (!FFlight.count(trn)) return trn;
    }
  }

  void Send(std::uint8_t trn, std::uint64_t id, const std::string& data) {
    try {
      FClient->SendCommand(kOTSubmit, trn, false, data);
    } catch (const std::exception& e) {
      {
        std::lock_guard<std::mutex> hold(FLock);
        auto it = FFlight.find(trn);
        if (it == FFlight.end() || it->second.Id != id) return;  // answered meanwhile
        FFlight.erase(it);
      }
      Fail(id, e.what());
    }
  }

  void Fail(std::uint64_t id, const std::string& why) {
    TEMISubmitResult result;
    result.Id = id;
    result.ErrorCode = -1;
    result.ErrorText = why;
    FClient->QueueSubmitOutcome(std::move(result));
  }

  TEMIClient* FClient;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TWaiting> FWaiting;
  std::map<std::uint8_t, TFlight> FFlight;
  std::uint8_t FNextTRN = 1;
};

// ---- TEMIClient: construction and properties ---------------------------------------------

TEMIClient::TEMIClient(TComponent* AOwner) : TLogConnection(AOwner) {
  FAsyncThread = std::make_unique<TEMIAsyncThread>(this);
}

TEMIClient::~TEMIClient() {
  CloseOnDestroy();
  StopSubmitThread(LoadMessage(sEMIClosed));
  FAsyncThread.reset();  // terminates, wakes and waits; ProcessRxData raises nothing meanwhile
}

void TEMIClient::SetParams(const TStrings& value) {
  FParams.Clear();
  FParams.AddStrings(value);
}

void TEMIClient::SetComDevice(TCommunicationConnection* value) {
  CheckInactive();
  FComDevice = value;
}

void TEMIClient::SetSubmitWindow(int value) {
  if (value < 1 || value > kMaxSubmitWindow) EMIError(-1, LoadMessage(sEMIBadWindow, value));
  FSubmitWindow = value;
}

std::string TEMIClient::Param(const char* name) { return FParams.GetValue(name); }

// ---- busy state --------------------------------------------------------------------------

void TEMIClient::Busy() {
  if (FBusyCount.fetch_add(1) == 0) DoBusyChanged(true);
}

void TEMIClient::Unbusy() {
  int n = FBusyCount.load();
  while (n > 0 && !FBusyCount.compare_exchange_weak(n, n - 1)) {
  }
  if (n == 1) DoBusyChanged(false);
}

void TEMIClient::DoBusyChanged(bool aBusy) {
  if (OnBusyChanged) OnBusyChanged(this, aBusy);
}

int TEMIClient::GetCommandBufferCount() {
  TLockGuard hold(FLock);
  return static_cast<int>(FCommandBuffer.size());
}

// ---- sending -----------------------------------------------------------------------------

void TEMIClient::SendCommand(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data) {
  if (data.find_first_of(std::string_view("\x02\x03", 2)) != std::string::npos) EMIError(-1, LoadMessage(sEMIBadData));
  std::unique_lock<std::mutex> sending(FSendMutex, std::try_to_lock);
  const bool waited = !sending.owns_lock();
  if (waited) sending.lock();
  ++FSendCount;
  TFinally done([this] { --FSendCount; });
  if (waited) PauseMs(FRequestPause);
  WriteDatagram(OT, TRN, aResult, data);
}

void TEMIClient::WriteDatagram(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data) {
  const std::string datagram = EMIDatagram(TRN, aResult, OT, data);
  std::string logged = datagram;
  if (OT == kOTSessionManagement && !aResult) {
    // The same datagram with its password fields as asterisks (same length, same checksum).
    const std::string masked = EMIBody(TRN, aResult, OT, MaskSessionData(data));
    logged.replace(1, masked.size(), masked);
  }
  Log(kLogChannelSent, logged);
  FComDevice->Log(kLogChannelSent, logged);
  FComDevice->Write(datagram.data(), static_cast<int>(datagram.size()));
}

void TEMIClient::WaitForDatagramEnd() {
  std::unique_lock<std::mutex> hold(FRxStateLock);
  if (FETXTimeout <= 0) {
    FDatagramEnded.wait(hold, [&] { return !FInDatagram; });
    return;
  }
  while (FInDatagram) {
    const std::uint32_t elapsed = TickDiff(FDatagramStartTick, GetTickCount());
    if (elapsed >= static_cast<std::uint32_t>(FETXTimeout)) return;
    FDatagramEnded.wait_for(hold, std::chrono::milliseconds(FETXTimeout - elapsed));
  }
}

bool TEMIClient::SendAndReceiveAnswer(std::uint8_t OT, std::uint8_t TRN, const std::string& data, std::string& answer,
                                      int attempts) {
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  if (attempts == 0) attempts = FRepeatCount;
  attempts = std::max(attempts, 1);  // at least one attempt, whatever the setting
  const bool onMain = IsMainThread();
  bool found = false, positive = false;
  for (;;) {
    WaitForDatagramEnd();
    FLastNakError = 0;
    answer.clear();
    FComDevice->PurgeOut();
    FAnswerEvent.ResetEvent();
    FAsyncThread->Hold = true;
    TFinally release([&] {
      FAsyncThread->Hold = false;
      if (onMain) ProcessRxData(false, true);
      else FAsyncThread->WakeEvent.SetEvent();
    });
    std::uint64_t startSeq;
    {
      TLockGuard hold(FLock);
      startSeq = FNextSeq;
    }
    SendCommand(OT, TRN, false, data);

    // One attempt waits RecTimeout in all; datagrams that are not the answer only wake it to look.
    const auto deadline = TSteady::now() + std::chrono::milliseconds(std::max(FRecTimeout, 0));
    std::uint64_t answerSeq = 0;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TSteady::now()).count();
      Event_WaitFor(&FAnswerEvent, static_cast<unsigned>(std::max<long long>(left, 0)));
      if (onMain) ProcessRxData(true, false);
      {
        TLockGuard hold(FLock);
        FAnswerEvent.ResetEvent();
        for (const TEntry& e : FCommandBuffer) {
          if (e.Seq < startSeq) continue;
          const std::vector<std::string> f = DataFields(e.Text);
          if (f.size() < 5 || f[2] != "R" || !ReadsAs(f[0], TRN) || !ReadsAs(f[3], OT)) continue;
          const char c = f[4].empty() ? ' ' : f[4][0];
          if (c == 'N') FLastNakError = f.size() > 5 ? StrToIntDef(f[5], -1) : -1;
          if (c != 'A' && c != 'N') continue;
          answer = AfterOT(e.Text);
          positive = c == 'A';
          found = true;
          answerSeq = e.Seq;
          break;
        }
      }
      if (found || TSteady::now() >= deadline) break;
    }
    PauseMs(FRequestPause);
    --attempts;
    if (!found && attempts > 0) PauseMs(FRepeatTimeout);
    if (found) {
      TLockGuard hold(FLock);
      auto it = std::find_if(FCommandBuffer.begin(), FCommandBuffer.end(),
                             [&](const TEntry& e) { return e.Seq == answerSeq; });
      if (it != FCommandBuffer.end()) FCommandBuffer.erase(it);
    }
    if (found || attempts <= 0) break;
  }
  if (!found) EMIError(-1, LoadMessage(sEMINoServerAnswer));
  return positive;
}

void TEMIClient::CheckLastNakError() {
  const int code = FLastNakError;
  if (code != 0) EMIError(code, GetErrorString(code));
}

// ---- receiving ---------------------------------------------------------------------------

void TEMIClient::DoComRxChar(TObject*, int count) {
  if (count <= 0) return;
  std::lock_guard<std::mutex> handling(FRxHandlerLock);
  FRxThread = std::this_thread::get_id();
  TFinally left([this] { FRxThread = std::thread::id(); });
  const std::string s = FComDevice->Retrieve(count);
  {
    TLockGuard hold(FLock);
    const std::size_t room = kMaxRxChars > FRxChars.size() ? kMaxRxChars - FRxChars.size() : 0;
    FRxChars.append(s, 0, std::min(room, s.size()));
  }
  FCutter.Append(s);
  {
    std::lock_guard<std::mutex> hold(FRxStateLock);
    if (FCutter.InFrame() && s.find(kSTX) != std::string::npos) FDatagramStartTick = GetTickCount();
    if (FCutter.InFrame()) FInDatagram = true;
  }
  TFinally ended([this] {
    {
      std::lock_guard<std::mutex> hold(FRxStateLock);
      FInDatagram = FCutter.InFrame();
    }
    FDatagramEnded.notify_all();
  });
  TEMIDatagramCutter::TPiece piece;
  while (FCutter.Next(piece)) {
    switch (piece.Kind) {
      case TEMIDatagramCutter::TPiece::pkFrame:
        Log(kLogChannelReceived, piece.Frame);
        HandleFrame(piece.Frame);
        break;
      case TEMIDatagramCutter::TPiece::pkCutShort:
        Log(kLogChannelError, LoadMessage(sEMIFrameCutShort));
        break;
      case TEMIDatagramCutter::TPiece::pkTooLong:
        Log(kLogChannelError, LoadMessage(sEMIFrameTooLong, static_cast<int>(TEMIDatagramCutter::kMaxFrame)));
        break;
    }
  }
  FAsyncThread->WakeEvent.SetEvent();
}

void TEMIClient::HandleFrame(const std::string& frame) {
  std::string text;
  const TEMIFrameCheck check = CheckEMIFrame(std::string_view(frame).substr(1, frame.size() - 2), text);
  if (check != efcOK) {
    Log(kLogChannelError, LoadMessage(EMIFrameCheckMessage(check)));
    return;
  }
  std::uint8_t OT, TRN;
  bool result;
  std::string data;
  bool processed = false;
  try {
    SplitRxCommand(text, OT, TRN, result, data);
    DoRxCommandBeforeAcknowledge(OT, TRN, result, data, processed);
  } catch (...) {
    return;  // neither stored nor acknowledged: the centre sends it again
  }
  if (result && OT == kOTSubmit && TRN != 0 && !processed && TakeSubmitResult(TRN, data)) return;
  TLockGuard hold(FLock);
  if (!processed) {
    if (result && FCommandBuffer.size() >= kMaxWaitingResults) {
      Log(kLogChannelError, LoadMessage(sEMIResultsDropped, static_cast<int>(FCommandBuffer.size())));
      return;
    }
    FCommandBuffer.push_back({FNextSeq++, text});
  }
  DoAcknowledge(OT, TRN, result);
  if (!processed) FAnswerEvent.SetEvent();
}

bool TEMIClient::TakeSubmitResult(std::uint8_t TRN, const std::string& data) {
  std::lock_guard<std::mutex> hold(FSubmitLock);
  return FSubmitThread && FSubmitThread->Resolve(TRN, data);
}

void TEMIClient::QueueSubmitOutcome(TEMISubmitResult result) {
  {
    TLockGuard hold(FLock);
    FOutcomes.push_back(std::move(result));
  }
  FAsyncThread->WakeEvent.SetEvent();
}

bool TEMIClient::IsKeepAliveOfCentre(std::uint8_t OT, const std::string& data) {
  if (OT != kKeepAliveCentreOT || StrToIntDef(Param("SMSC_KEEPALIVE_CMD"), -1) != OT) return false;
  try {
    const auto item = GetDeliverySMItem(data);
    const std::string text = item->Binary ? Bin2Hex(item->Msg) : item->Msg;
    return item->OAdC == Param("SMSC_KEEPALIVE_OA") && item->AdC == Param("SMSC_KEEPALIVE_DA") &&
           text == Param("SMSC_KEEPALIVE_TEXT");
  } catch (const Exception&) {
    return false;  // not a message this client could read: not the keep-alive either
  }
}

void TEMIClient::DoRxCommandBeforeAcknowledge(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data,
                                              bool& processed) {
  if (!aResult && IsKeepAliveOfCentre(OT, data)) {
    processed = true;
    return;
  }
  OnRxCommandBeforeAcknowledge.Call(this, OT, TRN, aResult, data, processed);
  if (aResult) return;
  // Flow control: the application is not taking the datagrams; slow the centre down, and at
  // last leave the operation unacknowledged so that the centre sends it again later.
  const auto waiting = [this] {
    TLockGuard hold(FLock);
    return FCommandBuffer.size();
  };
  std::size_t n = waiting();
  if (n >= kDropOperationsFrom) Abort();
  if (n >= kLongPauseFrom) PauseMs(kLongFlowPause);
  if (waiting() >= kShortPauseFrom) PauseMs(kShortFlowPause);
}

void TEMIClient::DoAcknowledge(std::uint8_t OT, std::uint8_t TRN, bool aResult) {
  if (aResult) return;
  try {
    SendCommand(OT, TRN, true, "A//");
  } catch (...) {
    // A failed acknowledgement leaves the operation to be sent again by the centre.
  }
}

void TEMIClient::DoRxChar(char c) {
  if (OnRxChar) OnRxChar(this, c);
}

void TEMIClient::DoRxCommand(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data) {
  if (OnRxCommand) OnRxCommand(this, OT, TRN, aResult, data);
}

void TEMIClient::ProcessRxData(bool deliverChars, bool deliverDatagrams) {
  // A delivery still queued while the client is destroyed raises nothing: the handlers' state may
  // be gone already.
  if (GetComponentState().Contains(csDestroying)) return;
  if (FProcessing.exchange(true)) return;
  TFinally done([this] { FProcessing = false; });
  if (deliverChars) {
    if (!OnRxChar) {
      TLockGuard hold(FLock);
      FRxChars.clear();
    } else {
      std::size_t delivered = 0;
      TFinally taken([&] {
        TLockGuard hold(FLock);
        FRxChars.erase(0, std::min(delivered, FRxChars.size()));
      });
      for (;;) {
        char c;
        {
          TLockGuard hold(FLock);
          if (delivered >= FRxChars.size()) break;
          c = FRxChars[delivered];
        }
        ++delivered;
        DoRxChar(c);
      }
    }
  }
  if (deliverDatagrams) {
    for (;;) {
      TEntry entry;
      {
        TLockGuard hold(FLock);
        if (FCommandBuffer.empty()) break;
        entry = FCommandBuffer.front();
      }
      try {
        const TEMICommand c = SplitRxCommand(entry.Text);
        DoRxCommand(c.OT, c.TRN, c.Result, c.Data);
      } catch (...) {
        // The datagram is removed whatever the handler did.
      }
      TLockGuard hold(FLock);
      if (!FCommandBuffer.empty() && FCommandBuffer.front().Seq == entry.Seq) FCommandBuffer.pop_front();
    }
  }
  for (;;) {
    TEMISubmitResult result;
    {
      TLockGuard hold(FLock);
      if (FOutcomes.empty()) break;
      result = std::move(FOutcomes.front());
      FOutcomes.pop_front();
    }
    try {
      if (OnSubmitResult) OnSubmitResult(this, result);
    } catch (...) {
      // One handler's failure must not hold back the other outcomes.
    }
    Unbusy();
  }
}

void TEMIClient::DoFormatLog(std::uint8_t aChannel, std::string& aText) {
  if (aChannel == kLogChannelSent || aChannel == kLogChannelReceived) {
    std::string readable;
    readable.reserve(aText.size() + 8);
    for (char c : aText) {
      if (c == kSTX) readable += "<STX>";
      else if (c == kETX) readable += "<ETX>";
      else readable += c;
    }
    aText.swap(readable);
  }
  TLogConnection::DoFormatLog(aChannel, aText);
}

// ---- the session -------------------------------------------------------------------------

void TEMIClient::AttachComDevice() {
  FCutter.Clear();
  {
    std::lock_guard<std::mutex> hold(FRxStateLock);
    FInDatagram = false;
  }
  FSavedOnRxChar = FComDevice->OnRxChar.Get();
  FComDevice->OnRxChar = [this](TObject* sender, int count) { DoComRxChar(sender, count); };
  FAttached = true;
  FSavedComActive = FComDevice->GetActive();
  FComDevice->Open();
  FComDevice->PurgeIn();
  FComDevice->PurgeOut();
  FComDevice->SetDontSynchronize(true);
}

void TEMIClient::DetachComDevice() {
  if (!FAttached) return;
  FAttached = false;
  StopSubmitThread(LoadMessage(sEMIClosed));
  FComDevice->SetDontSynchronize(false);
  FComDevice->OnRxChar = FSavedOnRxChar;
  FSavedOnRxChar = nullptr;
  // A notification that began before the handler was given back ends before the client goes on.
  if (FRxThread.load() != std::this_thread::get_id()) {
    std::lock_guard<std::mutex> wait(FRxHandlerLock);
  }
  if (!GetComponentState().Contains(csDestroying)) FComDevice->SetActive(FSavedComActive);
}

void TEMIClient::StopSubmitThread(const std::string& why) {
  std::unique_ptr<TEMISubmitThread> thread;
  {
    std::lock_guard<std::mutex> hold(FSubmitLock);
    thread = std::move(FSubmitThread);
  }
  if (thread) thread->Finish(why);
}

void TEMIClient::OpenConn() {
  if (GetComponentState().Contains(csDesigning)) return;
  if (FComDevice == nullptr) EMIError(-1, LoadMessage(sEMINoComDevice));
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  // A failure from here on is followed by CloseConn, which gives the transport back.
  AttachComDevice();
  FAnswerEvent.ResetEvent();
  PauseUntil(&FAnswerEvent, kSettlePause);
  const std::string user = Param("USER");
  if (user.empty()) {
    SendKeepAlive();
    return;
  }
  std::string answer;
  SendAndReceiveAnswer(kOTSessionManagement, 0, ArrayToData(SessionFields(user, Param("PASSWORD"))), answer, 1);
  CheckLastNakError();
}

void TEMIClient::CloseConn() { DetachComDevice(); }

std::string TEMIClient::GetPhoneNumber() {
  const std::string adc = Param("SMSC_ADC");
  return adc.empty() ? Param("USER") : adc;
}

std::string TEMIClient::PhnToAdr(const std::string& phone) { return smskit::PhnToAdr(phone, Param("SMT_INT_PREFIX")); }

bool TEMIClient::SendKeepAlive() {
  const int k = StrToIntDef(Param("SMT_KEEPALIVE_CMD"), kOTAlert);
  std::string answer;
  if (k == kOTAlert) return SendAndReceiveAnswer(kOTAlert, 0, ArrayToData(AlertFields(GetPhoneNumber())), answer, 0);
  if (k == kOTSubmit) {
    SendAndReceiveAnswer(kOTSubmit, 0,
                         ArrayToData(KeepAliveSubmitFields(PhnToAdr(Param("SMT_KEEPALIVE_DA")),
                                                           PhnToAdr(Param("SMT_KEEPALIVE_OA")),
                                                           Param("SMT_KEEPALIVE_TEXT"))),
                         answer, 0);
  }
  return true;
}

bool TEMIClient::smTestConnection() {
  if (!GetActive()) return false;
  try {
    return SendKeepAlive();
  } catch (...) {
    return false;
  }
}

TDateTime TEMIClient::smSubmit(const std::string& destination, const std::string& text, bool binary,
                               std::uint8_t messageClass, std::uint8_t replacePID, std::uint8_t notificationType,
                               std::uint8_t replyPath, TDateTime validity) {
  CheckActive();
  TEMISubmitMessage m;
  m.Destination = destination;
  m.Msg = text;
  m.Binary = binary;
  m.MessageClass = messageClass;
  m.ReplacePID = replacePID;
  m.NotificationType = notificationType;
  m.ReplyPath = replyPath;
  m.Validity = validity;
  return smSubmitMessage(m);
}

TDateTime TEMIClient::smSubmitMessage(const TEMISubmitMessage& message) {
  CheckActive();
  const std::string data =
      ArrayToData(SubmitFields(message, PhnToAdr(message.Destination), PhnToAdr(GetPhoneNumber()), Now()));
  std::string answer;
  SendAndReceiveAnswer(kOTSubmit, 0, data, answer, 0);
  CheckLastNakError();
  const std::string sm = DataFieldStr(answer, 2);
  const std::size_t colon = sm.find(':');
  return colon == std::string::npos ? 0 : VPToDT(sm.substr(colon + 1));
}

std::uint64_t TEMIClient::SubmitAsync(const TEMISubmitMessage& message) {
  CheckActive();
  std::string data =
      ArrayToData(SubmitFields(message, PhnToAdr(message.Destination), PhnToAdr(GetPhoneNumber()), Now()));
  const std::uint64_t id = FNextSubmitId++;
  Busy();
  std::lock_guard<std::mutex> hold(FSubmitLock);
  if (!FSubmitThread) FSubmitThread = std::make_unique<TEMISubmitThread>(this);
  FSubmitThread->Queue(id, std::move(data));
  return id;
}

int TEMIClient::GetPendingSubmits() {
  std::lock_guard<std::mutex> hold(FSubmitLock);
  return FSubmitThread ? FSubmitThread->Pending() : 0;
}

}  // namespace smskit
