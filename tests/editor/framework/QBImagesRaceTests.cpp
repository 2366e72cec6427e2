#include "editor/framework/QBImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Hosts may make plug-in instances on any thread: instances made at the same time share one
// image set, and a set that is being let go of is never handed out.
TEST (QBImagesRaceTests, InstancesMadeOnManyThreadsShareOneSet)
{
    constexpr int numThreads = 4;
    constexpr int rounds = 3;

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<std::shared_ptr<QBImages>> held (numThreads);
        std::atomic<int> ready { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
        {
            threads.emplace_back ([&, t]
            {
                ++ready;

                while (ready.load() < numThreads)
                    std::this_thread::yield();

                held[(size_t) t] = QBImages::getOrCreate();

                // Lookups from other threads meanwhile see a whole set or none.
                if (const auto seen = QBImages::lockShared())
                    EXPECT_EQ (seen->getAll().size(), 169u);
            });
        }

        for (auto& thread : threads)
            thread.join();

        for (const auto& images : held)
            EXPECT_EQ (images, held.front()) << "round " << round;

        const std::weak_ptr<QBImages> watch = held.front();
        held.clear();
        EXPECT_TRUE (watch.expired());
        EXPECT_EQ (QBImages::lockShared(), nullptr);
    }
}
