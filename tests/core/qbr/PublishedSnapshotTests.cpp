/*
 * Follows copies through a qbr::PublishedSnapshot by counting how many are alive. A Reader pins
 * the copy that is current when it is made; a replaced copy has to wait for the readers to leave
 * before it can be freed.
 */
#include "core/qbr/PublishedSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

/** Counts the copies alive, so that a test sees when one is freed. */
struct CountedCopy
{
    explicit CountedCopy (int v, std::atomic<int>& aliveCount) : value (v), alive (aliveCount)   { ++alive; }
    ~CountedCopy()                                                                             { --alive; }

    const int value;
    std::atomic<int>& alive;
};

TEST (PublishedSnapshotTest, AReplacedCopyIsFreedOnlyOnceNoReaderIsInside)
{
    std::atomic<int> alive { 0 };
    qbr::PublishedSnapshot<CountedCopy> published;

    // The temporary reader ends with this statement, so it does not hold back the freeing checked
    // later.
    EXPECT_EQ (qbr::PublishedSnapshot<CountedCopy>::Reader (published).get(), nullptr) << "nothing before the first";

    published.publish (std::make_unique<CountedCopy> (1, alive));

    {
        const qbr::PublishedSnapshot<CountedCopy>::Reader first (published);
        ASSERT_NE (first.get(), nullptr);

        published.publish (std::make_unique<CountedCopy> (2, alive));
        EXPECT_EQ (first->value, 1) << "a reader keeps the copy it pinned";
        EXPECT_EQ (qbr::PublishedSnapshot<CountedCopy>::Reader (published)->value, 2) << "a later reader gets the new one";

        published.freeReplaced();
        // The pinned copy 1 and the current copy 2 are both alive here.
        EXPECT_EQ (alive.load(), 2) << "not freed while a reader is inside";
        EXPECT_EQ (published.getNumReplaced(), 1u);
    }

    // The reader has left its scope, so the same call that freed nothing before can now free copy
    // 1.
    published.freeReplaced();
    EXPECT_EQ (alive.load(), 1);
    EXPECT_EQ (published.getNumReplaced(), 0u);

    // With no reader, publishing frees what it replaces at once.
    published.publish (std::make_unique<CountedCopy> (3, alive));
    EXPECT_EQ (alive.load(), 1);
    EXPECT_EQ (qbr::PublishedSnapshot<CountedCopy>::Reader (published)->value, 3);
}

} // namespace
