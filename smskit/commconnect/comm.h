// The serial port: TCommHandle, the library's transport over a POSIX terminal device that is
// already open, and TComm, which opens the device by name and guards it with a lock file.
//
// Settings (speed, character size, stop bits, parity, flow control, event characters) may be set
// at any time; while the port is open a change is applied to the device at once, in one step
// (UpdateDCB). A setting the device cannot take raises EComError; the property keeps the new
// value and the device keeps its previous attributes.
//
// Threads:
//  - Open, Close and the setters are called from one application thread at a time.
//  - Write and Read may be called from any thread; they hold the port lock for their whole
//    transfer, so they never overlap on the device. InQueCount, OutQueCount and the purges take
//    no lock.
//  - Events (OnRxChar and the line events) are raised by the event thread (see
//    comm_event_thread.h): on the main thread while DontSynchronize is false (the main thread must
//    then service CheckSynchronize), on the event thread while it is true. An event is never
//    raised from inside the call that caused it.
//  - Closing the port waits for the event thread; a delivery queued for the closing main thread is
//    run meanwhile, and closing from inside a notification is allowed (the thread is then left to
//    end on its own).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "smskit/commconnect/comm_event_thread.h"
#include "smskit/commconnect/comm_settings.h"
#include "smskit/commconnect/lock_file.h"
#include "smskit/connect/communication_connection.h"
#include "smskit/platform/threads.h"

namespace smskit {

class TCommHandle : public TCommunicationConnection, public TCommEventSink {
 public:
  explicit TCommHandle(TComponent* AOwner = nullptr);
  ~TCommHandle() override;

  TBaudrate GetBaudrate() const { return FSettings.Baudrate; }
  void SetBaudrate(TBaudrate value);
  TParity GetParity() const { return FSettings.Parity; }
  void SetParity(TParity value);
  TStopbits GetStopbits() const { return FSettings.Stopbits; }
  void SetStopbits(TStopbits value);
  TDatabits GetDatabits() const { return FSettings.Databits; }
  void SetDatabits(TDatabits value);
  TFlowControl GetFlowControl() const { return FSettings.FlowControl; }
  void SetFlowControl(TFlowControl value);
  TCommOptions GetOptions() const { return FOptions; }
  void SetOptions(TCommOptions value);

  // Index 1 XonChar, 2 XoffChar, 3 ErrorChar (stored only), 4 EofChar, 5 EvtChar.
  char GetEventChar(int index) const;
  void SetEventChar(int index, char value);
  char GetXonChar() const { return GetEventChar(kXonCharIndex); }
  void SetXonChar(char value) { SetEventChar(kXonCharIndex, value); }
  char GetXoffChar() const { return GetEventChar(kXoffCharIndex); }
  void SetXoffChar(char value) { SetEventChar(kXoffCharIndex, value); }
  char GetErrorChar() const { return GetEventChar(kErrorCharIndex); }
  void SetErrorChar(char value) { SetEventChar(kErrorCharIndex, value); }
  char GetEofChar() const { return GetEventChar(kEofCharIndex); }
  void SetEofChar(char value) { SetEventChar(kEofCharIndex, value); }
  char GetEvtChar() const { return GetEventChar(kEvtCharIndex); }
  void SetEvtChar(char value) { SetEventChar(kEvtCharIndex, value); }

  // Milliseconds a Read waits for data / a Write for room; 0: one attempt only.
  int GetReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int value) { FReadTimeout = value; }
  int GetWriteTimeout() const { return FWriteTimeout; }
  void SetWriteTimeout(int value) { FWriteTimeout = value; }
  // Stored only; refused while open.
  int GetReadBufSize() const { return FReadBufSize; }
  void SetReadBufSize(int value);
  int GetWriteBufSize() const { return FWriteBufSize; }
  void SetWriteBufSize(int value);
  // Read by the event thread when it starts; refused while open.
  TCommEventTypes GetMonitorEvents() const { return FMonitorEvents; }
  void SetMonitorEvents(TCommEventTypes value);

  // The device handle, -1 when none. Given to a TCommHandle used on its own before it is opened.
  int GethCommDev() const { return FhCommDev.load(); }
  void SethCommDev(int value);

  // The port lock, held by Write and Read (and by the modem around its answer text).
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }

  // -1 when the port is not open.
  int InQueCount() override;
  int OutQueCount();
  void PurgeIn() override;
  void PurgeOut() override;
  // Writes all Count bytes, waiting for room in the output queue up to WriteTimeout; returns the
  // number written. A device error, or no room before the time is up, raises "FileWrite".
  int Write(const void* Buf, int Count) override;
  // Reads up to Count bytes, waiting for more up to ReadTimeout; returns the number read as soon
  // as Count bytes are there or the time is up. A device error, or nothing at all before the time
  // is up, raises "FileRead"; bytes already read are never dropped.
  int Read(void* Buf, int Count) override;

  // True sends a break of the system's default duration; false does nothing.
  void SetEscBreak(bool value);
  // Sets (true) or clears the line: 1 DTR, 2 RTS; 3 discards both queues after writing the lines.
  void SetEsc(int index, bool value);
  // Whether any of the mask's modem-line bits (TIOCM_CTS, TIOCM_DSR, TIOCM_RNG, TIOCM_CAR) is
  // set; false when closed.
  bool GetModemState(int mask);

  void UpdateDataControlBlock();
  // Nothing to do here: Read and Write apply their time-outs themselves.
  void UpdateCommTimeouts() {}

  // Raises the events of the bits in Status (kComm... in comm_event_thread.h).
  void HandleCommEvent(std::uint32_t Status) override;
  // DontSynchronize: asked by the event thread at every delivery.
  bool DeliverOnEventThread() const override { return GetDontSynchronize(); }

  // Raised on the event thread with DontSynchronize, so they may be replaced while one runs.
  TSharedEvent<TNotifyEvent> OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty;
  TSharedEvent<TCommErrorEvent> OnError;

 protected:
  void OpenConn() override;
  void CloseConn() override;
  // Applies the settings to the open device.
  virtual void UpdateDCB();

  bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }

 private:
  void StopEventThread();
  template <class T>
  void Change(T& field, T value);

  TLineSettings FSettings;
  TCommOptions FOptions;
  char FErrorChar = 0;
  int FReadTimeout = 1000;
  int FWriteTimeout = 1000;
  int FReadBufSize = 4096;
  int FWriteBufSize = 2048;
  TCommEventTypes FMonitorEvents = kAllCommEvents;
  std::atomic<int> FhCommDev{-1};
  TCriticalSection FLock;
  std::unique_ptr<TCommEventThread> FEventThread;
};

// Holds a port's lock (TCommHandle::Lock / Unlock) for its lifetime.
class TCommLock {
 public:
  explicit TCommLock(TCommHandle& port) : FPort(port) { FPort.Lock(); }
  ~TCommLock() { FPort.Unlock(); }
  TCommLock(const TCommLock&) = delete;
  TCommLock& operator=(const TCommLock&) = delete;

 private:
  TCommHandle& FPort;
};

class TComm : public TCommHandle {
 public:
  explicit TComm(TComponent* AOwner = nullptr);
  ~TComm() override;

  const std::string& GetDeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& value);
  // Where the device's lock file goes; the system's lock directory unless set. Refused while open.
  const std::string& GetLockDirectory() const { return FLockDirectory; }
  void SetLockDirectory(const std::string& value);

 protected:
  void OpenConn() override;
  void CloseConn() override;

 private:
  std::string FDeviceName = "/dev/ttyS0";
  std::string FLockDirectory = kSystemLockDirectory;
};

}  // namespace smskit
