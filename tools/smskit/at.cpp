// smskit at: open a GSM modem as TGSM for a model and send AT commands to it, printing each
// command's answer lines and result code.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm.h"
#include "smskit/platform/threads.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/device_options.h"

namespace smskit::tool {

namespace {

struct TATOptions {
  TDeviceOptions device;
  int timeout = 6000;
  std::vector<std::string> commands;
};

void RunAT(TATOptions& o, std::ostream& out) {
  // A CR, LF or Ctrl-Z would end the command and put what follows on the line as another one.
  for (const std::string& command : o.commands)
    for (unsigned char c : command)
      if (c < 0x20 || c == 0x7F)
        throw UsageError("COMMAND: '" + MaskATSecrets(command.substr(0, command.find_first_of("\r\n"))) +
                         "...' holds a control character; give each command as its own argument");
  TDeviceSession session(o.device, {}, [&](TGSM& gsm) { gsm.SetRecTimeout(o.timeout); });
  TGSM& gsm = session.GSM();
  for (const std::string& command : o.commands) {
    CheckSynchronize(0);  // what the worker has queued for the main thread meanwhile
    TStringList answer;
    const int code = gsm.SendATCommand(command, atfResultOK | atfAnswer, &answer);
    out << MaskATSecrets(command) << "\n";
    for (int i = 0; i < answer.GetCount(); ++i) out << "  " << MaskATSecrets(answer[i]) << "\n";
    out << "  result " << code << "\n";
  }
}

}  // namespace

void AddATCommand(CLI::App& app, std::ostream& out) {
  auto o = std::make_shared<TATOptions>();
  CLI::App* at = app.add_subcommand(
      "at", "Open a GSM modem for a model (PIN, registration, message format, indications) and send AT commands");
  o->device.AddOptions(*at);
  at->add_option("--timeout", o->timeout, "milliseconds to wait for each step of an answer")->capture_default_str();
  at->add_option("COMMAND", o->commands, "AT commands to send, one after the other")->required();
  at->callback([o, &out] { RunAT(*o, out); });
}

}  // namespace smskit::tool
