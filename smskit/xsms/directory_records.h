// Records in the MIME directory style (vCard, vCalendar, iMelody): a "BEGIN:" line naming the
// kind, one line per property (name, parameters each after ";", ":" and the value) and an "END:"
// line. Each property is an entry name=value whose object is its parameter list (TYPE=CELL,
// CHARSET=UTF-8, ...), created on first access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/platform/string_list.h"

namespace smskit {

class TDirectoryRecords : public TStringList {
 public:
  TDirectoryRecords() : TStringList(true) {}

  // The parameter list of an entry, created when it has none yet. Owned by the records.
  TObject* GetObject(int index) const override;
  TStringList* GetParams(int index) const;
  // The parameter list of the first entry of that name (any case), or nullptr.
  TStringList* GetParamsOf(const std::string& name) const;

  // Line length after which GetData folds a property line; 0 (no folding) after construction.
  std::int32_t GetFoldingLength() const { return foldingLength_; }
  void SetFoldingLength(std::int32_t value) { foldingLength_ = value; }
  // The name of the BEGIN and END lines, VCARD for example; empty after construction.
  const std::string& GetKind() const { return kind_; }
  void SetKind(std::string value) { kind_ = std::move(value); }

  // The record text, lines ended by CR LF. An entry that holds a line break, or whose line would
  // read back as the record's END line, raises EGSMError: caller text never ends the record early
  // or adds lines to it.
  std::string GetData() const;
  // Parses a record, unfolding CR LF + blank or tab. Raises EGSMError "Bad format" (fewer than two
  // lines, no BEGIN line, no END line of its kind) or "Bad directory name" (a preset Kind differs);
  // a record of a kind takes as its end the first END line naming that kind, so the END lines of
  // nested parts (END:VEVENT in a VCALENDAR) stay entries. The entries are removed first.
  void SetData(std::string_view text);

 private:
  std::int32_t foldingLength_ = 0;
  std::string kind_;
};

}  // namespace smskit
