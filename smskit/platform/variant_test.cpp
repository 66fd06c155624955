/*
 * Checks the conversions with a table of values and their expected readings, then the texts and
 * arrays that must be refused, and last the bounds, element replacement and equality of arrays.
 */
#include "smskit/platform/variant.h"

#include <gtest/gtest.h>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

TEST(Variant, ConvertsBetweenKinds) {
  // Each row is read in three ways. The value -5000000000 does not fit 32 bits, so a narrowing
  // step on the way would show.
  struct Case {
    TVariant v;
    std::string text;
    std::int64_t integer;
    bool boolean;
  } cases[] = {
      {TVariant(), "", 0, false},
      {TVariant(42), "42", 42, true},
      {TVariant(std::int64_t{-5000000000}), "-5000000000", -5000000000, true},
      {TVariant(2.5), "2.5", 2, true},  // to nearest, ties to even
      {TVariant(true), "True", 1, true},
      {TVariant("0017"), "0017", 17, true},
      {TVariant("0"), "0", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.AsString(), c.text);
    EXPECT_EQ(c.v.AsInteger(), c.integer) << c.text;
    EXPECT_EQ(c.v.AsBoolean(), c.boolean) << c.text;
  }
  EXPECT_DOUBLE_EQ(TVariant(" 1.25 ").AsDouble(), 1.25);
  EXPECT_TRUE(TVariant("false").IsString());
  // Text is not true merely for being non-empty; the word is compared without regard to case.
  EXPECT_FALSE(TVariant("false").AsBoolean());
  EXPECT_THROW(TVariant("12a").AsInteger(), EVariantError);
  // Empty text is an error although null converts to 0.
  EXPECT_THROW(TVariant("").AsDouble(), EVariantError);
  EXPECT_THROW(VarArrayOf({1}).AsString(), EVariantError);
}

TEST(Variant, ArraysOfParameters) {
  TVariant params = VarArrayOf({"0420123456", "text", 1});
  ASSERT_TRUE(VarIsArray(params));
  EXPECT_EQ(params.GetLowBound(), 0);
  EXPECT_EQ(VarArrayHighBound(params), 2);
  EXPECT_EQ(params[0].AsString(), "0420123456");  // text stays text: the leading zero is kept
  EXPECT_EQ(params[2].AsInteger(), 1);
  // The non-const operator returns a reference into the array, so the assignment replaces the
  // element in place.
  params[1] = "changed";
  EXPECT_EQ(params[1].AsString(), "changed");
  EXPECT_THROW(params[3], EVariantError);
  EXPECT_THROW(params[-1], EVariantError);

  TVariant empty = VarArrayCreate(0);
  EXPECT_EQ(VarArrayHighBound(empty), -1);
  TVariant none;
  EXPECT_TRUE(VarIsNull(none));
  EXPECT_THROW(VarArrayHighBound(none), EVariantError);
  EXPECT_EQ(VarArrayCreate(2), VarArrayOf({TVariant(), TVariant()}));
  // Equality converts nothing: values of different kinds differ even when their text is the same.
  EXPECT_FALSE(TVariant(1) == TVariant("1"));
}

}  // namespace
}  // namespace smskit
