// Process helpers for applications: the program's directory, path tidying, running a program and
// waiting for it, checking a shell-start result, and a program-wide settings file.
#pragma once

#include <string>
#include <vector>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/ini_file.h"

namespace smskit {

// Errors of the process helpers; a direct descendant of the platform's base, not a connection error.
class EProjError : public Exception {
 public:
  using Exception::Exception;
};

namespace AuxProj {

[[noreturn]] void ProjError(const std::string& msg);

// Appends `separator` unless `path` is empty or already ends in "/", ":" or a backslash.
void AdjustPath(std::string& path, char separator);

// The running program's directory, absolute and with its trailing "/".
std::string GetProgramPath();

// Words of a command line as the command-line convention of the systems this call comes from
// splits them: blanks (and tabs) part words, double quotes group them ("" inside quotes is one
// quote), and in arguments after the program a backslash escapes a quote (2n backslashes before a
// quote give n, 2n+1 give n and a literal quote).
std::vector<std::string> SplitCommandLine(const std::string& cmdLine);

// Starts the program of `cmdLine` (split as SplitCommandLine does; no shell is involved, so
// nothing in the text is interpreted beyond that) with the caller's environment, working directory
// and inherited descriptors, and blocks until it has ended. `visibility` (a window hint) has no
// meaning here and is ignored. Raises EProjError "Error \"CreateProcess\": nnnn" with the errno in
// hexadecimal when the program cannot be started, "Error \"GetExitCodeProcess\": nnnn" when its end
// cannot be awaited.
void WinExecAndWait(const std::string& cmdLine, int visibility);
// The same, returning the program's exit code (128 + the signal number when a signal ended it).
int ExecAndWait(const std::string& cmdLine);

// Returns `code` when it is above 32; otherwise raises EProjError "ShellExecute error: <code>".
int CheckShellExecute(int code);

// The program-wide settings file. It is set up on first use, never merely by linking: its name is
// the program's path with the extension ".INI", or the value of a command-line switch "I:"
// (-I:/etc/app.ini, /i:conf.ini; found in any case, the value taken as it stands since file names
// are case-sensitive here), made absolute. At process exit it is written back when it was used and
// UpdateIni is set (write errors are ignored). Not synchronised beyond its set-up: one thread at a
// time uses it.
TMemIniFile& Ini();
// Whether Ini is written back at exit: true for a program. A shared library that uses these
// helpers on behalf of a host it does not own sets it to false.
extern bool UpdateIni;
// The file name the set-up of Ini uses, from the current command-line parameters.
std::string DefaultIniFileName();

}  // namespace AuxProj
}  // namespace smskit
