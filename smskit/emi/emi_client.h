// TEMIClient: a client of an SMS centre speaking EMI/UCP over any transport of the library (a
// TCommunicationConnection in ComDevice, not owned: a TCP connection or a serial line).
//
// Opening takes hold of the transport (its receive handler, Active state, DontSynchronize), logs
// in with operation 60 (or, without a "USER", sends a keep-alive) and leaves the client open;
// closing gives the transport back. A request (SendAndReceiveAnswer) sends one operation with
// TRN 00 and waits up to RecTimeout for its result, repeating it up to RepeatCount times with
// RepeatTimeout between attempts and RequestPause after each; SubmitAsync keeps up to
// SubmitWindow submits in flight at once on the TRNs 01-99 and reports each outcome through
// OnSubmitResult.
//
// Threads:
//  - The transport's event thread cuts received bytes into datagrams, validates them, runs
//    OnRxCommandBeforeAcknowledge, stores and acknowledges them, and resolves windowed submits.
//  - TEMIAsyncThread only waits to be woken and then runs ProcessRxData on the main thread, which
//    raises OnRxChar, OnRxCommand and OnSubmitResult there; the main loop services
//    CheckSynchronize. A request made on the main thread runs ProcessRxData itself meanwhile.
//  - The windowed submits have a sender thread of their own, which waits on a condition
//    variable for room in the window, a result or the earliest time-out.
//
// Secrets and caller text: the password fields of operation 60 are written as asterisks in the
// client's log and in the transport's log (the datagram itself is unchanged). A field that holds
// "/", STX or ETX is refused before anything is sent. Received bytes are bounded: an
// unterminated datagram over TEMIDatagramCutter::kMaxFrame bytes is dropped (noted on channel 3),
// as are results beyond kMaxWaitingResults waiting and characters beyond kMaxRxChars not yet
// delivered to OnRxChar.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "smskit/connect/communication_connection.h"
#include "smskit/connect/log_connection.h"
#include "smskit/connect/shared_event.h"
#include "smskit/emi/emi_datagram.h"
#include "smskit/emi/emi_error.h"
#include "smskit/emi/emi_operations.h"
#include "smskit/platform/string_list.h"
#include "smskit/platform/threads.h"

namespace smskit {

class TEMIClient;
class TEMISubmitThread;

// Waits to be woken by the receive handler and runs the client's ProcessRxData on the main thread.
class TEMIAsyncThread : public TThread {
 public:
  explicit TEMIAsyncThread(TEMIClient* client);  // starts at once
  ~TEMIAsyncThread() override;

  TEMIClient* const Client;
  TEvent WakeEvent;
  // While set, datagrams wait for the request that is scanning them (characters still flow).
  std::atomic<bool> Hold{false};

 protected:
  void Execute() override;
  void TerminatedSet() override { WakeEvent.SetEvent(); }
};

using TEMIBusyChangedEvent = std::function<void(TObject* Sender, bool aBusy)>;
using TEMIRxCharEvent = std::function<void(TObject* Sender, char aChar)>;
using TRxCommandEvent =
    std::function<void(TObject* Sender, std::uint8_t aOT, std::uint8_t aTRN, bool aResult, const std::string& aData)>;
using TRxCommandBeforeAcknowledgeEvent = std::function<void(TObject* Sender, std::uint8_t aOT, std::uint8_t aTRN,
                                                            bool aResult, const std::string& aData, bool& aProcessed)>;

// The outcome of one windowed submit.
struct TEMISubmitResult {
  std::uint64_t Id = 0;    // what SubmitAsync returned
  bool Accepted = false;
  int ErrorCode = 0;       // 0 accepted; the centre's error code; -1 not answered or not sent
  std::string ErrorText;   // the error's text when not accepted
  TDateTime SCTS = 0;      // the centre's time stamp of an accepted message
};
using TEMISubmitResultEvent = std::function<void(TObject* Sender, const TEMISubmitResult& aResult)>;

class TEMIClient : public TLogConnection {
 public:
  static constexpr int kMaxSubmitWindow = 99;
  static constexpr std::size_t kMaxWaitingResults = 10'000;
  static constexpr std::size_t kMaxRxChars = 1 << 20;

  explicit TEMIClient(TComponent* AOwner = nullptr);
  ~TEMIClient() override;

  TStringList& GetParams() { return FParams; }
  void SetParams(const TStrings& value);
  TCommunicationConnection* GetComDevice() const { return FComDevice; }
  void SetComDevice(TCommunicationConnection* value);
  int GetRepeatCount() const { return FRepeatCount; }
  void SetRepeatCount(int value) { FRepeatCount = value; }
  int GetRecTimeout() const { return FRecTimeout; }
  void SetRecTimeout(int value) { FRecTimeout = value; }
  int GetETXTimeout() const { return FETXTimeout; }
  void SetETXTimeout(int value) { FETXTimeout = value; }
  int GetRepeatTimeout() const { return FRepeatTimeout; }
  void SetRepeatTimeout(int value) { FRepeatTimeout = value; }
  // Milliseconds after each request attempt (and after each windowed submit sent).
  int GetRequestPause() const { return FRequestPause; }
  void SetRequestPause(int value) { FRequestPause = value; }
  // Windowed submits in flight at once, 1-99.
  int GetSubmitWindow() const { return FSubmitWindow; }
  void SetSubmitWindow(int value);

  // Frames and writes one datagram; no answer is awaited. Data holding STX or ETX is refused.
  void SendCommand(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data);
  // Sends an operation and waits for its result: true for a positive acknowledgement, false for
  // a negative one (LastNakError tells the code); raises EEMIError (-1) when none came.
  // Attempts 0: RepeatCount.
  bool SendAndReceiveAnswer(std::uint8_t OT, std::uint8_t TRN, const std::string& data, std::string& answer,
                            int attempts = 0);
  void CheckLastNakError();
  int GetLastNakError() const { return FLastNakError; }

  void Busy();
  void Unbusy();
  bool GetIsBusy() const { return FBusyCount.load() != 0; }
  int GetCommandBufferCount();

  // Runs on the main thread only: raises OnRxChar for the characters received, OnRxCommand for
  // the datagrams no request took, and OnSubmitResult for the windowed submits that ended.
  void ProcessRxData(bool deliverChars, bool deliverDatagrams);

  virtual bool SendKeepAlive();
  bool smTestConnection();
  // The centre's time stamp of the accepted message.
  TDateTime smSubmit(const std::string& destination, const std::string& text, bool binary, std::uint8_t messageClass,
                     std::uint8_t replacePID, std::uint8_t notificationType, std::uint8_t replyPath,
                     TDateTime validity);
  TDateTime smSubmitMessage(const TEMISubmitMessage& message);
  // Queues a submit for the window and returns its id; the outcome comes through OnSubmitResult.
  std::uint64_t SubmitAsync(const TEMISubmitMessage& message);
  // Windowed submits queued or in flight.
  int GetPendingSubmits();

  std::string PhnToAdr(const std::string& phone);
  std::string GetPhoneNumber();

  TEMIBusyChangedEvent OnBusyChanged;
  TEMIRxCharEvent OnRxChar;
  TRxCommandEvent OnRxCommand;
  // Runs on the transport's event thread, so it may be replaced while the client is open.
  TSharedEvent<TRxCommandBeforeAcknowledgeEvent> OnRxCommandBeforeAcknowledge;
  TEMISubmitResultEvent OnSubmitResult;

 protected:
  void OpenConn() override;
  void CloseConn() override;
  void DoFormatLog(std::uint8_t aChannel, std::string& aText) override;

  virtual void DoAcknowledge(std::uint8_t OT, std::uint8_t TRN, bool aResult);
  virtual void DoRxCommandBeforeAcknowledge(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data,
                                            bool& processed);
  virtual void DoBusyChanged(bool aBusy);
  virtual void DoRxChar(char c);
  virtual void DoRxCommand(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data);

  // The transport's receive handler, on its event thread.
  void DoComRxChar(TObject* Sender, int count);

 private:
  friend class TEMISubmitThread;
  struct TEntry {
    std::uint64_t Seq;
    std::string Text;  // TRN through the "/" before the checksum
  };

  void WriteDatagram(std::uint8_t OT, std::uint8_t TRN, bool aResult, const std::string& data);
  void WaitForDatagramEnd();
  void HandleFrame(const std::string& frame);
  bool IsKeepAliveOfCentre(std::uint8_t OT, const std::string& data);
  bool TakeSubmitResult(std::uint8_t TRN, const std::string& data);
  void QueueSubmitOutcome(TEMISubmitResult result);
  void AttachComDevice();
  void DetachComDevice();
  void StopSubmitThread(const std::string& why);
  std::string Param(const char* name);

  TStringList FParams;
  TCommunicationConnection* FComDevice = nullptr;
  int FRepeatCount = 5;
  int FRecTimeout = 3000;
  int FETXTimeout = 1000;
  int FRepeatTimeout = 500;
  int FRequestPause = 200;
  int FSubmitWindow = 1;

  std::atomic<int> FBusyCount{0};
  std::mutex FSendMutex;  // one datagram written at a time
  std::atomic<int> FSendCount{0};

  // Reception state of the event thread; FRxStateLock guards FInDatagram for the waiting request.
  std::mutex FRxStateLock;
  std::condition_variable FDatagramEnded;
  bool FInDatagram = false;
  std::uint32_t FDatagramStartTick = 0;
  TEMIDatagramCutter FCutter;
  std::mutex FRxHandlerLock;  // held while DoComRxChar runs
  std::atomic<std::thread::id> FRxThread{};
  std::atomic<bool> FProcessing{false};

  TCriticalSection FLock;  // guards FRxChars, FCommandBuffer, FNextSeq, FOutcomes
  std::string FRxChars;
  std::deque<TEntry> FCommandBuffer;
  std::uint64_t FNextSeq = 1;
  std::deque<TEMISubmitResult> FOutcomes;
  TEvent FAnswerEvent;

  TCommRxCharEvent FSavedOnRxChar;
  bool FSavedComActive = false;
  bool FAttached = false;
  std::atomic<int> FLastNakError{0};

  std::mutex FSubmitLock;  // guards FSubmitThread
  std::unique_ptr<TEMISubmitThread> FSubmitThread;
  std::atomic<std::uint64_t> FNextSubmitId{1};

  std::unique_ptr<TEMIAsyncThread> FAsyncThread;  // last: stopped before the state above goes
};

}  // namespace smskit
