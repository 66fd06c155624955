#include "smskit/xsms/delivery_tracker.h"

#include <algorithm>
#include <cctype>

namespace smskit {

namespace {

// GSM 03.40 §9.2.3.15: TP-ST by ranges; the named values first.
struct TStatusRow {
  std::uint8_t From, To;
  TDeliveryState State;
  const char* Text;
};
constexpr TStatusRow kStatusRows[] = {
    {.From = 0x00, .To = 0x00, .State = dsDelivered, .Text = "received by the recipient"},
    {.From = 0x01, .To = 0x01, .State = dsDelivered, .Text = "forwarded, delivery not confirmed"},
    {.From = 0x02, .To = 0x02, .State = dsDelivered, .Text = "replaced by the service centre"},
    {.From = 0x03, .To = 0x1F, .State = dsDelivered, .Text = "transaction completed"},
    {.From = 0x20, .To = 0x20, .State = dsTrying, .Text = "congestion"},
    {.From = 0x21, .To = 0x21, .State = dsTrying, .Text = "recipient busy"},
    {.From = 0x22, .To = 0x22, .State = dsTrying, .Text = "no response from the recipient"},
    {.From = 0x23, .To = 0x23, .State = dsTrying, .Text = "service rejected"},
    {.From = 0x24, .To = 0x24, .State = dsTrying, .Text = "quality of service not available"},
    {.From = 0x25, .To = 0x25, .State = dsTrying, .Text = "error in the recipient"},
    {.From = 0x26, .To = 0x3F, .State = dsTrying, .Text = "temporary error, the service centre still tries"},
    {.From = 0x40, .To = 0x40, .State = dsFailed, .Text = "remote procedure error"},
    {.From = 0x41, .To = 0x41, .State = dsFailed, .Text = "incompatible destination"},
    {.From = 0x42, .To = 0x42, .State = dsFailed, .Text = "connection rejected by the recipient"},
    {.From = 0x43, .To = 0x43, .State = dsFailed, .Text = "not obtainable"},
    {.From = 0x44, .To = 0x44, .State = dsFailed, .Text = "quality of service not available"},
    {.From = 0x45, .To = 0x45, .State = dsFailed, .Text = "no interworking available"},
    {.From = 0x46, .To = 0x46, .State = dsFailed, .Text = "validity period expired"},
    {.From = 0x47, .To = 0x47, .State = dsFailed, .Text = "deleted by the sender"},
    {.From = 0x48, .To = 0x48, .State = dsFailed, .Text = "deleted by the service centre"},
    {.From = 0x49, .To = 0x49, .State = dsFailed, .Text = "message does not exist"},
    {.From = 0x4A, .To = 0x5F, .State = dsFailed, .Text = "permanent error"},
    {.From = 0x60, .To = 0x60, .State = dsFailed, .Text = "congestion, no more tries"},
    {.From = 0x61, .To = 0x61, .State = dsFailed, .Text = "recipient busy, no more tries"},
    {.From = 0x62, .To = 0x62, .State = dsFailed, .Text = "no response from the recipient, no more tries"},
    {.From = 0x63, .To = 0x63, .State = dsFailed, .Text = "service rejected, no more tries"},
    {.From = 0x64, .To = 0x64, .State = dsFailed, .Text = "quality of service not available, no more tries"},
    {.From = 0x65, .To = 0x65, .State = dsFailed, .Text = "error in the recipient, no more tries"},
    {.From = 0x66, .To = 0xFF, .State = dsFailed, .Text = "temporary error, no more tries"},
};

std::string Digits(const std::string& number) {
  std::string d;
  for (char c : number)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

}  // namespace

const char* DeliveryStateName(TDeliveryState state) {
  static const char* const names[] = {"waiting", "still trying", "delivered", "failed"};
  return names[state];
}

TDeliveryStatus DeliveryStatusOf(std::uint8_t st) {
  for (const TStatusRow& r : kStatusRows)
    if (st >= r.From && st <= r.To) return {.State = r.State, .Text = r.Text};
  return {.State = dsFailed, .Text = "unknown status"};
}

TDeliveryState TTrackedMessage::State() const {
  bool trying = false, waiting = false;
  for (const TDeliveryPart& p : Parts) {
    if (p.State == dsFailed) return dsFailed;
    trying |= p.State == dsTrying;
    waiting |= p.State == dsWaiting;
  }
  if (trying) return dsTrying;
  return waiting || Parts.empty() ? dsWaiting : dsDelivered;
}

TDeliveryTracker::TDeliveryTracker(TDateTime window, std::size_t maxMessages)
    : window_(window), maxMessages_(std::max<std::size_t>(maxMessages, 1)) {}

int TDeliveryTracker::Track(const std::string& recipient, int parts, TDateTime now) {
  while (messages_.size() >= maxMessages_) messages_.erase(messages_.begin());
  TTrackedMessage m;
  m.Id = nextId_++;
  m.Recipient = recipient;
  m.Sent = now;
  m.Parts.resize(static_cast<std::size_t>(std::max(parts, 1)));
  const int id = m.Id;
  messages_.emplace(id, std::move(m));
  return id;
}

std::vector<TDeliveryTracker::TMatch> TDeliveryTracker::SetReference(int id, int part, int mr) {
  std::vector<TMatch> matched;
  auto it = messages_.find(id);
  if (it == messages_.end() || part < 0 || static_cast<std::size_t>(part) >= it->second.Parts.size()) return matched;
  it->second.Parts[static_cast<std::size_t>(part)].Reference = mr;
  for (auto e = early_.begin(); e != early_.end();) {
    std::optional<TMatch> m = e->MR == mr ? Apply(e->MR, e->Recipient, e->ST, e->At) : std::nullopt;
    if (m) {
      matched.push_back(*m);
      e = early_.erase(e);
    } else {
      ++e;
    }
  }
  return matched;
}

std::optional<TDeliveryTracker::TMatch> TDeliveryTracker::Match(const TSMSStatusReport& report, TDateTime now) {
  std::optional<TMatch> m = Apply(report.MR, report.RA, report.ST, now);
  if (!m) {
    if (early_.size() >= kMaxEarlyReports) early_.pop_front();
    early_.push_back({.MR = report.MR, .Recipient = report.RA, .ST = report.ST, .At = now});
  }
  return m;
}

std::optional<TDeliveryTracker::TMatch> TDeliveryTracker::Apply(int mr, const std::string& recipient, std::uint8_t st,
                                                                TDateTime now) {
  // The newest message first: a TP-MR comes round again after 256 messages.
  TDeliveryPart* best = nullptr;
  TMatch match;
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    TTrackedMessage& m = it->second;
    if (now - m.Sent > window_ || now < m.Sent - window_ || !SameRecipient(m.Recipient, recipient)) continue;
    for (std::size_t i = 0; i < m.Parts.size(); ++i) {
      TDeliveryPart& p = m.Parts[i];
      if (p.Reference != mr) continue;
      const bool open = p.State == dsWaiting || p.State == dsTrying;
      if (best == nullptr || (open && !(best->State == dsWaiting || best->State == dsTrying))) {
        best = &p;
        match = {.Id = m.Id, .Part = static_cast<int>(i), .Changed = false};
      }
    }
  }
  if (best == nullptr) return std::nullopt;
  if (best->State == dsWaiting || best->State == dsTrying) {
    const TDeliveryStatus status = DeliveryStatusOf(st);
    match.Changed = best->State != status.State || best->Status != st;
    best->State = status.State;
    best->Status = st;
  }
  return match;
}

const TTrackedMessage* TDeliveryTracker::Find(int id) const {
  auto it = messages_.find(id);
  return it == messages_.end() ? nullptr : &it->second;
}

bool TDeliveryTracker::SameRecipient(const std::string& a, const std::string& b) {
  std::string x = Digits(a), y = Digits(b);
  if (x == y) return !x.empty() || a == b;  // alphanumeric senders compare as they are
  if (x.size() > y.size()) std::swap(x, y);
  x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
  return x.size() >= 6 && y.size() >= x.size() && y.compare(y.size() - x.size(), x.size(), x) == 0;
}

}  // namespace smskit
