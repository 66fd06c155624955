/*
 * Throws EGSMError out of line; GSMErrorFmt ends here too.
 */
#include "smskit/gsm/gsm_error.h"

namespace smskit {

void GSMError(const std::string& text) { throw EGSMError(text); }

}  // namespace smskit
