// Runs a function on a thread with a small stack, as a program's worker thread might have, to
// show that deep documents do not recurse beyond it.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <type_traits>

template <class F> void OnSmallStack(F&& f) {
#if defined(__SANITIZE_ADDRESS__)
    const size_t stack = 8u << 20; // instrumented frames are several times larger
#else
    const size_t stack = 512u << 10;
#endif
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_t thread;
    using Function = std::remove_reference_t<F>;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      (*static_cast<Function*>(p))();
                      return nullptr;
                  },
                  &f),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
