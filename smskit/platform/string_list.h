// Ordered lists of strings with an optional object per entry and name=value access.
//
// Entries of the form name=value are looked up by name with `IndexOfName`, `GetValue` and
// `SetValue`; names and strings compare without regard to letter case unless the list is made
// case-sensitive. `TStrings` is the interface and keeps the algorithms; `TStringList` stores
// the entries, can keep them sorted and can own their objects.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "smskit/platform/classes.h"

namespace smskit {

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
 public:
  virtual int GetCount() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s);
  // The object of an entry. An override may create it on first access (logically const).
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  std::string operator[](int index) const { return Get(index); }

  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, TObject* object);
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void InsertObject(int index, const std::string& s, TObject* object);
  // Appends the entries of `source`; their objects too unless this list owns its objects.
  void AddStrings(const TStrings& source);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);

  virtual int IndexOf(const std::string& s) const;
  // The first entry of the form name=value with that name, or -1.
  int IndexOfName(const std::string& name) const;
  int IndexOfObject(const TObject* object) const;

  // The part before the first separator; empty for an entry without one.
  std::string GetName(int index) const;
  // The part after the first separator; empty for an entry without one.
  std::string GetValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  // The value of the entry with that name, or empty.
  std::string GetValue(const std::string& name) const;
  // Replaces the value of the entry with that name or adds an entry; an empty value deletes it.
  void SetValue(const std::string& name, const std::string& value);
  char GetNameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  // Every entry followed by the line break ("\n" unless set). Setting splits at CR LF, LF or
  // CR; a line break at the very end does not add an empty entry.
  std::string GetText() const;
  virtual void SetText(const std::string& text);
  const std::string& GetLineBreak() const { return lineBreak_; }
  void SetLineBreak(const std::string& lineBreak) { lineBreak_ = lineBreak; }

  // Entries separated by commas; an entry with a blank, comma, quote or control character is
  // quoted with '"', inner quotes doubled. Setting also splits at unquoted blanks.
  std::string GetCommaText() const;
  void SetCommaText(const std::string& text);

  // Change notifications are held back between BeginUpdate and the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const { return updateCount_; }

  // Copies the entries (and objects, see AddStrings) of another string list.
  void Assign(const TPersistent& source) override;
  bool Equals(const TStrings& other) const;

  virtual bool GetCaseSensitive() const { return false; }
  virtual bool GetOwnsObjects() const { return false; }
  // <0, 0, >0; without regard to case unless the list is case-sensitive.
  virtual int CompareStrings(const std::string& a, const std::string& b) const;

 protected:
  // Called when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
  virtual void SetUpdateState(bool updating);
  [[noreturn]] static void IndexError(int index);

 private:
  int updateCount_ = 0;
  char nameValueSeparator_ = '=';
  std::string lineBreak_ = "\n";
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  // Destroys the owned objects; OnChange is not raised.
  ~TStringList() override;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int GetCount() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  // In a sorted list the changed entry moves to its sorted place.
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  // Replaces the object; the previous one is not destroyed, it goes back to the caller.
  void PutObject(int index, TObject* object) override;

  // In a sorted list the entry goes to its sorted place, subject to `Duplicates`; a refused
  // duplicate (dupIgnore) returns the index of the entry already there and does not take `object`.
  int Add(const std::string& s) override;
  int AddObject(const std::string& s, TObject* object) override;
  // Refused with EListError in a sorted list.
  void Insert(int index, const std::string& s) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  // Destroys the entry's object when the list owns its objects.
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

  int IndexOf(const std::string& s) const override;
  // The length of all entries together, kept as they change.
  std::size_t GetCharCount() const { return chars_; }
  // Looks `s` up (by halving when sorted): true and its index when found, otherwise false and
  // the index where it would go.
  bool Find(const std::string& s, int& index) const;

  virtual void Sort();
  // Sorts by `compare`, which compares entries by their index in the unsorted list.
  void CustomSort(const std::function<int(TStringList& list, int index1, int index2)>& compare);

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool GetCaseSensitive() const override { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  bool GetOwnsObjects() const override { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

  // Raised before and after every change, unless an update is in progress.
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  virtual void Changing();
  virtual void Changed();
  void SetUpdateState(bool updating) override;
  int CompareStrings(const std::string& a, const std::string& b) const override;

 private:
  struct TItem {
    std::string s;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;
  void InsertItem(int index, const std::string& s, TObject* object);
  // Index for a new entry in a sorted list, or -1 with `existing` set when Duplicates refuses it.
  int SortedPlace(const std::string& s, int& existing) const;

  // A deque: deleting the first entries, as a terminal that keeps its last lines does, is cheap.
  std::deque<TItem> items_;
  std::size_t chars_ = 0;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace smskit
