// smskit ucp submit|listen|test: an SMS centre over EMI/UCP, on TCP (--host/--port) or on a serial
// line (--device). The password comes from --password-file or SMSKIT_UCP_PASSWORD, never from the
// command line, where every user of the machine could read it; the logs show it as asterisks.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "smskit/commconnect/comm.h"
#include "smskit/connect/helpers.h"
#include "smskit/emi/emi_client.h"
#include "smskit/netconnect/tcp_client.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/sysutils.h"
#include "smskit/platform/threads.h"
#include "smskit/util/unicode.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/log_options.h"
#include "tools/smskit/sim.h"

namespace smskit::tool {

namespace {

constexpr const char* kUCPPasswordVariable = "SMSKIT_UCP_PASSWORD";

// Each subcommand owns one of these. CLI11 keeps references to the fields passed to AddOptions and
// writes them while parsing, so the object must stay at its address until the command has run.
struct TUCPOptions {
  std::string Host = "127.0.0.1";
  // 0 means not given: the range check on --port starts at 1, so a user cannot enter it, and
  // TUCPSession tests for it.
  int Port = 0;
  std::string Device;  // a serial line instead of TCP
  std::string LockDirectory = kSystemLockDirectory;
  std::string User;
  std::string PasswordFile;
  int Timeout = 10;  // seconds a request waits for its answer
  TToolLog Log;

  void AddOptions(CLI::App& cmd) {
    cmd.add_option("--host", Host, "The SMS centre's host")->capture_default_str();
    cmd.add_option("--port", Port, "The SMS centre's TCP port")->check(CLI::Range(1, 65535));
    cmd.add_option("--device", Device, "A serial line to the SMS centre instead of TCP");
    cmd.add_option("--lock-dir", LockDirectory, "Directory of the serial line's lock file")->capture_default_str();
    cmd.add_option("--user", User, "Log in with this address (none: no log-in, a keep-alive instead)");
    cmd.add_option("--password-file", PasswordFile,
                   std::string("File whose first line is the password (else the environment variable ") +
                       kUCPPasswordVariable + ")")
        ->type_name("FILE");
    cmd.add_option("--timeout", Timeout, "Seconds a request waits for the centre's answer")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    Log.AddOptions(cmd);
  }
};

// A password file wins over the environment variable, even when its first line is empty. An unset
// variable gives an empty password, not an error.
std::string UCPPassword(const TUCPOptions& o) {
  if (!o.PasswordFile.empty()) {
    std::ifstream in(o.PasswordFile);
    if (!in) throw UsageError("cannot read the password file " + o.PasswordFile);
    std::string line;
    std::getline(in, line);
    // getline takes off the line feed but leaves the carriage return of a file with CRLF line
    // ends: "abc\r\n" arrives as "abc\r" and would be sent as a wrong password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const char* env = std::getenv(kUCPPasswordVariable);
  return env ? env : "";
}

// The transport and the client, opened (logged in) on construction.
class TUCPSession {
 public:
  // Both layers are set up completely before Open, which uses the transport, the time limits and
  // the parameters. With --device, the host and port are ignored. If something here throws, the
  // destructor body does not run and only the members are destroyed.
  explicit TUCPSession(TUCPOptions& o) {
    if (o.Device.empty() && o.Port == 0) throw UsageError("give --port (and --host) or --device");
    if (!o.Device.empty()) {
      auto comm = std::make_unique<TComm>();
      comm->SetDeviceName(o.Device);
      comm->SetLockDirectory(o.LockDirectory);
      Transport = std::move(comm);
    } else {
      auto tcp = std::make_unique<TTCPClient>();
      tcp->SetHost(o.Host);
      tcp->SetPort(o.Port);
      // The option is in seconds, the setters take milliseconds: the default 10 becomes 10000, and
      // the largest value, 3600, becomes 3600000, which still fits an int.
      tcp->SetConnectTimeout(o.Timeout * 1000);
      Transport = std::move(tcp);
    }
    Transport->SetLogger(o.Log.Logger());
    Transport->SetLogName(o.Device.empty() ? "tcp" : "serial");
    Client.SetLogger(o.Log.Logger());
    Client.SetLogName("ucp");
    Client.SetComDevice(Transport.get());
    Client.SetRecTimeout(o.Timeout * 1000);
    Client.GetParams().SetValue("USER", o.User);
    Client.GetParams().SetValue("PASSWORD", UCPPassword(o));
    Client.GetParams().SetValue("SMT_INT_PREFIX", "00");
    // With no user there is no log-in, so another keep-alive command is chosen; with a user the
    // client keeps its own default.
    if (o.User.empty()) Client.GetParams().SetValue("SMT_KEEPALIVE_CMD", "31");
    Client.Open();
  }
  // The client is closed while its transport still exists, then both are detached from each other
  // and from the logger, which comes from the caller's options and not from the session.
  ~TUCPSession() {
    Client.Close();
    Client.SetComDevice(nullptr);
    Client.SetLogger(nullptr);
    Transport->SetLogger(nullptr);
  }

  // Declared before Client so that it is destroyed after it: the client holds a plain pointer to
  // the transport, also when the constructor throws half way.
  std::unique_ptr<TCommunicationConnection> Transport;
  TEMIClient Client;
};

// A zero time stands for "no time" and would otherwise print as a real date.
std::string ShowTime(TDateTime t) { return t == 0 ? "none" : DateTimeToStr(t); }

const char* StatusText(int dst) {
  switch (dst) {
    case 0: return "delivered";
    case 1: return "buffered";
    case 2: return "not delivered";
    default: return "unknown status";
  }
}

void PrintNotification(std::ostream& out, const TRetrieveDeliveryNotificationItem& n) {
  out << "notification: " << StatusText(n.Dst) << " to " << n.AdC << " (" << GetReasonString(n.Rsn) << ") at "
      << ShowTime(n.DSCTS) << std::endl;
}

// Text and Hex exclude each other on the command line; RunSubmit takes the binary path whenever
// Hex is not empty. An empty Validity leaves the message's own default in place.
struct TSubmitOptions {
  std::string To;
  std::string Text;
  std::string Hex;
  bool Notify = false;
  bool WaitNotification = false;
  std::string Validity;
};

// Refusals and failures leave as exceptions: the tool prints their text and exits with 1.
void RunSubmit(TUCPOptions& o, const TSubmitOptions& s, std::ostream& out) {
  TEMISubmitMessage m;
  m.Destination = s.To;
  if (!s.Hex.empty()) {
    try {
      // "00FF" becomes the two bytes 00 and FF. A bad digit is turned into a usage error here,
      // before any connection is made.
      m.Msg = Hex2Bin(s.Hex);
    } catch (const EConvertError&) {
      throw UsageError("--hex takes pairs of hexadecimal digits");
    }
    m.Binary = true;
  } else {
    TextSubmit(s.Text, m);
  }
  // Waiting implies asking: without the request the centre would have no reason to send what the
  // wait is for.
  if (s.Notify || s.WaitNotification) m.NotificationType = 3;  // delivered and not delivered
  if (!s.Validity.empty()) m.Validity = ParseDuration(s.Validity);

  std::unique_ptr<TRetrieveDeliveryNotificationItem> note;  // before the session, whose handler sets it
  TDateTime scts = 0;
  TUCPSession session(o);
  // Answers to the tool's own commands (result is true) and other operations are passed over, and
  // the first notification that fits is kept. The lambda refers to locals, so those it sets must
  // outlive the session.
  session.Client.OnRxCommand = [&](TObject*, std::uint8_t ot, std::uint8_t, bool result, const std::string& data) {
    if (result || ot != kOTNotification || note) return;
    auto item = GetDeliveryNotificationItem(data);
    // While scts is 0 the time stamp of the submitted message is not known yet, so there is
    // nothing to compare and the notification is taken. Later the stamp must match, which keeps
    // out notifications for earlier messages to the same user.
    if (scts == 0 || item->SCTS == scts) note = std::move(item);
  };
  scts = session.Client.smSubmitMessage(m);
  out << "accepted: " << ShowTime(scts) << std::endl;
  if (!s.WaitNotification) return;
  // The wait is six times the request timeout: 60 s by default, 12 s with --timeout 2.
  const int waitSeconds = o.Timeout * 6;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    // Rounded up, so that a remainder of 0.4 ms waits 1 ms; rounded down it would be 0 and end the
    // loop before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    // Tested before waiting, because the notification may already have come during the submit.
    if (note || left <= 0) break;
    CheckSynchronize(static_cast<int>(left));
  }
  if (!note) throw EComError("no notification came within " + std::to_string(waitSeconds) + " s");
  PrintNotification(out, *note);
  // Thrown after the notification is printed, so the user gets both the line and a failing exit
  // status. "Buffered" (1) is no failure: the command ends normally on it.
  if (note->Dst == 2) throw EEMIError(note->Rsn, "the message was not delivered: " + GetReasonString(note->Rsn));
}

// A failed connection or log-in throws in the session's constructor, so the output line is reached
// only with an open session. It is printed before the refusal is thrown.
void RunTest(TUCPOptions& o, std::ostream& out) {
  TUCPSession session(o);
  const bool alive = session.Client.smTestConnection();
  out << (o.User.empty() ? "connected" : "logged in as " + o.User) << "; keep-alive "
      << (alive ? "answered" : "refused") << std::endl;
  if (!alive) throw EComError("the SMS centre refused the keep-alive");
}

// The loop waits for events and sends a keep-alive when one is due, until stop or failure is set.
// Other threads change these two through Synchronize, which hands the change to the
// CheckSynchronize calls made here; that is why they are plain variables without a lock.
void RunListen(TUCPOptions& o, int keepAliveSeconds, bool json, std::ostream& out) {
  TStopSignals signals;  // before any thread starts
  bool stop = false;
  std::string failure;    // before the session, whose handlers set it until it is gone
  TUCPSession session(o);
  session.Client.OnRxCommand = [&](TObject*, std::uint8_t ot, std::uint8_t, bool result, const std::string& data) {
    if (result) return;
    if (ot == kOTDeliver) {
      auto m = GetDeliverySMItem(data);
      const std::string text = DeliveredText(*m);
      // dump() without an indent escapes line breaks inside the text, so a message of two lines
      // still gives one line of output. endl flushes it, which a reader at the other end of a pipe
      // depends on.
      if (json)
        out << nlohmann::json{{"type", "message"}, {"from", m->OAdC}, {"to", m->AdC}, {"scts", DateTimeToISO(m->SCTS)},
                              {"binary", m->Binary}, {"text", text}}
                   .dump()
            << std::endl;
      else out << "message from " << m->OAdC << " to " << m->AdC << " at " << ShowTime(m->SCTS) << ": " << text << std::endl;
    } else if (ot == kOTNotification) {
      auto n = GetDeliveryNotificationItem(data);
      if (json)
        out << nlohmann::json{{"type", "notification"}, {"to", n->AdC}, {"status", StatusText(n->Dst)},
                              {"reason", GetReasonString(n->Rsn)}, {"scts", DateTimeToISO(n->SCTS)},
                              {"delivered", DateTimeToISO(n->DSCTS)}}
                   .dump()
            << std::endl;
      else PrintNotification(out, *n);
    }
  };
  // On a serial line the cast gives null and no such handler is set; there a failed keep-alive is
  // what reports a silent centre.
  if (auto* tcp = dynamic_cast<TTCPClient*>(session.Transport.get())) {
    tcp->OnError = [&](TObject*, int) {
      TThread::Synchronize([&] { failure = "the SMS centre closed the connection"; });
    };
  }
  // Waits for the signal so that the main loop need not. It refers to locals of this function and
  // must be joined before they go.
  std::thread waiter([&] {
    signals.Wait();
    TThread::Synchronize([&] { stop = true; });
  });
  out << "listening; Ctrl-C stops" << std::endl;
  const auto interval = std::chrono::seconds(keepAliveSeconds);
  auto next = std::chrono::steady_clock::now() + interval;
  while (!stop && failure.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
    // Never below 0 when the keep-alive is overdue: a negative value has another meaning, as the
    // -1 further down, which waits with no time limit.
    CheckSynchronize(static_cast<int>(std::max<long long>(left, 0)));
    // Events may have run during the wait, so both flags are tested again: no keep-alive goes out
    // on a connection just reported closed. An early return from the wait simply goes round again.
    if (stop || !failure.empty() || std::chrono::steady_clock::now() < next) continue;
    if (!session.Client.smTestConnection()) failure = "the SMS centre does not answer the keep-alive";
    // Counted from the end of the exchange, so a slow answer delays the next keep-alive and they
    // never pile up.
    next = std::chrono::steady_clock::now() + interval;
  }
  // After a failure the waiter is still blocked, so it gets the signal itself. Its change to stop
  // must then be run from here; joining first would leave both threads waiting for each other.
  if (!stop) {
    pthread_kill(waiter.native_handle(), SIGTERM);
    while (!stop) CheckSynchronize(-1);
  }
  waiter.join();
  if (!failure.empty()) throw EComError(failure);
}

}  // namespace

// The callbacks run during parsing, after this function has returned. They therefore share
// ownership of their options by value, while `out` is held by reference and must outlive the
// parsing.
void AddUCPCommands(CLI::App& app, std::ostream& out) {
  CLI::App& ucp = SubcommandGroup(app, "ucp", "An SMS centre over EMI/UCP (TCP or a serial line)");

  auto submitOptions = std::make_shared<TUCPOptions>();
  auto submit = std::make_shared<TSubmitOptions>();
  CLI::App* cmd = ucp.add_subcommand("submit", "Submit a message; prints the centre's time stamp");
  submitOptions->AddOptions(*cmd);
  cmd->add_option("--to", submit->To, "Recipient (+international, #short number, or as the centre writes it)")->required();
  auto* text = cmd->add_option("--text", submit->Text, "Text (UTF-8; outside the GSM alphabet it goes as UCS-2)");
  auto* hex = cmd->add_option("--hex", submit->Hex, "Binary data as hexadecimal");
  text->excludes(hex);
  cmd->add_flag("--notify", submit->Notify, "Ask for delivery notifications");
  cmd->add_flag("--wait-notification", submit->WaitNotification, "Wait for the notification and print it");
  cmd->add_option("--validity", submit->Validity, "Validity period (90s, 30m, 12h, 2d)");
  cmd->callback([submitOptions, submit, text, hex, &out] {
    // excludes() refuses both options together but not the absence of both. count() tells an
    // absent option from an empty one, so --text '' is accepted.
    if (text->count() == 0 && hex->count() == 0) throw UsageError("give --text or --hex");
    RunSubmit(*submitOptions, *submit, out);
  });

  auto listenOptions = std::make_shared<TUCPOptions>();
  // Set before the option is added, since capture_default_str takes the value shown in the help
  // from it.
  auto keepAlive = std::make_shared<int>(60);
  auto json = std::make_shared<bool>(false);
  cmd = ucp.add_subcommand("listen", "Stay logged in and print every delivered message and notification");
  listenOptions->AddOptions(*cmd);
  cmd->add_option("--keepalive", *keepAlive, "Seconds between keep-alives")->check(CLI::Range(1, 86400))->capture_default_str();
  cmd->add_flag("--json", *json, "One JSON object a line");
  cmd->callback([listenOptions, keepAlive, json, &out] { RunListen(*listenOptions, *keepAlive, *json, out); });

  auto testOptions = std::make_shared<TUCPOptions>();
  cmd = ucp.add_subcommand("test", "Log in and send a keep-alive; the exit status tells");
  testOptions->AddOptions(*cmd);
  cmd->callback([testOptions, &out] {
    RunTest(*testOptions, out);
  });
}

}  // namespace smskit::tool
