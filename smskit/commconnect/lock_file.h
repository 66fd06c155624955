// Serial device lock files ("LCK.." plus the device's last path component, holding the owner's
// process id right-aligned in ten characters and a line feed), the convention that other serial
// programs on the system follow too.
//
// A lock is written to a private temporary name first and then hard-linked into place, so it
// appears atomically with its content and never through a symbolic link; a stale lock (its owner
// is gone, or it holds no number) is replaced only while holding flock on it, so two processes
// that find the same stale lock cannot both take the device. A lock is removed only when it names
// the calling process.
#pragma once

#include <string>

namespace smskit {

// The system's lock directory, the default of TComm::LockDirectory.
inline constexpr const char* kSystemLockDirectory = "/var/lock";

// "<directory>/LCK..<last path component of device>".
std::string LockFileName(const std::string& directory, const std::string& device);
// The content of a lock file for process `pid`: the number right-aligned in 10 characters, LF.
std::string LockFileText(long pid);
// The process id in a lock file's first line (leading blanks skipped), or -1 when it holds no
// positive number.
long ParseLockFileText(const std::string& text);

// Locks `device` for the calling process. Raises EComError "Device \"%s\" is locked" (with the
// device name as given) when a living process holds the lock, EFCreateError naming the directory
// when no lock file can be created there, EFOpenError when an existing lock cannot be read.
void AcquireLock(const std::string& device, const std::string& directory = kSystemLockDirectory);
// Removes the lock of `device` when it names the calling process; otherwise leaves it alone.
void ReleaseLock(const std::string& device, const std::string& directory = kSystemLockDirectory);

}  // namespace smskit
