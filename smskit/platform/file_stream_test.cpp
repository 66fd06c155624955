#include "smskit/platform/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "smskit/platform/exceptions.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  test::TScratchDir dir_{"smskit-fs"};
};

TEST_F(FileStreamTest, CreateWriteReopenAndAppend) {
  const std::string path = Path("log.txt");
  {
    TFileStream s(path, fmCreate);
    s.WriteBuffer("first\n", 6);
    EXPECT_EQ(s.GetSize(), 6);
    EXPECT_EQ(s.GetFileName(), path);
    // Close-on-exec keeps the descriptor, and the lock tied to it, from passing to a program
    // started by exec.
    EXPECT_TRUE(::fcntl(s.GetHandle(), F_GETFD) & FD_CLOEXEC);
  }
  {
    TFileStream s(path, fmOpenReadWrite | fmShareDenyWrite);
    s.Seek(0, soEnd);  // appending keeps what is there
    s.WriteBuffer("second\n", 7);
    // Reading and writing share one position, so it must go back to the start after the append.
    s.SetPosition(0);
    char buf[6];
    s.ReadBuffer(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, 6), "first\n");
    // Cuts the 13 bytes down to 3, which leaves "fir".
    s.SetSize(3);
  }
  EXPECT_EQ(test::ReadFile(path), "fir");
  {
    TFileStream s(path, fmOpenRead);
    char buf[8];
    // A request for 8 bytes yields the 3 that exist, then 0 at the end; ReadBuffer turns such a
    // shortfall into an exception.
    EXPECT_EQ(s.Read(buf, sizeof buf), 3u);
    EXPECT_EQ(s.Read(buf, sizeof buf), 0u);
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    EXPECT_EQ(s.Write("x", 1), 0u);  // opened for reading only
  }
  {
    TFileStream s(path, fmCreate);  // empties an existing file
  }
  EXPECT_EQ(test::ReadFile(path), "");
}

TEST_F(FileStreamTest, OpenOrCreateKeepsAnExistingFile) {
  const std::string path = Path("settings");
  {
    TFileStream s(path, fmOpenWrite | fmOpenOrCreate);
    s.WriteBuffer("abc", 3);
  }
  {
    TFileStream s(path, fmOpenReadWrite | fmOpenOrCreate);
    // The size proves that fmOpenOrCreate did not empty the file on the second open.
    EXPECT_EQ(s.GetSize(), 3);
  }
  EXPECT_EQ(test::ReadFile(path), "abc");
}

TEST_F(FileStreamTest, ShareModesKeepASecondWriterOut) {
  // Pairs of modes for two openers of one file. flock ties a lock to each separate open, so two
  // streams conflict even within one process. The second row shows that fmShareDenyNone does not
  // exempt a writer, as it still asks for a shared lock against an exclusive one.
  struct Case {
    unsigned first, second;
    bool allowed;
  } cases[] = {
      {fmOpenWrite | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyWrite, false},
      {fmOpenWrite | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyWrite, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenWrite | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenWrite, fmOpenWrite, true},
  };
  const std::string path = Path("shared");
  { TFileStream create(path, fmCreate); }
  for (const auto& c : cases) {
    // Must stay open while the second is tried, or there would be no lock to meet.
    TFileStream first(path, c.first);
    if (c.allowed) {
      EXPECT_NO_THROW(TFileStream(path, c.second)) << std::hex << c.first << " " << c.second;
    } else {
      try {
        TFileStream second(path, c.second);
        ADD_FAILURE() << std::hex << c.first << " " << c.second;
      } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". The file is in use by another process");
      }
    }
  }
  TFileStream again(path, fmOpenWrite | fmShareDenyWrite);  // every lock went with its stream
}

TEST_F(FileStreamTest, ARefusedCreateLeavesTheWritersFileAlone) {
  const std::string path = Path("busy.log");
  TFileStream writer(path, fmCreate | fmShareDenyWrite);
  writer.WriteBuffer("keep", 4);
  // The refusal comes before the truncation, so the four bytes survive.
  EXPECT_THROW(TFileStream(path, fmCreate | fmShareDenyWrite), EFCreateError);
  EXPECT_EQ(test::ReadFile(path), "keep");
}

TEST_F(FileStreamTest, ErrorsNameTheFileAndTheReason) {
  const std::string missing = Path("missing");
  try {
    TFileStream s(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  const std::string nodir = Path("nodir/file");
  try {
    TFileStream s(nodir, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + nodir + "\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(missing, fmOpenWrite), EFOpenError);  // opening never creates
}

}  // namespace
}  // namespace smskit
