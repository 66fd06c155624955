// A test fixture: a TGSM on a TComm on the simulated modem of a chosen model, with the port's
// lock files in a scratch directory. Tests add their own event handlers and start-up steps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/commconnect/comm.h"
#include "smskit/gsm/gsm.h"
#include "testing/test_support.h"

namespace smskit::test {

class TGSMSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { Port.SetLockDirectory(TempDir.String()); }
  void TearDown() override {
    GSM.Close();
    Port.Close();
  }
  // A fresh simulator of model `eq` (after closing what was open), with the TGSM pointed at it
  // and collecting the unsolicited lines; the TGSM is not opened yet.
  void StartSimulator(TGSMEquipment eq, TModemConfig config = {}) {
    GSM.Close();
    Port.Close();
    config.Model = GSMEquipmentShortName[eq];
    Sim = std::make_unique<TModemSimulator>(config);
    Port.SetDeviceName(Sim->GetDevicePath());
    GSM.SetCOMDevice(&Port);
    GSM.SetEquipment(eq);
    GSM.OnUnsolicitedLine = [this](TObject*, const std::string& line) { Unsolicited.push_back(line); };
  }
  // Lets the main loop consume every line that has arrived.
  void Drain() { ASSERT_TRUE(PumpUntil([&] { return GSM.RxBufferLength() == 0; })); }

  TScratchDir TempDir{"smskit-gsm"};
  std::unique_ptr<TModemSimulator> Sim;
  TComm Port;
  TGSM GSM;
  std::vector<std::string> Unsolicited;
};

}  // namespace smskit::test
