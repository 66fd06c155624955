/*
 * Implements lists that own their items. Linking and unlinking go through InsertItem and
 * RemoveItem, which update the list and the item's back pointer together. An item's constructor
 * and destructor use SetCollection for this, so creating an item with a collection adds it and
 * deleting it takes it out.
 */
#include "smskit/platform/collection.h"

#include <algorithm>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == collection_) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (collection != nullptr) collection->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

TCollection::TCollection(TItemFactory createItem, TPersistent* owner)
    : createItem_(std::move(createItem)), owner_(owner) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", index));
  return items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = createItem_(this);
  // A factory may return an item that has not joined yet; this adds it without adding a joined one
  // twice.
  if (item->GetCollection() != this) item->SetCollection(this);
  return item;
}

void TCollection::Delete(int index) { delete GetItem(index); }

// The loop ends because each deleted item removes itself from items_ in its destructor.
void TCollection::Clear() {
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Without this, Clear would destroy the very items that are to be copied.
  if (other == this) return;
  Clear();
  for (TCollectionItem* item : other->items_) Add()->Assign(*item);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  // The counter only goes up, so an ID is not reused after a deletion, and an item that leaves and
  // returns gets a new one.
  item->id_ = nextID_++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
}

}  // namespace smskit
