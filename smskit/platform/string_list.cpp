#include "smskit/platform/string_list.h"

#include <algorithm>
#include <numeric>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

// Holds an update open for the length of a C++ scope, so that EndUpdate also runs on early returns
// and exceptions. Scopes may nest, as the list counts them.
class TUpdateScope {
 public:
  explicit TUpdateScope(TStrings& list) : list_(list) { list_.BeginUpdate(); }
  ~TUpdateScope() { list_.EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TStrings& list_;
};

bool IsBlankOrControl(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ---- TStrings ----

void TStrings::IndexError(int index) { throw EListError(Format("List index out of bounds (%d)", index)); }

void TStrings::Put(int index, const std::string& s) {
  TObject* object = GetObject(index);
  TUpdateScope update(*this);
  // The object is detached before Delete, which in an owning list would destroy it, and attached
  // again together with the new text.
  PutObject(index, nullptr);
  Delete(index);
  InsertObject(index, s, object);
}

TObject* TStrings::GetObject(int) const { return nullptr; }

// The base class stores no objects, so the pointer is dropped and nothing is destroyed.
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const std::string& s) {
  int index = GetCount();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& source) {
  TUpdateScope update(*this);
  // An owning list would destroy objects that the source still refers to, so it receives the texts
  // alone.
  bool takeObjects = !GetOwnsObjects();
  for (int i = 0; i < source.GetCount(); ++i)
    AddObject(source.Get(i), takeObjects ? source.GetObject(i) : nullptr);
}

void TStrings::Exchange(int index1, int index2) {
  TUpdateScope update(*this);
  // Both texts and objects are read before the first Put, which overwrites one of them.
  std::string s1 = Get(index1), s2 = Get(index2);
  TObject* o1 = GetObject(index1);
  TObject* o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  TUpdateScope update(*this);
  std::string s = Get(curIndex);
  TObject* object = GetObject(curIndex);
  PutObject(curIndex, nullptr);
  Delete(curIndex);
  // `newIndex` counts in the list after the removal: moving 0 to 2 in a, b, c gives b, c, a.
  InsertObject(newIndex, s, object);
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    std::string s = Get(i);
    std::size_t sep = s.find(nameValueSeparator_);
    // Only the first separator counts, so a=b=c has the name a and the value b=c. An entry without
    // a separator is skipped even when its whole text equals `name`.
    if (sep != std::string::npos && CompareStrings(s.substr(0, sep), name) == 0) return i;
  }
  return -1;
}

// Compares addresses; nullptr matches the first entry for which GetObject returns no object.
int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::GetName(int index) const {
  std::string s = Get(index);
  std::size_t sep = s.find(nameValueSeparator_);
  return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

std::string TStrings::GetValueFromIndex(int index) const {
  std::string s = Get(index);
  std::size_t sep = s.find(nameValueSeparator_);
  return sep == std::string::npos ? std::string() : s.substr(sep + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty())
    Delete(index);
  else
    Put(index, GetName(index) + nameValueSeparator_ + value);
}

std::string TStrings::GetValue(const std::string& name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : GetValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + nameValueSeparator_ + value);
  } else {
    // Writes the name as the caller spelled it, so setting NAME over name=1 in a case-insensitive
    // list also changes the stored name.
    Put(index, name + nameValueSeparator_ + value);
  }
}

std::string TStrings::GetText() const {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) text += Get(i) + lineBreak_;
  return text;
}

void TStrings::SetText(const std::string& text) {
  TUpdateScope update(*this);
  Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // CR LF counts as one break: with a, CR, LF, b, `end` is 1 and `start` becomes 3. Two LFs in a
    // row produce an empty entry.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

std::string TStrings::GetCommaText() const {
  // Without the quotes, a single empty entry would give the same text as an empty list and would
  // be lost on the way back through SetCommaText.
  if (GetCount() == 1 && Get(0).empty()) return "\"\"";
  std::string out;
  for (int i = 0; i < GetCount(); ++i) {
    if (i > 0) out += ',';
    std::string s = Get(i);
    bool quote = std::any_of(s.begin(), s.end(), [](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
    });
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void TStrings::SetCommaText(const std::string& text) {
  TUpdateScope update(*this);
  Clear();
  std::size_t p = 0, n = text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      for (++p; p < n; ++p) {
        if (text[p] == '"') {
          // A doubled quote stands for one quote and the item goes on; a single quote ends it. So
          // "a""b" is read as a"b.
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            ++p;
          } else {
            ++p;
            break;
          }
        } else {
          item += text[p];
        }
      }
    } else {
      // The item may be empty: in a,,b the second pass starts on a comma, takes no characters and
      // adds an empty entry.
      std::size_t start = p;
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
      item = text.substr(start, p - start);
    }
    Add(item);
    skipBlanks();
    if (p < n && text[p] == ',') {
      // The loop stops at the end of the text, so a comma in last position must add its empty
      // entry here: "a," gives a and an empty string.
      if (p + 1 == n) Add("");
      ++p;
      skipBlanks();
    }
  }
}

void TStrings::BeginUpdate() {
  // The state changes before the count goes up, and in EndUpdate after it has come down to zero,
  // because Changing and Changed stay silent while the count is above zero.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, which keeps the count from going negative.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TStrings*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Clear would otherwise empty the source as well.
  if (other == this) return;
  TUpdateScope update(*this);
  Clear();
  // Sorting, duplicate handling, case sensitivity and ownership are not copied; the entries are
  // added under this list's own settings.
  nameValueSeparator_ = other->nameValueSeparator_;
  lineBreak_ = other->lineBreak_;
  AddStrings(*other);
}

// Texts must match exactly, whatever the case sensitivity; objects are not compared.
bool TStrings::Equals(const TStrings& other) const {
  if (GetCount() != other.GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
  return GetCaseSensitive() ? CompareStr(a, b) : CompareText(a, b);
}

// ---- TStringList ----

TStringList::~TStringList() {
  OnChanging = nullptr;
  OnChange = nullptr;
  std::deque<TItem> items;
  items.swap(items_);
  if (ownsObjects_)
    for (TItem& item : items) delete item.object;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].s;
}

void TStringList::Put(int index, const std::string& s) {
  CheckIndex(index);
  if (!sorted_) {
    Changing();
    std::string& entry = items_[static_cast<std::size_t>(index)].s;
    chars_ += s.size() - entry.size();
    entry = s;
    Changed();
    return;
  }
  // The entry moves to the sorted place of its new text; where Duplicates refuses that text,
  // the list stays as it was. The place is found with the entry taken out.
  TItem old = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  int existing;
  int place = SortedPlace(s, existing);
  items_.insert(items_.begin() + index, old);
  if (place < 0) {
    if (duplicates_ == dupError) throw EListError("String list does not allow duplicates");
    return;
  }
  Changing();
  items_.erase(items_.begin() + index);
  items_.insert(items_.begin() + place, TItem{s, old.object});
  chars_ += s.size() - old.s.size();
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].object = object;
  Changed();
}

int TStringList::SortedPlace(const std::string& s, int& existing) const {
  int index;
  // Find leaves `index` at the first equal entry, or at the insertion point when there is none.
  // With dupAccept, another b in a, b, b, c starts at 1 and ends up at 3.
  if (Find(s, index) && duplicates_ != dupAccept) {
    existing = index;
    return -1;
  }
  // With duplicates accepted a new entry goes after its equals.
  while (index < GetCount() && CompareStrings(items_[static_cast<std::size_t>(index)].s, s) == 0) ++index;
  return index;
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* object) {
  int index = GetCount();
  if (sorted_) {
    int existing;
    index = SortedPlace(s, existing);
    // `existing` is set only when SortedPlace returns -1.
    if (index < 0) {
      if (duplicates_ == dupError) throw EListError("String list does not allow duplicates");
      return existing;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, TItem{s, object});
  chars_ += s.size();
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  TObject* object = items_[static_cast<std::size_t>(index)].object;
  chars_ -= items_[static_cast<std::size_t>(index)].s.size();
  items_.erase(items_.begin() + index);
  if (ownsObjects_) delete object;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::deque<TItem> items;
  items.swap(items_);
  chars_ = 0;
  if (ownsObjects_)
    for (TItem& item : items) delete item.object;
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Changing();
  TItem item = std::move(items_[static_cast<std::size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  // Both indexes were checked against the full count, so the largest `newIndex` is exactly the end
  // of the shortened vector.
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  if (!sorted_) {
    index = TStrings::IndexOf(s);
    if (index >= 0) return true;
    index = GetCount();
    return false;
  }
  // Halving works only while the entries are ordered by this same comparison. It stops at the
  // first entry not below `s`: looking for d in a, c, e sets `index` to 2 and returns false.
  auto it = std::lower_bound(items_.begin(), items_.end(), s,
                             [this](const TItem& item, const std::string& v) { return CompareStrings(item.s, v) < 0; });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && CompareStrings(it->s, s) == 0;
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int i1, int i2) {
    return list.CompareStrings(list.items_[static_cast<std::size_t>(i1)].s, list.items_[static_cast<std::size_t>(i2)].s);
  });
}

void TStringList::CustomSort(const std::function<int(TStringList& list, int index1, int index2)>& compare) {
  if (items_.size() < 2) return;
  // Sort a permutation, so that `compare` sees every entry at its original index.
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  Changing();
  std::deque<TItem> sorted;
  for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Find searches by halving as soon as the flag is set, so the entries are ordered first.
  // Duplicates already present stay, and turning sorting off leaves the order as it is.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  // The old order may not suit the new comparison, and Find could then miss entries.
  if (sorted_) Sort();
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

// Reached with the update count at zero on both ends, so the events pass once per outermost
// update, even if nothing changed in between.
void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

}  // namespace smskit
