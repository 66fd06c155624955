// smskit at: open a GSM modem as TGSM for a model and send AT commands to it, printing each
// command's answer lines and result code.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/modem_sim.h"
#include "smskit/commconnect/comm.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm.h"
#include "smskit/platform/threads.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/log_options.h"

namespace smskit::tool {

namespace {

struct TATOptions {
  std::string device;
  bool sim = false;
  std::string model = "TC35";
  std::string pin;
  std::string lockDir = kSystemLockDirectory;
  int timeout = 6000;
  std::vector<std::string> commands;
  TToolLog log;
};

// A lock directory of our own for the simulator's pseudo-terminal, removed afterwards.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "smskit-at-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    Path = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string Path;
};

void RunAT(TATOptions& o, std::ostream& out) {
  TGSMEquipment eq;
  try {
    eq = Str2GMSEquipment(o.model);
  } catch (const EGSMError&) {
    throw UsageError("--model: no such equipment: " + o.model);
  }
  if (o.sim == !o.device.empty()) throw UsageError("give either --device PATH or --sim");

  std::unique_ptr<TModemSimulator> sim;
  std::unique_ptr<TTempDir> simLocks;
  std::string device = o.device;
  std::string lockDir = o.lockDir;
  if (o.sim) {
    TModemConfig config;
    config.Model = GSMEquipmentShortName[eq];
    config.Pin = o.pin;  // the simulated SIM asks for the PIN given
    sim = std::make_unique<TModemSimulator>(config);
    simLocks = std::make_unique<TTempDir>();
    device = sim->GetDevicePath();
    lockDir = simLocks->Path;
  }

  TComm port;
  port.SetLogger(o.log.Logger());
  port.SetLogName("GSM");
  port.SetDeviceName(device);
  port.SetLockDirectory(lockDir);
  {
    TGSM gsm;
    gsm.SetCOMDevice(&port);
    gsm.SetEquipment(eq);
    gsm.SetDefaults();
    gsm.SetPIN(o.pin);
    gsm.SetRecTimeout(o.timeout);
    gsm.Open();
    for (const std::string& command : o.commands) {
      CheckSynchronize(0);  // what the worker has queued for the main thread meanwhile
      TStringList answer;
      const int code = gsm.SendATCommand(command, atfResultOK | atfAnswer, &answer);
      out << MaskATSecrets(command) << "\n";
      for (int i = 0; i < answer.GetCount(); ++i) out << "  " << MaskATSecrets(answer[i]) << "\n";
      out << "  result " << code << "\n";
    }
    gsm.Close();
  }
  port.Close();
  port.SetLogger(nullptr);
}

}  // namespace

void AddATCommand(CLI::App& app, std::ostream& out) {
  auto o = std::make_shared<TATOptions>();
  CLI::App* at = app.add_subcommand(
      "at", "Open a GSM modem for a model (PIN, registration, message format, indications) and send AT commands");
  at->add_option("--device", o->device, "the modem's serial device");
  at->add_flag("--sim", o->sim, "use a built-in simulated modem of the model instead of a device");
  at->add_option("--model", o->model, "equipment model (A1, M1, M20, GM12, Nokia6210, Nokia6650, Nokia9110, M35, "
                                      "S25, T260, WaveCom, TC35, Fasttrack)")
      ->capture_default_str();
  at->add_option("--pin", o->pin, "the SIM's PIN (with --sim: the simulated SIM asks for it)");
  at->add_option("--lock-dir", o->lockDir, "directory of the device lock files")->capture_default_str();
  at->add_option("--timeout", o->timeout, "milliseconds to wait for each step of an answer")->capture_default_str();
  at->add_option("COMMAND", o->commands, "AT commands to send, one after the other")->required();
  o->log.AddOptions(*at);
  at->callback([o, &out] { RunAT(*o, out); });
}

}  // namespace smskit::tool
