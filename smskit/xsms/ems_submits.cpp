#include "smskit/xsms/ems_submits.h"

#include <algorithm>
#include <map>
#include <utility>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/xsms/ems_extended.h"
#include "smskit/xsms/ems_objects.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/xsms/udh_protocol.h"

namespace smskit {

namespace {

constexpr std::uint8_t kIEITextFormat = 0x0A;
constexpr std::uint8_t kIEIXObject = 0x14;
constexpr std::size_t kElementOverhead = 2;  // identifier and length octets
constexpr std::size_t kTextFormatElement = kElementOverhead + 4;
constexpr std::size_t kMaxMessages = 255;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// One character of the text as it travels.
struct TChar {
  std::size_t Units;  // UTF-16 code units: 2 for a surrogate pair
  std::string Coded;  // GSM codes (one or two) or UCS-2 octets
};

// The text's characters in 7-bit coding when the alphabet has every one, else in UCS-2.
std::vector<TChar> CodeText(std::u16string_view text, TSMSDataCoding& coding) {
  std::vector<TChar> chars;
  coding = sdcSeptets;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
    const std::u16string_view c = text.substr(i, units);
    TChar ch{units, {}};
    if (coding == sdcSeptets && !WideToGSM(c, ch.Coded)) {
      coding = sdcUCS2;
      for (TChar& earlier : chars) earlier.Coded = TSMS::WideToUCS2(GSMToWide(earlier.Coded));
    }
    if (coding == sdcUCS2) ch.Coded = TSMS::WideToUCS2(c);
    chars.push_back(std::move(ch));
    i += units;
  }
  return chars;
}

// Whether a header of `header` octets (without its length octet; 0 = no header) and `text`
// septets or octets fit in one message.
bool Fits(TSMSDataCoding coding, std::size_t header, std::size_t text) {
  if (coding == sdcSeptets) {
    const std::size_t headerSeptets = header == 0 ? 0 : ((header + 1) * 8 + 6) / 7;
    return headerSeptets + text <= kMaxUDSeptets;
  }
  return (header == 0 ? 0 : header + 1) + text <= kMaxUDOctets;
}

void PutWord(std::string& s, std::size_t at, std::size_t value) {
  s[at] = static_cast<char>((value >> 8) & 0xFF);
  s[at + 1] = static_cast<char>(value & 0xFF);
}

// The element data of `object` with its position inside the message set to `pos`.
std::string PlacedIED(const TEMSObject& object, std::size_t pos) {
  std::string ied = object.Encode();
  if (dynamic_cast<const TEMSPosObject*>(&object)) {
    if (!ied.empty()) ied[0] = static_cast<char>(pos);
  } else if (dynamic_cast<const TEMSXObjectReused*>(&object)) {
    if (ied.size() >= 3) PutWord(ied, 1, pos);
  }
  return ied;
}

struct TElement {
  std::uint8_t IEI;
  std::string IED;
  const TEMSItem* Run = nullptr;  // a formatting run: position and length set when the message closes
};

struct TMessage {
  std::size_t From = 0, To = 0;  // text units
  std::string Text;             // coded
  std::vector<TElement> Elements;
};

class TPacker {
 public:
  TPacker(const TEMSContent& content, TSMSDataCoding coding, const std::vector<TChar>& chars, std::size_t fixed)
      : content_(content), coding_(coding), chars_(chars), fixed_(fixed) {
    for (const TEMSItem& item : content.Items)
      if (item.Object) order_.push_back(&item);
    std::stable_sort(order_.begin(), order_.end(),
                     [](const TEMSItem* a, const TEMSItem* b) { return a->Position < b->Position; });
  }

  std::vector<TMessage> Pack() {
    Open();
    for (;;) {
      if (!Continue()) continue;
      if (!PlaceItems()) continue;
      if (ci_ == chars_.size()) break;
      if (!runsOpened_ && !OpenRuns()) continue;
      const TChar& c = chars_[ci_];
      if (Fits(coding_, header_, used_ + c.Coded.size())) {
        cur_.Text += c.Coded;
        used_ += c.Coded.size();
        p_ += c.Units;
        ++ci_;
      } else {
        Next();
      }
    }
    Close();
    return std::move(messages_);
  }

 private:
  bool Empty() const { return cur_.Elements.empty() && cur_.Text.empty(); }
  bool ElementFits(std::size_t size) const { return Fits(coding_, header_ + size, used_); }

  void Add(std::uint8_t iei, std::string ied, const TEMSItem* run = nullptr) {
    header_ += kElementOverhead + ied.size();
    cur_.Elements.push_back({iei, std::move(ied), run});
  }

  void Open() {
    cur_ = TMessage{};
    cur_.From = p_;
    header_ = fixed_;
    used_ = 0;
    runsOpened_ = false;
  }

  void Close() {
    cur_.To = p_;
    std::vector<TElement> kept;
    for (TElement& e : cur_.Elements) {
      if (e.Run) {
        const std::size_t from = std::max(e.Run->Position, cur_.From);
        const std::size_t to = std::min(e.Run->Position + e.Run->Length, cur_.To);
        // A run covering none of this message's text is not written (a length of 0 means more).
        if (to <= from && e.Run->Length > 0) continue;
        e.IED = PlacedIED(*e.Run->Object, from - cur_.From);
        if (e.IED.size() > 1) e.IED[1] = static_cast<char>(std::min<std::size_t>(to > from ? to - from : 0, 255));
      }
      kept.push_back(std::move(e));
    }
    cur_.Elements = std::move(kept);
    messages_.push_back(std::move(cur_));
    if (messages_.size() > kMaxMessages) GSMErrorFmt(sUDHTooManyFragments, static_cast<int>(messages_.size()));
  }

  void Next() {
    Close();
    Open();
  }

  [[noreturn]] void TooLarge(const TEMSItem& item) const {
    GSMErrorFmt(sEMSObjectTooLarge, static_cast<int>(item.Position));
  }

  // The most data octets an element of `head` octets before its data can take here.
  std::size_t Room(std::size_t head) const {
    std::size_t n = 0;
    const std::size_t max = kMaxIED - head;
    // The room is small: at most 140 octets.
    while (n < max && ElementFits(kElementOverhead + head + n + 1)) ++n;
    return n;
  }

  // The rest of a split extended object opens the message. False when the message was closed and
  // a new one opened.
  bool Continue() {
    while (!xrest_.empty()) {
      const std::size_t n = Room(0);
      if (n == 0) {
        Next();
        return false;
      }
      Add(kIEIXObject, xrest_.substr(0, n));
      xrest_.erase(0, n);
    }
    return true;
  }

  // The runs that go on from the last message, before this message's first character: the
  // objects at its start go first, so that a run never keeps an object out of every message.
  // False when they did not fit and a new message was opened.
  bool OpenRuns() {
    runsOpened_ = true;
    for (std::size_t i = 0; i < oi_; ++i) {
      const TEMSItem* item = order_[i];
      if (!IsRun(*item) || item->Position >= cur_.From || item->Position + item->Length <= p_) continue;
      if (!ElementFits(kTextFormatElement)) {
        Next();
        return false;
      }
      Add(kIEITextFormat, std::string(4, '\0'), item);
    }
    return true;
  }

  static bool IsRun(const TEMSItem& item) { return dynamic_cast<const TEMSTextFormat*>(item.Object.get()); }

  // The objects at the current position. False when the message was closed and a new one opened.
  bool PlaceItems() {
    while (oi_ < order_.size() && std::min(order_[oi_]->Position, content_.Text.size()) <= p_) {
      const TEMSItem& item = *order_[oi_];
      const std::size_t rel = p_ - cur_.From;
      const std::uint8_t iei = item.Object->GetIEI();
      if (iei == 0) {
        ++oi_;
        continue;
      }
      if (IsRun(item)) {
        if (!ElementFits(kTextFormatElement)) return Refit(item);
        Add(kIEITextFormat, std::string(4, '\0'), &item);
        ++oi_;
        continue;
      }
      if (const auto* x = dynamic_cast<const TEMSXObject*>(item.Object.get())) {
        if (x->Data.size() > 0xFFFF) TooLarge(item);
        std::string ied = x->Encode();
        PutWord(ied, 1, x->Data.size());
        PutWord(ied, 5, rel);
        if (ied.size() <= kMaxIED && ElementFits(kElementOverhead + ied.size())) {
          Add(iei, std::move(ied));
          ++oi_;
          continue;
        }
        const std::size_t n = Room(kEMSXObjectHeader);
        if (n == 0) return Refit(item);
        Add(iei, ied.substr(0, kEMSXObjectHeader + n));
        xrest_ = ied.substr(kEMSXObjectHeader + n);
        ++oi_;
        Next();
        return false;
      }
      std::string ied = PlacedIED(*item.Object, rel);
      if (ied.size() > kMaxIED) TooLarge(item);
      if (!ElementFits(kElementOverhead + ied.size())) return Refit(item);
      Add(iei, std::move(ied));
      ++oi_;
    }
    return true;
  }

  // An object that does not fit here opens the next message; in an empty one it never fits.
  bool Refit(const TEMSItem& item) {
    if (Empty() && header_ == fixed_) TooLarge(item);
    Next();
    return false;
  }

  const TEMSContent& content_;
  TSMSDataCoding coding_;
  const std::vector<TChar>& chars_;
  std::size_t fixed_;
  std::vector<const TEMSItem*> order_;
  std::vector<TMessage> messages_;
  TMessage cur_;
  std::size_t header_ = 0, used_ = 0, p_ = 0, ci_ = 0, oi_ = 0;
  bool runsOpened_ = false;
  std::string xrest_;
};

}  // namespace

int MessagePositionOf(const TEMSObject& object) {
  if (const auto* p = dynamic_cast<const TEMSPosObject*>(&object)) return p->Pos;
  if (const auto* x = dynamic_cast<const TEMSXObject*>(&object)) return x->HeaderFlag ? x->Pos : -1;
  if (const auto* r = dynamic_cast<const TEMSXObjectReused*>(&object)) return r->Pos;
  return -1;
}

std::vector<std::unique_ptr<TSMSSubmit>> CreateEMSSubmits(std::string_view destination, const TEMSContent& content,
                                                         int reference) {
  TSMSDataCoding coding;
  const std::vector<TChar> chars = CodeText(content.Text, coding);
  std::vector<TMessage> messages = TPacker(content, coding, chars, 0).Pack();
  std::size_t concat = 0;
  if (messages.size() > 1) {
    if (reference == kFreshReference) reference = NewConcatReference();
    concat = reference > 255 ? 6 : 5;
    messages = TPacker(content, coding, chars, concat).Pack();
  }

  std::vector<std::unique_ptr<TSMSSubmit>> submits;
  const auto total = static_cast<char>(messages.size());
  int number = 0;
  for (const TMessage& m : messages) {
    ++number;
    std::string header;
    if (concat == 5)
      header += {static_cast<char>(kIEIConcat8), 3, static_cast<char>(reference), total, static_cast<char>(number)};
    else if (concat == 6)
      header += {static_cast<char>(kIEIConcat16), 4, static_cast<char>(reference >> 8), static_cast<char>(reference),
                 total, static_cast<char>(number)};
    for (const TElement& e : m.Elements) {
      header += static_cast<char>(e.IEI);
      header += static_cast<char>(e.IED.size());
      header += e.IED;
    }
    auto sms = std::make_unique<TSMSSubmit>();
    sms->DA = destination;
    sms->DCS = DCSOf(coding);
    if (!header.empty()) {
      sms->UD = static_cast<char>(header.size()) + header;
      sms->SetPDUTypeBit(kBitUDHI, true);
    }
    sms->UD += m.Text;
    submits.push_back(std::move(sms));
  }
  return submits;
}

namespace {

struct TPart {
  int Number = 1, Count = 1, Reference = -1;
  std::string Header;  // the elements after the length octet
  std::u16string Text;
};

TPart ReadPart(const TSMS2& sms) {
  TPart part;
  std::string_view ud = sms.UD;
  if (sms.HasUDH() && !ud.empty()) {
    const std::size_t l = std::min<std::size_t>(static_cast<std::uint8_t>(ud[0]), ud.size() - 1);
    part.Header = ud.substr(1, l);
    ud.remove_prefix(1 + l);
  }
  // Each part with the national language tables its own header names.
  part.Text = UserDataToWide(ud, sms.DCS, NationalShiftOfHeader(part.Header));
  std::string_view h = part.Header;
  auto octet = [](std::string_view s, std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(s[i])); };
  while (h.size() >= 2) {
    const std::size_t len = std::min<std::size_t>(static_cast<std::uint8_t>(h[1]), h.size() - 2);
    const std::string_view ied = h.substr(2, len);
    if (h[0] == static_cast<char>(kIEIConcat8) && len >= 3) {
      part.Reference = octet(ied, 0);
      part.Count = octet(ied, 1);
      part.Number = octet(ied, 2);
    } else if (h[0] == static_cast<char>(kIEIConcat16) && len >= 4) {
      part.Reference = octet(ied, 0) << 8 | octet(ied, 1);
      part.Count = octet(ied, 2);
      part.Number = octet(ied, 3);
    }
    h.remove_prefix(2 + len);
  }
  return part;
}

}  // namespace

TEMSContent ReadEMSContent(const std::vector<const TSMS2*>& parts) {
  if (parts.empty()) GSMErrorFmt(sEMSNoParts);
  std::map<int, TPart> byNumber;
  int count = 0, reference = 0;
  for (const TSMS2* sms : parts) {
    TPart part = ReadPart(*sms);
    if (byNumber.empty()) {
      count = part.Count;
      reference = part.Reference;
    } else if (part.Count != count || part.Reference != reference) {
      GSMErrorFmt(sEMSPartsMismatch);
    }
    if (part.Number < 1 || part.Number > count || byNumber.count(part.Number)) GSMErrorFmt(sEMSPartsMismatch);
    byNumber.emplace(part.Number, std::move(part));
  }
  if (static_cast<int>(byNumber.size()) != count)
    GSMErrorFmt(sEMSPartsMissing, static_cast<int>(byNumber.size()), count);

  TEMSContent content;
  TEMSElementReader reader;
  TEMSXObject* open = nullptr;        // the extended object whose data is still arriving
  std::vector<std::size_t> lastRuns;  // items: the previous part's runs that reach its end
  for (auto& [number, part] : byNumber) {
    const std::size_t offset = content.Text.size();
    const std::size_t end = offset + part.Text.size();
    content.Text += part.Text;
    std::vector<std::size_t> reaching;  // items: this part's runs that reach its end
    std::string_view h = part.Header;
    while (h.size() >= 2) {
      const auto iei = static_cast<std::uint8_t>(h[0]);
      const std::size_t len = std::min<std::size_t>(static_cast<std::uint8_t>(h[1]), h.size() - 2);
      const std::string_view ied = h.substr(2, len);
      h.remove_prefix(2 + len);
      std::unique_ptr<TEMSObject> object = reader.Read(iei, ied);
      if (!object) continue;
      // The identifier tells the class: no casting through the hierarchy for every element.
      if (iei == kIEIXObject) {
        auto* x = static_cast<TEMSXObject*>(object.get());
        if (!x->HeaderFlag) {
          if (open) open->Data += x->Data;
          continue;
        }
        open = x;
      }
      if (iei == kIEITextFormat) {
        auto* run = static_cast<TEMSTextFormat*>(object.get());
        // A run that opens this part and goes on from a run of the same format is one run.
        auto continued = std::find_if(lastRuns.begin(), lastRuns.end(), [&](std::size_t i) {
          const auto* f = static_cast<const TEMSTextFormat*>(content.Items[i].Object.get());
          return run->Pos == 0 && run->Len > 0 && f->Format == run->Format && f->Color == run->Color;
        });
        std::size_t index;
        if (continued != lastRuns.end()) {
          index = *continued;
          lastRuns.erase(continued);
          content.Items[index].Length += run->Len;
        } else {
          index = content.Items.size();
          content.Add(offset + run->Pos, std::move(object), run->Len);
        }
        const TEMSItem& item = content.Items[index];
        if (item.Length > 0 && item.Position + item.Length >= end) reaching.push_back(index);
        continue;
      }
      const int pos = MessagePositionOf(*object);
      content.Add(offset + static_cast<std::size_t>(std::max(pos, 0)), std::move(object));
    }
    // A part without text (objects alone) does not end the runs that reach it.
    if (part.Text.empty()) reaching.insert(reaching.end(), lastRuns.begin(), lastRuns.end());
    lastRuns = std::move(reaching);
  }
  return content;
}

}  // namespace smskit
