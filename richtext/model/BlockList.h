// A list that appends without moving what it holds once it is long.
//
// A short list (up to kBlock items) lives in one array that doubles as it grows, so that a table
// cell holding one paragraph costs one item; a longer one lives in blocks of kBlock items that
// never move, behind a directory of block pointers. Appending to a list of a million items
// therefore never holds two copies of it, which a doubling vector does at every growth (three
// times the list at the peak). The list itself is two words. Internal to the rich text model.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

template <class T> class BlockList {
public:
    static constexpr size_t kBlock = 256;

    BlockList() = default;
    BlockList(const BlockList& other) {
        Reserve(other.count_);
        for (size_t i = 0; i < other.count_; i++) EmplaceBack(other[i]);
    }
    BlockList(BlockList&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    BlockList& operator=(const BlockList& other) {
        if (this != &other) *this = BlockList(other);
        return *this;
    }
    BlockList& operator=(BlockList&& other) noexcept {
        if (this != &other) {
            Clear();
            data_ = std::exchange(other.data_, nullptr);
            count_ = std::exchange(other.count_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~BlockList() { Clear(); }

    size_t Size() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    const T& operator[](size_t i) const {
        assert(i < count_);
        return IsBlocked() ? Blocks()[i / kBlock][i % kBlock] : Items()[i];
    }
    T& operator[](size_t i) {
        assert(i < count_);
        return IsBlocked() ? Blocks()[i / kBlock][i % kBlock] : Items()[i];
    }

    // Room for `n` items in all without a move: exact up to kBlock.
    void Reserve(size_t n) {
        if (!IsBlocked() && n > capacity_) Regrow(n < kBlock ? n : kBlock);
    }
    template <class... A> T& EmplaceBack(A&&... args) {
        T value(std::forward<A>(args)...); // made first: a throw leaves the list as it was
        T* slot = Slot();
        new (slot) T(std::move(value));
        count_++;
        return *slot;
    }
    // Grows to `n` items, the new ones default-made; never shrinks.
    void GrowTo(size_t n) {
        // Exact for the first array; after that at least doubling, so that growing one item at
        // a time does not move the whole list at every step.
        if (n > count_ && n <= kBlock && n > capacity_)
            Reserve(capacity_ == 0 ? n : std::max(n, std::min<size_t>(2 * capacity_, kBlock)));
        while (count_ < n) EmplaceBack();
    }
    void Clear() {
        if (IsBlocked()) {
            T** blocks = Blocks();
            for (size_t b = 0; b * kBlock < count_; b++) {
                const size_t n = count_ - b * kBlock < kBlock ? count_ - b * kBlock : kBlock;
                Destroy(blocks[b], n);
            }
            ::operator delete(blocks);
        } else {
            Destroy(Items(), count_);
        }
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

private:
    // Blocked once the items outgrow one block; capacity_ then counts directory slots.
    bool IsBlocked() const { return count_ > kBlock; }
    T* Items() const { return static_cast<T*>(data_); }
    T** Blocks() const { return static_cast<T**>(data_); }

    static T* NewArray(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    static void Destroy(T* items, size_t n) {
        for (size_t i = 0; i < n; i++) items[i].~T();
        ::operator delete(items);
    }
    // The array of a short list, made `n` long (n >= count_).
    void Regrow(size_t n) {
        T* items = NewArray(n);
        T* old = Items();
        for (size_t i = 0; i < count_; i++) {
            new (items + i) T(std::move(old[i]));
            old[i].~T();
        }
        ::operator delete(old);
        data_ = items;
        capacity_ = n;
    }
    // Where the next item goes, room made.
    T* Slot() {
        if (!IsBlocked()) {
            if (count_ < capacity_) return Items() + count_;
            if (count_ < kBlock) {
                Regrow(count_ == 0 ? 1 : count_ * 2 < kBlock ? count_ * 2 : kBlock);
                return Items() + count_;
            }
            // The full array becomes the first block.
            T** blocks = static_cast<T**>(::operator new(4 * sizeof(T*)));
            T* second;
            try {
                second = NewArray(kBlock);
            } catch (...) {
                ::operator delete(blocks);
                throw;
            }
            blocks[0] = Items();
            blocks[1] = second;
            data_ = blocks;
            capacity_ = 4;
            return second;
        }
        const size_t b = count_ / kBlock, at = count_ % kBlock;
        if (at != 0) return Blocks()[b] + at;
        if (b == capacity_) {
            T** blocks = static_cast<T**>(::operator new(2 * capacity_ * sizeof(T*)));
            for (size_t i = 0; i < b; i++) blocks[i] = Blocks()[i];
            ::operator delete(data_);
            data_ = blocks;
            capacity_ *= 2;
        }
        return Blocks()[b] = NewArray(kBlock);
    }

    void* data_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};
