/*
 * Checks cmarkup_increment_and_get_unique_id: a process's draws start at 1, and eight threads
 * drawing 10,000 identifiers each at the same time get 80,000 different values.
 */
#include "CAtomic/CAtomic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <unordered_set>
#include <vector>

// Must stay the first test of this executable: no other code here draws an identifier before it.
TEST(UniqueId, FirstIdentifierOfAProcessIsOne) {
    EXPECT_EQ(cmarkup_increment_and_get_unique_id(), 1u);
    EXPECT_EQ(cmarkup_increment_and_get_unique_id(), 2u);
}

TEST(UniqueId, ConcurrentDrawsNeverRepeat) {
    constexpr int kThreads = 8;
    constexpr int kDraws = 10000;
    std::vector<std::vector<uint64_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            drawn[t].reserve(kDraws);
            for (int i = 0; i < kDraws; ++i) {
                drawn[t].push_back(cmarkup_increment_and_get_unique_id());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::unordered_set<uint64_t> all;
    for (const auto& ids : drawn) {
        // The draws of one thread come out in rising order.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(ids.begin(), ids.end());
    }
    // The set reaches 8 × 10,000 = 80,000 entries only if no value was drawn twice.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kDraws));
}
