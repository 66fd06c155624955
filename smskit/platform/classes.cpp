/*
 * Implements the ownership tree, the loading cycle and the class registry of the component model.
 * A component and its owner point at each other, and inserting, removing and destroying keep both
 * ends in step. State changes start at the component they are called on and walk down through what
 * it owns. Loading runs from BeginLoading to EndLoading, which clears csReading in the whole
 * subtree before the first Loaded call. The registry is one process-wide list behind a mutex and
 * has no link to the tree.
 */
#include "smskit/platform/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  // The demangler allocates the buffer with malloc, so it is released with free; a null pointer
  // from a failed call is harmless here.
  std::free(demangled);
  // Drop the namespaces, but not a "::" inside template arguments.
  std::size_t end = name.find('<');
  // Searching backwards from the "<" finds the last qualifier in front of the arguments:
  // "smskit::TList<std::string>" is cut at position 6 and gives "TList<std::string>".
  std::size_t cut = name.rfind("::", end == std::string::npos ? std::string::npos : end);
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

// The source gets the call because it may know how to write itself into a type that the
// destination has never heard of.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(Format("Cannot assign a %s to a %s", ClassName(), dest.ClassName()));
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    // With no owner set, the child's destructor skips RemoveComponent, so children destroyed by
    // their owner cause no opRemove notification. The last one inserted goes first.
    c->owner_ = nullptr;
    delete c;
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int index) const {
  if (index < 0 || index >= GetComponentCount())
    throw EListError(Format("List index out of bounds (%d)", index));
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (owner_ != nullptr) {
    TComponent* other = owner_->FindComponent(name);
    // Excluding this component lets it change only the case of its own name. FindComponent never
    // matches an empty name, so several components may stay unnamed.
    if (other != nullptr && other != this)
      throw EComponentError(Format("A component named %s already exists", name));
  }
  name_ = name;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr || component->owner_ == this) return;
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
  Notification(component, opRemove);
}

void TComponent::Destroying() {
  // A descendant's destructor may already have made this call; the one in ~TComponent then returns
  // at once.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::SetDesigning(bool value) {
  if (value)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  for (TComponent* c : components_) c->SetDesigning(value);
}

void TComponent::BeginLoading() {
  state_ += {csReading, csLoading};
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndReading() {
  state_.Exclude(csReading);
  for (TComponent* c : components_) c->EndReading();
}

void TComponent::CallLoaded(std::exception_ptr& first) {
  try {
    Loaded();
  } catch (...) {
    // Only the first exception is kept, and the walk goes on to the owned components.
    if (!first) first = std::current_exception();
  }
  // A copy: a Loaded handler may add or remove components.
  std::vector<TComponent*> owned = components_;
  for (TComponent* c : owned) c->CallLoaded(first);
}

void TComponent::EndLoading() {
  EndReading();
  std::exception_ptr first;
  CallLoaded(first);
  if (first) std::rethrow_exception(first);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Notification(TComponent*, TOperation) {}

namespace {

struct TRegistry {
  std::mutex mutex;
  // Adding at the end of a deque leaves existing elements in place, and entries are not erased, so
  // the pointers from FindComponentClass stay valid. A vector would move them when it grows.
  std::deque<TRegisteredComponent> entries;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterComponents(const std::string& page, std::initializer_list<TComponentClass> classes) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const TComponentClass& c : classes) {
    bool known = std::any_of(r.entries.begin(), r.entries.end(), [&](const TRegisteredComponent& e) {
      return e.Page == page && e.Class.Name == c.Name;
    });
    if (!known) r.entries.push_back({page, c});
  }
}

std::vector<TRegisteredComponent> RegisteredComponents() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return {r.entries.begin(), r.entries.end()};
}

const TComponentClass* FindComponentClass(const std::string& name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const TRegisteredComponent& e : r.entries)
    if (SameText(e.Class.Name, name)) return &e.Class;
  return nullptr;
}

}  // namespace smskit
