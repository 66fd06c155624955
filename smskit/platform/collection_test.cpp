/*
 * Tests that a collection and its items agree on membership, position and ownership, and that
 * assigning copies items rather than sharing them. A named item that can assign itself serves the
 * normal case, and the plain base item serves the failing one.
 */
#include "smskit/platform/collection.h"

#include <gtest/gtest.h>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

class TNamedItem : public TCollectionItem {
 public:
  explicit TNamedItem(TCollection* c = nullptr) : TCollectionItem(c) {}
  void Assign(const TPersistent& source) override {
    if (auto* other = dynamic_cast<const TNamedItem*>(&source)) {
      Name = other->Name;
      return;
    }
    // For other types the base asks the source to do the copying, which raises unless the source
    // supports it.
    TCollectionItem::Assign(source);
  }
  std::string Name;
};

TEST(Collection, CreatesOwnsAndReleasesItems) {
  TComponent owner;
  TCollectionOf<TNamedItem> items(&owner);
  EXPECT_EQ(items.GetOwner(), &owner);
  TNamedItem* a = items.Add();
  a->Name = "a";
  TNamedItem* b = items.Add();
  b->Name = "b";
  EXPECT_EQ(items.GetCount(), 2);
  EXPECT_EQ(b->GetIndex(), 1);
  EXPECT_EQ(b->GetCollection(), &items);
  EXPECT_NE(a->GetID(), b->GetID());
  EXPECT_EQ(items.FindItemID(b->GetID()), b);

  delete a;  // an item leaves its collection when destroyed
  EXPECT_EQ(items.GetCount(), 1);
  EXPECT_EQ(b->GetIndex(), 0);

  // An item of its own, later moved into the collection and out again.
  auto loose = std::make_unique<TNamedItem>();
  EXPECT_EQ(loose->GetIndex(), -1);
  loose->SetCollection(&items);
  EXPECT_EQ(items.GetItem(1), loose.get());
  // Leaves the unique_ptr as the only one to delete the item.
  loose->SetCollection(nullptr);
  EXPECT_EQ(items.GetCount(), 1);

  TCollectionOf<TNamedItem> copy;
  copy.Assign(items);
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.GetItem(0)->Name, "b");
  EXPECT_NE(copy.GetItem(0), b);

  items.Delete(0);
  EXPECT_EQ(items.GetCount(), 0);
  EXPECT_THROW(items.GetItem(0), EListError);
  copy.Add();
  copy.Clear();
  EXPECT_EQ(copy.GetCount(), 0);
}

// TCollectionItem inherits the default Assign and AssignTo, so copying the first item raises
// EConvertError.
TEST(Collection, AssignNeedsItemsThatAssign) {
  TCollection plain([](TCollection* c) { return new TCollectionItem(c); });
  plain.Add();
  TCollection other([](TCollection* c) { return new TCollectionItem(c); });
  EXPECT_THROW(other.Assign(plain), EConvertError);
}

}  // namespace
}  // namespace smskit
