#pragma once

#include <memory>
#include <utility>

namespace brindel {

// Makes a shared immutable description. Descriptions with an Options struct take designated
// initialisers directly: make<Column>({.children = {...}}).
template <class T, class... Args>
std::shared_ptr<const T> make(Args&&... args) {
  return std::make_shared<const T>(std::forward<Args>(args)...);
}

template <class T>
std::shared_ptr<const T> make(typename T::Options options) {
  return std::make_shared<const T>(std::move(options));
}

}  // namespace brindel
