// Business cards (vCard) and calendar entries (vCalendar) as smart messages: the payload is the
// text of one MIME directory record.
#pragma once

#include <string>
#include <string_view>

#include "smskit/xsms/directory_records.h"
#include "smskit/xsms/smart_message.h"

namespace smskit {

class TSMMIMEDirectory : public TSmartMessage {
 public:
  // Holds the entry VERSION=2.1.
  TSMMIMEDirectory();

  std::string Encode() const override { return Records.GetData(); }
  void Decode(std::string_view data) override { Records.SetData(data); }

  TDirectoryRecords Records;
};

class TSMvCard : public TSMMIMEDirectory {
 public:
  TSMvCard() { Records.SetKind("VCARD"); }
};

class TSMvCalendar : public TSMMIMEDirectory {
 public:
  TSMvCalendar() { Records.SetKind("VCALENDAR"); }
};

}  // namespace smskit
