/*
 * Registers the options that modem commands share, opens a session from them, and turns SIGINT and
 * SIGTERM into an orderly stop. The session constructor rejects options that contradict each
 * other, sets up the port and the TGSM, then opens them; with --sim it first starts a simulator
 * and points the port at that device and at a lock directory made for it. The stop signal blocks
 * both signals and takes them with sigwait on a waiter thread, which shares one state with the
 * callers. Threads inherit the signal mask, so the stop signal has to exist before the session
 * starts any.
 */
#include "tools/smskit/device_options.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/threads.h"
#include "tools/smskit/commands.h"

namespace smskit::tool {

void TDeviceOptions::AddOptions(CLI::App& command) {
  std::string models;
  for (const char* name : GSMEquipmentShortName) models += std::string(models.empty() ? "" : ", ") + name;
  CLI::Option* device = command.add_option("--device", Device, "the modem's serial device (or --sim)");
  command.add_option("--model", Model, "equipment model (" + models + ")")->capture_default_str();
  CLI::Option* pin = command.add_option(
      "--pin", Pin,
      "the SIM's PIN; every user of this machine can read it in the process list: prefer --pin-file or the "
      "SMSKIT_PIN environment variable (with --sim: the simulated SIM asks for it)");
  command.add_option("--pin-file", PinFile, "a file whose first line is the SIM's PIN")->excludes(pin);
  command.add_flag("--text-mode", TextMode, "exchange messages in text mode instead of PDU mode");
  // The exclusion catches both options given together; the session constructor also catches
  // neither being given.
  command.add_flag("--sim", Sim, "drive a built-in simulated modem of the model instead of --device")->excludes(device);
  command.add_option("--sim-noise", SimNoise,
                     "with --sim: N vendor lines (^RSSI, ^BOOT, ^MODE, +CIEV) before and inside the answer of every "
                     "message list and read, as some devices send them")
      ->check(CLI::Range(0, 100000));
  command.add_option("--sim-reports", SimReports,
                     "with --sim: what becomes of each message that asks for a status report, in turn: delivered, "
                     "retry (recipient busy, then delivered) or failed[:TP-ST], comma-separated; delivered after "
                     "the last");
  command.add_option("--lock-dir", LockDirectory, "directory of the device lock files")->capture_default_str();
  Log.AddOptions(command);
}

// The environment is read only when neither option is set: a --pin-file that fails raises an error
// and does not fall back to SMSKIT_PIN.
std::string TDeviceOptions::ThePIN() const {
  if (!Pin.empty() || PinFile.empty()) {
    if (!Pin.empty()) return Pin;
    const char* env = std::getenv("SMSKIT_PIN");
    return env ? env : "";
  }
  std::ifstream file(PinFile);
  std::string line;
  if (!file) throw UsageError("--pin-file: cannot read " + PinFile);
  std::getline(file, line);
  // getline drops only the newline, so a CRLF file would otherwise give "1234\r" as the PIN.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw UsageError("--pin-file: " + PinFile + " holds no PIN on its first line");
  return line;
}

std::string TDeviceOptions::DeviceName() const { return Sim ? "simulated " + Model : Device; }

// When this constructor throws, ~TDeviceSession does not run, but the members already built are
// destroyed, which removes the simulator and its lock directory.
TDeviceSession::TDeviceSession(TDeviceOptions& o, TGSMUnsolicitedIndications indications,
                               const std::function<void(TGSM&)>& configure) {
  TGSMEquipment eq;
  try {
    eq = Str2GMSEquipment(o.Model);
  } catch (const EGSMError&) {
    throw UsageError("--model: no such equipment: " + o.Model);
  }
  // True when both or neither are given: --sim with a path compares true with true, no option at
  // all false with false.
  if (o.Sim == !o.Device.empty()) throw UsageError("give either --device PATH or --sim");
  if (!o.Sim && (!o.SimReports.empty() || o.SimNoise > 0)) throw UsageError("--sim-reports and --sim-noise need --sim");
  const std::uint8_t format = o.TextMode ? kSMSFormatText : kSMSFormatPDU;
  if (!SupportedSMSFormats(eq).Contains(format))
    throw UsageError(std::string(GSMEquipmentShortName[eq]) + (o.TextMode ? " has no text mode" : " has no PDU mode"));
  const std::string pin = o.ThePIN();
  std::string device = o.Device;
  std::string lockDirectory = o.LockDirectory;
  if (o.Sim) {
    TModemConfig config;
    config.Model = GSMEquipmentShortName[eq];
    config.Pin = pin;  // the simulated SIM asks for the PIN given
    if (!o.SimReports.empty() && !ParseReportOutcomes(o.SimReports, config.ReportOutcomes))
      throw UsageError("--sim-reports: delivered, retry or failed[:0x40-0x7F], comma-separated: " + o.SimReports);
    sim_ = std::make_unique<TModemSimulator>(config);
    if (o.SimNoise > 0)
      for (const char* match : {"AT+CMGL*", "AT+CMGR*"}) sim_->NoiseDuring(match, static_cast<std::size_t>(o.SimNoise));
    device = sim_->GetDevicePath();
    // mkdtemp replaces the X's in place, so pattern then holds the real path. It is stored in
    // simLocks_ only after success, so the destructor removes nothing but a directory made here.
    std::string pattern = (std::filesystem::temp_directory_path() / "smskit-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    lockDirectory = simLocks_.Path = pattern;
  }
  port_.SetLogger(o.Log.Logger());
  port_.SetLogName("GSM");
  port_.SetDeviceName(device);
  port_.SetLockDirectory(lockDirectory);
  // gsm_ only borrows port_. It is declared after port_ and so destroyed before it; the lock
  // directory and the simulator go last.
  gsm_.SetCOMDevice(&port_);
  gsm_.SetEquipment(eq);
  gsm_.SetSMSFormat(format);
  gsm_.SetPIN(pin);
  gsm_.SetUnsolicitedIndication(indications);
  gsm_.SetDefaults();
  // Runs after the settings above and before Open, so a command can change them but cannot talk to
  // the device yet.
  if (configure) configure(gsm_);
  // The device's errors name it: the library's say what failed, not on which line.
  try {
    gsm_.Open();
  } catch (const EGSMError& e) {
    throw EGSMError(o.DeviceName() + ": " + e.what());
  } catch (const EComError& e) {
    throw EComError(o.DeviceName() + ": " + e.what());
  }
}

TDeviceSession::~TDeviceSession() {
  try {
    // An exception leaving a destructor would end the process, hence the catch-all. The TGSM
    // closes first, as it talks through the port.
    gsm_.Close();
    port_.Close();
  } catch (...) {
    // Leaving anyway; the device is released with the objects.
  }
  port_.SetLogger(nullptr);
}

TDeviceSession::TTempDir::~TTempDir() {
  // The error_code overload reports a failed removal without throwing; Path is empty unless a
  // simulator was set up.
  std::error_code ignored;
  if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
}

// The thread that waits for the signal; a TThread, so that waiting for it on the main thread
// keeps running the calls it queued.
class TStopSignal::TWaiter : public TThread {
 public:
  explicit TWaiter(TState* state) : state_(state) {}

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  TState* state_;
};

// Lock guards Interrupt, Thread and HaveThread, and ties Signal to Interrupt. Signal is atomic as
// well because Stopped() and Signal() read it without the lock.
struct TStopSignal::TState {
  sigset_t Signals;
  sigset_t Previous;
  std::mutex Lock;
  std::function<void()> Interrupt;
  std::atomic<int> Signal{0};
  bool HaveThread = false;
  pthread_t Thread{};
  std::unique_ptr<TWaiter> Waiter;
};

void TStopSignal::TWaiter::Execute() {
  TState& st = *state_;
  {
    std::lock_guard<std::mutex> hold(st.Lock);
    // Pairs with TerminatedSet: once HaveThread is set, a request to end arrives as a signal;
    // before that, only the check of Terminated() below can notice it.
    st.Thread = pthread_self();
    st.HaveThread = true;
  }
  if (Terminated()) return;
  int s = 0;
  // Both signals are blocked in this thread, so one that arrives before this call stays pending
  // and is taken here.
  sigwait(&st.Signals, &s);
  if (Terminated()) return;  // woken to end
  std::function<void()> interrupt;
  {
    // Recording the signal and copying the handler under one lock matches SetInterrupt: a handler
    // set before this is run here, one set after it is run there, so none is missed.
    std::lock_guard<std::mutex> hold(st.Lock);
    st.Signal = s;
    interrupt = st.Interrupt;
  }
  if (interrupt) interrupt();
  Synchronize([] {});  // wakes the main loop
}

void TStopSignal::TWaiter::TerminatedSet() {
  TState& st = *state_;
  std::lock_guard<std::mutex> hold(st.Lock);
  if (st.HaveThread) pthread_kill(st.Thread, SIGTERM);
}

TStopSignal::TStopSignal() : state_(std::make_unique<TState>()) {
  sigemptyset(&state_->Signals);
  sigaddset(&state_->Signals, SIGINT);
  sigaddset(&state_->Signals, SIGTERM);
  // Must come before Start(): the waiter inherits this mask, and sigwait needs the signals
  // blocked.
  pthread_sigmask(SIG_BLOCK, &state_->Signals, &state_->Previous);
  state_->Waiter = std::make_unique<TWaiter>(state_.get());
  state_->Waiter->Start();
}

// The thread uses the state until WaitFor returns, so nothing is freed earlier. The mask belongs
// to the calling thread, so destroy the object on the thread that created it.
TStopSignal::~TStopSignal() {
  state_->Waiter->Terminate();
  state_->Waiter->WaitFor();
  state_->Waiter.reset();
  // A second signal while closing ends the process the ordinary way.
  pthread_sigmask(SIG_SETMASK, &state_->Previous, nullptr);
}

void TStopSignal::SetInterrupt(std::function<void()> interrupt) {
  bool now;
  {
    std::lock_guard<std::mutex> hold(state_->Lock);
    state_->Interrupt = interrupt;
    now = state_->Signal != 0;
  }
  // Called outside the lock, so that a handler which calls SetInterrupt itself does not deadlock.
  if (now && interrupt) interrupt();
}

bool TStopSignal::Stopped() const { return state_->Signal != 0; }
int TStopSignal::Signal() const { return state_->Signal; }

// Both conditions are checked before the first wait too, so a signal that came earlier returns at
// once.
void TStopSignal::Pump(const std::function<bool()>& done) {
  while (!Stopped() && !(done && done())) CheckSynchronize(-1);
}

}  // namespace smskit::tool
