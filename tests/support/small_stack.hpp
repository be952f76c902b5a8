#pragma once
// Runs a test body on a thread of a small stack, where recursion as deep as
// a long chain of values overflows.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>

namespace quorin::testing {

inline void onSmallStack(const std::function<void()>& body, std::size_t stackBytes = 1 << 20) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  auto run = [](void* p) -> void* {
    try {
      (*static_cast<const std::function<void()>*>(p))();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace quorin::testing
