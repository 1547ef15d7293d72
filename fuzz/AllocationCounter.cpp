// Replacements of the global operator new and delete that keep count of the bytes held.

#include "fuzz/AllocationCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each allocating operator passes its malloc block through Take, which adds to a shared atomic
// total and raises the peak, and each delete ends in Release, which subtracts again. Both counters
// are constant-initialized, so allocations made by static constructors elsewhere are counted too.
std::atomic<int64_t> current{0};
std::atomic<int64_t> peak{0};

void* Take(void* p) {
    if (!p) return nullptr;
    // The usable size, not the requested one, because Release has only the pointer and must
    // subtract the same amount.
    const int64_t size = int64_t(malloc_usable_size(p));
    const int64_t now = current.fetch_add(size) + size;
    int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once another thread has stored a peak at
    // least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which would be taken for exhausted memory.
    void* p = Take(std::malloc(size ? size : 1));
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    const std::size_t a = std::max(std::size_t(align), sizeof(void*));
    // Rounds up to a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    void* p = Take(std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a));
    if (!p) throw std::bad_alloc();
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    // The size must be read before free, while the block is still valid.
    current.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

namespace allocation_counter {

int64_t Current() {
    return current.load();
}
int64_t Peak() {
    return peak.load();
}
void ResetPeak() {
    peak.store(current.load());
}

} // namespace allocation_counter

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // On failure Take passes the null through uncounted, and nothing is thrown.
    return Take(std::malloc(size ? size : 1));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Take(std::malloc(size ? size : 1));
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
