// An owning list of objects. The list destroys what it holds when an entry is deleted, replaced
// or cleared, and tells `Notify` about every object added, extracted or deleted, so that a
// descendant can keep something in step with the list. Slots may hold no object; those raise
// no notification.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

template <class T>
class TObjectList {
 public:
  TObjectList() = default;
  // Destroys the objects without notifications: a descendant is already gone by then.
  virtual ~TObjectList() {
    for (T* item : items_) delete item;
  }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int GetCount() const { return static_cast<int>(items_.size()); }
  T* GetItem(int index) const { return items_[CheckIndex(index)]; }
  T* operator[](int index) const { return GetItem(index); }
  // Puts `item` (taken over) in the slot; the previous object is deleted.
  void SetItem(int index, T* item) {
    std::unique_ptr<T> old(items_[CheckIndex(index)]);
    items_[static_cast<std::size_t>(index)] = item;
    if (old) Notify(old.get(), lnDeleted);
    old.reset();
    if (item) Notify(item, lnAdded);
  }

  // Takes `item` over; returns its index.
  int Add(T* item) {
    Insert(GetCount(), item);
    return GetCount() - 1;
  }
  int Add(std::unique_ptr<T> item) { return Add(item.release()); }
  void Insert(int index, T* item) {
    if (index < 0 || index > GetCount()) {
      delete item;
      IndexError(index);
    }
    items_.insert(items_.begin() + index, item);
    if (item) Notify(item, lnAdded);
  }
  void Delete(int index) {
    std::unique_ptr<T> old(items_[CheckIndex(index)]);
    items_.erase(items_.begin() + index);
    if (old) Notify(old.get(), lnDeleted);
  }
  // Deletes the first entry holding `item`; returns its former index or -1.
  int Remove(const T* item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Takes `item` out of the list without destroying it; nullptr when it is not in the list.
  std::unique_ptr<T> Extract(const T* item) {
    int index = IndexOf(item);
    if (index < 0 || item == nullptr) return nullptr;
    std::unique_ptr<T> out(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    Notify(out.get(), lnExtracted);
    return out;
  }
  // Deletes every entry, last first, one notification per object.
  void Clear() {
    while (!items_.empty()) Delete(GetCount() - 1);
  }

  int IndexOf(const T* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  void Exchange(int index1, int index2) {
    std::swap(items_[CheckIndex(index1)], items_[CheckIndex(index2)]);
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 protected:
  // Called after `item` has entered or left the list; a deleted item is destroyed right after.
  virtual void Notify(T* item, TListNotification action) {
    (void)item;
    (void)action;
  }

 private:
  std::size_t CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
    return static_cast<std::size_t>(index);
  }
  [[noreturn]] static void IndexError(int index) {
    throw EListError(Format("List index out of bounds (%d)", index));
  }

  std::vector<T*> items_;
};

}  // namespace smskit
