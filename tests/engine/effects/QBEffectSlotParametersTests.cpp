/*
 * Exercises the store that holds one effect slot's parameters as base values and as the effective
 * values that modulation moves. Each test first hands over an XML element, then writes, then reads
 * both sets or drains what waits. A base write queues a store, and a report too when its flag asks
 * for one; the two queues empty independently. Modulated writes touch the effective values alone
 * and last until the next base write or element.
 */
#include "engine/effects/QBEffectSlotParameters.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{

using Id = QBEffectParameterId;

struct Stored
{
    Id id;
    float value;
    juce::uint64 stamp;
};

// Draining empties the queue, so a second call without a write between returns nothing.
std::vector<Stored> takeStores (QBEffectSlotParameters& parameters)
{
    std::vector<Stored> stores;
    parameters.takePendingStores ([&] (Id id, float value, juce::uint64 stamp) { stores.push_back ({ id, value, stamp }); });
    return stores;
}

// The map keeps one value per id, so a parameter reported twice would show only its last value
// here.
std::map<Id, float> takeReports (QBEffectSlotParameters& parameters)
{
    std::map<Id, float> reports;
    parameters.takePendingReports ([&] (Id id, float value) { reports[id] = value; });
    return reports;
}

// FEEDBACK is present while SPREAD and TIME_LEFT are missing; the tests rely on this to tell
// overwriting an attribute from adding one.
juce::XmlElement delayElement()
{
    juce::XmlElement slot ("S");
    slot.setAttribute ("SlotNum", 1);
    slot.setAttribute ("type", 2);
    slot.setAttribute ("FEEDBACK", 0.25);
    return slot;
}

TEST (QBEffectSlotParametersTest, ABaseWriteReturnsEveryModulatedValueToItsBase)
{
    QBEffectSlotParameters parameters;
    const auto element = delayElement();
    parameters.takeElement (&element);

    parameters.writeModulated (Id::feedback, 0.9f);
    parameters.writeModulated (Id::spread, 0.1f);
    EXPECT_FLOAT_EQ ((float) parameters.getEffective().getNumber (Id::feedback, 0.0), 0.9f);
    EXPECT_FLOAT_EQ ((float) parameters.getBase().getNumber (Id::feedback, 0.0), 0.25f) << "the base keeps its value";
    EXPECT_EQ (parameters.getModulatedIds(), QBEffectSlotParameters::bitOf (Id::feedback) | QBEffectSlotParameters::bitOf (Id::spread));
    EXPECT_TRUE (takeStores (parameters).empty()) << "modulation is never stored";

    // The write goes to a third parameter, which shows that it ends the modulation of the other
    // two as well.
    parameters.writeBase (Id::timeLeft, 120.0f, true, 1);
    EXPECT_EQ (parameters.getModulatedIds(), 0u);
    EXPECT_FLOAT_EQ ((float) parameters.getEffective().getNumber (Id::feedback, 0.0), 0.25f);
    EXPECT_FALSE (parameters.getEffective().has (Id::spread)) << "back to missing, as in the element";
    EXPECT_FLOAT_EQ ((float) parameters.getEffective().getNumber (Id::timeLeft, 0.0), 120.0f);
    EXPECT_FLOAT_EQ ((float) parameters.getBase().getNumber (Id::timeLeft, 0.0), 120.0f);
}

TEST (QBEffectSlotParametersTest, PendingWritesKeepTheLastValueAndTheStampOfTheFirstThatAddedTheAttribute)
{
    QBEffectSlotParameters parameters;
    const auto element = delayElement();
    parameters.takeElement (&element);

    parameters.writeBase (Id::spread, 0.5f, true, 10);
    parameters.writeBase (Id::feedback, 0.3f, false, 11);   // present already: its stamp is never read
    parameters.writeBase (Id::timeLeft, 300.0f, true, 12);
    parameters.writeBase (Id::spread, 0.6f, true, 13);      // present now: keeps stamp 10

    const auto stores = takeStores (parameters);
    // Four writes to three ids leave three stores. Stopping here on a mismatch matters, since
    // looking up an absent id in the map below would insert an empty entry.
    ASSERT_EQ (stores.size(), 3u);
    std::map<Id, Stored> byId;

    for (const auto& s : stores)
        byId[s.id] = s;

    EXPECT_FLOAT_EQ (byId[Id::spread].value, 0.6f);
    EXPECT_EQ (byId[Id::spread].stamp, 10u);
    EXPECT_EQ (byId[Id::timeLeft].stamp, 12u);
    EXPECT_FLOAT_EQ (byId[Id::feedback].value, 0.3f);

    // Feedback is absent because its write passed false, though it was stored like the others.
    EXPECT_EQ (takeReports (parameters), (std::map<Id, float> { { Id::spread, 0.6f }, { Id::timeLeft, 300.0f } }))
        << "taking the stores leaves the reports";
    EXPECT_TRUE (takeStores (parameters).empty());
    EXPECT_TRUE (takeReports (parameters).empty());
}

TEST (QBEffectSlotParametersTest, ASlotWithoutAnElementTakesNoWriteAndANewElementDropsWhatWaited)
{
    QBEffectSlotParameters parameters;
    EXPECT_FALSE (parameters.writeBase (Id::feedback, 0.4f, true, 1));
    EXPECT_FALSE (parameters.writeModulated (Id::feedback, 0.4f));
    EXPECT_FALSE (parameters.getEffective().has (Id::feedback));

    const auto element = delayElement();
    parameters.takeElement (&element);
    parameters.writeBase (Id::spread, 0.4f, true, 2);
    parameters.writeModulated (Id::feedback, 0.8f);

    // The writes above never reached the element itself, so taking it again brings feedback back
    // to 0.25 and spread back to missing.
    parameters.takeElement (&element);
    EXPECT_TRUE (takeStores (parameters).empty());
    EXPECT_TRUE (takeReports (parameters).empty());
    EXPECT_EQ (parameters.getModulatedIds(), 0u);
    EXPECT_FALSE (parameters.getBase().has (Id::spread));

    parameters.takeElement (nullptr);
    EXPECT_FALSE (parameters.hasElement());
    EXPECT_FALSE (parameters.getBase().has (Id::feedback));
}

TEST (QBEffectSlotParametersTest, WritesAllocateNothing)
{
    QBEffectSlotParameters parameters;
    const auto element = delayElement();
    // Building and taking the element comes before the counter starts, so only the writes are
    // measured.
    parameters.takeElement (&element);

    const ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
    {
        // From the second pass on, this write also ends the modulation left by the pass before, so
        // that path is counted too.
        parameters.writeBase (Id::feedback, 0.01f * (float) i, true, (juce::uint64) i);
        parameters.writeModulated (Id::timeLeft, (float) i);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

} // namespace
