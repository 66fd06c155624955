/*
 * Collects received fragments into protocol objects, found by sender and reference. ProcessSMS
 * parses each message in a fresh object first, which yields the reference for the key, and then
 * either adds that object or repeats the insertion on the existing one. The list holds order and
 * ownership, while index_ mirrors its keys for fast lookup, so every change to the list has to
 * reach both. Calls qualified with TStringList bypass the overrides, and with them the index.
 */
#include "smskit/xsms/protocol_stack.h"

#include <utility>
#include <vector>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/sysutils.h"
#include "smskit/xsms/nbs_protocol.h"
#include "smskit/xsms/siemens_ota.h"
#include "smskit/xsms/udh_protocol.h"

namespace smskit {

namespace {

constexpr std::string_view kSiemensMarker = "//SEO";

// The header bit is tested first, so it wins even when the user data begins with a marker. TNBS is
// the fallback and refuses text without its own marker.
TSMSProtocolClass ProtocolClassOf(const TSMSDeliver& sms) {
  if (sms.HasUDH()) return CreateProtocol<TUDHProtocol>;
  if (sms.UD.starts_with(kSiemensMarker)) return CreateProtocol<TSiemensOTA>;
  return CreateProtocol<TNBS>;
}

// A fragment number outside the announced count is the protocols' list error; to the stack it
// is one more malformed message.
TSMSProtocolInsertStatus InsertChecked(TSMSProtocol& protocol, std::string_view ud) {
  try {
    return protocol.InsertFragment(ud);
  } catch (const EListError&) {
    return smsprBadFragment;
  }
}

}  // namespace

bool TSMSProtocolStack::ProcessSMS(const TSMS& sms, TSMSProtocol*& protocol) {
  protocol = nullptr;
  const auto* deliver = dynamic_cast<const TSMSDeliver*>(&sms);
  if (!deliver) return false;
  std::unique_ptr<TSMSProtocol> fresh = ProtocolClassOf(*deliver)();
  fresh->coding_ = DataCodingOf(deliver->DCS);
  // Malformed input ends here, before the list is touched.
  if (InsertChecked(*fresh, deliver->UD) != smsprOK) return false;

  std::string key = deliver->OA;
  key += '_';
  // Two digits are the minimum, not a limit: 26 gives "1A", 300 gives "12C".
  key += IntToHex(fresh->GetReference(), 2);
  TObject* existing = nullptr;
  if (!Lookup(key, existing)) {
    // Taken before release() empties the pointer; from AddObject on, the list owns the object.
    protocol = fresh.get();
    AddObject(key, fresh.release());
    return true;
  }
  // The fresh object has served only to find the key and is destroyed on return. An entry with no
  // object, or one of another type, gives false.
  protocol = dynamic_cast<TSMSProtocol*>(existing);
  if (!protocol) return false;
  return InsertChecked(*protocol, deliver->UD) == smsprOK;
}

void TSMSProtocolStack::CleanSMSProtocols(TDateTime maxAge, bool keepCompleted) {
  const TDateTime limit = NowUTC() - maxAge;
  // An object that is not a protocol is never expired.
  auto expired = [&](TObject* object) {
    if (!object) return true;
    const auto* p = dynamic_cast<const TSMSProtocol*>(object);
    return p && p->GetStamp() < limit && !(keepCompleted && p->GetStatus() == smspsOK);
  };
  const int count = GetCount();
  int first = 0;
  while (first < count && !expired(TStringList::GetObject(first))) ++first;
  // Nothing has expired, so the list stays untouched.
  if (first == count) return;

  // Rebuild the list from the kept entries: one pass, whatever is deleted.
  std::vector<std::pair<std::string, TObject*>> kept;
  std::vector<std::string> deleted;
  kept.reserve(static_cast<std::size_t>(count - first));
  for (int i = first; i < count; ++i) {
    TObject* object = TStringList::GetObject(i);
    std::string key = Get(i);
    if (expired(object)) {
      // The list still holds this pointer until its entry is deleted below, which is why ownership
      // is switched off first.
      delete object;
      deleted.push_back(std::move(key));
    } else {
      kept.emplace_back(std::move(key), object);
    }
  }
  BeginUpdate();
  // Without this the deletions would destroy the kept objects and destroy the expired ones twice.
  SetOwnsObjects(false);
  for (int i = count - 1; i >= first; --i) TStringList::Delete(i);  // from the end: no moves
  // The index needs no update for kept entries, since key and object stay the same. With A, B, C
  // and only B expired, B and C leave the list and C is added again.
  for (auto& [key, object] : kept) TStringList::AddObject(key, object);
  SetOwnsObjects(true);
  // Comes after the rebuild because Unindex may search the list for a remaining equal key.
  for (const std::string& key : deleted) Unindex(key);
  EndUpdate();
}

std::unique_ptr<TSMSProtocol> TSMSProtocolStack::RemoveSMSProtocol(TSMSProtocol* protocol) {
  if (!protocol) return nullptr;
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (TStringList::GetObject(i) != protocol) continue;
    // Emptying the slot first keeps Delete from destroying the object that is handed to the
    // caller.
    TStringList::PutObject(i, nullptr);
    Delete(i);
    return std::unique_ptr<TSMSProtocol>(protocol);
  }
  return nullptr;
}

TSMSProtocol* TSMSProtocolStack::GetProtocol(int index) const {
  return dynamic_cast<TSMSProtocol*>(GetObject(index));
}

TSMSProtocol* TSMSProtocolStack::FindProtocol(const std::string& key) const {
  TObject* object = nullptr;
  return Lookup(key, object) ? dynamic_cast<TSMSProtocol*>(object) : nullptr;
}

// ---- index ----

void TSMSProtocolStack::Index(const std::string& key, TObject* object) {
  TIndexEntry& e = index_[LowerCase(key)];
  e.object = object;
  ++e.count;
}

// While two or more equal keys remain, the stored object may be out of date; Lookup then asks the
// list. It has to be right again once the count falls to 1.
void TSMSProtocolStack::Unindex(const std::string& key) {
  const std::string folded = LowerCase(key);
  const auto it = index_.find(folded);
  if (it == index_.end()) return;
  if (--it->second.count == 0) {
    index_.erase(it);
  } else if (it->second.count == 1) {
    // One of several equal keys is left: find its object (only lists with duplicates pay this).
    for (int i = 0; i < GetCount(); ++i)
      if (LowerCase(Get(i)) == folded) {
        it->second.object = TStringList::GetObject(i);
        break;
      }
  }
}

void TSMSProtocolStack::Reindex() {
  index_.clear();
  for (int i = 0; i < GetCount(); ++i) Index(Get(i), TStringList::GetObject(i));
}

bool TSMSProtocolStack::Lookup(const std::string& key, TObject*& object) const {
  const auto it = index_.find(LowerCase(key));
  if (it == index_.end()) return false;
  // Several entries share the key, or the list was made case-sensitive: the list decides.
  if (it->second.count > 1 || GetCaseSensitive()) {
    const int i = IndexOf(key);
    if (i < 0) return false;
    object = TStringList::GetObject(i);
    return true;
  }
  object = it->second.object;
  return true;
}

void TSMSProtocolStack::Put(int index, const std::string& s) {
  // Key and object are read before the change, as the old key is needed to correct the index.
  const std::string old = Get(index);
  TObject* object = TStringList::GetObject(index);
  TStringList::Put(index, s);
  if (GetSorted()) {
    Reindex();  // a sorted list may have refused the change or moved the entry
    return;
  }
  Unindex(old);
  Index(s, object);
}

void TSMSProtocolStack::PutObject(int index, TObject* object) {
  TStringList::PutObject(index, object);
  const auto it = index_.find(LowerCase(Get(index)));
  // With several equal keys the stored object is not used, so it is left alone.
  if (it != index_.end() && it->second.count == 1) it->second.object = object;
}

int TSMSProtocolStack::AddObject(const std::string& s, TObject* object) {
  const int before = GetCount();
  const int index = TStringList::AddObject(s, object);
  // An unchanged count means the list did not take the entry, and the index must not count it.
  if (GetCount() != before) Index(s, object);
  return index;
}

void TSMSProtocolStack::InsertObject(int index, const std::string& s, TObject* object) {
  TStringList::InsertObject(index, s, object);
  Index(s, object);
}

void TSMSProtocolStack::Delete(int index) {
  // Saved first, because the entry is gone when Unindex runs.
  const std::string key = Get(index);
  TStringList::Delete(index);
  Unindex(key);
}

void TSMSProtocolStack::Clear() {
  TStringList::Clear();
  index_.clear();
}

}  // namespace smskit
