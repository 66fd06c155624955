// TTCPClient: the library's transport over a TCP connection, a TCommunicationConnection exactly
// as the serial port is, so that a protocol client (EMI, BMG, GSM) works over either.
//
// Opening resolves Host, connects to Port within ConnectTimeout and starts one event thread; a
// failure raises EComError naming host and port (unknown host, refused, unreachable, timed out).
//
// Threads:
//  - Open, Close and the setters are called from one application thread at a time.
//  - Write and Read may be called from any thread. Reads hold the read lock and writes the write
//    lock, so a write from one thread and a read from another go on at the same time (the
//    connection is full duplex) while two reads or two writes never overlap.
//  - The event thread blocks in poll on the socket and on a wake-up; an idle connection costs no
//    CPU. OnRxChar and OnError are raised on the main thread while DontSynchronize is false (the
//    main thread must then service CheckSynchronize), on the event thread while it is true.
//    Input that a notification leaves unread is announced again after the next read or a short
//    re-check interval, never in a loop.
//  - When the peer closes or resets the connection, the bytes it sent before are still
//    announced and read; then OnError is raised once (the transport's line error; Errors is 0
//    for a close, the system's error number for a reset) and every later Read or Write raises
//    "Connection to H port P closed by the peer" (or "reset by the peer").
//  - Closing waits for the event thread; a delivery queued for the closing main thread is run
//    meanwhile, and closing from inside a notification is allowed.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "smskit/connect/communication_connection.h"
#include "smskit/platform/threads.h"

namespace smskit {

class TTCPEventThread;

class TTCPClient : public TCommunicationConnection {
 public:
  explicit TTCPClient(TComponent* AOwner = nullptr);
  ~TTCPClient() override;

  // Refused while open.
  const std::string& GetHost() const { return FHost; }
  void SetHost(const std::string& value);
  int GetPort() const { return FPort; }
  void SetPort(int value);
  // Milliseconds Open waits for the connection; 0: no limit but the system's own.
  int GetConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int value);
  // Milliseconds a Read waits for data / a Write for room; 0: one attempt only.
  int GetReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int value) { FReadTimeout = value; }
  int GetWriteTimeout() const { return FWriteTimeout; }
  void SetWriteTimeout(int value) { FWriteTimeout = value; }

  // The socket, -1 when not open.
  int GetSocket() const { return FSocket.load(); }
  // True once the peer has closed or reset the connection (until it is closed here).
  bool GetPeerGone() const { return FPeerError.load() != kPeerConnected; }

  // Bytes that can be read now; -1 when not open.
  int InQueCount() override;
  // Discards the bytes received and not yet read.
  void PurgeIn() override;
  // Nothing: bytes handed to a TCP connection cannot be taken back.
  void PurgeOut() override;
  // Writes all Count bytes, waiting for room up to WriteTimeout; returns the number written.
  int Write(const void* Buf, int Count) override;
  // Reads up to Count bytes, waiting for more up to ReadTimeout; returns the number read as soon
  // as Count bytes are there or the time is up. Nothing at all before the time is up raises
  // EComError; bytes already read are never dropped.
  int Read(void* Buf, int Count) override;

  // Raised on the event thread with DontSynchronize, so it may be replaced while one runs.
  TSharedEvent<TCommErrorEvent> OnError;

 protected:
  void OpenConn() override;
  void CloseConn() override;

 private:
  friend class TTCPEventThread;
  static constexpr int kPeerConnected = -1;

  // Called by the event thread, on the thread the notifications go to.
  void HandleEvent(bool received, bool peerGone);
  // Records what ended the connection (0 closed, else the error number); true the first time.
  bool NotePeerGone(int error);
  [[noreturn]] void RaisePeerGone() const;
  [[noreturn]] void RaiseFailure(const char* operation, int error) const;
  void StopEventThread();

  std::string FHost = "localhost";
  int FPort = 0;
  int FConnectTimeout = 5000;
  int FReadTimeout = 1000;
  int FWriteTimeout = 1000;
  std::atomic<int> FSocket{-1};
  std::atomic<int> FPeerError{kPeerConnected};
  TCriticalSection FReadLock;
  TCriticalSection FWriteLock;
  TCriticalSection FThreadLock;  // guards FEventThread
  std::unique_ptr<TTCPEventThread> FEventThread;
};

}  // namespace smskit
