// The message storages: SIM (SM), phone memory (ME) and the phone's combined view of both (MT).
#include <algorithm>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

// Matches a whole name, case included, against the entries SplitParams yields from the dialect's
// list.
bool TModemSimulator::KnowsStorage(const std::string& name) const {
  for (const std::string& s : SplitParams(Dialect->Storages))
    if (s == name) return true;
  return false;
}

// An unknown name counts as zero slots, so the loops from 1 to Capacity below simply do not run
// for it. Takes no lock itself.
int TModemSimulator::Capacity(const std::string& storage) const {
  if (storage == "MT") return Capacity("SM") + Capacity("ME");
  auto it = Storages.find(storage);
  return it == Storages.end() ? 0 : static_cast<int>(it->second.Slots.size());
}

// Indexes start at 1. A null result means there is no such slot, while a pointer to an empty
// optional means the slot exists and is free.
const std::optional<TStoredMessage>* TModemSimulator::SlotAt(const std::string& storage, int index) const {
  // MT is the phone's combined view: the SIM's slots first, then the phone memory's.
  if (storage == "MT") {
    int sm = Capacity("SM");
    // With 10 SIM slots, MT index 12 becomes ME index 2.
    return index <= sm ? SlotAt("SM", index) : SlotAt("ME", index - sm);
  }
  auto it = Storages.find(storage);
  if (it == Storages.end() || index < 1 || index > static_cast<int>(it->second.Slots.size())) return nullptr;
  return &it->second.Slots[static_cast<std::size_t>(index - 1)];
}

// The pointers lead to the stored messages themselves, so resizing the storage invalidates them.
std::vector<std::pair<int, TStoredMessage*>> TModemSimulator::List(const std::string& storage) {
  std::vector<std::pair<int, TStoredMessage*>> out;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = Slot(storage, i); slot && *slot) out.push_back({i, &**slot});
  return out;
}

int TModemSimulator::Used(const std::string& storage) const {
  int used = 0;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = SlotAt(storage, i); slot && *slot) ++used;
  return used;
}

// Takes the lowest free slot and returns its index, or -1 when none is free. The caller must
// already hold Lock, as StoreMessage and StoreText do.
int TModemSimulator::Store(const std::string& storage, const TStoredMessage& message) {
  for (int i = 1; i <= Capacity(storage); ++i) {
    auto* slot = Slot(storage, i);
    if (slot && !*slot) {
      *slot = message;
      (*slot)->Index = i;
      return i;
    }
  }
  return -1;
}

void TModemSimulator::SetCapacity(const std::string& storage, int slots) {
  std::lock_guard<std::mutex> guard(Lock);
  auto it = Storages.find(storage);
  // Shrinking discards the messages in the highest slots; growing appends empty ones.
  if (it != Storages.end()) it->second.Slots.resize(static_cast<std::size_t>(std::max(slots, 0)));
}

int TModemSimulator::StoreMessage(const std::string& storage, int status, const std::string& tpduHex) {
  std::string tpdu;
  if (status < 0 || status > 3 || !FromHex(tpduHex, tpdu)) return -1;
  std::lock_guard<std::mutex> guard(Lock);
  // The index 0 is a placeholder that Store overwrites.
  return Store(storage, {0, status, tpdu, ServiceCentre});
}

int TModemSimulator::StoreText(const std::string& storage, int status, const std::string& from,
                               const std::string& text) {
  // Only the received states fit, 0 unread and 1 read, because the message is built as an
  // SMS-DELIVER.
  if (status < 0 || status > 1) return -1;
  std::lock_guard<std::mutex> guard(Lock);
  TDeliver d;
  d.OA = from;
  d.OAType = AddressType(from);
  d.SCTS = Now();
  // Coding 0 matches the default DCS of d, so the bytes of text are taken as GSM codes.
  d.UserData = BuildUserData(0, text);
  return Store(storage, {0, status, BuildDeliver(d), ServiceCentre});
}

std::vector<TStoredMessage> TModemSimulator::GetMessages(const std::string& storage) const {
  std::lock_guard<std::mutex> guard(Lock);
  std::vector<TStoredMessage> out;
  for (int i = 1; i <= Capacity(storage); ++i)
    if (auto* slot = SlotAt(storage, i); slot && *slot) {
      out.push_back(**slot);
      // Renumbers the copy for the storage asked about: a message stored as ME 2 reads as 12
      // through MT when the SIM has 10 slots.
      out.back().Index = i;
    }
  return out;
}

}  // namespace smskit
