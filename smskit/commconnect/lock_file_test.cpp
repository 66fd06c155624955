#include "smskit/commconnect/lock_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "smskit/connect/errors.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

namespace fs = std::filesystem;

class LockFileTest : public ::testing::Test {
 protected:

  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call looks at it. An empty text still creates the file.
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  test::TScratchDir dir_{"smskit-lock"};
};

// A process id that certainly belongs to nobody right now: a child that has been reaped.
long DeadPid() {
  pid_t pid = ::fork();
  // _exit skips the exit handlers and buffered output the child inherited from the test runner.
  // Until waitpid reaps it, the child stays a zombie and its id still exists.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LockFileNames, NameFormatAndParse) {
  EXPECT_EQ(LockFileName("/var/lock", "/dev/ttyUSB0"), "/var/lock/LCK..ttyUSB0");
  // A trailing slash is not doubled, and a name without a slash is its own last component.
  EXPECT_EQ(LockFileName("/tmp/locks/", "ttyS1"), "/tmp/locks/LCK..ttyS1");
  EXPECT_EQ(LockFileText(1234), "      1234\n");
  EXPECT_EQ(LockFileText(1234567890), "1234567890\n");

  // The last row's fourteen digits would fit a 64-bit long, yet the number is refused as a process
  // id.
  const struct {
    const char* text;
    long pid;
  } cases[] = {{"      1234\n", 1234}, {"1234", 1234}, {"\t 77 garbage", 77}, {"", -1},
               {"abc\n", -1},         {"   0\n", -1}, {"  -5\n", -1},        {"99999999999999\n", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseLockFileText(c.text), c.pid) << '"' << c.text << '"';
}

TEST_F(LockFileTest, LockHoldsOurPidWithMode0644AndIsReleased) {
  const mode_t old = ::umask(0077);  // the mode must not depend on the caller's umask
  AcquireLock("/dev/ttyUSB0", dir_.String());
  ::umask(old);
  const fs::path lock = dir_ / "LCK..ttyUSB0";
  EXPECT_EQ(test::ReadFile(lock), LockFileText(::getpid()));
  struct stat st {};
  ASSERT_EQ(::stat(lock.c_str(), &st), 0);
  // With the umask 0077, a file simply created with 0644 would end up as 0600.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Nothing but the lock itself is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);

  ReleaseLock("/dev/ttyUSB0", dir_.String());
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(LockFileTest, LockOfALivingProcessRefusesAndStays) {
  AcquireLock("/dev/ttyS3", dir_.String());
  try {
    // Holding the lock already does not help: a second request from the same process is refused
    // like a stranger's.
    AcquireLock("/dev/ttyS3", dir_.String());
    FAIL() << "second lock was granted";
  } catch (const EComError& e) {
    EXPECT_STREQ(e.what(), "Device \"/dev/ttyS3\" is locked");
  }
  EXPECT_EQ(test::ReadFile(dir_ / "LCK..ttyS3"), LockFileText(::getpid()));

  // Another living process (init) holds this one: we may neither take nor remove it.
  Write(dir_ / "LCK..ttyS4", LockFileText(1));
  // An ordinary user may not signal process 1, so a lack of permission must not be taken for a
  // dead owner.
  EXPECT_THROW(AcquireLock("ttyS4", dir_.String()), EComError);
  ReleaseLock("ttyS4", dir_.String());
  EXPECT_EQ(test::ReadFile(dir_ / "LCK..ttyS4"), LockFileText(1));
}

TEST_F(LockFileTest, StaleLockIsReplaced) {
  const std::string stale[] = {LockFileText(DeadPid()), "no number here\n", "", "    0\n"};
  for (const std::string& text : stale) {
    SCOPED_TRACE(text);
    Write(dir_ / "LCK..ttyACM0", text);
    AcquireLock("/dev/ttyACM0", dir_.String());
    EXPECT_EQ(test::ReadFile(dir_ / "LCK..ttyACM0"), LockFileText(::getpid()));
    ReleaseLock("/dev/ttyACM0", dir_.String());
  }
}

TEST_F(LockFileTest, SymbolicLinkAtTheLockNameIsNotFollowed) {
  const fs::path target = dir_ / "precious";
  Write(target, "keep me\n");
  fs::create_symlink(target, dir_ / "LCK..ttyS5");
  // The target holds no number, so read through the link it would pass for a stale lock and be
  // replaced.
  EXPECT_THROW(AcquireLock("/dev/ttyS5", dir_.String()), Exception);
  ReleaseLock("/dev/ttyS5", dir_.String());
  EXPECT_EQ(test::ReadFile(target), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "LCK..ttyS5"));
}

TEST_F(LockFileTest, MissingDirectoriesAreCreated) {
  // Two levels are missing here, so creating just the last one would not be enough.
  const fs::path nested = dir_ / "a" / "b";
  AcquireLock("/dev/ttyS6", nested.string());
  EXPECT_EQ(test::ReadFile(nested / "LCK..ttyS6"), LockFileText(::getpid()));
}

TEST_F(LockFileTest, UnwritableDirectoryIsNamedWithTheSettingThatMovesIt) {
  // A regular file where a directory should be: no lock can be created below it, even as root.
  Write(dir_ / "file", "");
  const std::string bad = (dir_ / "file" / "locks").string();
  try {
    AcquireLock("/dev/ttyS7", bad);
    FAIL() << "lock created below a regular file";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + bad + "\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("LockDirectory"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace smskit
