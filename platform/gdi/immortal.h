// A static that is never destroyed. The layer's tables and caches must
// outlive every other static: one made before them (an application scope, a
// cached picture) is destroyed after them at exit and still frees handles.
#pragma once

#include <utility>

namespace gdi::detail {

template <class T>
union Immortal {
  template <class... Args>
  explicit constexpr Immortal(Args&&... args) : value(std::forward<Args>(args)...) {}
  ~Immortal() {}
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  T value;
};

}  // namespace gdi::detail
