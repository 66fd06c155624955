/*
 * Checks the model table at compile time and looks up a model's message formats or the model for a
 * short name.
 */
#include "smskit/gsm/gsm_equipment.h"

#include "smskit/gsm/gsm_error.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

// GSMEquipmentInfo indexes the table by enum value, so a misplaced row would give a model
// another's settings.
static_assert([] {
  for (std::size_t i = 0; i < kGSMEquipmentCount; ++i)
    if (static_cast<std::size_t>(GSMEquipmentTable[i].Equipment) != i) return false;
  return true;
}(), "GSMEquipmentTable rows must follow the TGSMEquipment order");

// Keeps SupportedSMSFormats from returning an empty set for a listed model.
static_assert([] {
  for (const TGSMEquipmentInfo& e : GSMEquipmentTable)
    if (!e.PDUMode && !e.TextMode) return false;
  return true;
}(), "every model takes at least one message format");

TSMSFormats SupportedSMSFormats(TGSMEquipment eq) {
  TSMSFormats formats;
  // For eqNokia9110, PDUMode is false, so only kSMSFormatText (1) is included.
  if (PDUModeEquipment.Contains(eq)) formats.Include(kSMSFormatPDU);
  if (TextModeEquipment.Contains(eq)) formats.Include(kSMSFormatText);
  return formats;
}

TGSMEquipment Str2GMSEquipment(const std::string& name) {
  for (const TGSMEquipmentInfo& e : GSMEquipmentTable)
    if (SameText(name, e.ShortName)) return e.Equipment;
  // Ends by raising, since no return value follows.
  GSMErrorFmt(sBadEquipmentName);
}

}  // namespace smskit
