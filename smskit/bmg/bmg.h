// TBMG: the transport layer of the BMG gateway client. It exchanges tab-separated command
// datagrams (bmg_datagram.h) with a gateway through any TCommunicationConnection in ComDevice
// (the serial port, the TCP client), matches answers to requests and repeats them, reports the
// gateway's negative acknowledgements with their texts, and hands received traffic over to the
// main thread. It is abstract: TBMGClient (bmg_client.h) adds the command table, the log-in and
// the operations.
//
// Requests: SendAndReceiveAnswer sends one datagram and waits up to RecTimeout ms for its answer
// (an unrelated datagram arriving meanwhile does not end the wait), then pauses 200 ms; a request
// without an answer, or answered by the gateway's repeat request (NAK 0 with 9999), is sent again
// after RepeatTimeout ms, RepeatCount attempts in all (at least one). Parameters that hold TAB,
// STX or ETX are refused with EBMGError -1 before anything is sent.
//
// Threads:
//  - The transport's event thread runs the receive handler: it cuts and validates datagrams,
//    raises OnRxCommandBeforeAcknowledge, stores the datagram and has it acknowledged
//    (DoAcknowledge) under Lock, and wakes the waiting request and the hand-over thread.
//  - TBMGAsyncThread runs ProcessRxData on the main thread (TThread::Synchronize): OnRxChar for
//    every received byte and OnRxCommand for each stored datagram that no request took, one per
//    call, re-armed while datagrams remain; it holds datagrams back while a request scans for its
//    answer. The application's main loop must service CheckSynchronize.
//  - A request issued on the main thread runs ProcessRxData itself between its waits.
//  - Requests, Open/Close and the setters come from one thread at a time.
//
// Secrets: datagrams sent with secret parameters (the log-in and the change of password) are
// logged, by this component and by the transport, with those parameters replaced by asterisks.
// The receive buffer is bounded (TBMGDatagramCutter); an unterminated frame past the bound is
// dropped and noted on log channel 3.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "smskit/bmg/bmg_datagram.h"
#include "smskit/connect/communication_connection.h"
#include "smskit/connect/errors.h"
#include "smskit/connect/log_connection.h"
#include "smskit/bmg/bmg_messages.h"
#include "smskit/connect/shared_event.h"
#include "smskit/platform/collection.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/string_list.h"
#include "smskit/platform/threads.h"

namespace smskit {

class TBMG;

[[noreturn]] void BMGError(int code, const std::string& message);

// Waits to be woken by the receive handler or a finished request and runs the owner's
// ProcessRxData on the main thread.
class TBMGAsyncThread : public TThread {
 public:
  explicit TBMGAsyncThread(TBMG* client);  // starts at once
  ~TBMGAsyncThread() override;

  TBMG* Client;
  TEvent WakeEvent;
  std::atomic<bool> Hold{false};

 protected:
  void Execute() override;
  void TerminatedSet() override { WakeEvent.SetEvent(); }
};

// A message retrieved from the gateway (RETRIEVED, ALL RETRIEVED or DELIVERED).
class TRetrieveItem : public TCollectionItem {
 public:
  explicit TRetrieveItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}

  std::string DA;
  std::string OA;
  std::string Text;  // 8-bit text, or the data when Binary
  TDateTime Time = 0;
  bool Binary = false;
  std::uint8_t Param5High = 0;
  std::uint8_t Param5Low = 0;
  std::uint16_t Param6 = 0;
};

using TRetrieveItems = TCollectionOf<TRetrieveItem>;

using TBMGBusyChangedEvent = std::function<void(TObject* Sender, bool aBusy)>;
using TBMGRxCharEvent = std::function<void(TObject* Sender, char aChar)>;
// aCmd: the datagram without STX, checksum and ETX (code, TAB, each parameter with its TAB).
using TBMGRxCommandEvent = std::function<void(TObject* Sender, const std::string& aCmd)>;
using TBMGRxCommandBeforeAcknowledgeEvent =
    std::function<void(TObject* Sender, const std::string& aCmd, bool& aProcessed)>;

class TBMG : public TLogConnection {
 public:
  explicit TBMG(TComponent* AOwner = nullptr);
  ~TBMG() override;

  // --- properties
  TStringList& GetParams() { return FParams; }
  const TStringList& GetParams() const { return FParams; }
  void SetParams(const TStrings& value) { FParams.Assign(value); }
  TCommunicationConnection* GetComDevice() const { return FComDevice; }
  void SetComDevice(TCommunicationConnection* value);
  int GetRepeatCount() const { return FRepeatCount; }
  void SetRepeatCount(int value) { FRepeatCount = value; }
  int GetRecTimeout() const { return FRecTimeout; }
  void SetRecTimeout(int value) { FRecTimeout = value; }
  int GetRepeatTimeout() const { return FRepeatTimeout; }
  void SetRepeatTimeout(int value) { FRepeatTimeout = value; }

  std::uint16_t GetServerVersion() const { return FServerVersion; }
  std::uint8_t GetLastNakCommand() const { return FLastNakCommand; }
  std::uint16_t GetLastNakCode() const { return FLastNakCode; }

  // --- framing
  static std::uint8_t CalcCheckSum(const std::string& text) { return BMGCheckSum(text); }
  static void PrepareParams(std::uint8_t code, const TBMGParams& params, std::string& text) {
    text = BMGPrepareParams(code, params);
  }
  static void RetrieveParams(const std::string& text, std::uint8_t& code, TBMGParams& params) {
    BMGRetrieveParams(text, code, params);
  }
  static std::string Strip8bit(const std::string& text) { return BMGStrip8bit(text); }

  // Frames and writes one datagram with the given body; one send at a time (a sender that had
  // to wait for another pauses 200 ms). `logBody` is what the logs show instead of the body.
  void SendCommand(const std::string& body) { SendCommand(body, body); }
  void SendCommand(const std::string& body, const std::string& logBody);

  // Parameter indexes whose values the logs show as asterisks.
  using TSecrets = std::vector<int>;

  // One request: true for an answer with `answerCode` (with checkFirst, only one whose parameter
  // 0 names `code`), false for a NAK naming `nakCommand`; `answer` gets its parameters. Raises
  // "Odpověď musí být "ACK" nebo NAK" when no answer came after every attempt.
  bool SendAndReceiveAnswer(std::uint8_t code, const TBMGParams& params, TBMGParams& answer,
                            std::uint8_t answerCode, bool checkFirst, std::uint8_t nakCommand,
                            const TSecrets& secrets = {});
  // An ACK or NAK naming `code`; `number` := the ACK's parameter 1.
  bool SendAndReceiveAck(std::uint8_t code, const TBMGParams& params, int& number, const TSecrets& secrets = {});
  // Always raises EBMGError for LastNakCode: 8888 "GATE není aktivní (8888)", texts[i] with the
  // code appended for codes[i], otherwise "Neznámá chyba: %.4d".
  [[noreturn]] void CheckLastNakError(const std::vector<int>& codes, const std::vector<std::string>& texts);

  bool smTestConnection();

  // Fills `item` from the parameters of a RETRIEVED, ALL RETRIEVED or DELIVERED datagram; the
  // Time text goes through StrToDateTime (EConvertError when it cannot be read).
  void RetrieveItem(const TBMGParams& params, TRetrieveItem& item);
  std::unique_ptr<TRetrieveItem> RetrieveItem(const TBMGParams& params);

  // On the main thread: OnRxChar for the received bytes, OnRxCommand for the first stored
  // datagram. Returns at once when already running. An exception from OnRxCommand propagates
  // and leaves the datagram in place.
  void ProcessRxData(bool deliverChars, bool deliverDatagrams);

  void Busy();
  void Unbusy();
  bool GetIsBusy() const { return FBusyCount > 0; }

  // Stored datagrams that no request or hand-over has taken yet.
  int CommandCount();

  TBMGBusyChangedEvent OnBusyChanged;
  TBMGRxCharEvent OnRxChar;
  TBMGRxCommandEvent OnRxCommand;
  // Raised on the transport's event thread, so it may be replaced while the component is open.
  TSharedEvent<TBMGRxCommandBeforeAcknowledgeEvent> OnRxCommandBeforeAcknowledge;

 protected:
  // Raises EBMGError -1 when the gateway's version does not know the command.
  virtual void CheckVersion(std::uint8_t code) = 0;
  // Every datagram stored or processed by reception, on the transport's event thread.
  virtual void DoAcknowledge(const std::string& text) = 0;
  virtual void DoBusyChanged(bool busy);
  virtual void DoRxChar(char c);
  virtual void DoRxCommandBeforeAcknowledge(const std::string& text, bool& processed);
  virtual void DoRxCommand(const std::string& text);

  // Attaches the transport; CloseConn gives it back its receive handler and clears its
  // DontSynchronize (it stays open).
  void OpenConn() override;
  void CloseConn() override;
  void DoFormatLog(std::uint8_t aChannel, std::string& aText) override;

  // The transport's receive handler.
  void DoComRxChar(TObject* Sender, int Count);
  // What DoComRxChar does with the bytes it has read (also for tests and fuzzing).
  void ReceiveChunk(const std::string& chunk);

  bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
  bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }

  std::uint16_t FServerVersion = 0;

 private:
  friend class TBMGAsyncThread;
  struct TReceiveGate;
  struct TStored {
    std::uint64_t Seq;
    std::string Text;
  };

  void Log3(const std::string& text) noexcept;
  // Runs ProcessRxData for the hand-over thread; true when datagrams remain for another call.
  bool HandOver();

  TStringList FParams;
  TCommunicationConnection* FComDevice = nullptr;
  int FRepeatCount = 5;
  int FRecTimeout = 3000;
  int FRepeatTimeout = 500;

  std::atomic<int> FBusyCount{0};
  // Sends in progress, and the wait for the one in progress to end.
  std::mutex FSendLock;
  std::condition_variable FSendDone;
  int FSendCount = 0;
  bool FProcessing = false;  // main thread only

  TCriticalSection FLock;  // guards FRxChars and FCommandBuffer
  std::string FRxChars;
  std::vector<TStored> FCommandBuffer;
  std::uint64_t FNextSeq = 0;
  TBMGDatagramCutter FCutter;  // the event thread's only
  TEvent FAnswerEvent;

  std::atomic<std::uint8_t> FLastNakCommand{0};
  std::atomic<std::uint16_t> FLastNakCode{0};

  bool FAttached = false;
  TCommRxCharEvent FSavedOnRxChar;
  std::shared_ptr<TReceiveGate> FGate;

  std::unique_ptr<TBMGAsyncThread> FAsyncThread;  // last: stopped before the state above goes
};

// The datagram text with the parameters at the given indexes replaced by as many asterisks as
// they have characters (the body without STX; a framed datagram keeps its frame).
std::string BMGMaskParams(const std::string& text, const TBMG::TSecrets& secrets);

}  // namespace smskit
