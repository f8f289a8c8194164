// Open addressing with linear probing over a power-of-two table kept at most half full.
#include "polyorb/tex_coord_map.h"

#include <algorithm>
#include <cstring>

namespace polyorb {

namespace {

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Adding +0 turns -0 into +0 and changes no other value, NaN included.
uint64_t hashOf(const TexCoordMap::key_type& key) {
    const uint64_t bits =
        (uint64_t{floatBits(key.first + 0.0f)} << 32) | floatBits(key.second + 0.0f);
    // The finaliser of MurmurHash3: every bit of s and t reaches the low bits that pick the slot.
    // A single multiply leaves the atlas grid's regular bit patterns in long runs of full slots.
    uint64_t mixed = bits ^ (bits >> 33);
    mixed *= 0xff51afd7ed558ccdu;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53u;
    return mixed ^ (mixed >> 33);
}

bool sameKey(const TexCoordMap::key_type& a, const TexCoordMap::key_type& b) {
    return a.first == b.first && a.second == b.second;
}

}  // namespace

void TexCoordMap::clear() {
    entries.clear();
    slots.clear();
}

void TexCoordMap::reserve(size_t count) {
    entries.reserve(count);
    size_t slotCount = 16;
    while (slotCount < 2 * count) {
        slotCount *= 2;
    }
    if (slotCount > slots.size()) {
        growTo(slotCount);
    }
}

size_t TexCoordMap::slotOf(const key_type& key) const {
    const size_t mask = slots.size() - 1;
    size_t slot = static_cast<size_t>(hashOf(key)) & mask;
    while (slots[slot] != 0 && !sameKey(entries[slots[slot] - 1].first, key)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

TexCoordMap::const_iterator TexCoordMap::find(const key_type& key) const {
    if (slots.empty()) {
        return end();
    }
    const uint32_t number = slots[slotOf(key)];
    return number == 0 ? end() : entries.begin() + (number - 1);
}

std::pair<TexCoordMap::const_iterator, bool> TexCoordMap::insert(const key_type& key,
                                                                 uint32_t value) {
    if (2 * (entries.size() + 1) > slots.size()) {
        growTo(std::max<size_t>(16, 2 * slots.size()));
    }
    const size_t slot = slotOf(key);
    if (slots[slot] != 0) {
        return {entries.begin() + (slots[slot] - 1), false};
    }
    entries.emplace_back(key, value);
    slots[slot] = static_cast<uint32_t>(entries.size());
    return {entries.end() - 1, true};
}

void TexCoordMap::growTo(size_t slotCount) {
    slots.assign(slotCount, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        slots[slotOf(entries[i].first)] = static_cast<uint32_t>(i + 1);
    }
}

bool TexCoordMap::operator==(const TexCoordMap& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (const value_type& entry : entries) {
        const const_iterator there = other.find(entry.first);
        if (there == other.end() || there->second != entry.second) {
            return false;
        }
    }
    return true;
}

}  // namespace polyorb
