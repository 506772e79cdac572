// Internal: the raster operations as types, so that each kernel loop is
// compiled once per operation with the operation inlined.
#pragma once

#include "platform/gdi/kernels.h"
#include "platform/gdi/simd.h"  // the operations apply to its vectors too

namespace gdi::kernels::ops {

struct Copy {
  static constexpr bool kReadsDestination = false;
  template <class T>
  GDI_INLINE static T Apply(T, T s) {
    return s;
  }
};
struct And {
  static constexpr bool kReadsDestination = true;
  template <class T>
  GDI_INLINE static T Apply(T d, T s) {
    return d & s;
  }
};
struct Xor {
  static constexpr bool kReadsDestination = true;
  template <class T>
  GDI_INLINE static T Apply(T d, T s) {
    return d ^ s;
  }
};
struct AndNot {
  static constexpr bool kReadsDestination = true;
  template <class T>
  GDI_INLINE static T Apply(T d, T s) {
    return d & ~s;
  }
};
struct Or {
  static constexpr bool kReadsDestination = true;
  template <class T>
  GDI_INLINE static T Apply(T d, T s) {
    return d | s;
  }
};

// Calls f(Op{}) for op, one of kCopy .. kOr (the others do nothing).
template <class F>
inline void Dispatch(Rop op, F&& f) {
  switch (op) {
    case Rop::kCopy:
      f(Copy{});
      break;
    case Rop::kAnd:
      f(And{});
      break;
    case Rop::kXor:
      f(Xor{});
      break;
    case Rop::kAndNot:
      f(AndNot{});
      break;
    case Rop::kOr:
      f(Or{});
      break;
    case Rop::kBlack:
    case Rop::kWhite:
      break;
  }
}

}  // namespace gdi::kernels::ops
