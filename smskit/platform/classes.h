// The component model: objects, persistent objects, and components that own other components,
// carry a name and a state, and learn when they have been loaded. Component classes are
// registered on named palette pages so that a tool can list and create them.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "smskit/platform/set.h"

namespace smskit {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;

  // The unqualified class name of the dynamic type: "TStringList".
  std::string ClassName() const;
};

// The unqualified name of a class: "TStringList" for smskit::TStringList.
std::string ClassNameOf(const std::type_info& type);

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object that can copy itself from another with `Assign`.
class TPersistent : public TObject {
 public:
  // Copies `source` into this object; the default asks `source` to do it (`AssignTo`).
  virtual void Assign(const TPersistent& source);

 protected:
  // Raises EConvertError "Cannot assign a <source> to a <dest>".
  virtual void AssignTo(TPersistent& dest) const;
};

enum TComponentStateItem { csReading, csLoading, csDesigning, csDestroying };
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

// A component belongs to its owner, which destroys it with itself. Loading a component from
// stored settings is framed by `BeginLoading` and `EndLoading`: in between the component is
// reading (csReading, csLoading); `EndLoading` ends reading and calls `Loaded`.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* GetOwner() const { return owner_; }
  const std::string& GetName() const { return name_; }
  // Raises EComponentError when the owner already has a component of that name (any case).
  void SetName(const std::string& name);

  int GetComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* GetComponent(int index) const;
  // The owned component with that name (any case), or nullptr.
  TComponent* FindComponent(const std::string& name) const;
  // Takes ownership of `component` (from its previous owner, if any).
  void InsertComponent(TComponent* component);
  // Gives up ownership of `component`; it then has no owner.
  void RemoveComponent(TComponent* component);

  TComponentState GetComponentState() const { return state_; }
  // Marks this component and everything it owns as being destroyed. A descendant whose
  // destructor does work that depends on it calls this first.
  void Destroying();
  void SetDesigning(bool value);

  // Loading of this component and of everything it owns. `EndLoading` clears csReading on all
  // of them, then calls `Loaded` on each (this one first); every one is called even when one
  // raises, and the first exception is raised again afterwards.
  void BeginLoading();
  void EndLoading();

 protected:
  // Reading has finished; the base clears csLoading. Overrides call it first.
  virtual void Loaded();
  // A component was inserted into or removed from this component's list.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void EndReading();
  void CallLoaded(std::exception_ptr& first);

  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  TComponentState state_;
};

// A class that can be placed on a palette page: its name and how to create one.
struct TComponentClass {
  std::string Name;
  std::function<std::unique_ptr<TComponent>(TComponent* owner)> Create;
};

template <class T>
TComponentClass ComponentClassOf() {
  return {ClassNameOf(typeid(T)),
          [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<T>(owner); }};
}

struct TRegisteredComponent {
  std::string Page;
  TComponentClass Class;
};

// Adds classes to a palette page; a class already on that page is not added again.
void RegisterComponents(const std::string& page, std::initializer_list<TComponentClass> classes);
// Every registered class in the order of registration.
std::vector<TRegisteredComponent> RegisteredComponents();
// The registered class of that name (any page, any case), or nullptr; valid for the process.
const TComponentClass* FindComponentClass(const std::string& name);

}  // namespace smskit
