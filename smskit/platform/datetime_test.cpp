/*
 * Checks the conversions between calendar fields, TDateTime serials, ISO text and Unix seconds.
 * Serials count days from 1899-12-30 with the time of day as the fraction, so comparisons allow
 * 1e-9 of a day, less than a tenth of a millisecond.
 */
#include "smskit/platform/datetime.h"

#include <gtest/gtest.h>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

TEST(DateTime, EncodeDecodeRoundTrip) {
  // Before day zero the fraction still counts forward from midnight: 1899-12-29 06:00 is day -1
  // and a quarter, stored as -1.25 and not as -0.75.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},
      {1900, 1, 1, 0, 0, 0, 0, 2.0},
      {2003, 3, 5, 14, 7, 9, 0, 37685.58829861111},
      {2049, 12, 31, 23, 59, 59, 999, 54788.99999998843},
      {2000, 2, 29, 12, 0, 0, 0, 36585.5},
      {1899, 12, 29, 6, 0, 0, 0, -1.25},
  };
  for (const auto& c : cases) {
    TDateTime v = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    EXPECT_NEAR(v, c.serial, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::make_tuple(y, mo, d, h, mi, s, ms), std::make_tuple(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
  }
}

TEST(DateTime, OutOfRangeFieldsRaiseConvertError) {
  // Fields are refused just outside their range, and February 29 depends on the year: 2003 has
  // none, 2004 does.
  EXPECT_THROW(EncodeDate(2003, 0, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2003, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2003, 2, 29), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2004, 2, 29));
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, IsoText) {
  TDateTime v = EncodeDateTime(2003, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(DateTimeToISO(v), "2003-03-05T14:07:09");
  EXPECT_NEAR(ISOToDateTime("2003-03-05T14:07:09"), v, 1e-9);
  // A text without a time part means midnight.
  EXPECT_NEAR(ISOToDateTime("2003-03-05"), EncodeDate(2003, 3, 5), 1e-9);
  EXPECT_THROW(ISOToDateTime("2003-13-05T00:00:00"), EConvertError);
  EXPECT_THROW(ISOToDateTime("yesterday"), EConvertError);
  // The numbering starts with Sunday as 1.
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 22)), 3);  // a Tuesday
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1046872029)), 1046872029);
}

}  // namespace
}  // namespace smskit
