/*
 * Pumps a real JUCE message loop and checks at which tick an animation step runs, when it is
 * destroyed, and how long the animator itself lives. The fixture tests usually register a Probe's
 * step, let some ticks pass with runTicks, then compare the recorded tick numbers with a
 * consecutive range. CountingAnimator's counter is the clock that the probes and the expectations
 * share. Ticks come only while a test pumps the loop, so the code between two pumps sees a frozen
 * count. The later tests cover an animator released from inside its own tick, the tick rate and
 * the shared animator.
 */
#include "core/qbr/Animator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

namespace
{

/** Numbers its ticks, so the tests reason in ticks rather than in wall time. */
class CountingAnimator : public qbr::Animator
{
public:
    // The count goes up before the base class runs the steps, so a step reads the number of the
    // tick it is running in. With the two lines swapped, the first call of a step registered at
    // tick 4 would record 4 instead of 5.
    void timerCallback() override
    {
        ++ticks;
        // This call stays last: a step may release the last holder of the animator, and no member
        // may be touched after that.
        qbr::Animator::timerCallback();
    }

    int ticks = 0;
};

/** A step that records the tick of each call and finishes on a chosen call (0: never). Its
    token expires when the animator destroys the step. */
struct Probe
{
    Probe (CountingAnimator& a, int finishOnCall = 0) : animator (a), finishOn (finishOnCall) {}

    // The step holds a plain pointer to this probe, so the loop must not be pumped while the step
    // is registered and the probe is gone. The token is a copy of the shared pointer, which raises
    // its use count for as long as a copy of the step exists.
    qbr::Animator::Step step()
    {
        return [this, token = token]
        {
            calls.push_back (animator.ticks);
            // The current call is already in the list here. With finishOn at 3, the sizes 1 and 2
            // return true and the size 3 returns false, so exactly three calls are recorded.
            return finishOn == 0 || static_cast<int> (calls.size()) < finishOn;
        };
    }

    // A count of one means that the probe's own token is the last one. That also holds before
    // step() has been called, so the answer says something only once a step was handed out.
    bool stepDestroyed() const { return token.use_count() == 1; }

    /** The consecutive ticks first..last. */
    static std::vector<int> ticksFrom (int first, int last)
    {
        // The length is clamped before the cast: ticksFrom (6, 4) would otherwise turn -1 into a
        // huge unsigned size. ticksFrom (3, 5) gives 3, 4, 5.
        std::vector<int> v (static_cast<size_t> (std::max (0, last - first + 1)));
        std::iota (v.begin(), v.end(), first);
        return v;
    }

    CountingAnimator& animator;
    int finishOn;
    std::vector<int> calls;
    // Its value is never read; only the number of its owners matters.
    std::shared_ptr<int> token = std::make_shared<int> (0);
};

class AnimatorTest : public ::testing::Test
{
protected:
    /** Runs the message loop until `done` holds; false when it still does not after 10 s. */
    static bool runUntil (const std::function<bool()>& done)
    {
        // A time limit turns a step that never arrives into a failed assertion instead of a
        // hanging test run.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            // Short slices let the condition be checked again soon after each tick. It is also
            // checked before the first slice, so a condition that already holds returns without
            // running the loop.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }

    // Waits for at least this many further ticks. A slice may run past the target, which is why
    // callers take animator.ticks as the end of an expected range. A count of 0 returns at once.
    bool runTicks (int count)
    {
        const auto target = animator.ticks + count;
        return runUntil ([&] { return animator.ticks >= target; });
    }

    // Members are destroyed in reverse order, so the animator and its timer go while JUCE is still
    // initialised.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CountingAnimator animator;
};

TEST_F (AnimatorTest, AStepFirstRunsAtTheNextTickAndThenAtEveryTick)
{
    juce::Component component;
    Probe probe (animator);

    const auto registeredAt = animator.ticks;
    animator.animate (&component, probe.step());

    EXPECT_TRUE (probe.calls.empty()) << "animate must not call the step";

    ASSERT_TRUE (runTicks (5));
    // The range has no gaps and no repeats, so this one comparison shows both that the first call
    // came at the next tick and that each later tick made exactly one call.
    EXPECT_EQ (probe.calls, Probe::ticksFrom (registeredAt + 1, animator.ticks));
}

TEST_F (AnimatorTest, AStepRegisteredDuringATickFirstRunsAtTheFollowingTick)
{
    juce::Component starter, late;
    Probe lateProbe (animator);
    int registeredAt = -1;

    // Registers the second step from inside a running one, then ends itself. If the animator also
    // ran the newcomer in that same tick, the probe's first entry would be registeredAt rather
    // than registeredAt + 1.
    animator.animate (&starter, [&]
    {
        registeredAt = animator.ticks;
        animator.animate (&late, lateProbe.step());
        return false;
    });

    ASSERT_TRUE (runUntil ([&] { return registeredAt >= 0; }));
    ASSERT_TRUE (runTicks (3));
    EXPECT_EQ (lateProbe.calls, Probe::ticksFrom (registeredAt + 1, animator.ticks));
}

TEST_F (AnimatorTest, AStepRunsUntilItReturnsFalseAndIsThenDestroyed)
{
    for (const int finishOn : { 1, 3, 5 })
    {
        SCOPED_TRACE (finishOn);

        juce::Component component;
        Probe probe (animator, finishOn);

        const auto registeredAt = animator.ticks;
        animator.animate (&component, probe.step());

        // Three ticks more than the step needs, so that a call after its false would be recorded.
        // Registered at tick 0 with finishOn 3, it must record 1, 2, 3 although the count reaches
        // at least 6.
        ASSERT_TRUE (runTicks (finishOn + 3));
        EXPECT_EQ (probe.calls, Probe::ticksFrom (registeredAt + 1, registeredAt + finishOn));
        EXPECT_TRUE (probe.stepDestroyed());
    }
}

TEST_F (AnimatorTest, AnimatingTwiceBeforeATickRunsOnlyTheSecondStep)
{
    juce::Component component;
    Probe first (animator), second (animator);

    const auto registeredAt = animator.ticks;
    animator.animate (&component, first.step());
    animator.animate (&component, second.step());

    // No tick has passed yet, so the second animate call itself must have destroyed the first
    // step.
    EXPECT_TRUE (first.stepDestroyed()) << "a replaced step is destroyed at once";

    ASSERT_TRUE (runTicks (3));
    EXPECT_TRUE (first.calls.empty());
    EXPECT_EQ (second.calls, Probe::ticksFrom (registeredAt + 1, animator.ticks));
}

TEST_F (AnimatorTest, ADeletedComponentIsDroppedWithoutACall)
{
    // Deleted before its first tick, and deleted after it has been animating for a while.
    for (const int ticksBeforeDeletion : { 0, 2 })
    {
        SCOPED_TRACE (ticksBeforeDeletion);

        auto component = std::make_unique<juce::Component>();
        Probe probe (animator);

        animator.animate (component.get(), probe.step());
        ASSERT_TRUE (runTicks (ticksBeforeDeletion));

        // Copied rather than computed, as runTicks may run more ticks than asked for.
        const auto callsBeforeDeletion = probe.calls;
        // The animator is not told with stop; it has to notice the deletion by itself.
        component.reset();

        ASSERT_TRUE (runTicks (2));
        EXPECT_EQ (probe.calls, callsBeforeDeletion);
        EXPECT_TRUE (probe.stepDestroyed());
    }
}

TEST_F (AnimatorTest, ANewComponentAtADeletedOnesAddressAnimates)
{
    // The allocator may hand a deleted component's address to the next one; here it is forced.
    alignas (juce::Component) std::byte storage[sizeof (juce::Component)];
    Probe oldProbe (animator), newProbe (animator);

    auto* old = new (storage) juce::Component();
    animator.animate (old, oldProbe.step());
    // Ends the component without releasing its storage. No tick follows before the next
    // registration, so the old step has had no tick in which to be dropped when the same address
    // is registered again.
    old->~Component();

    auto* reused = new (storage) juce::Component();
    const auto registeredAt = animator.ticks;
    animator.animate (reused, newProbe.step());

    ASSERT_TRUE (runTicks (3));
    EXPECT_TRUE (oldProbe.calls.empty());
    EXPECT_EQ (newProbe.calls, Probe::ticksFrom (registeredAt + 1, animator.ticks));

    // Stopped while the component still exists. An object made with placement new is not destroyed
    // with its storage, hence the explicit destructor call below.
    animator.stop (reused);
    reused->~Component();
}

TEST_F (AnimatorTest, ANullComponentIsDroppedWithoutACall)
{
    Probe probe (animator);
    animator.animate (nullptr, probe.step());

    // The probe is examined only after ticks have passed, so this does not say whether the step is
    // dropped on registration or at a tick.
    ASSERT_TRUE (runTicks (2));
    EXPECT_TRUE (probe.calls.empty());
    EXPECT_TRUE (probe.stepDestroyed());
}

TEST_F (AnimatorTest, StopDropsOnlyThatComponentsStepWithoutACall)
{
    juce::Component stopped, running, neverAnimated;
    Probe stoppedProbe (animator), runningProbe (animator);

    const auto registeredAt = animator.ticks;
    animator.animate (&stopped, stoppedProbe.step());
    animator.animate (&running, runningProbe.step());

    animator.stop (&stopped);
    // Stopping a component that has no step must leave the others alone.
    animator.stop (&neverAnimated);

    EXPECT_TRUE (stoppedProbe.stepDestroyed());

    ASSERT_TRUE (runTicks (3));
    EXPECT_TRUE (stoppedProbe.calls.empty());
    EXPECT_EQ (runningProbe.calls, Probe::ticksFrom (registeredAt + 1, animator.ticks));
}

TEST_F (AnimatorTest, AStepMayStopOthersAndHandOverToANewStepOfItsOwn)
{
    juce::Component chained, victim;
    Probe victimProbe (animator), follower (animator);
    int handedOverAt = -1;

    // A flash that, on its second call, stops another animation and chains into a fade.
    int flashCalls = 0;
    animator.animate (&chained, [&]
    {
        if (++flashCalls < 2)
            return true;

        handedOverAt = animator.ticks;
        animator.stop (&victim);
        // This replaces the step of a component while that very step is still running. The false
        // returned below must then end the old step and not the follower.
        animator.animate (&chained, follower.step());
        return false;   // the flash is over; the fade it handed over to goes on
    });
    animator.animate (&victim, victimProbe.step());

    ASSERT_TRUE (runUntil ([&] { return handedOverAt >= 0; }));
    // Taken once the hand-over has been seen; the comparison after three more ticks shows that the
    // stopped step gets no further call.
    const auto victimCallsAtHandOver = victimProbe.calls;
    ASSERT_TRUE (runTicks (3));

    EXPECT_EQ (flashCalls, 2);
    EXPECT_EQ (victimProbe.calls, victimCallsAtHandOver);
    EXPECT_TRUE (victimProbe.stepDestroyed());
    EXPECT_EQ (follower.calls, Probe::ticksFrom (handedOverAt + 1, animator.ticks));
}

TEST (Animator, AStepMayReleaseTheLastHolderOfTheAnimator)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // A component whose last frame deletes it, and with it the animator it holds.
    auto holder = std::make_shared<CountingAnimator>();
    // A weak pointer watches the animator without keeping it alive.
    const std::weak_ptr<CountingAnimator> watch = holder;
    juce::Component first, second;

    // Whichever step runs first empties the only holder, so the animator loses its last owner
    // while it is still inside a tick and another component is registered. Returning true adds to
    // the strain: the step asks to go on although its animator has been let go.
    for (auto* c : { &first, &second })
        holder->animate (c, [&holder] { holder.reset(); return true; });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! watch.expired() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_TRUE (watch.expired());
}

TEST_F (AnimatorTest, TicksComeEveryTwentyMilliseconds)
{
    // Ten ticks nominally take 200 ms. Two ticks of slack lower the bound to (10 - 2) * 20 = 160
    // ms.
    constexpr int ticks = 10;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    ASSERT_TRUE (runTicks (ticks));

    // Only a lower bound: a loaded machine may tick late, never much early.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, (ticks - 2) * 20.0);
}

// These assume nothing else in the test process holds the shared animator while they run.
TEST (AnimatorShared, HoldersShareOneAnimatorUntilTheLastLetsGo)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    auto first = qbr::Animator::getShared();
    auto second = qbr::Animator::getShared();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);

    // The watch must not count as a holder, or resetting both pointers would not release the
    // animator.
    const std::weak_ptr<qbr::Animator> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired()) << "one holder is left";
    second.reset();
    EXPECT_TRUE (watch.expired());

    const auto next = qbr::Animator::getShared();
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (watch.expired()) << "the next holder gets a new animator";

    // A fresh shared animator ticks like any other.
    juce::Component component;
    int calls = 0;
    // Returns true at the calls 1 and 2 and false at the call 3, so a count above 3 would mean
    // that the finished step was called again.
    next->animate (&component, [&] { return ++calls < 3; });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (calls < 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_EQ (calls, 3);
}

TEST (AnimatorShared, EveryThreadGetsTheSameAnimator)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The message thread's holder outlives the workers', so the animator dies on this thread.
    const auto onMessageThread = qbr::Animator::getShared();

    // All slots exist before a thread starts, so the references stay valid and each thread writes
    // to an element of its own.
    std::vector<std::shared_ptr<qbr::Animator>> fromWorkers (8);
    std::vector<std::thread> workers;

    for (auto& slot : fromWorkers)
        workers.emplace_back ([&slot] { slot = qbr::Animator::getShared(); });

    // Joining first makes the workers' writes visible to the comparisons below.
    for (auto& w : workers)
        w.join();

    for (const auto& a : fromWorkers)
        EXPECT_EQ (a, onMessageThread);
}

} // namespace
