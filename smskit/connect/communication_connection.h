// TCommunicationConnection: the abstract byte-stream transport every protocol client talks
// through. A transport implements InQueCount, PurgeIn, PurgeOut, Write and Read (and OpenConn /
// CloseConn), and calls DoOnRxChar when bytes arrive.
//
// Contract with a protocol client:
//  1. The client may replace OnRxChar at any time and restore the previous handler later; the
//     transport raises whichever handler is installed at the moment of the notification.
//  2. The client may change DontSynchronize at any time; the transport reads it each time it is
//     about to deliver a notification (false: on the main thread; true: on its own thread).
//  3. Within an OnRxChar notification with count n the client takes the bytes with Retrieve(n)
//     (or Read); bytes left unread are announced again by a later notification.
//  4. Send is called from the client's own thread; the transport serialises Write and Read.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "smskit/connect/log_connection.h"
#include "smskit/connect/shared_event.h"

namespace smskit {

// Count: the number of bytes that can be read now.
using TCommRxCharEvent = std::function<void(TObject* Sender, int Count)>;
// A transport's line error (OnError of the serial port and of the TCP client). Errors: 0 on a
// serial line (no line error status is read); the system's error number on a TCP connection.
using TCommErrorEvent = std::function<void(TObject* Sender, int Errors)>;

class TCommunicationConnection : public TLogConnection {
 public:
  explicit TCommunicationConnection(TComponent* AOwner = nullptr);

  // Bytes waiting to be read.
  virtual int InQueCount() = 0;
  // Discard received bytes not yet read / bytes queued for sending and not yet sent.
  virtual void PurgeIn() = 0;
  virtual void PurgeOut() = 0;
  // Send Count bytes; the number sent.
  virtual int Write(const void* Buf, int Count) = 0;
  // Read up to Count bytes; the number read.
  virtual int Read(void* Buf, int Count) = 0;

  // Logs s on channel 1, then writes it; what Write returns. The chunk is logged before the
  // write is tried, so a failed write still shows in the log.
  int Send(const std::string& s);
  // Reads up to count bytes and logs what was read on channel 2 (after a successful read).
  std::string Retrieve(int count);

  bool GetDontSynchronize() const { return FDontSynchronize.load(); }
  void SetDontSynchronize(bool value) { FDontSynchronize = value; }

  TSharedEvent<TCommRxCharEvent> OnRxChar;

 protected:
  // Raises OnRxChar; descendants override it to consume the bytes themselves.
  virtual void DoOnRxChar(int Count);

 private:
  std::atomic<bool> FDontSynchronize{false};
};

}  // namespace smskit
