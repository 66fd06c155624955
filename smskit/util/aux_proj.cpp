#include "smskit/util/aux_proj.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>

#include "smskit/util/cmd_line.h"
#include "smskit/util/util_messages.h"

extern char** environ;

namespace smskit::AuxProj {

// Read when the holder is destroyed, so the value at process exit decides, not the one at first
// use.
bool UpdateIni = true;

namespace {

namespace fs = std::filesystem;

// Falls back to parameter 0, resolved against the current directory, when the link cannot be read;
// the result is empty when that is missing too.
std::string ProgramFileName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.string();
  std::string arg0 = CmdLine::ParamStr(0);
  if (arg0.empty()) return std::string();
  return fs::absolute(arg0, ec).lexically_normal().string();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void SystemError(const char* call, int error) {
  ProjError(LoadMessage(sProjSystemError, call, error));
}

// The settings file, written back when the process ends.
struct TIniHolder {
  std::mutex lock;
  std::unique_ptr<TMemIniFile> ini;
  ~TIniHolder() {
    if (ini && UpdateIni) {
      // An exception leaving a destructor would end the process through std::terminate, so write
      // errors stop here.
      try {
        ini->UpdateFile();
      } catch (...) {
      }
    }
  }
};

TIniHolder& Holder() {
  static TIniHolder holder;
  return holder;
}

}  // namespace

void ProjError(const std::string& msg) { throw EProjError(msg); }

void AdjustPath(std::string& path, char separator) {
  if (path.empty()) return;
  char last = path.back();
  if (last != '/' && last != ':' && last != '\\') path += separator;
}

std::string GetProgramPath() {
  std::string dir = fs::path(ProgramFileName()).parent_path().string();
  // "/opt/run" has the parent "/opt", which needs its slash back; a program in the root has "/"
  // already.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  AdjustPath(dir, '\\');
  return dir;
}

std::vector<std::string> SplitCommandLine(const std::string& cmdLine) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = cmdLine.size();
  while (i < n && IsBlank(cmdLine[i])) ++i;
  if (i == n) return words;

  // The program: quotes group, backslashes are plain characters (they are path separators there).
  std::string word;
  bool quoted = false;
  for (; i < n && (quoted || !IsBlank(cmdLine[i])); ++i) {
    if (cmdLine[i] == '"')
      quoted = !quoted;
    else
      word += cmdLine[i];
  }
  // Added even when empty: "" in quotes as the program gives an empty first word, which
  // ExecAndWait refuses.
  words.push_back(word);

  for (;;) {
    while (i < n && IsBlank(cmdLine[i])) ++i;
    // Tested after the blanks are skipped, so trailing blanks add no empty word, while a quoted
    // empty argument still does.
    if (i == n) break;
    word.clear();
    quoted = false;
    while (i < n && (quoted || !IsBlank(cmdLine[i]))) {
      char c = cmdLine[i];
      if (c == '\\') {
        std::size_t slashes = 0;
        while (i < n && cmdLine[i] == '\\') ++slashes, ++i;
        // The run of backslashes is counted first because its meaning depends on what follows.
        // Three and a quote give 3 / 2 = 1 backslash and, 3 being odd, a literal quote. Two and a
        // quote give one backslash and leave the quote for the next turn, where it opens or closes
        // a group.
        if (i < n && cmdLine[i] == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2 != 0) {
            word += '"';
            ++i;
          }
        } else {
          word.append(slashes, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < n && cmdLine[i + 1] == '"') {
          word += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        word += c;
        ++i;
      }
    }
    words.push_back(word);
  }
  return words;
}

int ExecAndWait(const std::string& cmdLine) {
  std::vector<std::string> words = SplitCommandLine(cmdLine);
  // Reported as "not found" without trying to start anything; the first test also guards the
  // access to words[0].
  if (words.empty() || words[0].empty()) SystemError("CreateProcess", ENOENT);
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must therefore stay unchanged until the
  // spawn has returned.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The program starts with no signals blocked, whatever the calling thread blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without this flag the mask set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // Returns the error number instead of setting errno. A name without a slash is searched for in
  // PATH.
  int err = ::posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) SystemError("CreateProcess", err);

  int status = 0;
  // A signal handled by this process can interrupt the wait; retrying keeps the function from
  // returning while the child still runs.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) SystemError("GetExitCodeProcess", errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGTERM is 15, for example, and gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

void WinExecAndWait(const std::string& cmdLine, [[maybe_unused]] int visibility) { ExecAndWait(cmdLine); }

int CheckShellExecute(int code) {
  if (code <= 32) ProjError(LoadMessage(sShellExecuteError, code));
  return code;
}

std::string DefaultIniFileName() {
  std::string name = fs::path(ProgramFileName()).replace_extension(".INI").string();
  std::string value;
  if (CmdLine::GetCmdString("I:", CmdLine::cmdAsIs, value) && !value.empty()) name = value;
  if (name.empty()) return name;
  std::error_code ec;
  fs::path full = fs::absolute(name, ec);
  // The name is normalized as text, without looking at the disk: "/x/a/../B.Ini" becomes
  // "/x/B.Ini". If it cannot be made absolute, it is returned as it stands.
  return ec ? name : full.lexically_normal().string();
}

TMemIniFile& Ini() {
  TIniHolder& h = Holder();
  // Guards the creation only; the returned reference is used after the lock is released.
  std::lock_guard<std::mutex> guard(h.lock);
  if (!h.ini) h.ini = std::make_unique<TMemIniFile>(DefaultIniFileName());
  return *h.ini;
}

}  // namespace smskit::AuxProj
