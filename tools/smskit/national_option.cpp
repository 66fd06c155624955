/*
 * Turns the text of --national into the set of language tables a message may use, and the tables
 * finally chosen into JSON. The option only stores text; names are checked later, when a command
 * asks for the set.
 */
#include "tools/smskit/national_option.h"

#include "tools/smskit/commands.h"

namespace smskit::tool {

namespace {
std::string LanguageNames() {
  std::string names;
  for (int id = 1; id < kNationalLanguageCount; ++id)
    names += std::string(names.empty() ? "" : ", ") + NationalLanguageName(static_cast<TNationalLanguage>(id));
  return names;
}
}  // namespace

void AddNationalOption(CLI::App& command, std::string& value) {
  // Set before the option is added, because capture_default_str puts the value held at that moment
  // into the help.
  value = "auto";
  command
      .add_option("--national", value,
                  "national language tables for 7-bit texts: auto (the table that needs the fewest messages, "
                  "when that saves any over UCS-2), none, or one of " + LanguageNames() +
                  ". Some older phones show texts sent with these tables wrongly: use none for them")
      ->capture_default_str();
}

TNationalLanguages NationalLanguagesOf(const std::string& value) {
  // The empty set rules out every national table.
  if (value == "none") return {};
  TNationalLanguages all;
  if (value == "auto") {
    for (int id = 1; id < kNationalLanguageCount; ++id) all.Include(static_cast<TNationalLanguage>(id));
    return all;
  }
  TNationalLanguage language = nlNone;
  if (!NationalLanguageByName(value, language))
    throw UsageError("--national: '" + value + "' is not auto, none or one of " + LanguageNames());
  return all.Include(language);
}

Json NationalJson(TNationalShift shift) {
  // A table that is not used becomes JSON null, so both keys are present in any case.
  auto name = [](TNationalLanguage l) { return l == nlNone ? Json() : Json(NationalLanguageName(l)); };
  return Json{{"locking", name(shift.Locking)}, {"single", name(shift.Single)}};
}

}  // namespace smskit::tool
