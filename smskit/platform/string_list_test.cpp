/*
 * Exercises TStringList through its public calls: each test builds fresh lists, changes them, and
 * checks return values, stored entries or raised exceptions. Entries copies a list into a vector
 * so that one comparison covers both content and order. TCounted keeps a live count in an int
 * owned by the test, which shows when a list destroys its objects and when it leaves them alone.
 * TLazyObjects replaces the object getter to prove that calls through the TStrings base reach the
 * override. Several tests depend on the state left by their previous lines, so their statements
 * cannot be reordered freely.
 */
#include "smskit/platform/string_list.h"

#include <gtest/gtest.h>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// Takes the TStrings base and reads through GetCount and Get, so it works on a list of any derived
// class.
std::vector<std::string> Entries(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
  return out;
}

// Counts how many of its kind are alive.
struct TCounted : TObject {
  // The counter is held by reference, so the int must outlive each object that counts in it; the
  // tests declare it first for that reason.
  explicit TCounted(int& alive) : alive_(alive) { ++alive_; }
  ~TCounted() override { --alive_; }
  int& alive_;
};

TEST(StringList, NameValueLookupIgnoresCaseByDefault) {
  TStringList list;
  list.Add("Host=smsc.example");
  list.Add("Port=3000");
  list.Add("flag");
  list.Add("Expr=a=b");
  EXPECT_EQ(list.GetValue("HOST"), "smsc.example");
  EXPECT_EQ(list.IndexOfName("port"), 1);
  EXPECT_EQ(list.IndexOfName("flag"), -1);  // an entry without '=' has no name
  EXPECT_EQ(list.GetName(2), "");
  EXPECT_EQ(list.GetValueFromIndex(2), "");
  EXPECT_EQ(list.GetName(3), "Expr");
  EXPECT_EQ(list.GetValueFromIndex(3), "a=b");  // split at the first '='
  EXPECT_EQ(list.GetValue("missing"), "");
  EXPECT_EQ(list.IndexOf("FLAG"), 2);

  list.SetValue("port", "3001");  // replaces in place, keeping the caller's spelling of the name
  EXPECT_EQ(list.Get(1), "port=3001");
  // A name not yet present is appended: four entries occupy 0 to 3, so this one lands at index 4.
  list.SetValue("Timeout", "20");
  EXPECT_EQ(list.Get(4), "Timeout=20");
  list.SetValue("HOST", "");  // an empty value deletes the entry
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"port=3001", "flag", "Expr=a=b", "Timeout=20"}));

  // From here names and whole entries must match exactly. "port" is still found because the
  // earlier SetValue stored that spelling over "Port".
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("PORT"), -1);
  EXPECT_EQ(list.IndexOf("FLAG"), -1);
  EXPECT_EQ(list.GetValue("port"), "3001");
}

TEST(StringList, SortedListsKeepOrderAndApplyDuplicates) {
  // `after` is the expected content once "BETA" has met the existing "beta"; `raises` tells
  // whether that last Add throws.
  struct Case {
    TDuplicates duplicates;
    std::vector<std::string> after;
    bool raises;
  } cases[] = {
      {dupIgnore, {"alpha", "beta", "Gamma"}, false},
      {dupAccept, {"alpha", "beta", "BETA", "Gamma"}, false},
      {dupError, {"alpha", "beta", "Gamma"}, true},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetDuplicates(c.duplicates);
    // Sorting is switched on before the first Add, so each Add picks the position itself.
    list.SetSorted(true);
    list.Add("Gamma");
    list.Add("alpha");
    // "beta" falls between "alpha" and "Gamma", hence 1. The order ignores case: by byte value
    // "Gamma" would come before "alpha".
    EXPECT_EQ(list.Add("beta"), 1);
    if (c.raises) {
      EXPECT_THROW(list.Add("BETA"), EListError);
    } else {
      // With dupIgnore the result is the index of the "beta" already there, 1; with dupAccept the
      // new entry goes behind its equal, at 2.
      int at = list.Add("BETA");
      EXPECT_EQ(at, c.duplicates == dupIgnore ? 1 : 2);
    }
    EXPECT_EQ(Entries(list), c.after) << c.duplicates;
  }

  TStringList list;
  list.SetText("delta\nbravo\ncharlie\n");
  // Turning sorting on also reorders entries that are already in the list.
  list.SetSorted(true);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"bravo", "charlie", "delta"}));
  int index;
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 1);
  // A failed search still sets the index: "c" is a prefix of "charlie" and sorts before it but
  // after "bravo", so it gets 1.
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 1);  // where it would go
  // A sorted list refuses an explicit position, even 0, which is where "alpha" would belong.
  EXPECT_THROW(list.Insert(0, "alpha"), EListError);
  list.Put(0, "echo");  // a changed entry moves to its place
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"charlie", "delta", "echo"}));
  list.SetDuplicates(dupError);
  // "Delta" would replace "charlie" but equals the "delta" at index 1 when case is ignored. The
  // following check shows that the refused change leaves the list as it was.
  EXPECT_THROW(list.Put(0, "Delta"), EListError);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"charlie", "delta", "echo"}));
  list.SetValue("k", "v");  // name=value works on a sorted list too
  // dupError is still in force, yet this succeeds: the name is found and "k=v" becomes "k=w"
  // instead of a second entry being added.
  list.SetValue("k", "w");
  EXPECT_EQ(list.GetValue("K"), "w");
}

TEST(StringList, OwnedObjectsAreDestroyedWithTheirEntries) {
  int alive = 0;
  {
    // The argument true makes the list the owner of its objects; the default-constructed list
    // further down merely borrows them.
    TStringList list(true);
    list.AddObject("a", new TCounted(alive));
    list.AddObject("b", new TCounted(alive));
    list.AddObject("c", new TCounted(alive));
    list.AddObject("d", new TCounted(alive));
    EXPECT_EQ(alive, 4);
    list.Delete(0);
    EXPECT_EQ(alive, 3);
    // Taking an object out before deleting the entry hands it back to the caller.
    TObject* kept = list.GetObject(0);
    // Replacing the pointer does not destroy the old object, even in an owning list. Index 0 is
    // "b" by now, so its object survives the Delete, the count stays at 3, and the caller must
    // delete it.
    list.PutObject(0, nullptr);
    list.Delete(0);
    EXPECT_EQ(alive, 3);
    delete kept;
    list.Clear();
    EXPECT_EQ(alive, 0);
    list.AddObject("e", new TCounted(alive));
  }
  EXPECT_EQ(alive, 0);  // the destructor destroys the rest

  // This object lives on the stack, so a list that deleted it would be an error. The count of 1
  // after the borrowing list is gone shows that it was left alone.
  TCounted shared(alive);
  {
    TStringList borrowing;
    borrowing.AddObject("x", &shared);
    EXPECT_EQ(borrowing.IndexOfObject(&shared), 0);
  }
  EXPECT_EQ(alive, 1);
}

// A list whose entries get their object when first asked for it.
class TLazyObjects : public TStringList {
 public:
  // Ownership is needed because GetObject allocates: the objects it creates are destroyed with the
  // list.
  TLazyObjects() : TStringList(true) {}
  TObject* GetObject(int index) const override {
    // The qualified call reads the stored pointer; an unqualified one would come back to this
    // override and recurse without end.
    TObject* o = TStringList::GetObject(index);
    if (o == nullptr) {
      o = new TStringList;
      // Storing the new object lets later calls return the same pointer. The cast is valid as long
      // as the list itself was not defined const, as in the test below.
      const_cast<TLazyObjects*>(this)->PutObject(index, o);
    }
    return o;
  }
};

TEST(StringList, ObjectGetterCanBeOverridden) {
  TLazyObjects list;
  list.Add("TEL=123");
  // Reading through a const base reference checks that the getter is virtual and const in
  // TStrings, not merely hidden by the derived class.
  const TStrings& view = list;
  TObject* params = view.GetObject(0);
  ASSERT_NE(dynamic_cast<TStringList*>(params), nullptr);
  EXPECT_EQ(view.GetObject(0), params);
  EXPECT_EQ(view.IndexOfObject(params), 0);
}

TEST(StringList, IndexErrorsAreListErrors) {
  TStringList list;
  list.Add("only");
  try {
    list.Get(5);
    // Reached only if Get returns normally, which would otherwise let the test pass without
    // checking the message.
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(list.Get(-1), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_THROW(list.PutObject(1, nullptr), EListError);
  // With one entry, Insert accepts positions 0 and 1, the latter meaning append, while Delete and
  // PutObject already reject 1.
  EXPECT_THROW(list.Insert(2, "x"), EListError);
  EXPECT_THROW(list.Exchange(0, 1), EListError);
  EXPECT_NO_THROW(list.Insert(1, "end"));
}

TEST(StringList, TextSplitsAtAnyLineBreak) {
  // A "\r\n" pair is one break, but "\n\r" is two and leaves an empty entry between them. A break
  // ends a line rather than starting another, so "a\r\n" gives one entry and "a\n\n" gives two.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Entries(list), c.lines) << c.text;
  }
  TStringList list;
  list.SetText("x\r\ny");
  // GetText writes a break after the last entry too, although the text that was read had none
  // there.
  EXPECT_EQ(list.GetText(), "x\ny\n");
  list.SetLineBreak("\r\n");
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
}

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  // A blank, a comma or a quote makes an entry need quotes, and inner quotes are doubled. An empty
  // entry is normally written as nothing, but a lone one becomes a pair of quotes, since empty
  // text already stands for a list without entries.
  struct Case {
    std::vector<std::string> entries;
    std::string text;
  } cases[] = {
      {{"a", "b c", "d\"e", "f,g", ""}, "a,\"b c\",\"d\"\"e\",\"f,g\","},
      {{""}, "\"\""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const auto& e : c.entries) list.Add(e);
    EXPECT_EQ(list.GetCommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Entries(back), c.entries) << c.text;
  }
  TStringList list;
  // Outside quotes a blank separates entries just as a comma does, and blanks next to a comma add
  // nothing. The trailing comma yields a final empty entry.
  list.SetCommaText("  one two, \"three\"  ,four,");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"one", "two", "three", "four", ""}));
}

TEST(StringList, ChangeEventsAreHeldBackDuringAnUpdate) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add("a");
  EXPECT_EQ(std::make_pair(changing, changed), std::make_pair(1, 1));
  list.BeginUpdate();
  // Updates nest: the first EndUpdate leaves `changed` at 1, and the second, matching the outer
  // BeginUpdate, reports. Add and SetText together thus raise each counter by one, from 1 to 2.
  list.BeginUpdate();
  list.Add("b");
  list.SetText("x\ny\nz");
  list.EndUpdate();
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(std::make_pair(changing, changed), std::make_pair(2, 2));
  list.Clear();
  list.Clear();  // nothing to clear, nothing to report
  EXPECT_EQ(changed, 3);
}

TEST(StringList, AssignSortAndMove) {
  int alive = 0;
  TStringList source;
  TCounted object(alive);
  source.AddObject("ccc", &object);
  source.Add("a");
  source.Add("bb");

  TStringList copy;
  copy.Assign(source);
  EXPECT_TRUE(copy.Equals(source));
  EXPECT_EQ(copy.GetObject(0), &object);
  TStringList owning(true);
  owning.Assign(source);  // an owning list does not take objects it does not own
  EXPECT_EQ(owning.GetObject(0), nullptr);

  // The comparison receives indexes, not strings. The sizes are cast to int before subtracting
  // because an unsigned difference could not be negative. Lengths 3, 1, 2 sort to "a", "bb",
  // "ccc".
  copy.CustomSort([](TStringList& l, int i1, int i2) {
    return static_cast<int>(l.Get(i1).size()) - static_cast<int>(l.Get(i2).size());
  });
  EXPECT_EQ(Entries(copy), (std::vector<std::string>{"a", "bb", "ccc"}));
  EXPECT_EQ(copy.GetObject(2), &object);  // objects travel with their entries
  // Move takes the entry out and shifts the ones between, whereas Exchange below swaps two entries
  // and leaves the middle one in place.
  copy.Move(2, 0);
  EXPECT_EQ(Entries(copy), (std::vector<std::string>{"ccc", "a", "bb"}));
  copy.Exchange(0, 2);
  EXPECT_EQ(Entries(copy), (std::vector<std::string>{"bb", "a", "ccc"}));
  EXPECT_EQ(copy.GetObject(2), &object);

  // A source that is not a string list cannot be converted, so Assign raises instead of leaving
  // the copy silently unchanged.
  TComponent notAList;
  EXPECT_THROW(copy.Assign(notAList), EConvertError);
}

}  // namespace
}  // namespace smskit
