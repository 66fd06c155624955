// smskit sim hayes: the Hayes modem simulator on a pseudo-terminal, until interrupted.
// smskit dial: dial a number through a Hayes modem and report the outcome.
#include <iostream>
#include <memory>
#include <string>

#include "sim/hayes/hayes_sim.h"
#include "smskit/commconnect/modem.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/log_options.h"
#include "tools/smskit/sim.h"

namespace smskit::tool {

namespace {

struct THayesSimOptions {
  std::string answer = "CONNECT";
  int delay = 0;
  TToolLog log;
};

struct TDialOptions {
  std::string device;
  std::string number;
  int baud = 9600;
  std::string lockDir = kSystemLockDirectory;
  // -1 stands for "not given" and leaves the modem's own delays alone; 0 is a real value and means
  // no pause.
  int pause = -1;
  int timeout = 30000;
  TToolLog log;
};

void RunHayesSim(THayesSimOptions& o) {
  TStopSignals stop;  // before the simulator's threads start
  TLogger* logger = o.log.Logger();
  THayesModemSim sim;
  // The word none selects silence on the command line and is turned into an empty answer here.
  sim.SetDialAnswer(o.answer == "none" ? "" : o.answer);
  sim.SetDialDelay(std::chrono::milliseconds(o.delay));
  // The monitor keeps a bare pointer to the logger. That holds because the logger belongs to
  // `o.log`, which outlives the simulator declared in this function.
  if (logger) sim.SetMonitor([logger](int channel, std::string_view data) {
    logger->Log("HAYES", static_cast<std::uint8_t>(channel), std::string(data));
  });
  // endl flushes, so a program reading through a pipe gets the device path before Wait blocks.
  std::cout << sim.GetDevicePath() << std::endl;
  stop.Wait();
}

void RunDial(TDialOptions& o) {
  TBaudrate baud;
  // Checked before the modem exists, so a wrong rate never touches the device.
  if (!Int2BaudRate(o.baud, baud)) throw UsageError("--baud: no such bit rate: " + std::to_string(o.baud));
  TModem modem;
  modem.SetLogger(o.log.Logger());
  modem.SetLogName("MODEM");
  modem.SetDeviceName(o.device);
  modem.SetLockDirectory(o.lockDir);
  modem.SetBaudrate(baud);
  modem.SetPhoneNumber(o.number);
  modem.SetConnectTimeout(o.timeout);
  // One switch sets both delays: --pause 0 removes the wait before and after initialisation.
  if (o.pause >= 0) {
    modem.SetDelayBeforeInit(o.pause);
    modem.SetDelayAfterInit(o.pause);
  }
  modem.Open();  // raises the outcome: "Line is busy", "Cannot connect", ...
  // Reached only when Open did not throw; a failed dial leaves through the exception and gives a
  // failing exit status.
  std::cout << "connected to " << o.number << "\n";
  // Closed while the logger is still attached, so the traffic of hanging up is logged too.
  modem.Close();
  modem.SetLogger(nullptr);
}

}  // namespace

void AddHayesCommands(CLI::App& app) {
  CLI::App& sim = SubcommandGroup(app, "sim", "Run a device or peer simulator");
  // The callback holds a share of the options, because the parser fills them and runs it after
  // this function has returned.
  auto h = std::make_shared<THayesSimOptions>();
  CLI::App* hayes = sim.add_subcommand(
      "hayes", "A Hayes dial-up modem on a pseudo-terminal; prints the device to open, runs until interrupted");
  hayes->add_option("--answer", h->answer, "the answer to a dial command (none: stay silent)")
      ->check(CLI::IsMember({"CONNECT", "BUSY", "NO CARRIER", "NO DIALTONE", "none"}))
      ->capture_default_str();
  hayes->add_option("--delay", h->delay, "milliseconds before the dial answer")->capture_default_str();
  h->log.AddOptions(*hayes);
  hayes->callback([h] { RunHayesSim(*h); });

  auto d = std::make_shared<TDialOptions>();
  CLI::App* dial = app.add_subcommand("dial", "Dial a number through a Hayes modem; exit status 0 when connected");
  dial->add_option("--device", d->device, "the modem's serial device")->required();
  dial->add_option("--number", d->number, "the number to dial")->required();
  dial->add_option("--baud", d->baud, "bit rate")->capture_default_str();
  dial->add_option("--lock-dir", d->lockDir, "directory of the device lock files")->capture_default_str();
  dial->add_option("--pause", d->pause, "milliseconds before and after initialisation (default 500 and 1000)");
  dial->add_option("--timeout", d->timeout, "milliseconds to wait for the dial answer")->capture_default_str();
  d->log.AddOptions(*dial);
  dial->callback([d] { RunDial(*d); });
}

}  // namespace smskit::tool
