/*
 * Reads drawn text off the headless host: elements whose description is a Paragraph, matched
 * exactly for their window bounds or all collected, in the host's search order.
 */
#include "screen_text.hpp"

#include <brindel/widgets.hpp>

namespace brindel::testing {

std::vector<Rect> findText(const HeadlessHost& host, const std::string& text) {
  std::vector<Rect> rects;
  for (Element* e : host.findAll([&](const Element& e) {
         const auto* p = dynamic_cast<const Paragraph*>(&e.description());
         return p != nullptr && p->text() == text;
       })) {
    rects.push_back(e->globalBounds());
  }
  return rects;
}

std::vector<std::string> drawnTexts(const HeadlessHost& host) {
  std::vector<std::string> all;
  for (Element* e : host.findByType<Paragraph>()) {
    // findByType already keeps only Paragraph elements, so the static_cast needs no check.
    all.push_back(static_cast<const Paragraph&>(e->description()).text());
  }
  return all;
}

}  // namespace brindel::testing
