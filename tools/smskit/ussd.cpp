// smskit ussd CODE [--reply TEXT...]: a USSD request on a GSM modem (or the built-in simulated
// one) and the network's answers; each reply answers a menu the network sent.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "smskit/gsm/ussd.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/device_options.h"

namespace smskit::tool {
namespace {

struct TUSSDOptions {
  TDeviceOptions Device;
  std::string Code;
  std::vector<std::string> Replies;
  double Timeout = 30;
  bool Json = false;
};

void RunUSSD(TUSSDOptions& o, std::ostream& out) {
  if (!(o.Timeout > 0 && o.Timeout <= 3600)) throw UsageError("--timeout: seconds, more than 0 and at most 3600");
  TDeviceSession session(o.Device);
  TGSM& gsm = session.GSM();
  const int timeoutMs = static_cast<int>(o.Timeout * 1000);
  nlohmann::json answers = nlohmann::json::array();
  std::string request = o.Code;
  bool open = false;  // the last answer asks for a reply
  for (std::size_t next = 0;; ++next) {
    const TUSSDAnswer a = gsm.SendUSSD(request, timeoutMs);
    open = a.Status == usdFurtherAction;
    if (o.Json) {
      nlohmann::json j{{"request", request}, {"status", a.Status}, {"status_text", USSDStatusText(a.Status)}};
      if (a.HasText) j["text"] = a.Text;
      if (a.DCS >= 0) j["dcs"] = a.DCS;
      answers.push_back(j);
    } else {
      out << (a.HasText ? a.Text : std::string("(") + USSDStatusText(a.Status) + ")") << std::endl;
    }
    if (!open || next >= o.Replies.size()) break;
    request = o.Replies[next];
  }
  if (open) gsm.CancelUSSD();  // nobody is there to answer the menu
  if (o.Json)
    out << nlohmann::json{{"answers", answers}, {"session", open ? "cancelled" : "ended"}}.dump() << std::endl;
  else if (open)
    out << "(the network asked for a reply; the session is cancelled: give replies with --reply)" << std::endl;
}

}  // namespace

void AddUSSDCommand(CLI::App& app, std::ostream& out) {
  auto o = std::make_shared<TUSSDOptions>();
  CLI::App* cmd = app.add_subcommand(
      "ussd", "Send a USSD request (a code such as *100#) and print the network's answers; --reply answers a menu");
  o->Device.AddOptions(*cmd);
  cmd->add_option("CODE", o->Code, "the USSD code")->required()->check(CLI::Validator(
      [](std::string& code) { return code.empty() ? std::string("the USSD code is empty") : std::string(); }, "CODE"));
  cmd->add_option("--reply", o->Replies, "a reply to the menu the network answered with, in order (repeatable)")
      ->take_all();
  cmd->add_option("--timeout", o->Timeout, "seconds to wait for each answer")->capture_default_str();
  cmd->add_flag("--json", o->Json, "print JSON instead of text");
  cmd->callback([o, &out] { RunUSSD(*o, out); });
}

}  // namespace smskit::tool
