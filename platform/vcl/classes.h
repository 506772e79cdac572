// Component model: TObject, TPersistent, TComponent with ownership, events.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

class TPersistent : public TObject {};

// A method pointer: fired only when assigned.
using TNotifyEvent = std::function<void(TObject* sender)>;

// An owner frees the components it owns, last created first. A component
// freed on its own leaves its owner's list.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  long Tag() const { return tag_; }
  void SetTag(long tag) { tag_ = tag; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }

 protected:
  // Frees every owned component now (the destructor does it too).
  void DestroyComponents();

 private:
  void Insert(TComponent* component) { components_.push_back(component); }
  void Remove(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  long tag_ = 0;
};

// Frees a component now, as the platform's Free: it leaves its owner's list
// and takes what it owns with it. Null does nothing.
void Free(TComponent* component);

// Creates a component held by its owner (which frees it); with no owner the
// caller must take it into a std::unique_ptr.
template <class T, class... Args>
T* Create(TComponent* owner, Args&&... args) {
  return new T(owner, std::forward<Args>(args)...);
}

}  // namespace vcl
