/*
 * Runs a frame loop against a fake clock with no window, so that tests drive time, input and
 * semantics by hand. Each input method dispatches to the loop and then calls pump, which passes on
 * queued semantics requests and renders frames until none is due; advance moves the clock in the
 * loop's own sleep steps. Each frame that pump or advance renders goes through frameRendered,
 * which counts it, keeps its title and stores its semantics update for takeSemanticsUpdates.
 * semanticsAsText writes a tree as indented lines that tests can compare.
 */
#include <brindel/failure.hpp>
#include <brindel/headless.hpp>
#include <cstdio>
#include <string_view>
#include <utility>

namespace brindel::testing {

namespace {

// A single pump stops the test at its 101st frame, since i reaches the limit only after that frame
// is recorded.
constexpr int frameLimit = 100;  // a pump that never settles is a fault worth a loud stop

std::unique_ptr<TextEngine> textOrFail() {
  std::string error;
  // When create returns null it has filled in error, and that message is passed on in the failure.
  std::unique_ptr<TextEngine> engine = TextEngine::create(error);
  if (!engine) failProgrammingError("the headless host has no fonts: " + error);
  return engine;
}

void collect(Element& element, const std::function<bool(const Element&)>& matches,
             std::vector<Element*>& found) {
  // Pre-order: an element comes before its children, which gives findAll its tree order.
  if (matches(element)) found.push_back(&element);
  element.visitChildren([&](Element& child) { collect(child, matches, found); });
}

}  // namespace

DrawingResources::DrawingResources()
    : text(textOrFail()), drawing(std::make_shared<DrawingCache>()) {}

HeadlessHost::HeadlessHost(DescriptionPtr root, Size size, double devicePixelRatio,
                           const DrawingResources& resources)
    : loop_(std::make_unique<FrameLoop>(std::move(root), resources.text, clock_, size,
                                        devicePixelRatio, resources.drawing)) {
  pump();
}

// The window's loop with its sleep taken out: what is due now is done now.
void HeadlessHost::pump() {
  // Requests are passed on before any frame, so the next frame already shows their effect.
  for (const SemanticsActionRequest& request : semanticsRequests_.takeAll())
    loop_->dispatch(request);
  for (int i = 0;; ++i) {
    const std::optional<Frame> frame = loop_->frameIfDue();
    if (!frame) return;
    frameRendered(frame->semantics, frame->title);
    if (i == frameLimit) failProgrammingError("frames never settle: something rebuilds each frame");
  }
}

void HeadlessHost::frameRendered(const SemanticsUpdate* semantics, std::string_view title) {
  ++frames_;
  title_ = title;
  // The update is copied, since the pointer refers into the loop's frame; a frame without
  // semantics adds nothing.
  if (semantics != nullptr) semanticsUpdates_.push_back(*semantics);
}

void HeadlessHost::advance(Milliseconds by) {
  // A negative by puts the target behind the clock: the loop below is skipped and the clock is set
  // back at once.
  const Milliseconds target = clock_.now() + by;
  while (clock_.now() < target) {
    // The window's loop would sleep this long: until the next frame or timer.
    const Milliseconds step = loop_->sleepLimit().value_or(target - clock_.now());
    // At least 1 ms per step, so a sleep limit of 0 cannot stall the loop, and never past the
    // target: with a 16 ms limit, advance(40) stops at 16, 32 and 40.
    clock_.set(std::min(target, clock_.now() + std::max(step, Milliseconds{1})));
    const int before = frames_;
    pump();
    // A test looks at the screen as it is at `target`: while something animates, that is a
    // frame drawn then, where a window's loop would draw it up to a frame interval later.
    if (clock_.now() == target && frames_ == before && loop_->animating()) {
      loop_->renderFrame();
      const std::optional<SemanticsUpdate>& semantics = loop_->lastSemanticsUpdate();
      frameRendered(semantics ? &*semantics : nullptr, loop_->title());
    }
  }
  // Also covers the negative case; the last pump handles whatever is due at the target.
  clock_.set(target);
  pump();
}

void HeadlessHost::resize(Size size, double devicePixelRatio) {
  loop_->resize(size, devicePixelRatio);
  pump();
}

void HeadlessHost::setPreferences(const DesktopPreferences& preferences) {
  loop_->setPreferences(preferences);
  pump();
}

void HeadlessHost::pointer(PointerEvent::Phase phase, Offset at, PointerEvent::Kind kind,
                           PointerEvent::Button button) {
  loop_->dispatch({phase, at, kind, button});
  pump();
}

void HeadlessHost::tap(Offset at) {
  // A move first, so the pointer is over the spot before it goes down, as with a real mouse.
  pointer(PointerEvent::Phase::move, at);
  pointer(PointerEvent::Phase::down, at);
  pointer(PointerEvent::Phase::up, at);
}

void HeadlessHost::hover(Offset at) { pointer(PointerEvent::Phase::move, at); }

void HeadlessHost::hold(Offset at, Milliseconds held, PointerEvent::Kind kind,
                        PointerEvent::Button button) {
  pointer(PointerEvent::Phase::down, at, kind, button);
  // The clock runs while the button is down, so timers that wait on a held press fire before the
  // release.
  advance(held);
  pointer(PointerEvent::Phase::up, at, kind, button);
}

void HeadlessHost::leaveWindow() { pointer(PointerEvent::Phase::leave, {}); }

void HeadlessHost::key(KeyEvent::Phase phase, KeyEvent::Key key, bool shift, bool repeat) {
  loop_->dispatch(KeyEvent{phase, key, shift, repeat});
  pump();
}

void HeadlessHost::pressKey(KeyEvent::Key which, bool shift) {
  key(KeyEvent::Phase::down, which, shift);
  key(KeyEvent::Phase::up, which, shift);
}

void HeadlessHost::enableSemantics() {
  loop_->enableSemantics();
  pump();
}

void HeadlessHost::requestSemanticsAction(SemanticsId node, SemanticsAction action) {
  // Goes through the same queue that a bridge uses, so the request reaches the loop at pump's
  // input step.
  semanticsRequests_.post({node, action});
  pump();
}

std::string HeadlessHost::semanticsText() const {
  const std::shared_ptr<const SemanticsTree> tree = loop_->semanticsTree();
  // Without a tree, as before semantics are enabled, the text is empty.
  return tree ? semanticsAsText(*tree) : std::string{};
}

std::vector<Element*> HeadlessHost::findAll(
    const std::function<bool(const Element&)>& matches) const {
  std::vector<Element*> found;
  collect(loop_->root(), matches, found);
  return found;
}

namespace {

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Quotes and backslashes get a backslash in front, so a quote inside the name cannot be read
    // as the closing one.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";  // a node a line, even when its text has several
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Two decimals at the most, without trailing zeros: what a fraction of a logical pixel needs.
std::string number(double value) {
  char digits[32];
  // Comparing with 0 turns -0.0 into 0.0, which keeps -0 out of the text.
  std::snprintf(digits, sizeof digits, "%.2f", value == 0 ? 0.0 : value);
  std::string text = digits;
  // The point that %.2f always writes stops the cut before any whole-number digit: 0.50 becomes
  // 0.5 and 100.00 becomes 100.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string actionNames(SemanticsActions actions) {
  std::string names;
  // Names come in this fixed order and are joined by commas, as activate,focus.
  for (const auto& [action, name] : {std::pair{SemanticsAction::activate, "activate"},
                                     std::pair{SemanticsAction::focus, "focus"}}) {
    if (!actions.contains(action)) continue;
    if (!names.empty()) names += ',';
    names += name;
  }
  return names;
}

void describeNode(const SemanticsTree& tree, const SemanticsNode& node, int depth,
                  std::string& out) {
  // Two spaces for each level of depth; a root is at depth 0.
  out += std::string(static_cast<std::size_t>(2 * depth), ' ');
  out += roleName(node.role);
  out += ' ' + quotedText(node.name);
  if (!node.value.empty()) out += " value=" + quotedText(node.value);
  // Only a nonzero heading level is shown.
  if (node.headingLevel != 0) out += " level=" + std::to_string(node.headingLevel);
  if (node.liveRegion == LiveRegion::polite) out += " live=polite";
  if (!node.actions.empty()) out += " actions=" + actionNames(node.actions);
  if (node.focusable) out += " focusable";
  if (node.focused) out += " focused";
  if (!node.enabled) out += " disabled";
  const Rect& b = node.bounds;
  out += " [" + number(b.left) + ',' + number(b.top) + ' ' + number(b.width) + 'x' +
         number(b.height) + "]\n";
  for (const SemanticsId child : node.children) {
    // Each child is written right after its parent, which gives reading order; a child id that is
    // not in the tree is skipped along with everything under it.
    if (const SemanticsNode* c = tree.find(child)) describeNode(tree, *c, depth + 1, out);
  }
}

}  // namespace

std::string semanticsAsText(const SemanticsTree& tree) {
  std::string out;
  // Each root starts its own block at depth 0, in the tree's order of roots.
  for (const SemanticsId root : tree.roots()) {
    if (const SemanticsNode* node = tree.find(root)) describeNode(tree, *node, 0, out);
  }
  return out;
}

}  // namespace brindel::testing
