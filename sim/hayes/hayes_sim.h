// A Hayes-compatible dial-up modem on a pseudo-terminal, for testing the modem dialer and for
// `smskit sim hayes`. The client opens GetDevicePath() as it would open a real modem.
//
// Command mode: a command line ends with CR (LF is ignored); the modem echoes what it receives
// (as after ATE1) and answers each line: AT commands with OK, ATD... with the configured dial
// answer, ATH with OK (and back to command mode). "+++" at the start of a line is the escape to
// command mode; "+++ATH" in one line, as dialers send it, hangs up. Any character received while
// a (delayed) dial answer is pending aborts the dial, as on a real modem. After CONNECT the modem is
// online: bytes are sent back to the client as a far end that echoes, until "+++".
//
// Every setter is safe from any thread; answers follow the setting in force when the command
// line arrives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pty.h"

namespace smskit {

class THayesModemSim {
 public:
  // Answers to a dial command that the standalone simulator offers by name.
  static constexpr const char* kDialAnswers[] = {"CONNECT", "BUSY", "NO CARRIER", "NO DIALTONE"};

  THayesModemSim();
  ~THayesModemSim();
  THayesModemSim(const THayesModemSim&) = delete;
  THayesModemSim& operator=(const THayesModemSim&) = delete;

  const std::string& GetDevicePath() const { return Pty.GetDevicePath(); }

  // The answer line to ATD (default "CONNECT 9600"); empty: the modem stays silent.
  void SetDialAnswer(const std::string& answer);
  // How long after the dial command the answer comes (default 0).
  void SetDialDelay(std::chrono::milliseconds delay);
  // Silent: no echo and no answer to anything (a modem that is switched off).
  void SetSilent(bool silent);
  // Answers are written in pieces of this many bytes, a millisecond apart (0: in one piece).
  void SetChunkSize(std::size_t size);
  // Echo of command characters (ATE1); default on.
  void SetEcho(bool echo);

  // Sees every chunk of the traffic, on the simulator's thread: channel 1 for what the modem
  // sends to the client, 2 for what it receives (the log channels of the library).
  using TTrafficMonitor = std::function<void(int channel, std::string_view data)>;
  void SetMonitor(TTrafficMonitor monitor);

  // Command lines received so far (without CR), in order; "+++" escapes included.
  std::vector<std::string> GetCommands();
  bool IsOnline();
  // Blocks until `count` command lines have arrived or `timeout` passes; false on time-out.
  bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout);

 private:
  void Receive(std::string_view data);
  void HandleLine(std::string line);
  void Answer(const std::string& text, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void Emit(std::string_view data);
  void Send(std::string_view data);

  TPseudoTerminal Pty;

  std::mutex Lock;  // guards everything below
  std::condition_variable CommandArrived;
  std::string DialAnswer = "CONNECT 9600";
  std::chrono::milliseconds DialDelay{0};
  bool Silent = false;
  bool Echo = true;
  std::size_t ChunkSize = 0;
  bool Online = false;
  std::string Line;  // command line being received
  std::vector<std::string> Commands;
  TTrafficMonitor Monitor;
  std::chrono::steady_clock::time_point NextPieceAt{};    // when the next split piece may go
  std::chrono::steady_clock::time_point DialAnswerDue{};  // a delayed dial answer is pending until
};

}  // namespace smskit
