// A reply of libxcb, which the caller frees.
#pragma once

#include <cstdlib>
#include <memory>

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> OwnReply(T* reply) {
  return XcbReply<T>(reply, &std::free);
}
