/*
 * Tests the component tree, the loading cycle, class names and the registry through a probe that
 * writes its events to a journal. Components in a test can share one journal, so comparing it with
 * an expected list checks the order of events as well as their number. Notifications are written
 * by the owner, while loaded and destroy lines come from the component concerned.
 */
#include "smskit/platform/classes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// Records what happens to it in a shared journal.
class TProbe : public TComponent {
 public:
  // The base constructor inserts the probe into its owner before a name can be set, so the owner's
  // journal shows "insert " with nothing after it.
  explicit TProbe(TComponent* owner = nullptr, std::vector<std::string>* journal = nullptr)
      : TComponent(owner), journal_(journal) {}
  ~TProbe() override {
    // Sets csDestroying before the journal line is written; the call in ~TComponent would come too
    // late for it.
    Destroying();
    if (journal_) journal_->push_back("destroy " + GetName() + (GetComponentState().Contains(csDestroying) ? " destroying" : ""));
  }
  // A property whose effect waits until loading is over, as a stored Active flag does.
  void SetActive(bool value) {
    // While reading, the value is only remembered; Loaded applies it later.
    if (GetComponentState().Contains(csReading)) {
      streamedActive_ = value;
      return;
    }
    active_ = value;
  }
  bool Active() const { return active_; }
  bool ThrowInLoaded = false;

 protected:
  void Loaded() override {
    // Clears csLoading before anything below can raise, so a probe that fails here is still no
    // longer loading.
    TComponent::Loaded();
    if (journal_) journal_->push_back("loaded " + GetName() + (GetComponentState().Contains(csReading) ? " reading" : ""));
    if (ThrowInLoaded) throw std::runtime_error("cannot open " + GetName());
    // By now csReading is cleared, so this call reaches active_ instead of being stored again.
    if (streamedActive_) SetActive(true);
  }
  void Notification(TComponent* c, TOperation op) override {
    if (journal_) journal_->push_back((op == opInsert ? "insert " : "remove ") + c->GetName());
  }

 private:
  std::vector<std::string>* journal_;
  bool streamedActive_ = false;
  bool active_ = false;
};

// Follows ownership through naming, deletion and a move to another owner and back.
TEST(Component, OwnerDestroysWhatItOwnsAndForgetsWhatIsDestroyedFirst) {
  std::vector<std::string> journal;
  auto owner = std::make_unique<TProbe>(nullptr, &journal);
  owner->SetName("Form");
  auto* a = new TProbe(owner.get(), &journal);
  a->SetName("Port");
  auto* b = new TProbe(owner.get(), &journal);
  b->SetName("Modem");
  EXPECT_EQ(owner->GetComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("PORT"), a);
  EXPECT_EQ(owner->FindComponent("missing"), nullptr);
  EXPECT_THROW(b->SetName("port"), EComponentError);
  EXPECT_EQ(b->GetName(), "Modem");
  EXPECT_THROW(owner->GetComponent(2), EListError);

  delete a;  // removes itself from its owner
  EXPECT_EQ(owner->GetComponentCount(), 1);
  EXPECT_EQ(owner->GetComponent(0), b);

  TComponent other;
  // The old owner writes "remove Modem"; the new one is a plain TComponent and writes nothing.
  other.InsertComponent(b);  // moves to another owner
  EXPECT_EQ(b->GetOwner(), &other);
  EXPECT_EQ(owner->GetComponentCount(), 0);
  owner->InsertComponent(b);
  owner.reset();
  EXPECT_EQ(other.GetComponentCount(), 0);
  // "remove Port" follows "destroy Port" because the base destructor, which leaves the owner, runs
  // after the probe's own. Modem has no "remove" line at the end, since its owner cleared the link
  // before deleting it.
  EXPECT_EQ(journal, (std::vector<std::string>{"insert ", "insert ", "destroy Port destroying",
                                               "remove Port", "remove Modem", "insert Modem",
                                               "destroy Form destroying", "destroy Modem destroying"}));
}

TEST(Component, LoadingDefersWorkUntilLoadedAndEndsReadingFirst) {
  std::vector<std::string> journal;
  TProbe form(nullptr, &journal);
  form.SetName("Form");
  auto* port = new TProbe(&form, &journal);
  port->SetName("Port");
  // Drops the two lines written while building the tree: the insertion and nothing else matter no
  // more to the loading order checked below.
  journal.clear();

  form.BeginLoading();
  EXPECT_EQ(port->GetComponentState(), (TComponentState{csReading, csLoading}));
  port->SetActive(true);
  EXPECT_FALSE(port->Active());
  form.EndLoading();
  EXPECT_TRUE(port->Active());
  EXPECT_TRUE(port->GetComponentState().Empty());
  EXPECT_TRUE(form.GetComponentState().Empty());
  // Neither line ends in " reading", which shows that csReading was cleared on both before the
  // form's Loaded ran.
  EXPECT_EQ(journal, (std::vector<std::string>{"loaded Form", "loaded Port"}));
}

TEST(Component, AFailingLoadedDoesNotStopTheOthers) {
  std::vector<std::string> journal;
  TProbe form(nullptr, &journal);
  auto* a = new TProbe(&form, &journal);
  a->SetName("A");
  auto* b = new TProbe(&form, &journal);
  b->SetName("B");
  a->ThrowInLoaded = b->ThrowInLoaded = true;
  journal.clear();
  form.BeginLoading();
  try {
    form.EndLoading();
    FAIL();
  } catch (const std::runtime_error& e) {
    // Both A and B raise, but A comes first in the list, so its exception is the one that
    // survives.
    EXPECT_STREQ(e.what(), "cannot open A");
  }
  // The form was never named, hence the bare "loaded " in front.
  EXPECT_EQ(journal, (std::vector<std::string>{"loaded ", "loaded A", "loaded B"}));
  EXPECT_FALSE(b->GetComponentState().Contains(csLoading));
}

TEST(Component, DesigningAndDestroyingReachOwnedComponents) {
  TComponent form;
  auto* c = new TComponent(&form);
  form.SetDesigning(true);
  EXPECT_TRUE(c->GetComponentState().Contains(csDesigning));
  form.SetDesigning(false);
  EXPECT_FALSE(c->GetComponentState().Contains(csDesigning));
  form.Destroying();
  EXPECT_TRUE(c->GetComponentState().Contains(csDestroying));
}

TEST(Component, ClassNamesAndAssign) {
  TProbe p;
  TComponent c;
  EXPECT_EQ(p.ClassName(), "TProbe");
  EXPECT_EQ(static_cast<TObject&>(c).ClassName(), "TComponent");
  try {
    // TPersistent::Assign turns this round into p.AssignTo(c), whose default raises; the message
    // therefore names the source p first.
    c.Assign(p);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TProbe to a TComponent");
  }
}

TEST(Component, RegistrationListsClassesPerPageOnce) {
  RegisterComponents("Communication", {ComponentClassOf<TProbe>(), ComponentClassOf<TComponent>()});
  // Same page and same name, so nothing is added; the "Samples" call below does add an entry,
  // because the page differs.
  RegisterComponents("Communication", {ComponentClassOf<TProbe>()});
  RegisterComponents("Samples", {ComponentClassOf<TProbe>()});
  int onCommunication = 0;
  for (const auto& e : RegisteredComponents())
    if (e.Page == "Communication" && e.Class.Name == "TProbe") ++onCommunication;
  EXPECT_EQ(onCommunication, 1);

  const TComponentClass* cls = FindComponentClass("tprobe");
  ASSERT_NE(cls, nullptr);
  TComponent owner;
  // The lambda from ComponentClassOf passes the owner to the constructor, so the new probe is in
  // the owner's list as well as in the unique_ptr.
  std::unique_ptr<TComponent> made = cls->Create(&owner);
  EXPECT_EQ(made->ClassName(), "TProbe");
  EXPECT_EQ(made->GetOwner(), &owner);
  owner.RemoveComponent(made.get());  // the unique_ptr owns it now
  EXPECT_EQ(FindComponentClass("TNothing"), nullptr);
}

}  // namespace
}  // namespace smskit
