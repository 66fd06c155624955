/*
 * Throws EAbort with a fixed message, so callers never regain control.
 */
#include "smskit/platform/exceptions.h"

namespace smskit {

void Abort() { throw EAbort("Operation aborted"); }

}  // namespace smskit
