// TModem: a serial port that, when opened, initialises a Hayes-compatible modem, dials
// PhoneNumber and waits for the connection; closing it hangs up first. In between it is an
// ordinary transport. Every command and expected answer is a property, so other modems can be
// served by changing them.
//
// Threads: Open and Close block the calling thread for the command exchanges (up to
// DelayBeforeInit + ResponseTimeout + DelayAfterInit + ConnectTimeout when opening). While a
// command waits for its answer, received data is handled on the port's event thread
// (DontSynchronize is set for the exchange), so OnRxCommand runs there. Drop may be called from
// any thread, including from OnRxCommand.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "smskit/commconnect/comm.h"
#include "smskit/platform/threads.h"

namespace smskit {

// aRx: the chunk just received.
using TModemRxCommandEvent = std::function<void(TObject* Sender, const std::string& aRx)>;

class TModem : public TComm {
 public:
  // Indexes of GetCommand/SetCommand.
  enum { kInit, kInitAnswer, kDial, kConnect, kBusy, kNoCarrier, kNoDialtone, kHangUp, kHangUpAnswer, kPhoneNumber };

  explicit TModem(TComponent* AOwner = nullptr);
  ~TModem() override;

  // Entry i of the command list; empty when the list is shorter.
  std::string GetCommand(int i) const;
  // Stores s as entry i, adding empty entries up to it first.
  void SetCommand(int i, const std::string& s);

  std::string GetcInit() const { return GetCommand(kInit); }
  void SetcInit(const std::string& s) { SetCommand(kInit, s); }
  std::string GetrInit() const { return GetCommand(kInitAnswer); }
  void SetrInit(const std::string& s) { SetCommand(kInitAnswer, s); }
  std::string GetcDial() const { return GetCommand(kDial); }
  void SetcDial(const std::string& s) { SetCommand(kDial, s); }
  std::string GetrConnect() const { return GetCommand(kConnect); }
  void SetrConnect(const std::string& s) { SetCommand(kConnect, s); }
  std::string GetrBusy() const { return GetCommand(kBusy); }
  void SetrBusy(const std::string& s) { SetCommand(kBusy, s); }
  std::string GetrNoCarrier() const { return GetCommand(kNoCarrier); }
  void SetrNoCarrier(const std::string& s) { SetCommand(kNoCarrier, s); }
  std::string GetrNoDialtone() const { return GetCommand(kNoDialtone); }
  void SetrNoDialtone(const std::string& s) { SetCommand(kNoDialtone, s); }
  std::string GetcHangUp() const { return GetCommand(kHangUp); }
  void SetcHangUp(const std::string& s) { SetCommand(kHangUp, s); }
  std::string GetrHangUp() const { return GetCommand(kHangUpAnswer); }
  void SetrHangUp(const std::string& s) { SetCommand(kHangUpAnswer, s); }
  std::string GetPhoneNumber() const { return GetCommand(kPhoneNumber); }
  void SetPhoneNumber(const std::string& s) { SetCommand(kPhoneNumber, s); }

  // Milliseconds.
  int GetDelayBeforeInit() const { return FDelayBeforeInit; }
  void SetDelayBeforeInit(int value) { FDelayBeforeInit = value; }
  int GetDelayAfterInit() const { return FDelayAfterInit; }
  void SetDelayAfterInit(int value) { FDelayAfterInit = value; }
  int GetResponseTimeout() const { return FResponseTimeout; }
  void SetResponseTimeout(int value) { FResponseTimeout = value; }
  int GetConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int value) { FConnectTimeout = value; }

  // Sends aCmd (CR LF added) and waits up to `timeout` ms for a line that begins with one of the
  // responses; true with its position in `index`, false when none came. A drop ends it with
  // the silent EAbort.
  bool SendAndReceive(const std::string& aCmd, const std::vector<std::string>& responses, int timeout, int& index);
  // Cancels an initialisation or dialling in progress (Open then ends with EAbort); otherwise
  // does nothing.
  void Drop();

  // Raised on the event thread; may be replaced while it runs.
  TSharedEvent<TModemRxCommandEvent> OnRxCommand;

 protected:
  void OpenConn() override;
  void CloseConn() override;
  void DoOnRxChar(int Count) override;

 private:
  void Pause(int milliseconds);
  void CheckDrop();

  std::vector<std::string> FCommands;
  int FDelayBeforeInit = 500;
  int FDelayAfterInit = 1000;
  int FResponseTimeout = 500;
  int FConnectTimeout = 30000;

  std::string FAnswer;  // guarded by the port lock
  TEvent FLineEvent;    // a line has arrived since the answer was last examined
  TEvent FDropEvent;    // ends the pauses of the opening sequence early
  std::atomic<bool> FCollecting{false};
  std::atomic<bool> FDialling{false};
  std::atomic<bool> FDropRequested{false};
};

}  // namespace smskit
