// Collections: lists of items of one class that the collection creates and owns. An item
// belongs to at most one collection; it can also live on its own (no collection), owned by
// whoever created it.
#pragma once

#include <functional>
#include <vector>

#include "smskit/platform/classes.h"

namespace smskit {

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* collection = nullptr);
  // Leaves its collection.
  ~TCollectionItem() override;
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* GetCollection() const { return collection_; }
  // Moves the item to another collection (or to none: it then belongs to the caller).
  void SetCollection(TCollection* collection);
  // Position in the collection, or -1.
  int GetIndex() const;
  // A number unique within the collection, given when the item joined it.
  int GetID() const { return id_; }

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
 public:
  using TItemFactory = std::function<TCollectionItem*(TCollection* collection)>;

  // `createItem` makes a new item of the collection's class inside the given collection.
  explicit TCollection(TItemFactory createItem, TPersistent* owner = nullptr);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  TPersistent* GetOwner() const { return owner_; }
  int GetCount() const { return static_cast<int>(items_.size()); }
  TCollectionItem* GetItem(int index) const;
  // A new item of the collection's class, at the end.
  TCollectionItem* Add();
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;

  // Replaces the items with new ones, each assigned from the corresponding item of `source`.
  void Assign(const TPersistent& source) override;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TItemFactory createItem_;
  TPersistent* owner_;
  std::vector<TCollectionItem*> items_;
  int nextID_ = 0;
};

// A collection of items of class T (T's constructor takes the collection).
template <class T>
class TCollectionOf : public TCollection {
 public:
  explicit TCollectionOf(TPersistent* owner = nullptr)
      : TCollection([](TCollection* c) -> TCollectionItem* { return new T(c); }, owner) {}
  T* Add() { return static_cast<T*>(TCollection::Add()); }
  T* GetItem(int index) const { return static_cast<T*>(TCollection::GetItem(index)); }
};

}  // namespace smskit
