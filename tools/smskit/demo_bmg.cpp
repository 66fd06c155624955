// The gateway part of smskit demo: a short session with the simulated BMG gateway over TCP.
#include <iostream>
#include <random>
#include <string>

#include "sim/bmg/bmg_sim.h"
#include "smskit/bmg/bmg_client.h"
#include "smskit/netconnect/tcp_client.h"
#include "smskit/platform/threads.h"

namespace smskit::tool {

// Plays both ends of a gateway session over loopback TCP: a simulated gateway with two users and a
// client logged in as one of them. Profile calls, a submit and a retrieval come first; then
// automatic delivery is switched on, and a message put in at the gateway reaches OnRxCommand while
// the loop pumps CheckSynchronize.
void GatewayDemo() {
  std::cout << "\n== A BMG message gateway ==\n";
  // A password of the moment: the demo shows the log-in without ever showing a password.
  std::random_device random;
  const std::string password = "demo-" + std::to_string(random());
  TBMGSim gateway;
  gateway.AddUser("demo", password);
  gateway.AddUser("friend", password + "-2");
  gateway.ListenTCP();
  TTCPClient link;
  link.SetHost("127.0.0.1");
  link.SetPort(gateway.GetPort());
  TBMGClient client;
  client.SetComDevice(&link);
  client.GetParams().SetValue("USER", "demo");
  client.GetParams().SetValue("PASSWORD", password);
  client.SetRepeatCount(2);
  client.Open();
  std::cout << "  logged in as demo at 127.0.0.1:" << gateway.GetPort() << ", gateway version "
            << client.GetParams().GetValue("VERSION") << "\n";
  client.smNewProfile("friends", "friend");
  // Puts the logged-in user into the profile too, so the submit below makes 2 messages.
  client.smNewUser("friends", "demo");
  std::cout << "  profile friends: " << client.smUserCount("friends") << " numbers\n";
  std::cout << "  submitted to the profile: " << client.smSubmitProfile("friends", "Dinner at eight?") << " messages\n";
  std::unique_ptr<TRetrieveItem> item = client.smRetrieve();
  // The item is null when there is nothing to retrieve.
  if (item) std::cout << "  retrieved from " << item->OA << ": \"" << item->Text << "\"\n";

  int delivered = 0;
  client.OnRxCommand = [&](TObject*, const std::string& cmd) {
    std::uint8_t code = 0;
    TBMGParams params;
    TBMG::RetrieveParams(cmd, code, params);
    if (code != 69) return;
    std::unique_ptr<TRetrieveItem> m = client.RetrieveItem(params);
    std::cout << "  delivered at once from " << m->OA << ": \"" << m->Text << "\" (acknowledged)\n";
    ++delivered;
  };
  // Switched on only once the handler is in place, or a delivery could go uncounted.
  client.smRetrieveAut(true);
  gateway.Arrive("demo", TBMGSimMessage{.OA = "420777", .Text = "See you there"});
  // Gives up after 500 rounds of 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && delivered == 0; ++i) CheckSynchronize(10);
  // The handler refers to `delivered`, which is destroyed before `client`.
  client.OnRxCommand = nullptr;
  client.Close();
  std::cout << "  logged out; the gateway saw " << gateway.GetReceived().size() << " datagrams, "
            << gateway.GetViolations().size() << " protocol violations\n";
}

}  // namespace smskit::tool
