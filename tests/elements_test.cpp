// The element tree: reconciliation, state lifetime, dirty tracking and provided values, seen
// through a headless host and a log of what the states went through.
#include <gtest/gtest.h>

#include <brindel/headless.hpp>
#include <brindel/widgets.hpp>
#include <brindel/window_title.hpp>
#include <map>

#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

// Shared by every Tracked state of a test. events records init and dispose in the order they
// happen, live maps a name to its state while it lives so that stateOf can reach it, and builds
// counts build calls per name. Two live states with one name would share one entry: the later init
// overwrites it, and the first dispose erases it.
struct Log {
  std::vector<std::string> events;
  std::map<std::string, State*> live;
  std::map<std::string, int> builds;
};

class TrackedState;

// A stateful description that shows "name:value" and reports its state's life to the log.
class Tracked final : public StatefulDescription {
 public:
  Tracked(std::string name, Log& log, std::string key = {})
      : StatefulDescription(std::move(key)), name(std::move(name)), log(log) {}
  const std::string name;
  Log& log;
  std::unique_ptr<State> createState() const override;
};

class TrackedState final : public State {
 public:
  // Registers this state under its name, which is how a test gets at a state the tree created.
  void initState() override {
    log().events.push_back("init " + name());
    log().live[name()] = this;
  }
  void dispose() override {
    log().events.push_back("dispose " + name());
    log().live.erase(name());
  }
  // The count rises before anything else, so the coalescing tests count every call. The two flags
  // make build call changeState or requestRebuild in the middle of building, which the death tests
  // expect to be reported.
  DescriptionPtr build(Context&) override {
    ++log().builds[name()];
    if (buildsWithChange) changeState([this] { ++value; });
    if (buildsWithRebuildRequest) requestRebuild();
    return make<Text>(name() + ":" + std::to_string(value));
  }
  void bump() {
    changeState([this] { ++value; });
  }
  // The returned handler can outlive the state; AHandlerOfADisposedStateIsReported expects calling
  // it after dispose to die with a message.
  std::function<void()> bumpHandler() { return bind(&TrackedState::bump); }
  void bumpLater(Milliseconds delay) {
    // Keeping the Timer in a member ties it to the state; ATimerKeptByAStateGoesWithIt expects no
    // timer pending once the state is disposed.
    timer = context().timers().schedule(delay, bind(&TrackedState::bump));
  }
  void refresh() { requestRebuild(); }

  int value = 0;
  bool buildsWithChange = false;
  bool buildsWithRebuildRequest = false;
  Timer timer;

 private:
  // Both read the description the element holds now, so after a same-type replacement they come
  // from the new Tracked.
  const std::string& name() const { return description<Tracked>().name; }
  Log& log() const { return description<Tracked>().log; }
};

std::unique_ptr<State> Tracked::createState() const { return std::make_unique<TrackedState>(); }

// at throws std::out_of_range when no state of that name is live, for example after its dispose.
TrackedState& stateOf(Log& log, const std::string& name) {
  // The cast holds because only TrackedState puts itself into live.
  return *static_cast<TrackedState*>(log.live.at(name));
}

// A root whose content the test replaces, as a parent's rebuild would.
class SlotState;
class Slot final : public StatefulDescription {
 public:
  // handle refers to the fixture's slot pointer; initState writes this into it, so the test can
  // call set on the root.
  Slot(DescriptionPtr initial, SlotState*& handle) : initial(std::move(initial)), handle(handle) {}
  DescriptionPtr initial;
  SlotState*& handle;
  std::unique_ptr<State> createState() const override;
};

class SlotState final : public State {
 public:
  void initState() override {
    // content_ is taken from initial only once. After that, only set changes what build returns.
    content_ = description<Slot>().initial;
    description<Slot>().handle = this;
  }
  DescriptionPtr build(Context&) override { return content_; }
  void set(DescriptionPtr content) {
    // The lambda captures content by reference. This relies on changeState running it at once, as
    // ChangesBeforeAFrameCoalesceIntoOneBuild asserts, before set returns.
    changeState([&] { content_ = std::move(content); });
  }

 private:
  DescriptionPtr content_;
};

std::unique_ptr<State> Slot::createState() const { return std::make_unique<SlotState>(); }

// The defaulted equality gives Value{1} and another Value{1} the same value;
// TheSameDescriptionIsNotBuiltAgain expects no rebuild in that case.
struct Value {
  int number;
  friend bool operator==(const Value&, const Value&) = default;
};

class ShowValue final : public ComposedDescription {
 public:
  explicit ShowValue(Log& log) : log(log) {}
  Log& log;
  DescriptionPtr build(Context& context) const override {
    ++log.builds["show"];
    // find's result is dereferenced unchecked, so ShowValue must sit below a provide of Value.
    return make<Text>("value " + std::to_string(context.find<Value>()->number));
  }
};

class ElementTree : public ::testing::Test {
 protected:
  Log log;
  SlotState* slot = nullptr;
  std::unique_ptr<HeadlessHost> host;

  // Must run before replace, which dereferences both slot and host.
  void mount(DescriptionPtr content) {
    host = std::make_unique<HeadlessHost>(make<Slot>(std::move(content), slot), Size{400, 300});
  }
  void replace(DescriptionPtr content) {
    slot->set(std::move(content));
    // set only marks the root dirty; building waits for pump, so drawnTexts reflects the new
    // content only after this call.
    host->pump();
  }
  DescriptionPtr tracked(const std::string& name, const std::string& key = {}) {
    return make<Tracked>(name, log, key);
  }
};

// Trace: bump makes value 1. A new Tracked("a") keeps the state and shows "a:1". Text disposes it,
// and the next Tracked gets a fresh state showing "a:0".
TEST_F(ElementTree, SameTypeKeepsTheStateAndAnotherTypeReplacesIt) {
  mount(tracked("a"));
  stateOf(log, "a").bump();
  host->pump();
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:1"});

  replace(tracked("a"));  // a new description of the same type
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:1"});

  replace(make<Text>("plain"));
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"plain"});

  replace(tracked("a"));
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:0"});
  EXPECT_EQ(log.events, (std::vector<std::string>{"init a", "dispose a", "init a"}));
}

TEST_F(ElementTree, KeyedChildrenKeepTheirStateWhenReordered) {
  // Each key equals its name, so the states are matched by key rather than by position.
  mount(make<Column>({.children = {tracked("a", "a"), tracked("b", "b")}}));
  stateOf(log, "b").bump();
  replace(make<Column>({.children = {tracked("b", "b"), tracked("a", "a")}}));
  EXPECT_EQ(drawnTexts(*host), (std::vector<std::string>{"b:1", "a:0"}));
  EXPECT_EQ(log.events, (std::vector<std::string>{"init a", "init b"}));

  replace(make<Column>({.children = {tracked("a", "a")}}));
  EXPECT_EQ(log.events.back(), "dispose b");
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:0"});
}

// Three bumps set value to 3 at once. The build count stays put until pump, which then adds
// exactly one build and one frame.
TEST_F(ElementTree, ChangesBeforeAFrameCoalesceIntoOneBuild) {
  mount(tracked("a"));
  const int buildsBefore = log.builds["a"];
  const int framesBefore = host->framesRendered();
  for (int i = 0; i < 3; ++i) stateOf(log, "a").bump();
  EXPECT_EQ(stateOf(log, "a").value, 3) << "each change runs at once";
  EXPECT_EQ(log.builds["a"], buildsBefore) << "but nothing is built until the frame";
  host->pump();
  EXPECT_EQ(log.builds["a"], buildsBefore + 1);
  EXPECT_EQ(host->framesRendered(), framesBefore + 1);
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:3"});
}

TEST_F(ElementTree, ParentAndChildBothDirtyBuildTheChildOnce) {
  mount(tracked("a"));
  const int buildsBefore = log.builds["a"];
  stateOf(log, "a").bump();
  // The state is dirty from bump and also receives a new description from its parent; both
  // together must still yield a single build.
  slot->set(tracked("a"));  // the parent rebuilds the child with a new description too
  host->pump();
  EXPECT_EQ(log.builds["a"], buildsBefore + 1);
}

TEST_F(ElementTree, ARebuildRequestBuildsOnceBeforeTheNextFrame) {
  mount(tracked("a"));
  const int buildsBefore = log.builds["a"];
  stateOf(log, "a").refresh();
  stateOf(log, "a").refresh();
  host->pump();
  EXPECT_EQ(log.builds["a"], buildsBefore + 1);
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:0"});
}

// advance(100 ms) fires the first timer and draws "a:1". The second timer is still pending when
// its state is replaced.
TEST_F(ElementTree, ATimerKeptByAStateGoesWithIt) {
  mount(tracked("a"));
  stateOf(log, "a").bumpLater(std::chrono::milliseconds{100});
  host->advance(std::chrono::milliseconds{100});
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:1"});

  stateOf(log, "a").bumpLater(std::chrono::milliseconds{100});
  replace(make<Text>("gone"));
  EXPECT_EQ(host->loop().untilNextTimer(), std::nullopt) << "its timer went with the state";
  host->advance(std::chrono::milliseconds{200});
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"gone"});
}

TEST_F(ElementTree, TheSameDescriptionIsNotBuiltAgain) {
  // The same pointer goes into each provide, so only the provided value differs between the
  // mounts.
  const DescriptionPtr constant = make<ShowValue>(log);
  mount(provide(std::make_shared<const Value>(Value{1}), constant));
  replace(provide(std::make_shared<const Value>(Value{1}), constant));
  EXPECT_EQ(log.builds["show"], 1) << "equal value, identical child: nothing to do";
  replace(provide(std::make_shared<const Value>(Value{2}), constant));
  EXPECT_EQ(log.builds["show"], 2) << "a changed value rebuilds those who looked it up";
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"value 2"});
}

TEST_F(ElementTree, TheWindowTitleIsTheOneTheTreeDeclares) {
  // Only the wrapper's title changes, so the events log shows "init a" once.
  mount(make<WindowTitle>("first", tracked("a")));
  EXPECT_EQ(host->title(), "first");
  replace(make<WindowTitle>("second", tracked("a")));
  EXPECT_EQ(host->title(), "second");
  EXPECT_EQ(log.events, std::vector<std::string>{"init a"}) << "naming the window keeps the rest";
  replace(tracked("a"));
  EXPECT_EQ(host->title(), "") << "nothing declared, no title";
}

using ElementTreeDeathTest = ElementTree;

TEST_F(ElementTreeDeathTest, ChangingStateDuringBuildIsReported) {
  mount(tracked("a"));
  stateOf(log, "a").buildsWithChange = true;
  // bump makes the state dirty so that pump builds it, and the build then calls changeState.
  stateOf(log, "a").bump();
  EXPECT_DEATH(host->pump(), "changeState was called while the tree was being built");
}

TEST_F(ElementTreeDeathTest, RequestingARebuildDuringBuildIsReported) {
  mount(tracked("a"));
  stateOf(log, "a").buildsWithRebuildRequest = true;
  // Same setup as above, except that the build calls requestRebuild instead.
  stateOf(log, "a").bump();
  EXPECT_DEATH(host->pump(), "requestRebuild was called while the tree was being built");
}

TEST_F(ElementTreeDeathTest, AHandlerOfADisposedStateIsReported) {
  mount(tracked("a"));
  std::function<void()> handler = stateOf(log, "a").bumpHandler();
  // While the state lives, the handler bumps it to "a:1"; the replacement then disposes the state
  // before the second call.
  handler();
  host->pump();
  EXPECT_EQ(drawnTexts(*host), std::vector<std::string>{"a:1"});
  replace(make<Text>("gone"));
  EXPECT_DEATH(handler(), "called after its state object was disposed");
}

}  // namespace
