// TexCoordMap: finds a vertex by its atlas point, the way the smooth build merges vertices.
//
// A hash map from an (s, t) pair to a vertex number, keyed on the bit patterns of the two floats:
// two keys are the same key exactly when both floats are equal, so there is no tolerance, a
// last-bit difference gives two keys, and +0 and -0 are one key (they hash alike). A NaN equals
// nothing, not even itself, so a NaN key is never found again. Entries are only added, never
// removed one by one; iteration runs in the order they were added. No allocation per entry: the
// entries stand in one array and an open-addressed table of numbers leads to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace polyorb {

class TexCoordMap {
  public:
    using key_type = std::pair<float, float>;
    using mapped_type = uint32_t;
    using value_type = std::pair<key_type, uint32_t>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    // Removes every entry; the storage stays for the next build.
    void clear();
    // Makes room for count entries without further growth.
    void reserve(size_t count);
    // The entry for key, or end().
    const_iterator find(const key_type& key) const;
    size_t count(const key_type& key) const { return find(key) == end() ? 0 : 1; }
    // Adds (key, value) unless key is there; returns the entry for key and whether it was added.
    std::pair<const_iterator, bool> insert(const key_type& key, uint32_t value);

    // Same entries, whatever the order they were added in.
    bool operator==(const TexCoordMap& other) const;
    bool operator!=(const TexCoordMap& other) const { return !(*this == other); }

  private:
    // The slot where key stands, or the empty slot where it would go.
    size_t slotOf(const key_type& key) const;
    void growTo(size_t slotCount);

    std::vector<value_type> entries;  // in the order they were added
    std::vector<uint32_t> slots;      // entry number + 1, 0 when empty; a power of two, or none
};

}  // namespace polyorb
