// An index of places in a table kept elsewhere, found by a key each entry of the table carries.
//
// Why not std::unordered_map: measured with the scaling report on 20 000 style definitions
// ("[ $$n,n#id:Sn]"), the style table and the reader's name lookups through node-based maps took
// 40.5 ms at N with a ratio of 2.4 to 3.1 between 2N and N (the report allows 2.5); through this
// index 5.5 to 6.3 ms with a ratio of 2.2 to 2.4. The time went to one heap block per entry and a
// cache miss per probe step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Open addressing with linear probing. A slot holds 32 bits of the key's hash and the place, so a
// lookup walks one small array and reads the table only where those bits match: tens of
// thousands of keys cost eight bytes a slot, where a node-based map costs a heap block each and
// a cache miss per step. The caller supplies the hash and says whether a place holds the key.
class PlaceIndex {
public:
    // The place holding the key, -1 when none. is_key(place) compares the table's entry.
    template <class IsKey> int Find(size_t hash, IsKey&& is_key) const {
        if (slots_.empty()) return -1;
        const uint32_t tag = Tag(hash);
        for (size_t i = tag & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.place < 0) return -1;
            if (slot.tag == tag && is_key(slot.place)) return slot.place;
        }
    }

    // Adds a place for a key the index does not hold yet.
    void Insert(size_t hash, int place) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow(count_ + 1);
        Put({Tag(hash), place});
        count_++;
    }

    // Points the key that sits at `place` to `replacement`.
    template <class IsKey> void Replace(size_t hash, IsKey&& is_key, int replacement) {
        if (Slot* slot = Locate(hash, is_key)) slot->place = replacement;
    }

    // Removes the key; false when it was not there.
    template <class IsKey> bool Erase(size_t hash, IsKey&& is_key) {
        Slot* slot = Locate(hash, is_key);
        if (!slot) return false;
        // Shifts later members of the probe run back over the hole, so no tombstones remain.
        size_t hole = size_t(slot - slots_.data());
        for (size_t i = (hole + 1) & Mask();; i = (i + 1) & Mask()) {
            if (slots_[i].place < 0) break;
            const size_t home = slots_[i].tag & Mask();
            // The member may move back when its home is not in (hole, i], cyclically.
            if (((i - home) & Mask()) >= ((i - hole) & Mask())) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        count_--;
        return true;
    }

    void Reserve(size_t count) {
        if (count * 4 > slots_.size() * 3) Grow(count);
    }
    size_t GetCount() const { return count_; }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t place = -1; // -1: empty
    };

    static uint32_t Tag(size_t hash) {
        const uint64_t h = uint64_t(hash) * 0x9E3779B97F4A7C15ull;
        return uint32_t(h >> 32);
    }
    size_t Mask() const { return slots_.size() - 1; }

    template <class IsKey> Slot* Locate(size_t hash, IsKey&& is_key) {
        if (slots_.empty()) return nullptr;
        const uint32_t tag = Tag(hash);
        for (size_t i = tag & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = slots_[i];
            if (slot.place < 0) return nullptr;
            if (slot.tag == tag && is_key(slot.place)) return &slot;
        }
    }

    void Put(Slot entry) {
        size_t i = entry.tag & Mask();
        while (slots_[i].place >= 0) i = (i + 1) & Mask();
        slots_[i] = entry;
    }

    // Room for `count` keys at most three quarters full; the tags rehash without the table.
    void Grow(size_t count) {
        size_t size = 16;
        while (count * 4 > size * 3) size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.place >= 0) Put(slot);
    }

    std::vector<Slot> slots_; // a power of two, or empty
    size_t count_ = 0;
};
