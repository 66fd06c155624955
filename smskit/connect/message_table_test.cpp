#include "smskit/connect/message_table.h"

#include <gtest/gtest.h>

#include <string>

#include "smskit/connect/connect_messages.h"
#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// Numbers far above every module's, so the cases do not meet the real registrations.
TEST(MessageTable, RegisteredTextsAreFoundByNumber) {
  RegisterMessages("test-found", {{40000, 40009}, {40100, 40100}},
                   {{40003, "three %d"}, {40000, "zero"}, {40100, "hundred"}});
  EXPECT_STREQ(FindMessageText(40000), "zero");
  EXPECT_STREQ(FindMessageText(40100), "hundred");
  EXPECT_EQ(LoadMessage(40003, 3), "three 3");
  // A number inside a range but without an entry has no text.
  EXPECT_EQ(FindMessageText(40001), nullptr);
  EXPECT_STREQ(MessageText(40001), "");
  // The module's own texts are there without anybody registering them by hand.
  EXPECT_STREQ(MessageText(sActiveConnection), "Connection is active");
}

TEST(MessageTable, RefusesRegistrationsThatWouldMixModules) {
  RegisterMessages("test-owner", {{41000, 41099}}, {{41000, "owned"}});
  const struct {
    const char* why;
    std::initializer_list<TMessageRange> ranges;
    std::initializer_list<TMessageEntry> entries;
    const char* error;
  } cases[] = {
      {"overlaps another module", {{41050, 41149}}, {{41120, "x"}}, "overlaps 41000-41099 of test-owner"},
      {"inside another module", {{41010, 41020}}, {}, "overlaps 41000-41099 of test-owner"},
      {"entry outside its ranges", {{42000, 42099}}, {{42000, "a"}, {42100, "b"}}, "number 42100 is outside"},
      {"number twice", {{43000, 43099}}, {{43005, "a"}, {43005, "b"}}, "number 43005 is used twice"},
      {"empty range", {{44010, 44000}}, {}, "range 44010-44000 is empty"},
  };
  for (const auto& c : cases) {
    try {
      RegisterMessages("test-refused", c.ranges, c.entries);
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.why << ": " << e.what();
    }
  }
  // A refused registration adds nothing, so its ranges stay free.
  EXPECT_EQ(FindMessageText(42000), nullptr);
  EXPECT_STREQ(FindMessageText(41000), "owned");
  EXPECT_NO_THROW(RegisterMessages("test-later", {{42000, 42099}, {43000, 43099}}, {{42000, "later"}}));
  EXPECT_STREQ(FindMessageText(42000), "later");
}

}  // namespace
}  // namespace smskit
