/*
 * Exercises the open and close sequence of TConnection through a small descendant that appends the
 * name of each event and virtual call to a list owned by the test. Tests drive the connection and
 * compare the list with the expected order, so a missing, repeated or misplaced step shows up. Two
 * flags make the descendant throw, which reaches the error paths. The list is declared before the
 * connection, since the destructor may still append to it.
 */
#include "smskit/connect/connection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace smskit {
namespace {

using Calls = std::vector<std::string>;

// Records the open/close protocol as it runs.
class TRecordingConnection : public TConnection {
 public:
  // The handlers capture this, which stays valid because they live in the object itself and
  // TConnection cannot be copied.
  explicit TRecordingConnection(Calls& calls) : calls_(calls) {
    BeforeOpen = [this](TConnection* c) { Note("BeforeOpen", c); };
    AfterOpen = [this](TConnection* c) { Note("AfterOpen", c); };
    BeforeClose = [this](TConnection* c) { Note("BeforeClose", c); };
    AfterClose = [this](TConnection* c) { Note("AfterClose", c); };
  }
  ~TRecordingConnection() override { CloseOnDestroy(); }

  bool failOpen = false;
  bool failClose = false;

 protected:
  void OpenConn() override {
    calls_.push_back("OpenConn");
    // Throws after the call is recorded, so a failed attempt still shows in the list.
    if (failOpen) throw std::runtime_error("no device");
  }
  void CloseConn() override {
    calls_.push_back("CloseConn");
    if (failClose) throw EConnectError("close failed");
  }

 private:
  void Note(const char* what, TConnection* sender) {
    EXPECT_EQ(sender, this);
    calls_.push_back(what);
  }
  Calls& calls_;
};

TEST(ConnectionTest, OpenAndCloseRunTheProtocolOnceEach) {
  Calls calls;
  TRecordingConnection c(calls);
  EXPECT_FALSE(c.GetActive());

  // The second and third calls find the connection already active, so SetActive returns before any
  // event.
  c.Open();
  c.Open();
  c.SetActive(true);
  EXPECT_TRUE(c.GetActive());
  EXPECT_EQ(calls, (Calls{"BeforeOpen", "OpenConn", "AfterOpen"}));

  calls.clear();
  c.Close();
  c.SetActive(false);
  c.Close();
  EXPECT_FALSE(c.GetActive());
  EXPECT_EQ(calls, (Calls{"BeforeClose", "CloseConn", "AfterClose"}));
}

TEST(ConnectionTest, FailedOpenConnIsFollowedByCloseConnAndPropagatesUnchanged) {
  Calls calls;
  TRecordingConnection c(calls);
  c.failOpen = true;
  try {
    c.Open();
    FAIL() << "Open should have raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no device");
  }
  EXPECT_FALSE(c.GetActive());
  EXPECT_EQ(calls, (Calls{"BeforeOpen", "OpenConn", "CloseConn"}));
}

TEST(ConnectionTest, FailingBeforeOpenStopsEverything) {
  Calls calls;
  TRecordingConnection c(calls);
  // Replaces the recording handler, hence the empty list. SetActive raises BeforeOpen outside its
  // try block, so a refusal runs neither OpenConn nor the CloseConn cleanup.
  c.BeforeOpen = [&](TConnection*) { throw EConnectError("refused"); };
  EXPECT_THROW(c.Open(), EConnectError);
  EXPECT_FALSE(c.GetActive());
  EXPECT_TRUE(calls.empty());
}

TEST(ConnectionTest, FailingCloseConnLeavesTheConnectionActive) {
  Calls calls;
  TRecordingConnection c(calls);
  c.Open();
  c.failClose = true;
  calls.clear();
  // CloseConn throws before SetActive clears FActive or raises AfterClose, so the list ends at
  // CloseConn.
  EXPECT_THROW(c.Close(), EConnectError);
  EXPECT_TRUE(c.GetActive());
  EXPECT_EQ(calls, (Calls{"BeforeClose", "CloseConn"}));
  // Still open, so the destructor will call CloseConn again; this lets it succeed.
  c.failClose = false;
}

TEST(ConnectionTest, DestroyingClosesWithoutCloseEvents) {
  Calls calls;
  {
    TRecordingConnection open(calls);
    open.Open();
    // Drops the three opening calls so that the list holds only what the destructor adds.
    calls.clear();
  }
  EXPECT_EQ(calls, (Calls{"CloseConn"}));

  calls.clear();
  { TRecordingConnection closed(calls); }
  EXPECT_TRUE(calls.empty());
}

TEST(ConnectionTest, DestroyingSwallowsACloseError) {
  Calls calls;
  auto* c = new TRecordingConnection(calls);
  c->Open();
  c->failClose = true;
  delete c;  // must not terminate
  EXPECT_EQ(calls.back(), "CloseConn");
}

TEST(ConnectionTest, ActiveStoredInAFormOpensOnceAfterLoading) {
  struct Case {
    const char* name;
    std::vector<bool> streamed;  // values set while reading
    bool opens;
  };
  const Case cases[] = {
      {"stored active", {true}, true},
      {"stored inactive", {false}, false},
      {"false after true while reading has no effect", {true, false}, true},
      {"set twice", {true, true}, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Calls calls;
    TRecordingConnection c(calls);
    c.BeginLoading();
    for (bool v : tc.streamed) c.SetActive(v);
    // While loading, SetActive remembers true and ignores false, so true followed by false still
    // opens at EndLoading.
    EXPECT_FALSE(c.GetActive());
    EXPECT_TRUE(calls.empty());
    c.EndLoading();
    EXPECT_EQ(c.GetActive(), tc.opens);
    EXPECT_EQ(calls, tc.opens ? (Calls{"BeforeOpen", "OpenConn", "AfterOpen"}) : Calls{});
  }
}

TEST(ConnectionTest, OpenFailureAfterLoadingReachesTheLoader) {
  Calls calls;
  TRecordingConnection c(calls);
  c.failOpen = true;
  c.BeginLoading();
  c.SetActive(true);
  EXPECT_THROW(c.EndLoading(), std::runtime_error);
  EXPECT_FALSE(c.GetActive());
}

TEST(ConnectionTest, CheckActiveAndCheckInactiveTexts) {
  Calls calls;
  TRecordingConnection c(calls);
  EXPECT_NO_THROW(c.CheckInactive());
  try {
    c.CheckActive();
    FAIL();
  } catch (const EConnectError& e) {
    EXPECT_EQ(e.Message, "Connection is inactive");
  }
  c.Open();
  EXPECT_NO_THROW(c.CheckActive());
  try {
    c.CheckInactive();
    FAIL();
  } catch (const EConnectError& e) {
    EXPECT_EQ(e.Message, "Connection is active");
  }
  EXPECT_TRUE(c.GetActive());
}

}  // namespace
}  // namespace smskit
