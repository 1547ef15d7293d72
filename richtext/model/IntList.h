// A list of ints with the interface of a vector that keeps up to two of them in place.
//
// For the lists a document holds by the hundred thousand and that are mostly one or two long:
// the column widths of a table, the line heights of a laid out paragraph. Two ints in place cost
// no heap block (a block of one int costs 32 bytes with the C library's overhead), and the list
// itself is 16 bytes where a vector is 24. A longer list lives in one heap array that doubles as
// it grows. Internal to the rich text model.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

class IntList {
public:
    using value_type = int;
    using iterator = int*;
    using const_iterator = const int*;

    IntList() = default;
    IntList(std::initializer_list<int> values) { Append(values.begin(), values.size()); }
    IntList(const IntList& other) { Append(other.begin(), other.size()); }
    IntList(IntList&& other) noexcept { Take(other); }
    IntList& operator=(const IntList& other) {
        if (this != &other) {
            clear();
            Append(other.begin(), other.size());
        }
        return *this;
    }
    IntList& operator=(IntList&& other) noexcept {
        if (this != &other) {
            Free();
            Take(other);
        }
        return *this;
    }
    IntList& operator=(std::initializer_list<int> values) {
        clear();
        Append(values.begin(), values.size());
        return *this;
    }
    ~IntList() { Free(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int* data() { return IsInline() ? inline_ : heap_; }
    const int* data() const { return IsInline() ? inline_ : heap_; }
    int* begin() { return data(); }
    int* end() { return data() + size_; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + size_; }
    int& operator[](size_t i) {
        assert(i < size_);
        return data()[i];
    }
    const int& operator[](size_t i) const {
        assert(i < size_);
        return data()[i];
    }
    int& front() { return (*this)[0]; }
    const int& front() const { return (*this)[0]; }
    int& back() { return (*this)[size_ - 1]; }
    const int& back() const { return (*this)[size_ - 1]; }

    void push_back(int value) {
        if (size_ == capacity_) Grow(size_t(size_) + 1);
        data()[size_++] = value;
    }
    // Empties the list; a heap array is kept for what comes next.
    void clear() { size_ = 0; }
    // Cut to `n` ints, or grown with zeros.
    void resize(size_t n) {
        if (n > capacity_) Grow(n);
        if (n > size_) std::fill(data() + size_, data() + n, 0);
        size_ = uint32_t(n);
    }
    void assign(size_t n, int value) {
        clear();
        if (n > capacity_) Grow(n);
        std::fill_n(data(), n, value);
        size_ = uint32_t(n);
    }

    friend bool operator==(const IntList& a, const IntList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const IntList& a, const std::vector<int>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr uint32_t kInline = 2;

    bool IsInline() const { return capacity_ == kInline; }
    void Append(const int* values, size_t n) {
        if (size_ + n > capacity_) Grow(size_ + n);
        std::copy_n(values, n, data() + size_);
        size_ += uint32_t(n);
    }
    // Room for at least `n` ints: at least double the present room, so that appending one at a
    // time moves the list a logarithmic number of times.
    void Grow(size_t n) {
        if (n > UINT32_MAX) throw std::bad_alloc();
        const size_t room =
            std::min<size_t>(std::max<size_t>(n, 2 * size_t(capacity_)), UINT32_MAX);
        int* array = static_cast<int*>(::operator new(room * sizeof(int)));
        std::copy_n(data(), size_, array);
        Free();
        heap_ = array;
        capacity_ = uint32_t(room);
    }
    void Free() {
        if (!IsInline()) ::operator delete(heap_);
        capacity_ = kInline;
    }
    // Takes the content of `other` (this list holding nothing), leaving it empty.
    void Take(IntList& other) {
        if (other.IsInline()) {
            std::copy_n(other.inline_, other.size_, inline_);
        } else {
            heap_ = other.heap_;
            capacity_ = other.capacity_;
            other.capacity_ = kInline;
        }
        size_ = std::exchange(other.size_, 0);
    }

    union {
        int inline_[kInline];
        int* heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline; // kInline while the ints are in place
};
