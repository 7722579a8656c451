#pragma once

#include <brindel/headless.hpp>
#include <string>
#include <vector>

// What the tests read off the screen: the texts the widgets' paragraphs draw. The headless host
// knows only elements; which description draws text is the widgets' business, and so the tests'.
namespace brindel::testing {

// Window rectangles of the drawn texts equal to `text`, in tree order.
std::vector<Rect> findText(const HeadlessHost& host, const std::string& text);

// Every drawn text, in tree order.
std::vector<std::string> drawnTexts(const HeadlessHost& host);

}  // namespace brindel::testing
