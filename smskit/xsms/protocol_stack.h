// The store of received fragments: one protocol object per sender and reference, created from the
// first fragment that arrives and completed by the others.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "smskit/gsm/tpdu.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/string_list.h"
#include "smskit/xsms/sms_protocol.h"

namespace smskit {

// Entries are (key, protocol object): the key is the sender's address, "_" and the reference in
// upper-case hexadecimal ("+4917012345_1A"), compared without regard to letter case as the string
// list does; the list keeps arrival order and owns the objects. A hash index beside the list finds
// a key in constant time; it follows every change made through the string list's interface.
// Messages whose other fragments never come stay until CleanSMSProtocols takes them out: an
// application calls it now and then (every few minutes, say) to bound the stack.
class TSMSProtocolStack : public TStringList {
 public:
  TSMSProtocolStack() : TStringList(true) {}

  // Takes one received SMS-DELIVER (anything else gives false and no protocol). The protocol is
  // chosen by the message: a user data header (TP-UDHI) gives TUDHProtocol, user data starting
  // with "//SEO" TSiemensOTA, anything else TNBS. The fragment joins the entry of its key, or
  // starts a new one. True when the fragment was accepted; `protocol` is then the entry's object
  // (also set, to the existing entry, when a fragment for it was refused). A complete message has
  // Status smspsOK: take it out with RemoveSMSProtocol. Malformed input gives false, never an error.
  bool ProcessSMS(const TSMS& sms, TSMSProtocol*& protocol);

  // Deletes entries without object, and destroys the messages whose first fragment arrived more
  // than `maxAge` days ago (1.0 / 24 is an hour), keeping complete ones when `keepCompleted`.
  // One pass over the list.
  void CleanSMSProtocols(TDateTime maxAge, bool keepCompleted);

  // Takes the entry of `protocol` out of the stack and hands the object over; null when it is not
  // in the stack. The newest entries are searched first, where completed messages usually are.
  std::unique_ptr<TSMSProtocol> RemoveSMSProtocol(TSMSProtocol* protocol);

  // The object of an entry as a protocol, or null.
  TSMSProtocol* GetProtocol(int index) const;
  // The object of the entry with `key`, or null.
  TSMSProtocol* FindProtocol(const std::string& key) const;

  // The string list's changes, kept in step with the index.
  void Put(int index, const std::string& s) override;
  void PutObject(int index, TObject* object) override;
  int AddObject(const std::string& s, TObject* object) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  // Per key folded to lower case: the object of its one entry, or, with several entries of the
  // same key (only the string list's own interface makes those), their count.
  struct TIndexEntry {
    TObject* object = nullptr;
    int count = 0;
  };
  void Index(const std::string& key, TObject* object);
  // After the entry has left the list.
  void Unindex(const std::string& key);
  void Reindex();
  // The object of the first entry with `key`; false when there is none.
  bool Lookup(const std::string& key, TObject*& object) const;

  std::unordered_map<std::string, TIndexEntry> index_;
};

}  // namespace smskit
