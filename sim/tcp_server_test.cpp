#include "sim/tcp_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "smskit/connect/errors.h"
#include "smskit/netconnect/tcp_client.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

// A client that reads with a wait, on its own thread's time (no notifications to pump).
void Connect(TTCPClient& client, const TTCPServer& server) {
  client.SetHost(server.GetHost());
  client.SetPort(server.GetPort());
  client.SetDontSynchronize(true);
  client.SetReadTimeout(20000);
  client.Open();
}

TEST(TCPServer, ServesSeveralClientsApartAndTellsWhenOneLeaves) {
  std::mutex lock;
  std::condition_variable changed;
  std::set<int> connected, disconnected;
  TTCPServer server;  // after what its callbacks use, so it stops before they go
  server.Start({.OnConnect =
                    [&](int id) {
                      std::lock_guard<std::mutex> hold(lock);
                      connected.insert(id);
                      changed.notify_all();
                    },
                // Each client gets its own text back with its connection id in front.
                .OnReceive = [&](int id, std::string_view data) { server.Write(id, std::to_string(id) + std::string(data)); },
                .OnDisconnect =
                    [&](int id) {
                      std::lock_guard<std::mutex> hold(lock);
                      disconnected.insert(id);
                      changed.notify_all();
                    }});
  TTCPClient a, b;
  Connect(a, server);
  Connect(b, server);
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, test::kPumpDeadline, [&] { return connected.size() == 2; }));
  }
  EXPECT_EQ(server.ConnectionCount(), 2u);
  b.Send("b");
  a.Send("a");
  const std::string fromA = a.Retrieve(2), fromB = b.Retrieve(2);
  EXPECT_EQ(fromA.substr(1), "a");
  EXPECT_EQ(fromB.substr(1), "b");
  EXPECT_NE(fromA[0], fromB[0]);

  a.Close();
  std::unique_lock<std::mutex> hold(lock);
  ASSERT_TRUE(changed.wait_for(hold, test::kPumpDeadline, [&] { return disconnected.size() == 1; }));
  EXPECT_EQ(std::to_string(*disconnected.begin()), fromA.substr(0, 1));
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(TCPServer, DropWritesWhatIsQueuedFirstAndTasksRunInOrder) {
  std::string order;
  TTCPServer server;
  server.Start({.OnConnect =
                    [&](int id) {
                      // Half a datagram, then hang up: the client gets the half before the close.
                      server.Schedule(std::chrono::milliseconds(20), [&, id] {
                        order += "2";
                        server.Write(id, "\x02" "01/000");
                        server.Drop(id);
                      });
                      server.Schedule(std::chrono::milliseconds(0), [&] { order += "1"; });
                    },
                .OnReceive = {},
                .OnDisconnect = {}});
  TTCPClient client;
  Connect(client, server);
  EXPECT_EQ(client.Retrieve(7), "\x02" "01/000");
  EXPECT_THROW(client.Retrieve(1), EComError);  // closed by the peer
  EXPECT_TRUE(client.GetPeerGone());
  EXPECT_EQ(order, "12");
}

}  // namespace
}  // namespace smskit
