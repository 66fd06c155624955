// A BMG client on the simulated gateway over loopback TCP, with every log chunk of the client and
// of its transport recorded and the prescribed pauses taken on a recording clock, for the BMG tests.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/bmg/bmg_sim.h"
#include "testing/test_support.h"
#include "smskit/bmg/bmg_client.h"
#include "smskit/connect/logger.h"
#include "smskit/netconnect/tcp_client.h"
#include "testing/test_chunk_logger.h"
#include "testing/test_clock.h"

namespace smskit::test {

// Runs `operation` and returns the EBMGError it raised as "code: message" ("" when none).
inline std::string Refusal(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const EBMGError& e) {
    return std::to_string(e.ErrorCode) + ": " + e.what();
  }
  return "";
}

inline constexpr const char* kBMGUser = "alice";
inline constexpr const char* kBMGPassword = "Tajne-heslo-42";

// The gateway knows the user alice; the client is set up for her but not opened.
struct TBMGSession {
  explicit TBMGSession(const std::string& version = "1.14") {
    Log.Open();
    Gateway.SetVersion(version);
    Gateway.AddUser(kBMGUser, kBMGPassword);
    Gateway.ListenTCP();
    Link.SetHost("127.0.0.1");
    Link.SetPort(Gateway.GetPort());
    Link.SetLogger(&Log);
    Link.SetLogName("tcp");
    Client.SetComDevice(&Link);
    Client.SetLogger(&Log);
    Client.SetLogName("bmg");
    Client.GetParams().SetValue("USER", kBMGUser);
    Client.GetParams().SetValue("PASSWORD", kBMGPassword);
    // Short waits: the gateway answers at once, and the refusals need no repeats.
    Client.SetRecTimeout(2000);
    Client.SetRepeatCount(2);
    Client.SetRepeatTimeout(50);
  }
  ~TBMGSession() {
    Client.Close();
    Link.Close();
  }

  // The bodies the gateway received since `from`.
  std::vector<std::string> ReceivedSince(std::size_t from) {
    std::vector<std::string> all = Gateway.GetReceived();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }

  // The prescribed pauses are recorded, not waited out.
  TRecordingClock Clock;
  TChunkLogger Log;  // outlives the connections that log to it
  TBMGSim Gateway;
  TTCPClient Link;
  TBMGClient Client;
};

}  // namespace smskit::test
