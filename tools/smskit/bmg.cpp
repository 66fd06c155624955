// smskit bmg ...: a session with a BMG message gateway over TCP, one operation per command, in
// readable text or, with --json, JSON. The password comes from --password-file or the environment
// (SMSKIT_BMG_PASSWORD), never from the command line, and is masked in every log.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "smskit/bmg/bmg_client.h"
#include "smskit/connect/errors.h"
#include "smskit/netconnect/tcp_client.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/threads.h"
#include "smskit/util/aux_str.h"
#include "smskit/util/unicode.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/device_options.h"
#include "tools/smskit/log_options.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

namespace {

constexpr const char* kPasswordVariable = "SMSKIT_BMG_PASSWORD";
constexpr const char* kNewPasswordVariable = "SMSKIT_BMG_NEW_PASSWORD";

struct TBMGToolOptions {
  std::string Host = "127.0.0.1";
  int Port = 0;
  std::string User;
  std::string PasswordFile;
  std::string NewPasswordFile;
  bool Json = false;
  TToolLog Log;  // before the session, which logs to it
  TPumpUntilSignal* Stop = nullptr;  // for a command that runs until Ctrl-C
};

// The first line of `file`, or else the environment variable; UsageError when neither gives one.
std::string ReadSecret(const std::string& file, const char* variable, const char* option) {
  std::string secret;
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in) throw UsageError(std::string("cannot read ") + option + " " + file);
    std::getline(in, secret);
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  } else if (const char* value = std::getenv(variable)) {
    secret = value;
  } else {
    throw UsageError(std::string("give the password with ") + option + " or " + variable);
  }
  return secret;
}

// A text typed at the terminal (UTF-8) as the gateway's 8-bit text.
std::string GatewayText(const std::string& utf8) {
  std::string iso;
  if (!UTF8ToISO(utf8, iso)) throw UsageError("the text holds characters outside ISO 8859-1; send data with --hex");
  return iso;
}

std::string Data(const std::string& text, bool hex) {
  if (!hex) return GatewayText(text);
  const bool digits = text.size() % 2 == 0 &&
                      text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!digits) throw UsageError("--hex takes pairs of hexadecimal digits");
  return AuxStr::Hex2Bin(text);
}

Json ItemJson(const TRetrieveItem& item) {
  Json j;
  j["from"] = item.OA;
  j["to"] = item.DA;
  j["time"] = DateTimeToISO(item.Time);
  j["binary"] = item.Binary;
  if (item.Binary) {
    j["data"] = AuxStr::Bin2Hex(item.Text);
  } else {
    j["text"] = ISOToUTF8(item.Text);
  }
  j["param5"] = item.Param5High * 256 + item.Param5Low;
  j["param6"] = item.Param6;
  return j;
}

std::string Describe(const TRetrieveItem& item) {
  return "from " + item.OA + " to " + item.DA + " at " + DateTimeToISO(item.Time) + ": " +
         (item.Binary ? "hex " + AuxStr::Bin2Hex(item.Text) : ISOToUTF8(item.Text));
}

// An open session: the TCP link and the logged-in client, closed (logged out) at the end.
class TBMGToolSession {
 public:
  explicit TBMGToolSession(TBMGToolOptions& options) {
    if (options.Port <= 0 || options.Port > 65535) throw UsageError("--port takes the gateway's TCP port");
    if (options.User.empty()) throw UsageError("--user is required");
    const std::string password = ReadSecret(options.PasswordFile, kPasswordVariable, "--password-file");
    link_.SetHost(options.Host);
    link_.SetPort(options.Port);
    link_.SetLogger(options.Log.Logger());
    link_.SetLogName("tcp");
    client_.SetLogger(options.Log.Logger());
    client_.SetLogName("bmg");
    client_.SetComDevice(&link_);
    client_.GetParams().SetValue("USER", options.User);
    client_.GetParams().SetValue("PASSWORD", password);
    try {
      client_.Open();
    } catch (const EBMGError& e) {
      // A gateway older than 1.14 knows no DCS ENABLE; the session works all the same.
      if (!(e.ErrorCode == -1 && client_.GetActive())) throw;
    }
  }
  ~TBMGToolSession() {
    client_.Close();
    link_.Close();
  }
  TBMGToolSession(const TBMGToolSession&) = delete;
  TBMGToolSession& operator=(const TBMGToolSession&) = delete;

  TBMGClient& Client() { return client_; }

 private:
  TTCPClient link_;
  TBMGClient client_;
};

// Adds a command that opens a session and runs `work` on it.
CLI::App* AddSessionCommand(CLI::App& parent, const std::string& name, const std::string& description,
                            const std::shared_ptr<TBMGToolOptions>& options,
                            std::function<void(TBMGClient&)> work, bool untilSignal = false) {
  CLI::App* cmd = parent.add_subcommand(name, description);
  cmd->add_option("--host", options->Host, "The gateway's host")->capture_default_str();
  cmd->add_option("--port", options->Port, "The gateway's TCP port")->required();
  cmd->add_option("--user", options->User, "The user to log in as")->required();
  cmd->add_option("--password-file", options->PasswordFile,
                  std::string("File whose first line is the password (else $") + kPasswordVariable + ")");
  cmd->add_flag("--json", options->Json, "Print JSON");
  options->Log.AddOptions(*cmd);
  cmd->callback([options, work, untilSignal] {
    // Before the session starts its threads, so that they leave the signals to this one.
    std::unique_ptr<TPumpUntilSignal> stop;
    if (untilSignal) stop = std::make_unique<TPumpUntilSignal>();
    options->Stop = stop.get();
    TBMGToolSession session(*options);
    work(session.Client());
  });
  return cmd;
}

}  // namespace

void AddBMGCommands(CLI::App& app, std::ostream& out) {
  CLI::App& bmg = SubcommandGroup(app, "bmg", "A BMG message gateway: submit, retrieve, profiles, account");
  auto o = std::make_shared<TBMGToolOptions>();
  // The positional arguments of the chosen command.
  auto args = std::make_shared<std::vector<std::string>>(2);
  auto hex = std::make_shared<bool>(false);
  const auto print = [o, &out](const Json& json, const std::string& text) {
    if (o->Json) {
      out << json.dump() << "\n";
    } else if (!text.empty()) {
      out << text << "\n";
    }
    out.flush();
  };
  const auto arg = [args](std::size_t i) { return (*args)[i]; };
  // Positional arguments named "first,second" or "first", each described by its name.
  const auto positional = [args](CLI::App* cmd, const std::string& names) {
    const std::size_t comma = names.find(',');
    cmd->add_option(names.substr(0, comma), (*args)[0], "The " + names.substr(0, comma))->required();
    if (comma != std::string::npos)
      cmd->add_option(names.substr(comma + 1), (*args)[1], "The " + names.substr(comma + 1))->required();
  };

  CLI::App* submit = AddSessionCommand(bmg, "submit", "Submit a message to a number", o, [=](TBMGClient& c) {
    if (*hex) {
      c.smSubmitBin(arg(0), Data(arg(1), true));
    } else {
      c.smSubmit(arg(0), Data(arg(1), false));
    }
    print({{"submitted", true}, {"to", arg(0)}}, "submitted to " + arg(0));
  });
  positional(submit, "number,text");
  submit->add_flag("--hex", *hex, "The text is data in hexadecimal (SUBMIT BIN)");

  CLI::App* toProfile = AddSessionCommand(bmg, "submit-profile", "Submit a message to every number of a profile", o,
                                          [=](TBMGClient& c) {
                                            const int n = *hex ? c.smSubmitProfileBin(arg(0), Data(arg(1), true))
                                                               : c.smSubmitProfile(arg(0), Data(arg(1), false));
                                            print({{"profile", arg(0)}, {"result", n}},
                                                  "submitted to profile " + arg(0) + ": " + std::to_string(n));
                                          });
  positional(toProfile, "profile,text");
  toProfile->add_flag("--hex", *hex, "The text is data in hexadecimal (SUBMIT PROFILE BIN)");

  AddSessionCommand(bmg, "retrieve", "Retrieve the next waiting message", o, [=](TBMGClient& c) {
    std::unique_ptr<TRetrieveItem> item = c.smRetrieve();
    print(item ? ItemJson(*item) : Json(nullptr), item ? Describe(*item) : "no message waiting");
  });
  AddSessionCommand(bmg, "retrieve-all", "Retrieve every waiting message", o, [=](TBMGClient& c) {
    TRetrieveItems items;
    c.smRetrieveAll(items);
    Json all = Json::array();
    std::string text;
    for (int i = 0; i < items.GetCount(); ++i) {
      all.push_back(ItemJson(*items.GetItem(i)));
      text += (i > 0 ? "\n" : "") + Describe(*items.GetItem(i));
    }
    print(all, items.GetCount() == 0 ? "no message waiting" : text);
  });
  AddSessionCommand(bmg, "count", "Count the waiting messages", o, [=](TBMGClient& c) {
    const int n = c.smCount();
    print({{"count", n}}, std::to_string(n));
  });
  AddSessionCommand(bmg, "delete-all", "Delete every waiting message", o, [=](TBMGClient& c) {
    const int n = c.smDeleteAll();
    print({{"deleted", n}}, "deleted " + std::to_string(n));
  });
  AddSessionCommand(bmg, "watch", "Switch automatic delivery on and print each message as it arrives (Ctrl-C stops)",
                    o, [=, &out](TBMGClient& c) {
                      c.OnRxCommand = [=, &c](TObject*, const std::string& cmd) {
                        std::uint8_t code = 0;
                        TBMGParams params;
                        TBMG::RetrieveParams(cmd, code, params);
                        if (code != 69) return;
                        std::unique_ptr<TRetrieveItem> item = c.RetrieveItem(params);
                        print(ItemJson(*item), Describe(*item));
                      };
                      // A gateway that closes the connection ends the watch with an error.
                      bool gone = false;
                      auto* link = dynamic_cast<TTCPClient*>(c.GetComDevice());
                      if (link) link->OnError = [&gone](TObject*, int) { TThread::Synchronize([&gone] { gone = true; }); };
                      c.smRetrieveAut(true);
                      if (!o->Json) out << "watching; Ctrl-C stops" << std::endl;
                      o->Stop->Stop().Pump([&gone] { return gone; });
                      if (link) link->OnError = nullptr;
                      c.OnRxCommand = nullptr;
                      if (gone)
                        throw EComError("the gateway at " + o->Host + " port " + std::to_string(o->Port) +
                                        " closed the connection");
                      try {
                        c.smRetrieveAut(false);
                      } catch (const EBMGError&) {
                        // The session ends anyway; the gateway forgets the setting at the log-out.
                      }
                    }, true);
  AddSessionCommand(bmg, "profiles", "List the profiles", o, [=](TBMGClient& c) {
    TStringList list;
    c.smGetProfiles(list);
    Json names = Json::array();
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list[i]);
    print(names, list.GetText().empty() ? "no profiles" : list.GetText().substr(0, list.GetText().size() - 1));
  });
  CLI::App* users = AddSessionCommand(bmg, "users", "List the numbers of a profile", o, [=](TBMGClient& c) {
    TStringList list;
    c.smGetUsers(arg(0), list);
    Json numbers = Json::array();
    for (int i = 0; i < list.GetCount(); ++i) numbers.push_back(list[i]);
    print(numbers, list.GetText().empty() ? "no numbers" : list.GetText().substr(0, list.GetText().size() - 1));
  });
  positional(users, "profile");

  CLI::App& profile = SubcommandGroup(bmg, "profile", "Make, delete, copy and append profiles");
  struct TProfileCommand {
    const char* Name;
    const char* Description;
    const char* Args;
    std::function<void(TBMGClient&, const std::string&, const std::string&)> Run;
    const char* Done;
  };
  const TProfileCommand profileCommands[] = {
      {.Name = "new", .Description = "Make a profile with its first number", .Args = "profile,number",
       .Run = [](TBMGClient& c, const std::string& a, const std::string& b) { c.smNewProfile(a, b); },
       .Done = "profile made"},
      {.Name = "delete", .Description = "Delete a profile", .Args = "profile",
       .Run = [](TBMGClient& c, const std::string& a, const std::string&) { c.smDeleteProfile(a); },
       .Done = "profile deleted"},
      {.Name = "copy", .Description = "Copy a profile to a new one", .Args = "profile,new-profile",
       .Run = [](TBMGClient& c, const std::string& a, const std::string& b) { c.smCopyProfile(a, b); },
       .Done = "profile copied"},
      {.Name = "append", .Description = "Append the numbers of a second profile to a profile",
       .Args = "profile,second-profile",
       .Run = [](TBMGClient& c, const std::string& a, const std::string& b) { c.smAppendProfile(a, b); },
       .Done = "profile appended"},
  };
  for (const TProfileCommand& pc : profileCommands) {
    CLI::App* cmd = AddSessionCommand(profile, pc.Name, pc.Description, o, [=, run = pc.Run, done = std::string(pc.Done)](TBMGClient& c) {
      run(c, arg(0), arg(1));
      print({{"done", true}}, done);
    });
    positional(cmd, pc.Args);
  }

  CLI::App& user = SubcommandGroup(bmg, "user", "Add, delete and test the numbers of a profile");
  CLI::App* add = AddSessionCommand(user, "add", "Add a number to a profile", o, [=](TBMGClient& c) {
    c.smNewUser(arg(0), arg(1));
    print({{"done", true}}, "number added");
  });
  CLI::App* del = AddSessionCommand(user, "delete", "Delete a number from a profile", o, [=](TBMGClient& c) {
    c.smDeleteUser(arg(0), arg(1));
    print({{"done", true}}, "number deleted");
  });
  CLI::App* test = AddSessionCommand(user, "test", "Tell whether a number is in a profile", o, [=](TBMGClient& c) {
    const bool in = c.smUserExists(arg(0), arg(1));
    print({{"member", in}}, arg(1) + (in ? " is in " : " is not in ") + arg(0));
  });
  for (CLI::App* cmd : {add, del, test}) positional(cmd, "profile,number");

  CLI::App* password = AddSessionCommand(bmg, "password", "Change the user's password", o, [=](TBMGClient& c) {
    c.smChangePassword(ReadSecret(o->NewPasswordFile, kNewPasswordVariable, "--new-password-file"));
    print({{"done", true}}, "password changed");
  });
  password->add_option("--new-password-file", o->NewPasswordFile,
                       std::string("File whose first line is the new password (else $") + kNewPasswordVariable + ")");
  auto dcsValue = std::make_shared<int>(3);
  CLI::App* dcs = AddSessionCommand(bmg, "dcs", "Enable DCS reporting with a value (DCS ENABLE)", o, [=](TBMGClient& c) {
    c.smDCSEnable(static_cast<std::uint8_t>(*dcsValue));
    print({{"done", true}}, "DCS reporting set to " + std::to_string(*dcsValue));
  });
  dcs->add_option("value", *dcsValue, "0-255")->check(CLI::Range(0, 255))->required();
}

}  // namespace smskit::tool
