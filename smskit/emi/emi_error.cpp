#include "smskit/emi/emi_error.h"

#include "smskit/emi/emi_messages.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

constexpr int kErrorBase = 8000;
constexpr int kReasonBase = 8100;
// Error codes are two digits; a larger one would read a reason text.
constexpr int kLastErrorCode = 99;
// Reason codes run to 208; a larger one would read another module's texts.
constexpr int kLastReasonCode = 299;

}  // namespace

void EMIError(int code, const std::string& message) { throw EEMIError(code, message); }

std::string GetResourceString(int code, int base) {
  const char* text = FindMessageText(base + code);
  if (text == nullptr || *text == '\0') return LoadMessage(sEMIUnknownError, code);
  return text;
}

std::string GetErrorString(int code) {
  if (code < 0 || code > kLastErrorCode) return LoadMessage(sEMIUnknownError, code);
  return GetResourceString(code, kErrorBase);
}

std::string GetErrorString(std::string_view code) { return GetErrorString(StrToInt(code)); }

std::string GetReasonString(int code) {
  if (code < 0 || code > kLastReasonCode) return LoadMessage(sEMIUnknownError, code);
  return GetResourceString(code, kReasonBase);
}

std::string GetReasonString(std::string_view code) { return GetReasonString(StrToInt(code)); }

}  // namespace smskit
