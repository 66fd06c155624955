#include "smskit/commconnect/modem.h"

#include <algorithm>

#include "smskit/commconnect/commconnect_messages.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/clock.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

namespace {

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TComm>(), ComponentClassOf<TModem>()}), true);

constexpr const char* kDefaultCommands[] = {"ATZ", "OK", "ATM1L1X3DT", "CONNECT", "BUSY", "NO CARRIER",
                                            "NO DIALTONE", "+++ATH", "OK", ""};
// The errors of the dial answers after the first (connected), in the order of the responses.
constexpr int kDialFailures[] = {sLineBusy, sCannotConnect, sNoDialTone};

// The collected answer is cut to its last lines beyond this, so a modem that babbles cannot make
// it grow without bound.
constexpr std::size_t kMaxAnswer = 16 * 1024;
// Longest wait on the main thread between two services of its call queue.
constexpr std::int64_t kMainThreadSliceMs = 10;

bool HasControlCharacter(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

TModem::TModem(TComponent* AOwner) : TComm(AOwner), FCommands(std::begin(kDefaultCommands), std::end(kDefaultCommands)) {}

TModem::~TModem() { CloseOnDestroy(); }

std::string TModem::GetCommand(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < FCommands.size() ? FCommands[static_cast<std::size_t>(i)] : std::string();
}

void TModem::SetCommand(int i, const std::string& s) {
  if (i < 0) return;
  if (static_cast<std::size_t>(i) >= FCommands.size()) FCommands.resize(static_cast<std::size_t>(i) + 1);
  FCommands[static_cast<std::size_t>(i)] = s;
}

void TModem::CheckDrop() {
  if (FDropRequested) Abort();
}

void TModem::Pause(int milliseconds) {
  if (milliseconds > 0) PauseUntil(&FDropEvent, static_cast<unsigned>(milliseconds));
  CheckDrop();
}

void TModem::OpenConn() {
  TComm::OpenConn();
  if (IsDesigning()) return;
  FDropEvent.ResetEvent();
  FDropRequested = false;
  FDialling = true;
  struct TEnd {
    TModem& m;
    ~TEnd() {
      m.FDialling = false;
      m.FDropRequested = false;
    }
  } end{*this};

  Pause(FDelayBeforeInit);
  int index = -1;
  if (!SendAndReceive(GetcInit(), {GetrInit()}, FResponseTimeout, index))
    throw EComError(LoadMessage(sNoResponse, GetcInit()));
  Pause(FDelayAfterInit);
  // The number is the caller's text: a line end in it would start a command of its own.
  if (HasControlCharacter(GetPhoneNumber())) throw EComError(LoadMessage(sBadPhoneNumber));
  const std::string dial = GetcDial() + GetPhoneNumber();
  if (!SendAndReceive(dial, {GetrConnect(), GetrBusy(), GetrNoCarrier(), GetrNoDialtone()}, FConnectTimeout, index))
    throw EComError(LoadMessage(sNoResponse, dial));
  if (index > 0) throw EComError(LoadMessage(kDialFailures[index - 1]));
}

void TModem::CloseConn() {
  if (!IsDesigning() && GethCommDev() != -1) {
    int index;
    try {
      SendAndReceive(GetcHangUp(), {GetrHangUp()}, FResponseTimeout, index);
    } catch (const Exception&) {
      // The answer does not matter; the port is closed whatever the line did.
    }
  }
  TComm::CloseConn();
}

bool TModem::SendAndReceive(const std::string& aCmd, const std::vector<std::string>& responses, int timeout,
                            int& index) {
  CheckDrop();
  {
    TCommLock hold(*this);
    FAnswer.clear();
    FLineEvent.ResetEvent();
  }

  const bool savedDontSynchronize = GetDontSynchronize();
  SetDontSynchronize(true);
  FCollecting = true;
  struct TRestore {
    TModem& m;
    bool dontSynchronize;
    ~TRestore() {
      m.SetDontSynchronize(dontSynchronize);
      m.FCollecting = false;
    }
  } restore{*this, savedDontSynchronize};

  Send(aCmd + "\r\n");
  std::int64_t remaining = timeout;
  for (;;) {
    std::string text;
    {
      TCommLock hold(*this);
      text = "\r" + FAnswer;
      // Examined now: the event says whether a line came after this copy.
      FLineEvent.ResetEvent();
    }
    std::replace(text.begin(), text.end(), '\n', '\r');
    for (std::size_t i = 0; i < responses.size(); ++i) {
      if (text.find("\r" + responses[i]) != std::string::npos) {
        index = static_cast<int>(i);
        return true;
      }
    }
    if (remaining <= 0) return false;
    const std::uint32_t start = GetTickCount();
    if (IsMainThread()) {
      // A delivery the event thread queued for the main thread before DontSynchronize was set
      // can only run here: serve the queue between short waits.
      const auto slice = static_cast<unsigned>(std::min<std::int64_t>(remaining, kMainThreadSliceMs));
      Event_WaitFor(&FLineEvent, slice);
      CheckSynchronize(0);
    } else if (Event_WaitFor(&FLineEvent, static_cast<unsigned>(remaining)) == wrTimeout) {
      return false;
    }
    CheckDrop();
    remaining -= TickDiff(start, GetTickCount());
  }
}

void TModem::DoOnRxChar(int Count) {
  if (!FCollecting) {
    TComm::DoOnRxChar(Count);
    return;
  }
  const std::string chunk = Retrieve(Count);
  {
    TCommLock hold(*this);
    FAnswer += chunk;
    if (FAnswer.size() > kMaxAnswer) {
      // Keep whole lines only, so that the cut does not look like the start of a line.
      std::size_t cut = FAnswer.find_first_of("\r\n", FAnswer.size() - kMaxAnswer / 2);
      FAnswer.erase(0, cut == std::string::npos ? FAnswer.size() : cut);
    }
  }
  if (chunk.find('\r') != std::string::npos) FLineEvent.SetEvent();
  OnRxCommand.Call(this, chunk);
}

void TModem::Drop() {
  if (!FDialling) return;
  FDropRequested = true;
  FLineEvent.SetEvent();
  FDropEvent.SetEvent();
}

}  // namespace smskit
