#include "tools/smskit/command_input.h"

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <thread>

namespace smskit::tool {

struct TCommandInput::TState {
  int Fd;
  TApplyCommand Apply;
  int Wake[2] = {-1, -1};
  std::thread Reader;

  TState(int fd, TApplyCommand apply) : Fd(fd), Apply(std::move(apply)) {}

  void Run() {
    std::string pending;
    char buf[1024];
    for (;;) {
      pollfd p[2] = {{Fd, POLLIN, 0}, {Wake[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents != 0) return;
      const ssize_t n = ::read(Fd, buf, sizeof buf);
      if (n <= 0) return;  // end of the input: the simulator runs on
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        if (!Apply(line, error)) std::cerr << "smskit: " << error << std::endl;
      }
      if (pending.size() > 4096) pending.clear();  // no line that long is a command
    }
  }
};

TCommandInput::TCommandInput(int fd, TApplyCommand apply) : state_(std::make_unique<TState>(fd, std::move(apply))) {
  if (::pipe(state_->Wake) != 0) throw std::runtime_error("cannot create a pipe");
  state_->Reader = std::thread([s = state_.get()] { s->Run(); });
}

TCommandInput::~TCommandInput() {
  const char stop = 0;
  (void)!::write(state_->Wake[1], &stop, 1);
  state_->Reader.join();
  ::close(state_->Wake[0]);
  ::close(state_->Wake[1]);
}

}  // namespace smskit::tool
