// --national auto|none|LANGUAGE: which national language tables (3GPP TS 23.038) a text may be
// sent with, for the commands that turn a text into messages.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "smskit/gsm/sms_text.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

// Adds the option to `command`, storing its text in `value` (default "auto").
void AddNationalOption(CLI::App& command, std::string& value);
// The languages `value` allows; UsageError for a name that is none of them.
TNationalLanguages NationalLanguagesOf(const std::string& value);
// {"locking": "turkish"|null, "single": ...} for the tables a submit's header names.
Json NationalJson(TNationalShift shift);

}  // namespace smskit::tool
