// The common model of a payload carried by several short messages: the fragments it is cut into
// when sending and the fragments it is joined from when receiving.
//
// Sending: set the data (and the addressing properties); the object cuts it into fragments at once
// and `GetFragment` gives the user data of each message. Receiving: hand each received user data to
// `InsertFragment`; once every fragment is there, `GetData` gives the whole payload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/gsm/sms_text.h"  // TSMSDataCoding: how the fragments' user data is coded
#include "smskit/platform/classes.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/set.h"

namespace smskit {

enum TSMSProtocolStatus {
  smspsEmpty,        // no fragment
  smspsOK,           // the fragments and the data agree: complete, or just encoded
  smspsNotComplete,  // at least one received fragment is missing
};

enum TSMSProtocolInsertStatus {
  smsprOK,
  smsprBadFragment,             // does not parse as this protocol
  smsprFragmentDoesNotFit,      // belongs to another message (addressing, reference or count differ)
  smsprFragmentDifferentData,   // a fragment with the same number is held with other data
};

enum TSMSProtocolOptions {
  smspoAddressing,  // write source and destination ports
  smspoReference,   // write a concatenation reference with fragment count and number
};
using TSMSProtocolOptionsSet = TSet<TSMSProtocolOptions>;

// One fragment slot: the user data as it travels and a protocol-specific tag that locates the
// payload inside it. A tag of 0 marks a slot whose fragment has not arrived.
struct TSMSFragment {
  std::string Text;
  int Tag = 0;
};

class TSMSProtocol : public TPersistent {
 public:
  ~TSMSProtocol() override = default;
  TSMSProtocol(const TSMSProtocol&) = delete;
  TSMSProtocol& operator=(const TSMSProtocol&) = delete;

  // The whole payload. Raises EGSMError "NBS not complete" while received fragments are missing.
  std::string GetData() const;
  // Store and re-encode when the value differs; an equal value changes nothing.
  void SetData(std::string_view value);
  std::int32_t GetReference() const { return reference_; }
  void SetReference(std::int32_t value);

  TSMSProtocolStatus GetStatus() const { return status_; }
  // When the first fragment of a received message was inserted (UTC).
  TDateTime GetStamp() const { return stamp_; }
  void SetStamp();
  // Sets the stamp to a given time, for state restored from elsewhere.
  void SetStamp(TDateTime value) { stamp_ = value; }

  // Raises EGSMError "NBS not complete" when Status is smspsNotComplete.
  void CheckCompleted() const;

  int GetFragmentCount() const { return slotCount_; }
  // The fragment in slot `index`, counted from 1; empty for a slot not yet received. An index
  // outside 1..count raises EListError.
  const std::string& GetFragment(int index) const;
  int GetFragmentTag(int index) const;
  // Slots that hold a fragment.
  int GetInsertedCount() const { return inserted_; }

  // Empties the fragment list; Status becomes smspsEmpty. Data and the properties stay.
  virtual void Clear();

  // Rebuilds the fragments from the data and the properties; Status becomes smspsOK.
  virtual void EncodeFragments() = 0;
  // Parses one received fragment and merges it. A fragment number outside the fragment count
  // raises EListError, before anything changes.
  virtual TSMSProtocolInsertStatus InsertFragment(std::string_view fragment) = 0;

  // The coding of the messages that carry the fragments (octets after construction). The stack
  // records it from the first message it receives; TUDHProtocol cuts its fragments by it. The
  // setter re-encodes when the value changes.
  TSMSDataCoding GetCoding() const { return coding_; }
  void SetCoding(TSMSDataCoding value);
  // True when the payload is text: GSM codes or UCS-2.
  bool IsText() const { return coding_ == sdcSeptets || coding_ == sdcUCS2; }
  // The payload as text by its coding: GSM codes, UCS-2, or (octets) 8-bit ISO text. Raises like
  // GetData. Protocols whose messages name national language tables read each part with its own.
  virtual std::u16string GetText() const;

 protected:
  TSMSProtocol() = default;

  // The stored data, kept current while fragments arrive.
  const std::string& CurrentData() const;
  // Replaces the stored data without re-encoding (received identity, decoded fields).
  void AssignData(std::string value);
  void AssignReference(std::int32_t value) { reference_ = value; }
  // The step of a setter: stores `value` in `field` and encodes the fragments again, when it differs.
  template <class T, class V>
  void ChangeAndEncode(T& field, const V& value) {
    if (field == value) return;
    field = value;
    EncodeFragments();
  }

  // Encoding: empty the list, then append each fragment; Status becomes smspsOK.
  void BeginFragments();
  void AppendFragment(std::string text, int tag);
  void EndFragments() { status_ = smspsOK; }

  // Common steps of InsertFragment, after the protocol has parsed the header.
  // Raises EListError unless 1 <= number <= count.
  static void CheckFragmentNumber(int number, int count);
  // The slot `number` (1-based, checked) for comparisons; an empty one when not received.
  const TSMSFragment& Slot(int number) const;
  // Status empty: empty the list and create `count` empty slots.
  void StartMessage(int count);
  // Stores the fragment in its slot, marks the data for rebuilding, stamps the first fragment and
  // sets Status.
  void StoreFragment(int number, std::string_view fragment, int tag);

  // The payload of a present slot, by the protocol's tag layout.
  virtual std::string PayloadOf(const TSMSFragment& slot) const = 0;
  // The data of a received message: the payloads of the present slots in slot order.
  virtual std::string JoinPayloads() const;

 private:
  friend class TSMSProtocolStack;

  struct TSlot {
    int Number;
    TSMSFragment Fragment;
  };
  const TSMSFragment* Find(int number) const;

  mutable std::string data_;
  mutable bool dataStale_ = false;
  // Only the slots that hold a fragment, by number: a header that announces thousands of
  // fragments costs nothing until they arrive.
  std::vector<TSlot> slots_;
  int slotCount_ = 0;
  int inserted_ = 0;
  TSMSProtocolStatus status_ = smspsEmpty;
  std::int32_t reference_ = 0;
  TDateTime stamp_ = 0;
  TSMSDataCoding coding_ = sdcOctets;
};

// A protocol that addresses application ports and may put a reference into its header.
class TSMSProtocol2 : public TSMSProtocol {
 public:
  std::uint16_t GetSourceAddress() const { return sourceAddress_; }
  void SetSourceAddress(std::uint16_t value);
  std::uint16_t GetDestinationAddress() const { return destinationAddress_; }
  void SetDestinationAddress(std::uint16_t value);
  TSMSProtocolOptionsSet GetOptions() const { return options_; }
  void SetOptions(TSMSProtocolOptionsSet value);

 protected:
  TSMSProtocol2() = default;
  // A port above 255 needs the 16-bit form.
  bool LongPorts() const { return sourceAddress_ > 255 || destinationAddress_ > 255; }
  void AssignPorts(std::uint16_t destination, std::uint16_t source) {
    destinationAddress_ = destination;
    sourceAddress_ = source;
  }
  // Common step of InsertFragment after a header with ports, reference and numbering: a fragment
  // of the message under way must match its ports, reference and count (smsprFragmentDoesNotFit)
  // and the payload of its slot when that is held already (smsprFragmentDifferentData); the first
  // fragment starts the message with its values. Raises EListError unless 1 <= number <= count.
  TSMSProtocolInsertStatus MatchFragment(int destination, int source, int reference, int number, int count,
                                         std::string_view payload);

 private:
  std::uint16_t sourceAddress_ = 0;
  std::uint16_t destinationAddress_ = 0;
  TSMSProtocolOptionsSet options_;
};

// A protocol class: makes a new empty object of it.
using TSMSProtocolClass = std::unique_ptr<TSMSProtocol> (*)();
template <class T>
std::unique_ptr<TSMSProtocol> CreateProtocol() {
  return std::make_unique<T>();
}

}  // namespace smskit
