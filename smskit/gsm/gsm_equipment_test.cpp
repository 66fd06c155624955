/*
 * Checks the equipment table through its lookups: names and formats by model, then models by short
 * name. No device or session is involved.
 */
#include "smskit/gsm/gsm_equipment.h"

#include <gtest/gtest.h>

#include "smskit/connect/errors.h"

namespace smskit {
namespace {

TEST(Equipment, NamesAndFormats) {
  EXPECT_STREQ(GSMEquipmentShortName[eqFasttrack], "Fasttrack");
  EXPECT_STREQ(GSMEquipmentLongName[eqFasttrack], "Wavecom Fasttrack");
  EXPECT_STREQ(GSMEquipmentLongName[eqT260], "Motorola T260");
  EXPECT_EQ(SupportedSMSFormats(eqNokia9110), TSMSFormats{kSMSFormatText});
  EXPECT_EQ(SupportedSMSFormats(eqWaveCom), TSMSFormats{kSMSFormatPDU});
  EXPECT_EQ(SupportedSMSFormats(eqTC35), (TSMSFormats{kSMSFormatPDU, kSMSFormatText}));
  // The set is derived from the table's TextMode column, so a model given text mode there must be
  // added here too.
  EXPECT_EQ(TextModeEquipment, (TGSMEquipmentSet{eqM20, eqNokia6210, eqNokia6650, eqNokia9110, eqM35, eqS25,
                                                 eqTC35, eqFasttrack}));
}

TEST(Equipment, Str2GMSEquipment) {
  struct Case {
    const char* name;
    TGSMEquipment eq;
  } cases[] = {{"tc35", eqTC35}, {"A1", eqA1}, {"NOKIA6650", eqNokia6650}, {"wavecom", eqWaveCom},
               {"Fasttrack", eqFasttrack}};
  for (const Case& c : cases) EXPECT_EQ(Str2GMSEquipment(c.name), c.eq) << c.name;
  // Matching ignores letter case but nothing else: a long name, a trailing space or an inner space
  // makes the lookup throw.
  for (const char* bad : {"Siemens TC35", "", "TC35 ", "Nokia 6210"})
    EXPECT_THROW(Str2GMSEquipment(bad), EGSMError) << bad;
  // Every short name finds its own row.
  for (std::size_t i = 0; i < kGSMEquipmentCount; ++i)
    EXPECT_EQ(Str2GMSEquipment(GSMEquipmentShortName[i]), static_cast<TGSMEquipment>(i));
}

}  // namespace
}  // namespace smskit
