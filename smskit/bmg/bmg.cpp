/*
 * Exchanges framed datagrams with a gateway over a transport it does not own, and matches replies
 * to requests. ReceiveChunk runs on the transport's thread, stores each valid datagram in
 * FCommandBuffer under a rising Seq, and signals both a waiting request and the hand-over thread.
 * SendAndReceiveAnswer takes its answer out of that buffer; what is left goes to OnRxCommand
 * through HandOver and ProcessRxData. FLock guards the buffer, and Hold keeps the hand-over from
 * taking datagrams while a request looks for its answer.
 */
#include "smskit/bmg/bmg.h"

#include <algorithm>
#include <shared_mutex>
#include <utility>

#include "smskit/platform/clock.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/sysutils.h"
#include "smskit/util/aux_str.h"

namespace smskit {

namespace {

constexpr unsigned kAttemptPause = 200;   // ms after every attempt of a request
constexpr unsigned kSendWaitPause = 200;  // ms for a sender that had to wait for another
// Received bytes kept for OnRxChar while the main thread does not take them.
constexpr std::size_t kMaxRxChars = 1 << 20;

}  // namespace

void BMGError(int code, const std::string& message) { throw EBMGError(code, message); }

// Walks from TAB to TAB and overwrites the listed fields, keeping the length. With secrets {1},
// "01<TAB>user<TAB>pwd<TAB>" becomes "01<TAB>user<TAB>***<TAB>": "01" is field -1, "user" 0 and
// "pwd" 1. Text after the last TAB is left as it is.
std::string BMGMaskParams(const std::string& text, const TBMG::TSecrets& secrets) {
  if (secrets.empty()) return text;
  std::string masked = text;
  const std::size_t begin = !masked.empty() && masked[0] == kBMGSTX ? 1 : 0;
  int field = -1;  // the code is field -1, parameter i is field i
  std::size_t start = begin;
  for (std::size_t tab = masked.find(kBMGTAB, start); tab != std::string::npos; tab = masked.find(kBMGTAB, start)) {
    if (field >= 0 && std::find(secrets.begin(), secrets.end(), field) != secrets.end())
      std::fill(masked.begin() + static_cast<std::ptrdiff_t>(start), masked.begin() + static_cast<std::ptrdiff_t>(tab), '*');
    ++field;
    start = tab + 1;
  }
  return masked;
}

// The link from the transport's receive handler to the component (as in TGSM): closing waits
// for a delivery in progress, so none reaches a component that has let go of the transport.
struct TBMG::TReceiveGate {
  std::shared_mutex Lock;
  // Null once CloseConn has let go; a handler copy that still runs later then does nothing.
  TBMG* Owner;
  explicit TReceiveGate(TBMG* owner) : Owner(owner) {}
};

// ---- TBMGAsyncThread

TBMGAsyncThread::TBMGAsyncThread(TBMG* client) : Client(client) { Start(); }

TBMGAsyncThread::~TBMGAsyncThread() {
  // Terminate sets WakeEvent through TerminatedSet; otherwise WaitFor would hang on a thread that
  // sleeps without a time limit.
  Terminate();
  WaitFor();
}

void TBMGAsyncThread::Execute() {
  while (!Terminated()) {
    WakeEvent.WaitFor(INFINITE);
    // Reset before the hand-over, so a datagram that arrives during it sets the event again and is
    // not missed.
    WakeEvent.ResetEvent();
    if (Terminated()) break;
    bool again = false;
    try {
      Synchronize([this, &again] { again = Client->HandOver(); });
    } catch (...) {
      // A handler that raised gets its datagram again with the next received chunk.
      again = false;
    }
    // HandOver delivers one datagram per call, so the thread wakes itself for the next one.
    if (again) WakeEvent.SetEvent();
  }
}

// ---- TBMG

TBMG::TBMG(TComponent* AOwner) : TLogConnection(AOwner) { FAsyncThread = std::make_unique<TBMGAsyncThread>(this); }

TBMG::~TBMG() {
  CloseOnDestroy();
  // Detaching first waits for a running delivery and stops later ones, so nothing in ReceiveChunk
  // can use FAsyncThread while it is being destroyed.
  if (FAttached) CloseConn();
  FAsyncThread.reset();
}

void TBMG::SetComDevice(TCommunicationConnection* value) {
  // CloseConn gives the handler back through FComDevice, so the device must not change while it is
  // attached.
  CheckInactive();
  FComDevice = value;
}

void TBMG::Busy() {
  // Calls nest, and only the outermost pair is reported: Busy, Busy, Unbusy, Unbusy raises the
  // event once with true and once with false.
  if (++FBusyCount == 1) DoBusyChanged(true);
}

void TBMG::Unbusy() {
  if (FBusyCount > 0 && --FBusyCount == 0) DoBusyChanged(false);
}

void TBMG::DoBusyChanged(bool busy) {
  if (OnBusyChanged) OnBusyChanged(this, busy);
}

void TBMG::DoRxChar(char c) {
  if (OnRxChar) OnRxChar(this, c);
}

void TBMG::DoRxCommandBeforeAcknowledge(const std::string& text, bool& processed) {
  OnRxCommandBeforeAcknowledge.Call(this, text, processed);
}

void TBMG::DoRxCommand(const std::string& text) {
  if (OnRxCommand) OnRxCommand(this, text);
}

int TBMG::CommandCount() {
  TLockGuard hold(FLock);
  return static_cast<int>(FCommandBuffer.size());
}

void TBMG::DoFormatLog(std::uint8_t aChannel, std::string& aText) {
  if (aChannel == 1 || aChannel == 2) {
    std::string shown;
    shown.reserve(aText.size() + 16);
    for (char c : aText) {
      switch (c) {
        case kBMGSTX: shown += "<STX>"; break;
        case kBMGETX: shown += "<ETX>"; break;
        case kBMGTAB: shown += "<TAB>"; break;
        default: shown += c;
      }
    }
    aText = std::move(shown);
  }
  TLogConnection::DoFormatLog(aChannel, aText);
}

void TBMG::Log3(const std::string& text) noexcept {
  try {
    Log(3, text);
  } catch (...) {
    // A log that cannot be written must not stop the reception.
  }
}

// ---- sending

void TBMG::SendCommand(const std::string& body, const std::string& logBody) {
  TCommunicationConnection* dev = FComDevice;
  if (dev == nullptr) BMGError(-1, LoadMessage(sBMGNoCOMDevice));
  bool waited = false;
  {
    std::unique_lock<std::mutex> hold(FSendLock);
    if (FSendCount > 0) {
      waited = true;
      // The count is tested under FSendLock and raised before that lock is released, so two
      // waiting senders cannot both go ahead.
      FSendDone.wait(hold, [this] { return FSendCount == 0; });
    }
    ++FSendCount;
  }
  // Runs on an exception too; a failed send that left the count at 1 would block every later
  // sender.
  TFinally done([this] {
    {
      std::lock_guard<std::mutex> hold(FSendLock);
      --FSendCount;
    }
    FSendDone.notify_all();
  });
  if (waited) Pause(kSendWaitPause);

  const std::string frame = BMGFrame(body);
  if (logBody == body) {
    Log(1, frame);
    dev->Send(frame);
  } else {
    // The shown text keeps the real checksum, so only the secret itself differs.
    const std::string shown = std::string(1, kBMGSTX) + logBody + frame.substr(frame.size() - 3);
    Log(1, shown);
    // The transport's log gets the masked text, and the real frame goes out through Write instead
    // of Send.
    dev->Log(1, shown);
    dev->Write(frame.data(), static_cast<int>(frame.size()));
  }
}

bool TBMG::SendAndReceiveAnswer(std::uint8_t code, const TBMGParams& params, TBMGParams& answer,
                                std::uint8_t answerCode, bool checkFirst, std::uint8_t nakCommand,
                                const TSecrets& secrets) {
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  CheckVersion(code);
  // A TAB, STX or ETX inside a parameter would shift the fields or break the frame, so the request
  // is refused before anything is sent.
  for (std::size_t i = 0; i < params.size(); ++i)
    if (BMGHoldsFraming(params[i])) BMGError(-1, LoadMessage(sBMGBadParameter, static_cast<int>(i), static_cast<int>(code)));
  if (FComDevice == nullptr) BMGError(-1, LoadMessage(sBMGNoCOMDevice));

  const std::string body = BMGPrepareParams(code, params);
  const std::string logBody = BMGMaskParams(body, secrets);
  // A RepeatCount of 0 or less still gives one attempt. With the defaults, a request that gets no
  // reply fails after about 18 s: 5 waits of 3000 ms, 5 pauses of 200 ms and 4 of 500 ms.
  int attempts = std::max(FRepeatCount, 1);
  bool found = false;
  bool result = false;
  do {
    FLastNakCode = 0;
    FLastNakCommand = 0;
    FComDevice->PurgeOut();
    FAnswerEvent.ResetEvent();
    // Set before the send, so that the hand-over thread cannot give the answer to OnRxCommand
    // before this request sees it.
    FAsyncThread->Hold = true;
    std::uint64_t start;
    {
      TLockGuard hold(FLock);
      // Marks where this attempt begins: if FNextSeq is 7, datagrams 0 to 6 still in the buffer
      // are older and cannot be taken as the answer.
      start = FNextSeq;
    }
    {
      // Ends the hold however the attempt ends. On the main thread one datagram is handed over
      // right here, and the wake-up lets the hand-over thread deal with the rest.
      TFinally release([this] {
        FAsyncThread->Hold = false;
        if (IsMainThread()) {
          try {
            ProcessRxData(false, true);
          } catch (...) {
            // The handler's failure is not the request's; the datagram stays for later.
          }
        }
        FAsyncThread->WakeEvent.SetEvent();
      });
      SendCommand(body, logBody);

      bool repeatAsked = false;
      const std::uint32_t sent = GetTickCount();
      const std::uint32_t limit = static_cast<std::uint32_t>(std::max(FRecTimeout, 0));
      for (;;) {
        const std::uint32_t elapsed = TickDiff(sent, GetTickCount());
        // Waits only for what remains of the limit, so unrelated datagrams do not extend it: after
        // 1200 of 3000 ms the next wait is at most 1800 ms.
        const bool signalled = Event_WaitFor(&FAnswerEvent, elapsed < limit ? limit - elapsed : 0) == wrSignaled;
        FAnswerEvent.ResetEvent();
        // While the main thread waits here it cannot serve Synchronize, so it delivers the
        // received characters itself. Datagrams stay in the buffer for the scan below.
        if (IsMainThread()) ProcessRxData(true, false);
        {
          TLockGuard hold(FLock);
          for (auto it = FCommandBuffer.begin(); it != FCommandBuffer.end(); ++it) {
            if (it->Seq < start) continue;
            std::uint8_t c = 0xFF;
            TBMGParams p;
            if (!BMGRetrieveParams(it->Text, c, p)) continue;
            if (c == 99) {
              FLastNakCommand = static_cast<std::uint8_t>(AuxStr::StrToNum(p.size() > 0 ? p[0] : ""));
              FLastNakCode = static_cast<std::uint16_t>(AuxStr::StrToNum(p.size() > 1 ? p[1] : ""));
              if (FLastNakCommand == 0 && FLastNakCode == 9999) {
                repeatAsked = true;  // not an answer: the gateway asks for the request again
                FCommandBuffer.erase(it);
                break;
              }
              // A NAK for another command stays in the buffer and goes to OnRxCommand later.
              if (FLastNakCommand != nakCommand) continue;
              result = false;
            } else if (c == answerCode) {
              // An acknowledgement carries the command it answers in parameter 0; one for another
              // command is left alone.
              if (checkFirst && AuxStr::StrToNum(p.size() > 0 ? p[0] : "") != code) continue;
              result = true;
            } else {
              continue;
            }
            found = true;
            answer = std::move(p);
            FCommandBuffer.erase(it);
            break;
          }
        }
        // Tested after the scan, so an answer stored just as the wait ran out is still found. A
        // repeat request ends the attempt early and uses it up.
        if (found || repeatAsked || !signalled) break;
      }
      Pause(kAttemptPause);
      --attempts;
      if (!found && attempts > 0) Pause(static_cast<unsigned>(std::max(FRepeatTimeout, 0)));
    }
  } while (!found && attempts > 0);
  if (!found) BMGError(-1, LoadMessage(sBMGNoAnswer));
  return result;
}

bool TBMG::SendAndReceiveAck(std::uint8_t code, const TBMGParams& params, int& number, const TSecrets& secrets) {
  TBMGParams answer;
  const bool ack = SendAndReceiveAnswer(code, params, answer, 0, true, code, secrets);
  // On a NAK `number` keeps the caller's value.
  if (ack) number = AuxStr::StrToNum(answer.size() > 1 ? answer[1] : "");
  return ack;
}

void TBMG::CheckLastNakError(const std::vector<int>& codes, const std::vector<std::string>& texts) {
  const int code = FLastNakCode;
  // Tested before the caller's table, so an entry for 8888 in `codes` has no effect.
  if (code == 8888) BMGError(code, LoadMessage(sBMGGateInactive) + LoadMessage(sBMGCodeSuffix, code));
  for (std::size_t i = 0; i < codes.size() && i < texts.size(); ++i)
    if (codes[i] == code) BMGError(code, texts[i] + LoadMessage(sBMGCodeSuffix, code));
  BMGError(code, LoadMessage(sBMGUnknownError, code));
}

bool TBMG::smTestConnection() {
  if (!GetActive()) return false;
  try {
    int number = 0;
    const bool ack = SendAndReceiveAck(0, {"99"}, number);
    // Success here is a refusal: only a NAK with 9998 counts. An ACK, another code, a timeout or
    // any exception gives false.
    return !ack && FLastNakCode == 9998;
  } catch (...) {
    return false;
  }
}

void TBMG::RetrieveItem(const TBMGParams& params, TRetrieveItem& item) {
  // A parameter the datagram lacks reads as empty text instead of going past the end of the
  // vector.
  const auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : std::string(); };
  item.OA = param(0);
  item.DA = param(1);
  item.Text = param(2);
  // May raise, and by then OA, DA and Text of `item` have already been changed.
  item.Time = StrToDateTime(param(3));
  item.Binary = params.size() > 4 && params[4] == "1";
  if (item.Binary) item.Text = AuxStr::Hex2Bin(item.Text);
  const std::int32_t p5 = params.size() > 5 ? AuxStr::StrToNum(params[5]) : 0;
  // Splits one number into two bytes: 1287 gives 5 in Param5High and 7 in Param5Low, as 5 * 256 +
  // 7 = 1287.
  item.Param5High = static_cast<std::uint8_t>(p5 / 256);
  item.Param5Low = static_cast<std::uint8_t>(p5 % 256);
  item.Param6 = static_cast<std::uint16_t>(params.size() > 6 ? AuxStr::StrToNum(params[6]) : 0);
}

std::unique_ptr<TRetrieveItem> TBMG::RetrieveItem(const TBMGParams& params) {
  auto item = std::make_unique<TRetrieveItem>();
  RetrieveItem(params, *item);
  return item;
}

// ---- receiving

void TBMG::DoComRxChar(TObject* /*Sender*/, int Count) {
  if (Count <= 0) return;
  TCommunicationConnection* dev = FComDevice;
  if (dev == nullptr) return;
  std::string chunk;
  try {
    chunk = dev->Retrieve(Count);
  } catch (...) {
    return;  // a failed read: the bytes are announced again or gone with the connection
  }
  ReceiveChunk(chunk);
}

void TBMG::ReceiveChunk(const std::string& chunk) {
  if (chunk.empty()) return;
  {
    TLockGuard hold(FLock);
    FRxChars += chunk;
    // Drops the oldest characters first, so the latest 1,048,576 remain.
    if (FRxChars.size() > kMaxRxChars) FRxChars.erase(0, FRxChars.size() - kMaxRxChars);
  }
  // One chunk may complete several datagrams or none; the cutter keeps an unfinished one for the
  // next chunk.
  const std::vector<std::string> frames = FCutter.Feed(chunk);
  if (FCutter.TakeDropped() > 0)
    Log3(LoadMessage(sBMGRxBufferDropped, static_cast<int>(TBMGDatagramCutter::kDefaultLimit)));
  for (const std::string& frame : frames) {
    try {
      Log(2, frame);
    } catch (...) {
    }
    std::string text;
    const TBMGFrameStatus status = BMGValidateFrame(frame, text);
    if (status == bfsTooShort) continue;
    if (status == bfsBadCheckSum) {
      Log3(LoadMessage(sBMGBadCheckSum));
      continue;
    }
    bool processed = false;
    try {
      DoRxCommandBeforeAcknowledge(text, processed);
    } catch (...) {
      continue;  // dropped unacknowledged
    }
    // Held through the storing and the acknowledgement, so neither a request nor the hand-over can
    // take the datagram before it has been acknowledged.
    TLockGuard hold(FLock);
    // A datagram the handler marked as processed is still acknowledged, but it is not stored and
    // wakes no request.
    if (!processed) FCommandBuffer.push_back({FNextSeq++, text});
    try {
      DoAcknowledge(text);
    } catch (...) {
      // The acknowledgement could not be sent (the connection went); the datagram is kept.
    }
    if (!processed) FAnswerEvent.SetEvent();
  }
  if (FAsyncThread) FAsyncThread->WakeEvent.SetEvent();
}

bool TBMG::HandOver() {
  if (IsDestroying()) return false;
  const bool datagrams = !FAsyncThread->Hold;
  ProcessRxData(true, datagrams);
  // With ProcessRxData already running further up the stack, this call delivered nothing;
  // returning true would make the thread wake itself again and again.
  return datagrams && !FProcessing && CommandCount() > 0;
}

void TBMG::ProcessRxData(bool deliverChars, bool deliverDatagrams) {
  // A handler that pumps the main loop or issues a request can get back here; the inner call
  // returns, so the handlers are not nested.
  if (FProcessing) return;
  FProcessing = true;
  TFinally done([this] { FProcessing = false; });
  if (deliverChars) {
    std::string chars;
    {
      TLockGuard hold(FLock);
      // Works on a copy, so that FLock is free during OnRxChar and reception can go on.
      chars = FRxChars;
    }
    std::size_t delivered = 0;
    TFinally remove([this, &delivered] {
      TLockGuard hold(FLock);
      FRxChars.erase(0, std::min(delivered, FRxChars.size()));
    });
    for (char c : chars) {
      // Counted before the call, so a character whose handler raises is not delivered a second
      // time.
      ++delivered;
      DoRxChar(c);
    }
  }
  if (deliverDatagrams) {
    TStored first;
    {
      TLockGuard hold(FLock);
      if (FCommandBuffer.empty()) return;
      first = FCommandBuffer.front();
    }
    DoRxCommand(first.Text);
    TLockGuard hold(FLock);
    // Searched by Seq, since the buffer may have changed while the handler ran without FLock. If
    // OnRxCommand raises, this is not reached and the datagram stays first in line.
    auto it = std::find_if(FCommandBuffer.begin(), FCommandBuffer.end(),
                           [&first](const TStored& s) { return s.Seq == first.Seq; });
    if (it != FCommandBuffer.end()) FCommandBuffer.erase(it);
  }
}

// ---- the transport

void TBMG::OpenConn() {
  if (IsDesigning()) return;
  if (FComDevice == nullptr) BMGError(-1, LoadMessage(sBMGNoCOMDevice));
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  TCommunicationConnection* dev = FComDevice;
  FSavedOnRxChar = dev->OnRxChar.Get();
  FGate = std::make_shared<TReceiveGate>(this);
  dev->OnRxChar = [gate = FGate](TObject* Sender, int Count) {
    std::shared_lock<std::shared_mutex> hold(gate->Lock);
    if (gate->Owner != nullptr) gate->Owner->DoComRxChar(Sender, Count);
  };
  // Set before Open, so that the handler is still given back by CloseConn if opening raises.
  FAttached = true;
  // Half a datagram left from an earlier connection must not be joined to the first bytes of this
  // one.
  FCutter.Clear();
  // Before the transport opens, so that no delivery of ours waits for the main thread while it
  // is busy with the log-in.
  dev->SetDontSynchronize(true);
  dev->Open();
  dev->PurgeIn();
  dev->PurgeOut();
  if (IsMainThread()) CheckSynchronize(0);
}

void TBMG::CloseConn() {
  if (!FAttached) return;
  TCommunicationConnection* dev = FComDevice;
  dev->SetDontSynchronize(false);
  dev->OnRxChar = FSavedOnRxChar;
  if (FGate) {
    // A delivery holds this lock shared for its whole run, so closing from inside
    // OnRxCommandBeforeAcknowledge would wait for itself.
    std::unique_lock<std::shared_mutex> hold(FGate->Lock);  // waits for a delivery in progress
    FGate->Owner = nullptr;
  }
  // Comes after the block above has released the lock, because this may destroy the gate and the
  // mutex in it.
  FGate.reset();
  FSavedOnRxChar = nullptr;
  FAttached = false;
}

}  // namespace smskit
