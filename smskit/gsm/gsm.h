// TGSM: drives a GSM modem or mobile phone on a serial port with AT commands (GSM 07.07, 07.05).
//
// Opening takes hold of the port in COMDevice (not owned): it saves the port's receive handler,
// its Active state and its DontSynchronize setting, installs its own handler, opens and purges
// the port, and brings the device into a known state for the model chosen in Equipment (echo,
// SIM PIN, registration, storage, service level, service centre, message format, error
// reporting, new-message indications). Closing gives the port back as it was.
//
// SendATCommand sends one command at a time and waits for its answer, RecTimeout ms at a time,
// repeating it up to RepeatCount times with RepeatTimeout ms between failed attempts. The flags
// (atf... in at_engine.h) say what the answer must hold.
//
// Threads:
//  - The port's event thread runs the receive handler (DoComRxChar): it appends the bytes to the
//    receive buffer and, while a command is pending, cuts them into answer lines and signals the
//    waiting command. It never waits for another thread.
//  - The worker (TGSMAsyncThread) only waits to be woken and then runs cmRxChar on the main thread
//    through TThread::Synchronize. cmRxChar raises OnRxChar for every byte and hands each line
//    that arrived while no command was pending to ProcessRxLine; so every event of TGSM is raised
//    on the main thread, and the application's main loop must service CheckSynchronize.
//  - Commands, Open/Close and the setters are called from one thread at a time, normally the
//    main thread. A command issued on the main thread runs cmRxChar itself between its waits
//    (the worker's synchronised call cannot run while the main thread waits); lines that arrive
//    during a command wait in the receive buffer until the command has completed.
//  - Another thread may issue commands too, but then depends on the main thread servicing
//    CheckSynchronize (for the WaveCom start-up wait, for instance).
//
// Secrets and caller text: the parameters of AT+CPIN (and of the other password commands) are
// masked in every log the port writes and in the error messages; a PIN or SCA that holds a
// double quote, '>' or a control byte is refused before anything is sent. The receive buffer
// and every line are bounded; what a device sends beyond the bounds is dropped and noted in the
// port's log on channel 3.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "smskit/commconnect/comm.h"
#include "smskit/connect/connection.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm_equipment.h"
#include "smskit/gsm/line_framer.h"
#include "smskit/gsm/sms_answers.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/gsm/unsolicited_indication.h"
#include "smskit/gsm/unsolicited_parser.h"
#include "smskit/gsm/ussd.h"
#include "smskit/platform/string_list.h"
#include "smskit/platform/threads.h"

namespace smskit {

class TGSM;

// Waits to be woken by the receive handler and runs the owner's cmRxChar on the main thread.
class TGSMAsyncThread : public TThread {
 public:
  explicit TGSMAsyncThread(TGSM* owner);  // starts at once
  ~TGSMAsyncThread() override;

  void Wake() { FWake.SetEvent(); }
  virtual void cmRxChar();

 protected:
  void Execute() override;
  void TerminatedSet() override { FWake.SetEvent(); }

 private:
  TGSM* FOwner;
  TEvent FWake;
};

using TGSMRxCharEvent = std::function<void(TObject* Sender, char c)>;
using TGSMBusyChangedEvent = std::function<void(TObject* Sender, bool Busy)>;
using TGSMUnsolicitedLineEvent = std::function<void(TObject* Sender, const std::string& Line)>;
// Idx: the storage index of an announced message (aSMS null), or -1 with the message delivered
// directly (owned by TGSM, released when the event returns).
using TGSMUnsolicitedSMSEvent = std::function<void(TObject* Sender, int Idx, TSMS* aSMS)>;
using TGSMNetworkRegistrationEvent = std::function<void(TObject* Sender, int aNewStatus)>;
// A +CUSD indication no request of ours waits for: network-initiated USSD.
using TGSMUSSDEvent = std::function<void(TObject* Sender, const TUSSDAnswer& Answer)>;

class TGSM : public TConnection, public TGSMLink {
 public:
  explicit TGSM(TComponent* AOwner = nullptr);
  ~TGSM() override;

  // --- the AT engine

  // Sends Cmd and waits for its answer as Flags say; answer lines go to Answer (may be null).
  // Returns the code of the final result (0 OK, 4 any ERROR; 0 when none was asked for and none
  // came). RepeatCount 0 means the property. Raises EGSMError: "Bad AT command", "Bad PDU
  // format", "No reply on AT command: %s", or the device-error message after the last attempt.
  int SendATCommand(const std::string& Cmd, TATFlags Flags, TStrings* Answer = nullptr, int RepeatCount = 0);
  // Raises "Error was returned: %s" with the last result line unless code is 0.
  void CheckAT(int code);

  void Busy();
  void Unbusy();
  bool GetIsBusy() const { return FBusyCount > 0; }

  // The result-code table. Replace it only while no command is pending.
  const TStringList& GetErrorCodes() const { return FErrorCodes; }
  void SetErrorCodes(const TStrings& value);

  // The receive buffer (bytes received and not yet consumed by the background parser); the index
  // counts from 1.
  int RxBufferLength();
  char RxBufferI(int index);

  int GetRepeatCount() const { return FRepeatCount; }
  void SetRepeatCount(int value) { FRepeatCount = value; }
  int GetRecTimeout() const { return FRecTimeout; }
  void SetRecTimeout(int value) { FRecTimeout = value; }
  int GetRepeatTimeout() const { return FRepeatTimeout; }
  void SetRepeatTimeout(int value) { FRepeatTimeout = value; }
  // How long, in all, the final result of a two-stage command is awaited once its body has been
  // written (ms). The body is never sent twice: the network may take its time over a message,
  // and a repeat would send it again.
  int GetSendTimeout() const { return FSendTimeout; }
  void SetSendTimeout(int value) { FSendTimeout = value; }
  // A device that answers "busy, retry later" (+CME ERROR: 515), "SIM busy" (+CME ERROR: 14,
  // +CMS ERROR: 314) gets the command again after BusyRetryPause ms, up to BusyRetryCount more
  // times; these tries do not count against the repeats, so a command tried once is retried too.
  // A two-stage command whose body went out is still never sent again.
  int GetBusyRetryPause() const { return FBusyRetryPause; }
  void SetBusyRetryPause(int value) { FBusyRetryPause = value; }
  int GetBusyRetryCount() const { return FBusyRetryCount; }
  void SetBusyRetryCount(int value) { FBusyRetryCount = value; }

  // Whether the port reported a line error while we held it: the device has gone away (a USB
  // modem unplugged, the other end of a pseudo-terminal closed). The waiting command and every
  // later one fail with "The device has gone away" until the component is closed; OnDeviceLost
  // is raised once, on the main thread.
  bool GetDeviceLost() const { return FDeviceLost; }
  // From any thread (a signal-waiting thread, for instance): the waiting command and every
  // later one fail with "Interrupted" at once, until the component is closed.
  void Interrupt();

  // --- the session

  TComm* GetCOMDevice() const { return FCOMDevice; }
  void SetCOMDevice(TComm* value);
  TGSMEquipment GetEquipment() const { return FEquipment; }
  void SetEquipment(TGSMEquipment value);
  std::uint8_t GetSMSFormat() const { return FSMSFormat; }
  void SetSMSFormat(std::uint8_t value);
  TGSMUnsolicitedIndications GetUnsolicitedIndication() const { return FUnsolicitedIndication; }
  void SetUnsolicitedIndication(TGSMUnsolicitedIndications value);
  const std::string& GetPIN() const { return FPIN; }
  void SetPIN(const std::string& value);
  std::string GetSCA() const override { return FSCA; }
  void SetSCA(const std::string& value);
  bool GetCommandEcho() const { return FCommandEcho; }
  void SetCommandEcho(bool value);
  // Whether the lines that answered a command (its echo, answer lines, final result, prompt) reach
  // OnUnsolicitedLine as every other line does (true, the default). When false only the lines the
  // device sent on its own do; the answers still reach the parser (a +CREG answer still sets
  // GetNetworkStatus, without raising OnNetworkRegistration).
  bool GetReportAnswerLines() const { return FReportAnswerLines; }
  void SetReportAnswerLines(bool value) { FReportAnswerLines = value; }
  bool ExtendedErrorMsg = false;  // AT+CMEE=1 at open, on the models that take it

  TSMSFormats GetSupportedSMSFormats() const { return SupportedSMSFormats(FEquipment); }
  bool SCAinPDU() const override { return GSMEquipmentInfo(FEquipment).SCAinPDU; }

  // The port's bit rate for the model; only while inactive.
  void SetDefaults();
  // Sends the model's power-off command, if it has one; the component stays active.
  void SwitchOff();

  // The preferred storage as sent to the device, with its quotes ("SM" after construction).
  const std::string& GetStorageName() const { return FStorageName; }
  // The network registration last reported by OnNetworkRegistration (0 while closed).
  int GetNetworkStatus() const { return FNetworkStatus; }
  // The service level read with AT+CSMS? at open.
  int GetServiceLevel() const { return FServiceLevel; }

  // --- messages (gsm_storage.cpp)

  // Sends an SMS-SUBMIT (or, in PDU mode, an SMS-COMMAND); in PDU mode its PDU is written for this
  // device. Raises "SMS type not supported" for other types, and in text mode for a destination or
  // text that holds a byte the device would act on (before anything is sent). Returns the TP-MR
  // the device gave in its "+CMGS: <mr>" answer (what a status report names), or -1 without one.
  int SendSMS(TSMS2& sms);
  // The message at `index` of the preferred storage (null when the answer holds none); `status` is
  // its <stat>.
  std::unique_ptr<TSMS2> ReadSMS(int index, int& status);
  std::unique_ptr<TSMS2> ReadSMS(int index);
  void DeleteSMS(int index);
  // The messages of the preferred storage with status `filter` (0-4, see StatS; -1 the device's
  // default list), each with its index, status and message.
  TSMSList GetSMSList(int filter);
  // Makes `storage` ("SM" with its quotes, ...) the preferred storage; sends AT+CPMS when it changes
  // while active. A name that is not letters and digits raises EGSMError.
  void Setmem1(const std::string& storage);
  // Manufacturer (1), model (2), revision (3), serial number (4); while inactive the port is taken
  // for the question and given back.
  std::string GetMEId(int index);
  std::string MEId(int index) { return GetMEId(index); }

  // --- USSD (gsm_ussd.cpp)

  // Sends the USSD string `text` (a code such as "*100#", or the reply to an answer whose Status
  // is usdFurtherAction) with AT+CUSD=1 in the model's USSDCoding, and waits up to `timeoutMs`
  // (0: USSDTimeout) for the network's answer, whether it comes before the command's OK, after
  // it, or over several lines. Raises EGSMError for a text the coding cannot carry (before
  // anything is sent), a device error, an answer whose status is an error (3, 4, 5: "USSD
  // request failed: ..."), and a time-out, after which the session is cancelled (AT+CUSD=2).
  TUSSDAnswer SendUSSD(const std::string& text, int timeoutMs = 0);
  // Ends the USSD session (AT+CUSD=2).
  void CancelUSSD();
  int GetUSSDTimeout() const { return FUSSDTimeout; }
  void SetUSSDTimeout(int value) { FUSSDTimeout = value; }

  // --- events (raised on the main thread)
  TGSMRxCharEvent OnRxChar;
  TGSMBusyChangedEvent OnBusyChanged;
  TGSMUnsolicitedLineEvent OnUnsolicitedLine;
  TGSMUnsolicitedSMSEvent OnUnsolicitedSMS;
  TGSMNetworkRegistrationEvent OnNetworkRegistration;
  TNotifyEvent OnDeviceLost;
  // Network-initiated USSD; without a handler its lines reach OnUnsolicitedLine as they came.
  TGSMUSSDEvent OnUSSD;

 protected:
  void OpenConn() override;
  void CloseConn() override;

  // Take hold of the port, and give it back (restore: its receive handler and DontSynchronize).
  void OpenComDevice();
  void CloseComDevice(bool restore);

  // The port's receive handler; on the port's event thread.
  void DoComRxChar(TObject* Sender, int Count);
  // What DoComRxChar does with the bytes it has read.
  void ReceiveChunk(const std::string& chunk);
  // The background parser; on the main thread.
  void cmRxChar();
  // Passes the bytes received to OnRxChar and on to the parser's framer; false when none came.
  bool DeliverRxChars();

  virtual void DoRxChar(char c);
  // A line received while no command was pending.
  virtual void ProcessRxLine(const std::string& line);
  virtual void DoUnsolicitedLine(const std::string& line);
  virtual void DoUnsolicitedSMS(int index, TSMS* message);
  virtual void DoNetworkRegistration(int status);
  virtual void DoBusyChanged(bool busy);
  virtual void DoDeviceLost();
  virtual void DoUSSD(const TUSSDAnswer& answer);
  // Takes the lines of +CUSD indications; false for a line that is none of them.
  bool ProcessUSSDLine(const std::string& line);
  // The length that AT+CMGS gives for the message in PDU mode.
  virtual int GetCMGLength(const TSMS2& message);
  // Configures the new-message indications; returns the requested ones the device cannot give.
  virtual TGSMUnsolicitedIndications DoSetUnsolicitedIndication(TGSMUnsolicitedIndications requested);

  void DoSetCommandEcho();

  // Waits up to timeoutMs for the answer event; on the main thread it runs cmRxChar in between.
  virtual bool WaitAnswerEvent(unsigned timeoutMs);

  // The expected length of the body after the line just processed (0 = none); set by
  // ProcessRxLine.
  int FBodyLength = 0;
  TUnsolicitedParser FUnsolicited{this};  // the body-line state with it (gsm_unsolicited.cpp)
  int FNetworkStatus = 0;
  // The line ProcessRxLine is given answered a command (its echo, an answer line, its result).
  bool FLineAnswered = false;
  TStringList FMEIdCache;  // command=answer of the identification commands

 private:
  friend class TGSMAsyncThread;
  struct TReceiveGate;

  bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
  bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }
  void Write(const std::string& text);
  void OpenPIN(const TGSMEquipmentInfo& info);
  void WaitWind4();
  // One attempt's waits.
  void Settle(TATFlags flags);
  // Until the prompt of a two-stage command, or a final result in its place.
  bool WaitForPrompt();
  // Until the flags are met; `totalMs` 0: while something arrives at least every RecTimeout ms,
  // else for that long in all.
  bool WaitForCompletion(TATFlags flags, unsigned totalMs = 0);
  // Raises the error of an interrupted component or of a device that has gone away.
  void CheckStopped();
  bool Stopped() const { return FInterrupted || FDeviceLost; }
  void PortError();
  TATState State();
  void SetPending(TATFlags flags, bool clearState);
  void NoteDropped(int message, std::size_t limit, std::size_t count);

  TComm* FCOMDevice = nullptr;
  int FRepeatCount = 5;
  int FRecTimeout = 6000;
  int FRepeatTimeout = 500;
  int FSendTimeout = 60000;
  int FBusyRetryPause = 1000;
  int FBusyRetryCount = 10;
  std::atomic<bool> FInterrupted{false};
  std::atomic<bool> FDeviceLost{false};
  bool FDeviceLostReported = false;
  bool FEscNext = false;  // a prompt was missed: the device may still wait for a body
  TStringList FErrorCodes;
  int FBusyCount = 0;

  // Receive buffer, guarded by FRxLock: the bytes received (FRxBuffer, the first at stream
  // position FRxStart; FDelivered of them already passed to OnRxChar), then those passed on,
  // in the background parser's framer until their line is taken.
  TCriticalSection FRxLock;
  std::string FRxBuffer;
  std::uint64_t FRxStart = 0;
  std::size_t FDelivered = 0;
  TLineFramer FRxFramer{kDeviceLines};
  std::atomic<bool> FChunkOpen{false};

  // The pending command's answer, guarded by FAnswerLock.
  std::mutex FAnswerLock;
  TATAnswer FAnswer;
  TEvent FAnswerEvent;

  TATSecretMask FRxMask;  // for the port's log of received chunks (event thread only)
  std::shared_ptr<TReceiveGate> FGate;

  TGSMEquipment FEquipment = eqM1;
  std::uint8_t FSMSFormat = kSMSFormatPDU;
  TGSMUnsolicitedIndications FUnsolicitedIndication;
  std::string FPIN;
  std::string FSCA;
  bool FCommandEcho = true;
  bool FReportAnswerLines = true;
  std::string FStorageName = "\"SM\"";
  int FServiceLevel = 0;

  // The port's settings while we hold it.
  bool FHoldsDevice = false;
  TCommRxCharEvent FSavedRxChar;
  TCommErrorEvent FSavedError;
  bool FSavedActive = false;
  bool FSavedDontSynchronize = false;

  // USSD: the lines of the indication being gathered, and the answer a request waits for.
  TUSSDLines FUSSDLines;
  std::vector<std::string> FUSSDRawLines;
  std::atomic<bool> FUSSDWaiting{false};
  std::atomic<bool> FUSSDAnswered{false};
  TUSSDAnswer FUSSDAnswer;
  int FUSSDTimeout = 30000;

  std::unique_ptr<TGSMAsyncThread> FWorker;  // last: stopped before the state above goes
};

}  // namespace smskit
