#include "smskit/platform/object_list.h"

#include <gtest/gtest.h>

#include <string>

namespace smskit {
namespace {

struct TItem {
  TItem(int id, std::vector<std::string>& journal) : id(id), journal(journal) {}
  ~TItem() { journal.push_back("free " + std::to_string(id)); }
  int id;
  std::vector<std::string>& journal;
};

// A list that keeps a journal of its notifications, as a list that re-encodes its owner would.
class TJournalList : public TObjectList<TItem> {
 public:
  explicit TJournalList(std::vector<std::string>& journal) : journal_(journal) {}

 protected:
  void Notify(TItem* item, TListNotification action) override {
    static const char* const kNames[] = {"added", "extracted", "deleted"};
    journal_.push_back(std::string(kNames[action]) + " " + std::to_string(item->id) + " count " +
                       std::to_string(GetCount()));
  }

 private:
  std::vector<std::string>& journal_;
};

TEST(ObjectList, NotifiesEveryChangeAndOwnsWhatItHolds) {
  std::vector<std::string> journal;
  {
    TJournalList list(journal);
    list.Add(new TItem(1, journal));
    list.Add(std::make_unique<TItem>(2, journal));
    list.Add(nullptr);  // an empty slot: kept, not announced
    list.Insert(0, new TItem(3, journal));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list[0]->id, 3);
    EXPECT_EQ(list[3], nullptr);

    std::unique_ptr<TItem> out = list.Extract(list[1]);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, 1);
    EXPECT_EQ(list.Remove(list[0]), 0);
    list.SetItem(0, new TItem(4, journal));  // replaces item 2
    EXPECT_EQ(list.Extract(out.get()), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    list.Add(new TItem(5, journal));
  }
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "added 1 count 1", "added 2 count 2", "added 3 count 4",
                         "extracted 1 count 3",
                         "deleted 3 count 2", "free 3",
                         "deleted 2 count 2", "free 2", "added 4 count 2",
                         "deleted 4 count 0", "free 4",  // Clear: last first, the empty slot silently
                         "added 5 count 1",
                         "free 1",  // `out` goes first
                         "free 5"}));  // the destructor frees without notifications
}

TEST(ObjectList, IndexErrors) {
  std::vector<std::string> journal;
  TObjectList<TItem> list;
  EXPECT_THROW(list.GetItem(0), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.Insert(1, new TItem(9, journal)), EListError);  // the item is not leaked
  EXPECT_EQ(journal, (std::vector<std::string>{"free 9"}));
}

}  // namespace
}  // namespace smskit
