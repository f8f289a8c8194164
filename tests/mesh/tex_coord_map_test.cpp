// TexCoordMap: keys equal exactly when both floats are equal, however many entries it holds.
#include "polyorb/tex_coord_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using polyorb::TexCoordMap;
using Key = TexCoordMap::key_type;

struct SameKeyCase {
    const char* name;
    Key first, second;
};

// Float equality: +0 and -0 are equal, so they must be one key although their bits differ.
const SameKeyCase sameKeys[] = {
    {"MinusZeroS", {0.0f, 0.25f}, {-0.0f, 0.25f}},
    {"MinusZeroT", {0.5f, 0.0f}, {0.5f, -0.0f}},
    {"MinusZeroBoth", {-0.0f, -0.0f}, {0.0f, 0.0f}},
};

class SameKey : public ::testing::TestWithParam<SameKeyCase> {};

TEST_P(SameKey, SecondInsertFindsTheFirstEntry) {
    TexCoordMap map;
    ASSERT_TRUE(map.insert(GetParam().first, 7).second);
    const auto [entry, added] = map.insert(GetParam().second, 8);
    EXPECT_FALSE(added);
    EXPECT_EQ(entry->second, 7u);
    EXPECT_EQ(map.size(), 1u);
    ASSERT_NE(map.find(GetParam().second), map.end());
    EXPECT_EQ(map.find(GetParam().second)->second, 7u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameKey, ::testing::ValuesIn(sameKeys),
                         [](const auto& row) { return std::string(row.param.name); });

// NaN equals nothing, itself included: every insert adds an entry and no search finds one.
TEST(TexCoordMapNaN, IsNeverFoundAndEveryInsertAddsAnEntry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TexCoordMap map;
    map.insert({0.25f, 0.5f}, 1);
    EXPECT_TRUE(map.insert({nan, 0.5f}, 2).second);
    EXPECT_TRUE(map.insert({nan, 0.5f}, 3).second);
    EXPECT_TRUE(map.insert({0.25f, nan}, 4).second);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.find({nan, 0.5f}), map.end());
    EXPECT_EQ(map.count({0.25f, 0.5f}), 1u);
}

// A grid of keys one bit apart and far apart, through many growths of the table: each is found
// with its own value, and iteration gives them in the order they were added.
TEST(TexCoordMapGrowth, KeepsEveryEntryInTheOrderAdded) {
    TexCoordMap map;
    std::vector<Key> keys;
    for (int i = 0; i < 300; ++i) {
        const float s = static_cast<float>(i) / 300.0f;
        for (int j = 0; j < 200; ++j) {
            const float t = static_cast<float>(j) / 200.0f;
            keys.push_back({s, t});
            keys.push_back({s, std::nextafter(t, 2.0f)});
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(map.insert(keys[i], static_cast<uint32_t>(i)).second) << "key " << i;
    }
    ASSERT_EQ(map.size(), keys.size());
    size_t i = 0;
    for (const auto& [key, value] : map) {
        ASSERT_EQ(key, keys[i]);
        ASSERT_EQ(value, i);
        ++i;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        const auto found = map.find(keys[k]);
        ASSERT_NE(found, map.end()) << "key " << k;
        ASSERT_EQ(found->second, k) << "key " << k;
    }
    EXPECT_EQ(map.find({0.5f, 2.0f}), map.end());

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(keys[0]), map.end());
    EXPECT_TRUE(map.insert(keys[0], 9).second);
}

TEST(TexCoordMapEquality, IgnoresOrderButSeesEveryKeyAndValue) {
    TexCoordMap a, b;
    a.insert({0.1f, 0.2f}, 1);
    a.insert({0.3f, 0.4f}, 2);
    b.reserve(100);
    b.insert({0.3f, 0.4f}, 2);
    b.insert({0.1f, 0.2f}, 1);
    EXPECT_EQ(a, b);

    TexCoordMap otherValue = b;
    otherValue.clear();
    otherValue.insert({0.3f, 0.4f}, 2);
    otherValue.insert({0.1f, 0.2f}, 5);
    EXPECT_NE(a, otherValue);

    TexCoordMap otherKey;
    otherKey.insert({0.1f, 0.2f}, 1);
    otherKey.insert({0.3f, std::nextafter(0.4f, 1.0f)}, 2);
    EXPECT_NE(a, otherKey);

    TexCoordMap fewer;
    fewer.insert({0.1f, 0.2f}, 1);
    EXPECT_NE(a, fewer);
}

}  // namespace
