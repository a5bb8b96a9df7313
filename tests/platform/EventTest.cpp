#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waiters on one event that count how many of them got through.
class Waiters {
public:
    Waiters(Event& event, int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([&] {
                event.Wait();
                ++released;
            });
        std::this_thread::sleep_for(50ms);  // let them all block in Wait
    }
    ~Waiters()
    {
        for (auto& thread : threads_)
            thread.join();
    }

    // Waits until at least 'expected' got through (or a generous deadline passed), then a
    // little longer, so that one too many would show.
    int ReleasedAfterSettling(int expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (released < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        return released;
    }

    std::atomic<int> released{0};

private:
    std::vector<std::thread> threads_;
};

} // namespace

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet)
{
    Event event(Event::AutoReset);
    Waiters waiters(event, 3);
    EXPECT_EQ(waiters.ReleasedAfterSettling(0), 0);
    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        EXPECT_EQ(waiters.ReleasedAfterSettling(expected), expected);
        EXPECT_FALSE(event.IsSet());
    }
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet)
{
    Event event(Event::ManualReset);
    {
        Waiters waiters(event, 3);
        event.Set();
        EXPECT_EQ(waiters.ReleasedAfterSettling(3), 3);
    }
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, SetWithoutWaiterIsKeptForTheNextWait)
{
    Event autoEvent(Event::AutoReset);
    autoEvent.Set();
    autoEvent.Set();  // setting a set event changes nothing
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));

    Event initiallySet(Event::AutoReset, true);
    EXPECT_TRUE(initiallySet.Wait(0));
    EXPECT_FALSE(initiallySet.IsSet());
}

TEST(Event, WaitTimesOutWhenNotSignalled)
{
    Event event(Event::ManualReset);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(40));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
}
