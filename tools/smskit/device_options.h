// The options every command that drives a GSM modem shares, and the open session they give:
//
//   TDeviceOptions device;
//   device.AddOptions(*command);        // --device/--model/--pin(-file)/--text-mode/--sim/--lock-dir/--log/--trace
//   ...
//   TDeviceSession session(device);     // after parsing: opens port and TGSM (and the simulator)
//   session.GSM().SendSMS(sms);
//
// The calling thread is the main thread of the TGSM: its events arrive through CheckSynchronize,
// which Pump() (and every command TGSM sends from this thread) services.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

#include "smskit/commconnect/comm.h"
#include "smskit/gsm/gsm.h"
#include "tools/smskit/log_options.h"

namespace smskit {
class TModemSimulator;
}

namespace smskit::tool {

struct TDeviceOptions {
  std::string Device;
  std::string Model = "TC35";
  std::string Pin;
  std::string PinFile;  // its first line is the PIN
  bool TextMode = false;
  bool Sim = false;  // a built-in simulated modem of the model instead of --device
  int SimNoise = 0;  // with --sim: vendor lines around the answer of every list and read
  std::string SimReports;  // with --sim: the outcome of each message that asks for a status report
  std::string LockDirectory = kSystemLockDirectory;
  TToolLog Log;

  void AddOptions(CLI::App& command);
  // The PIN from --pin, else --pin-file, else the SMSKIT_PIN environment variable, else none.
  // UsageError for a --pin-file that cannot be read or holds no PIN.
  std::string ThePIN() const;
  // How errors name the device: its path, or "simulated MODEL".
  std::string DeviceName() const;
};

class TDeviceSession {
 public:
  // Opens the port and the TGSM with `indications`, after `configure` has set whatever else the
  // command needs; raises EGSMError/EComError when the device does not come up, UsageError for
  // options that do not fit together.
  explicit TDeviceSession(TDeviceOptions& options, TGSMUnsolicitedIndications indications = {},
                          const std::function<void(TGSM&)>& configure = {});
  ~TDeviceSession();
  TDeviceSession(const TDeviceSession&) = delete;
  TDeviceSession& operator=(const TDeviceSession&) = delete;

  TGSM& GSM() { return gsm_; }
  // The built-in simulator with --sim, else nullptr.
  TModemSimulator* Simulator() { return sim_.get(); }

  // Runs the calls queued for this thread for up to `timeoutMs` (negative: until one ran).
  static bool Pump(int timeoutMs) { return CheckSynchronize(timeoutMs); }

 private:
  std::unique_ptr<TModemSimulator> sim_;
  // A lock directory of its own for the simulator's line, removed at the end.
  struct TTempDir {
    std::string Path;
    ~TTempDir();
  } simLocks_;
  TComm port_;
  TGSM gsm_;
};

// Waits for SIGINT and SIGTERM on a thread of its own from its construction on, for a command
// that runs until it is stopped. When a signal comes it runs the interrupt handler (which fails
// whatever command the session waits for, TGSM::Interrupt) and wakes the main loop, so that the
// command stops promptly in every state: idle, under a flood, in a read the device never answers.
// Create it before any thread the session starts, so that they leave the signals to it.
class TStopSignal {
 public:
  TStopSignal();
  ~TStopSignal();
  TStopSignal(const TStopSignal&) = delete;
  TStopSignal& operator=(const TStopSignal&) = delete;

  // Runs on the signal's thread when a signal comes (at once when one came already); nullptr
  // clears it. It must be safe to call from any thread.
  void SetInterrupt(std::function<void()> interrupt);
  // Whether a signal came, and which.
  bool Stopped() const;
  int Signal() const;
  // Runs the queued calls of this thread until a signal comes or `done` holds (checked after
  // each call); blocks in between.
  void Pump(const std::function<bool()>& done = {});

 private:
  struct TState;
  class TWaiter;
  std::unique_ptr<TState> state_;
};

// Runs the queued calls of this thread until SIGINT or SIGTERM arrives; blocks in between.
// Returns the signal. Create it before any thread the session starts, so that they leave the
// signals to it.
class TPumpUntilSignal {
 public:
  int Run() {
    stop_.Pump();
    return stop_.Signal();
  }
  TStopSignal& Stop() { return stop_; }

 private:
  TStopSignal stop_;
};

}  // namespace smskit::tool
