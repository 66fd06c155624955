// Wireshark's UCP dissector (tshark, a Debian package that `make test` installs) as an independent
// reader of what the client and the simulated centre say to each other.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/smsc/smsc_sim.h"
#include "smskit/connect/helpers.h"
#include "smskit/connect/logger.h"
#include "smskit/emi/emi_client.h"
#include "smskit/netconnect/tcp_client.h"
#include "testing/test_clock.h"
#include "testing/test_support.h"

extern char** environ;

namespace smskit {
namespace {

constexpr std::uint16_t kClientPort = 40001;
constexpr std::uint16_t kCentrePort = 5000;

// Every chunk the transport wrote (channel 1) or read (channel 2), in order.
class TTrafficLogger : public TLogger {
 public:
  TTrafficLogger() { Open(); }
  std::string PreformatText(const std::string&, std::uint8_t channel, const std::string& text) override {
    std::lock_guard<std::mutex> hold(Lock);
    if (channel == kLogChannelSent || channel == kLogChannelReceived) Chunks.push_back({channel == kLogChannelSent, text});
    return text;
  }
  void DoLog(const std::string&) override {}
  struct TChunk {
    bool FromClient;
    std::string Bytes;
  };
  std::vector<TChunk> Get() {
    std::lock_guard<std::mutex> hold(Lock);
    return Chunks;
  }

 protected:
  void OpenConn() override {}
  void CloseConn() override {}

 private:
  std::mutex Lock;
  std::vector<TChunk> Chunks;
};

void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, static_cast<std::uint16_t>(v >> 16));
  Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
}
void PutLE32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The chunks as one TCP conversation in a capture file of raw IPv4 packets (with the handshake,
// so that the reader follows the stream from its start).
std::string Capture(const std::vector<TTrafficLogger::TChunk>& chunks) {
  std::string file;
  PutLE32(file, 0xA1B2C3D4);
  file += std::string("\x02\x00\x04\x00", 4);  // version 2.4
  PutLE32(file, 0);
  PutLE32(file, 0);
  PutLE32(file, 65535);
  PutLE32(file, 101);  // raw IP
  std::uint32_t seq[2] = {1000, 5000};
  std::uint32_t time = 0;
  auto packet = [&](bool fromClient, std::uint8_t flags, const std::string& payload) {
    std::string tcp;
    Put16(tcp, fromClient ? kClientPort : kCentrePort);
    Put16(tcp, fromClient ? kCentrePort : kClientPort);
    Put32(tcp, seq[!fromClient]);
    Put32(tcp, seq[fromClient]);
    tcp += static_cast<char>(5 << 4);
    tcp += static_cast<char>(flags);
    Put16(tcp, 65535);
    Put32(tcp, 0);  // checksum and urgent pointer
    tcp += payload;
    std::string ip;
    ip += '\x45';
    ip += '\0';
    Put16(ip, static_cast<std::uint16_t>(20 + tcp.size()));
    Put32(ip, 0x40000000);  // id 0, don't fragment
    ip += '\x40';
    ip += '\x06';
    Put16(ip, 0);
    Put32(ip, fromClient ? 0x7F000001 : 0x7F000002);
    Put32(ip, fromClient ? 0x7F000002 : 0x7F000001);
    ip += tcp;
    PutLE32(file, ++time);
    PutLE32(file, 0);
    PutLE32(file, static_cast<std::uint32_t>(ip.size()));
    PutLE32(file, static_cast<std::uint32_t>(ip.size()));
    file += ip;
    seq[!fromClient] += static_cast<std::uint32_t>(payload.size()) + ((flags & 0x02) ? 1 : 0);
  };
  packet(true, 0x02, "");   // SYN
  packet(false, 0x12, "");  // SYN ACK
  packet(true, 0x10, "");   // ACK
  for (const auto& c : chunks) packet(c.FromClient, 0x18, c.Bytes);
  return file;
}

// tshark's verdict on the capture: the UCP messages it read, and those it found malformed.
struct TVerdict {
  int Messages = -1;
  int Malformed = -1;
};
TVerdict ReadWithTshark(const std::string& path) {
  TVerdict v;
  const std::string decode = " -d tcp.port==" + std::to_string(kCentrePort) + ",ucp ";
  // The summary lines of the packets the filter selects (one a line), those that hold `mark` counted.
  auto count = [&](const std::string& filter, const std::string& mark) {
    const std::string cmd = "tshark -n -r " + path + decode + "-Y '" + filter + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    int lines = 0;
    std::string line;
    for (int c; (c = fgetc(p)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines += line.find(mark) != std::string::npos;
      line.clear();
    }
    return pclose(p) == 0 ? lines : -1;
  };
  v.Messages = count("ucp", "");
  // A wrong checksum shows in the summary line only; a structural fault as an expert note.
  v.Malformed = count("_ws.malformed || _ws.expert.severity >= warning", "") + count("ucp", "invalid");
  return v;
}

bool HaveTshark() { return std::system("tshark --version > /dev/null 2>&1") == 0; }

TEST(IndependentPeer, TsharkReadsTheWholeConversationAsSoundUCP) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed (make test installs it)";
  test::TRecordingClock clock;
  TSMSCConfig config;
  config.User = "0612345";
  config.Password = "peer-check";
  TSMSCSimulator centre(config);
  centre.ListenTCP();
  TTrafficLogger traffic;
  TTCPClient tcp;
  tcp.SetHost(centre.GetHost());
  tcp.SetPort(centre.GetPort());
  tcp.SetLogger(&traffic);
  TEMIClient client;
  client.SetComDevice(&tcp);
  client.GetParams().SetValue("USER", config.User);
  client.GetParams().SetValue("PASSWORD", config.Password);
  int notifications = 0, deliveries = 0;
  client.OnRxCommand = [&](TObject*, std::uint8_t ot, std::uint8_t, bool result, const std::string&) {
    notifications += !result && ot == kOTNotification;
    deliveries += !result && ot == kOTDeliver;
  };
  client.Open();
  EXPECT_TRUE(client.smTestConnection());
  client.smSubmit("+441234567890", "Hello", false, 255, 0, 1, 0, 0);
  TEMISubmitMessage ucs2;
  ucs2.Destination = config.User;
  TextSubmit("Привет", ucs2);
  client.smSubmitMessage(ucs2);
  client.smSubmit("1234", std::string("\x01\x02\xFF", 3), true, 1, 0, 0, 0, 1);
  ASSERT_TRUE(test::PumpUntil([&] { return notifications == 1 && deliveries == 1; }));
  client.Close();
  client.SetComDevice(nullptr);
  tcp.SetLogger(nullptr);
  EXPECT_EQ(centre.Violations(), std::vector<std::string>());

  test::TScratchDir dir("smskit-tshark");
  auto chunks = traffic.Get();
  // The log shows the password field as asterisks; the capture holds what went on the wire.
  const std::string masked(2 * config.Password.size(), '*');
  for (auto& c : chunks)
    if (const auto at = c.Bytes.find(masked); at != std::string::npos) c.Bytes.replace(at, masked.size(), Bin2Hex(config.Password));
  std::ofstream(dir.File("ucp.pcap"), std::ios::binary) << Capture(chunks);
  const TVerdict sound = ReadWithTshark(dir.File("ucp.pcap"));
  EXPECT_GE(sound.Messages, 10);  // 60, 31, three 51, a 53 and a 52, with their results
  EXPECT_EQ(sound.Malformed, 0);

  // The check can fail: a datagram whose fields are cut short, or one with a wrong checksum, is
  // reported.
  std::string badSum = EMIDatagram(9, false, kOTAlert, "0612345/0539");
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  for (const std::string& bad : {std::string("\x02" "05/00019/O/51/12/9A\x03"), badSum}) {
    std::vector<TTrafficLogger::TChunk> spoilt = chunks;
    spoilt.push_back({true, bad});
    std::ofstream(dir.File("spoilt.pcap"), std::ios::binary) << Capture(spoilt);
    EXPECT_GE(ReadWithTshark(dir.File("spoilt.pcap")).Malformed, 1) << bad;
  }
}

// A free loopback port (the system picks it; it is free again once the socket closes).
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A program of the peer, run in the background and killed with the object.
struct TPeerProcess {
  TPeerProcess(const std::string& program, const std::string& config, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string p = program, c = config;
    char* argv[] = {p.data(), c.data(), nullptr};
    if (posix_spawnp(&Pid, program.c_str(), &actions, nullptr, argv, environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TPeerProcess() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
  pid_t Pid = -1;
};

// GET `path` from the local HTTP port; the answer's body, or "" when nobody answers.
std::string HttpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buf[1024];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  const std::size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? "" : answer.substr(body + 4);
}

bool SubmitTo(const TSMSCSimulator& centre, const std::string& to, const std::string& text) {
  for (const TSMSCReceived& r : centre.Received())
    if (!r.Result && r.OT == kOTSubmit && r.Fields.size() > efMsg && r.Fields[efAdC] == to && Hex2Bin(r.Fields[efMsg]) == text)
      return true;
  return false;
}

bool HaveKannel() { return std::system("command -v bearerbox > /dev/null 2>&1 && command -v smsbox > /dev/null 2>&1") == 0; }

TEST(IndependentPeer, KannelLogsInSubmitsAndAnswersADelivery) {
  if (!HaveKannel()) GTEST_SKIP() << "kannel is not installed (make test installs it)";
  TSMSCConfig config;
  config.User = "0612345";
  config.Password = "kannel-pw";
  config.RepeatInterval = std::chrono::milliseconds(500);
  TSMSCSimulator centre(config);
  centre.ListenTCP();
  test::TScratchDir dir("smskit-kannel");
  const int admin = FreePort(), boxes = FreePort(), http = FreePort();
  {
    std::ofstream conf(dir.File("kannel.conf"));
    conf << "group = core\nadmin-port = " << admin << "\nadmin-password = admin-pw\nsmsbox-port = " << boxes
         << "\nbox-allow-ip = \"127.0.0.1\"\nlog-level = 1\nlog-file = \"" << dir.File("bearerbox.log") << "\"\n\n"
         << "group = smsc\nsmsc = emi\nsmsc-id = sim\nhost = 127.0.0.1\nport = " << centre.GetPort()
         << "\nsmsc-username = " << config.User << "\nsmsc-password = " << config.Password << "\nmy-number = "
         << config.User << "\nkeepalive = 30\n\n"
         << "group = smsbox\nbearerbox-host = 127.0.0.1\nbearerbox-port = " << boxes << "\nsendsms-port = " << http
         << "\nlog-level = 1\nlog-file = \"" << dir.File("smsbox.log") << "\"\n\n"
         << "group = sendsms-user\nusername = tester\npassword = tester-pw\n\n"
         << "group = sms-service\nkeyword = default\ntext = \"You said: %a\"\n";
  }
  TPeerProcess bearerbox("bearerbox", dir.File("kannel.conf"), dir.File("bearerbox.out"));
  ASSERT_TRUE(centre.WaitFor([&] { return centre.CountReceived(60) >= 1; }, test::kPumpDeadline));
  TPeerProcess smsbox("smsbox", dir.File("kannel.conf"), dir.File("smsbox.out"));
  // No event tells when the outside program is ready: its HTTP port is tried until it answers.
  std::string accepted;
  for (int attempt = 0; attempt < 200 && accepted.find("Accepted") == std::string::npos; ++attempt) {
    accepted = HttpGet(http, "/cgi-bin/sendsms?username=tester&password=tester-pw&from=" + config.User +
                                 "&to=4477&text=hello+from+kannel");
    if (accepted.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(accepted.find("Accepted"), std::string::npos) << accepted;
  EXPECT_TRUE(centre.WaitFor([&] { return SubmitTo(centre, "4477", "hello from kannel"); }, test::kPumpDeadline));

  // A message from the network reaches Kannel's service, whose answer comes back as a submit.
  centre.Deliver("4477", config.User, "ping");
  EXPECT_TRUE(centre.WaitFor([&] { return SubmitTo(centre, "4477", "You said: ping"); }, test::kPumpDeadline));
  EXPECT_TRUE(centre.WaitFor([&] { return centre.Unacknowledged() == 0; }, test::kPumpDeadline));
  EXPECT_EQ(centre.Violations(), std::vector<std::string>());
}

}  // namespace
}  // namespace smskit
