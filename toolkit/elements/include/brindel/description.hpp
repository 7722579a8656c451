#pragma once

#include <brindel/failure.hpp>
#include <brindel/geometry.hpp>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace brindel {

class Box;
class Context;
class Element;
class State;
class TextEngine;
class Timers;
class Animations;

class Description;
using DescriptionPtr = std::shared_ptr<const Description>;

// An immutable value that says what a piece of the screen should be. Descriptions are shared,
// never changed, and compared by type and key when a new one replaces an old one.
class Description {
 public:
  explicit Description(std::string key = {}) : key_(std::move(key)) {}
  virtual ~Description() = default;
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  const std::string& key() const { return key_; }
  virtual std::unique_ptr<Element> createElement() const = 0;

 private:
  std::string key_;
};

// A description made of other descriptions by `build`, with no state of its own.
class ComposedDescription : public Description {
 public:
  using Description::Description;
  virtual DescriptionPtr build(Context& context) const = 0;
  std::unique_ptr<Element> createElement() const final;
};

// A description whose element owns a state object that lives as long as the element does.
class StatefulDescription : public Description {
 public:
  using Description::Description;
  virtual std::unique_ptr<State> createState() const = 0;
  std::unique_ptr<Element> createElement() const final;
};

// A description that becomes a box of the layout tree, with its children's boxes under it.
class BoxDescription : public Description {
 public:
  using Description::Description;
  virtual std::unique_ptr<Box> createBox(Context& context) const = 0;
  // Brings a box made from a description of the same type up to date with this one.
  virtual void updateBox(Box& box, Context& context) const = 0;
  virtual std::span<const DescriptionPtr> children() const { return {}; }
  std::unique_ptr<Element> createElement() const final;

 protected:
  // What children() is for a description with one place for a child, which may be left empty.
  static std::span<const DescriptionPtr> childIfAny(const DescriptionPtr& child) {
    return {&child, child ? 1u : 0u};
  }
  // What createBox usually is: a new box of type B, brought up to date with this description.
  template <class B, class... Args>
  std::unique_ptr<Box> updatedBox(Context& context, Args&&... args) const {
    auto box = std::make_unique<B>(std::forward<Args>(args)...);
    updateBox(*box, context);
    return box;
  }
};

// A value made available to every description below: the theme, the locale, text styles.
class Provide final : public Description {
 public:
  template <class T>
  Provide(std::shared_ptr<const T> value, DescriptionPtr child)
      : type_(typeid(T)),
        value_(std::move(value)),
        same_([](const void* a, const void* b) {
          return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        }),
        child_(std::move(child)) {}

  std::type_index type() const { return type_; }
  const void* value() const { return value_.get(); }
  bool sameValueAs(const Provide& other) const { return same_(value_.get(), other.value_.get()); }
  const DescriptionPtr& child() const { return child_; }
  std::unique_ptr<Element> createElement() const override;

 private:
  std::type_index type_;
  std::shared_ptr<const void> value_;
  bool (*same_)(const void*, const void*);
  DescriptionPtr child_;
};

template <class T>
DescriptionPtr provide(std::shared_ptr<const T> value, DescriptionPtr child) {
  return std::make_shared<const Provide>(std::move(value), std::move(child));
}

// A description's place in the tree, as `build` sees it.
class Context {
 public:
  // The nearest value of type T provided above, or nullptr. Looking a value up makes this place
  // build again whenever that value changes.
  template <class T>
  const T* find() {
    return static_cast<const T*>(findProvided(typeid(T)));
  }
  virtual TextEngine& text() = 0;
  virtual Timers& timers() = 0;
  virtual Animations& animations() = 0;
  // Where this place's box was put by the last layout, in window coordinates.
  virtual Rect globalBounds() const = 0;

 protected:
  ~Context() = default;
  virtual const void* findProvided(std::type_index type) = 0;
};

// The mutable part of a stateful description, owned by its element. Only changeState changes it.
// Timers and tickers it keeps as members stop when it is destroyed, with its element.
class State {
 public:
  State() : handle_(std::make_shared<State*>(this)) {}
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual DescriptionPtr build(Context& context) = 0;

  // Called once the state has its element, before the first build.
  virtual void initState() {}
  // Called when a new description of the same type replaced the old one, before the build.
  virtual void descriptionChanged() {}
  // Called when the element leaves the tree: give back what the state took from outside it.
  virtual void dispose() {}

 protected:
  // Runs `change` once, now, then makes this state build again before the next frame.
  template <class F>
  void changeState(F&& change) {
    checkChangeAllowed("changeState");
    std::forward<F>(change)();
    markNeedsBuild();
  }
  // Makes this state build again before the next frame when what it shows moved on by itself,
  // as an animation does with time, with nothing of the state to change.
  void requestRebuild() {
    checkChangeAllowed("requestRebuild");
    markNeedsBuild();
  }
  // For the rare change the tree makes to itself while it is being built, such as an element
  // that leaves and takes its entry out of an overlay. Never for user actions.
  template <class F>
  void changeStateWhileBuilding(F&& change) {
    std::forward<F>(change)();
    markNeedsBuild();
  }

  template <class D>
  const D& description() const {
    return static_cast<const D&>(currentDescription());
  }
  Context& context() const;

  // A handler that calls `method` on this state; calling it after the state is gone is reported
  // as the programming error it is instead of touching freed memory.
  template <class S, class... Args>
  std::function<void(Args...)> bind(void (S::*method)(Args...)) {
    static_assert(std::is_base_of_v<State, S>);
    return [handle = std::weak_ptr<State*>(handle_), method](Args... args) {
      const std::shared_ptr<State*> alive = handle.lock();
      if (!alive) failProgrammingError(goneMessage);
      (static_cast<S*>(*alive)->*method)(args...);
    };
  }

 private:
  friend class StatefulElement;
  static constexpr const char* goneMessage =
      "a handler was called after its state object was disposed; make sure nothing keeps "
      "handlers of a state that has left the tree";
  void checkChangeAllowed(std::string_view caller) const;
  void markNeedsBuild();
  const Description& currentDescription() const;

  Element* element_ = nullptr;
  std::shared_ptr<State*> handle_;
};

}  // namespace brindel
