/*
 * Brings the simulated modem up from its configuration and model dialect, and gives other threads
 * access to its SIM, power and indication settings. The constructor fills all state before it
 * starts the line, whose reader thread then feeds incoming bytes to Receive. From then on the
 * methods here take Lock, and the destructor stops the line first.
 */
#include "sim/modem/modem_sim.h"

#include <string>
#include <utility>

#include "sim/modem/command_context.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

// --- construction

TModemSimulator::TModemSimulator(TModemConfig config) : Config(std::move(config)) {
  Dialect = FindModemDialect(Config.Model);
  // Dialect is dereferenced below, so an unknown model has to end construction here.
  if (!Dialect) throw Exception("Unknown modem model: " + Config.Model);
  Pin = Config.Pin;
  Sim = Pin.empty() ? simReady : simPin;
  PinLeft = Config.PinAttempts;
  Registration = Config.Registration;
  Signal = Config.SignalQuality;
  ServiceCentre = Config.ServiceCentre;
  CnmiRanges = Config.CnmiRanges.empty() ? Dialect->CnmiRanges : Config.CnmiRanges;
  ErrorMode = Config.ErrorMode;
  Format = Dialect->Pdu ? 0 : 1;
  for (std::string& m : Mem) m = Dialect->DefaultStorage;
  Storages["SM"].Slots.resize(static_cast<std::size_t>(Dialect->SmCapacity));
  Storages["ME"].Slots.resize(static_cast<std::size_t>(Dialect->MeCapacity));
  // Needs Sim and Registration set above, as the result depends on both.
  Reported = EffectiveRegistration();
  ReportedGprs = GprsRegistration();
  Saved = {ServiceCentre, {Csmp[0], Csmp[1], Csmp[2], Csmp[3]}, CsmpAbsoluteVp};
  // Comes last because Receive may run on the reader thread at once, while the constructor holds
  // no lock.
  Line.Start([this](std::string_view data) { Receive(data); });
}

TModemSimulator::~TModemSimulator() { Line.Stop(); }

std::string TModemSimulator::GetOwnNumber() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Config.OwnNumber;
}

void TModemSimulator::SetSimState(TSimState state) {
  std::lock_guard<std::mutex> guard(Lock);
  Sim = state;
  PinLeft = Config.PinAttempts;
  // Runs with Lock held, so it must not lock again: std::mutex is not recursive.
  UpdateRegistration();
}

TSimState TModemSimulator::GetSimState() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Sim;
}

void TModemSimulator::SetCnmiRanges(const std::string& ranges) {
  std::lock_guard<std::mutex> guard(Lock);
  CnmiRanges = ranges;
}

bool TModemSimulator::IsPoweredOff() const {
  std::lock_guard<std::mutex> guard(Lock);
  return PoweredOff;
}

void TModemSimulator::PowerOn() {
  std::lock_guard<std::mutex> guard(Lock);
  PoweredOff = false;
  // Input restarts at an empty command line; settings and storages keep their values.
  InputState = inCommand;
  LineBuffer.clear();
}

}  // namespace smskit
