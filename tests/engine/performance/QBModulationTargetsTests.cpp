/*
 * Checks how the modulation engine turns its list of targets into parameter values, and which
 * edits of that list reach the listeners. The first tests cover the table of names, ranges and
 * defaults that the lookups rely on. The others set up targets, in some cases run a block at a
 * chosen host position so that a square shape gives a known signal, and then compare lookups, list
 * contents or recorded notifications. A lookup's result carries both a value and a flag saying
 * that no modulation was applied, and the tests treat the two separately.
 */
#include "ModulationTestSupport.h"

#include "core/QBIdentifiers.h"
#include "engine/performance/QBModulationRanges.h"

#include <set>

namespace
{

using Shape = QBModulationShapeTypes;

// That is 44100 samples, or one second: two beats of 22050 samples each. A whole cycle is
// therefore 88200 samples, and a square shape has changed sides by this position.
constexpr juce::int64 halfCycle = 352800 / 8;   // loop "4" at 120 BPM, 44.1 kHz: phase 0.5

// Keeps the order of the list, so comparing the result checks the order of the rows as well as
// their names.
std::vector<juce::String> namesOf (const QBModulationEngine& e)
{
    std::vector<juce::String> names;

    for (const auto& [name, parameter] : e.getModulationParamsList())
        names.push_back (name);

    return names;
}

//==============================================================================
TEST (QBModulationRanges, HoldsEveryModulatableParameterOfEveryChainAndSlotOnce)
{
    const auto& table = QBModulationRanges::getInstance();
    // A set drops duplicates, so its size equals the number of entries only if no name occurs
    // twice.
    std::set<juce::String> names;

    for (int i = 0; i < QBModulationRanges::numEntries; ++i)
        names.insert (table.getName (i));

    EXPECT_EQ (QBModulationRanges::numEntries, 1002);
    EXPECT_EQ ((int) names.size(), 1002);

    for (const auto& id : QBIds::compositeIds)
    {
        // Each identifier has 20 possible names: 4 slots in the master chain and 4 slots in each
        // of 4 layers. Either all of them are in the table or none is, depending on this flag.
        const auto modulatable = QBIds::isModulationTarget (id);

        for (int slot = 1; slot <= 4; ++slot)
        {
            EXPECT_EQ (table.indexOf (QBIds::masterEffectParameterName (id, slot)) >= 0, modulatable) << id;

            for (int layer = 1; layer <= 4; ++layer)
                EXPECT_EQ (table.indexOf (QBIds::layerEffectParameterName (id, layer, slot)) >= 0, modulatable) << id;
        }
    }

    // No name holds another one: a target of a program's name contains exactly its own entry.
    for (int i = 0; i < QBModulationRanges::numEntries; ++i)
        ASSERT_EQ (table.findNamesContainedIn (table.getName (i)), std::vector<int> { i }) << table.getName (i);
}

TEST (QBModulationRanges, RangesAndDefaultsAreTheModulationEnginesOwn)
{
    struct Case
    {
        const char* name;
        float minimum, maximum, defaultValue;
    };

    // The three rows with remarks matter most: there the modulation range or default differs from
    // the host parameter's, so taking the host's figures instead would fail here.
    const Case cases[] {
        { "VOLUME MASTER",                    0.0f,       1.0f,       1.0f },
        { "PAN MASTER",                       -1.0f,      1.0f,       0.0f },
        { "OCTAVE LAYER 2",                   -2400.0f,   2400.0f,    0.0f },
        { "TRANSPOSE LAYER 4",                -1200.0f,   1200.0f,    0.0f },
        { "FINE LAYER 1",                     -100.0f,    100.0f,     0.0f },
        { "DISTORTION DRIVE 3 (2)",           0.0f,       1.0f,       1.0f },         // the host's default is 0.7
        { "LOFI DRY_WET Master (4)",          0.0f,       1.0f,       0.5f },         // the host's is 1
        { "COMPRESSOR THRESHOLD 1 (1)",       0.1f,       1.0f,       0.2238721f },   // the host's minimum is 0
        { "FILTER FREQUENCY 2 (1)",           50.0f,      15001.0f,   15001.0f },
        { "EQ MID_GAIN 4 (3)",                0.0630957f, 1.9952623f, 1.0f },
        { "NOISE TUNE 2 (2)",                 -24.0f,     24.0f,      0.0f },
        { "PHASER FEEDBACK Master (1)",       -1.0f,      1.0f,       0.5f },
    };

    for (const auto& c : cases)
    {
        const auto range = QBModulationRanges::getInstance().find (c.name);
        EXPECT_NEAR (range.range.getStart(), c.minimum, 1.0e-6f) << c.name;
        // At 15001 neighbouring floats lie about 0.001 apart, so for the large limits this
        // tolerance amounts to exact equality.
        EXPECT_NEAR (range.range.getEnd(), c.maximum, 1.0e-6f) << c.name;
        EXPECT_NEAR (range.defaultValue, c.defaultValue, 1.0e-6f) << c.name;
    }

    // An unknown name is no error: the index is notFound and the range is the empty 0..0. The
    // lookups of unknown names further down depend on that.
    for (const auto* absent : { "FILTER TYPE 1 (1)", "LIMITER COMPENSATE_GAIN Master (2)", "NOISE NOISE 4 (4)", "ATTACK LAYER 1", "" })
    {
        EXPECT_EQ (QBModulationRanges::getInstance().indexOf (absent), QBModulationRanges::notFound) << absent;
        EXPECT_EQ (QBModulationRanges::getInstance().find (absent).range, juce::Range<float>()) << absent;
    }
}

//==============================================================================
using ModulationTargetsTest = ModulationTest;

TEST_F (ModulationTargetsTest, LookupsPlaceTheSignalInTheParametersRange)
{
    struct Case
    {
        const char* what;
        const char* name;
        QBModulationParameter target;
        juce::int64 hostPosition;   // with a square: 0 gives -1, half a cycle +1; -1 for no block
        bool normalised;
        ModulationValue expected;
    };

    // The expected values follow one rule: middle of the range plus half its width times (signal *
    // amount + position), held within the range. For OCTAVE LAYER 4 that is 0 + 2400 * (1 * 0.5 +
    // 0) = 1200; for PAN MASTER with amount 1 and position 0.5 the sum 1.5 is cut to 1. Normalised
    // results use -1..1 in place of the range. Rows without a block have amount 0 or are bypassed,
    // so the signal cannot affect them.
    const Case cases[] {
        { "amount 0 sits in the middle",     "VOLUME LAYER 1",         { 0.0f, 0.0f, false },  -1,        false, { false, 0.5f } },
        { "position 1 is the top",           "VOLUME LAYER 1",         { 0.0f, 1.0f, false },  -1,        false, { false, 1.0f } },
        { "position -1 is the bottom",       "VOLUME LAYER 1",         { 0.0f, -1.0f, false }, -1,        false, { false, 0.0f } },
        { "full swing up",                   "FILTER FREQUENCY 2 (1)", { 1.0f, 0.0f, false },  halfCycle, false, { false, 15001.0f } },
        { "full swing down",                 "FILTER FREQUENCY 2 (1)", { 1.0f, 0.0f, false },  0,         false, { false, 50.0f } },
        { "full swing up, normalised",       "FILTER FREQUENCY 2 (1)", { 1.0f, 0.0f, false },  halfCycle, true,  { false, 1.0f } },
        { "full swing down, normalised",     "FILTER FREQUENCY 2 (1)", { 1.0f, 0.0f, false },  0,         true,  { false, -1.0f } },
        { "a negative amount inverts",       "PAN MASTER",             { -0.5f, 0.0f, false }, halfCycle, false, { false, -0.5f } },
        { "the sum is held in the range",    "PAN MASTER",             { 1.0f, 0.5f, false },  halfCycle, false, { false, 1.0f } },
        { "a bypassed row gives the default", "PAN MASTER",            { 1.0f, 0.5f, true },   halfCycle, false, { true, 0.0f } },
        { "the default of a volume is 1",    "VOLUME MASTER",          { 1.0f, 0.5f, true },   -1,        false, { true, 1.0f } },
        { "normalised, a bypassed row is 0", "VOLUME MASTER",          { 1.0f, 0.5f, true },   -1,        true,  { true, 0.0f } },
        { "pitch in cents",                  "OCTAVE LAYER 4",         { 0.5f, 0.0f, false },  halfCycle, false, { false, 1200.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so that no target or signal is left from the one before;
        // adding a name that is already listed would otherwise change nothing.
        processor = createProcessor();
        // Must come before the block, which computes the signal from the selected shape.
        engine().setSelectedShapeType (Shape::Square, false);
        engine().addModulationToParamsList (c.name, c.target, true);

        if (c.hostPosition >= 0)
            processAt (engine(), c.hostPosition);

        // The lookup by name and the lookup by prepared key have to agree, since callers use
        // either.
        for (const auto& result : { engine().getModulationValueForParameter (c.name, c.normalised),
                                    engine().getModulationValueForParameter (QBModulationEngine::makeTargetKey (c.name), c.normalised) })
        {
            EXPECT_EQ (result.notApplied, c.expected.notApplied);
            EXPECT_NEAR (result.value, c.expected.value, 1.0e-3f);
        }
    }
}

TEST_F (ModulationTargetsTest, ParametersNobodyModulatesAreLeftAloneWithTheirDefaults)
{
    // No target at all, then a target of another name.
    EXPECT_TRUE (engine().getModulationValueForParameter ("VOLUME LAYER 2", false).notApplied);
    EXPECT_EQ (engine().getModulationValueForParameter ("VOLUME LAYER 2", false).value, 1.0f);

    engine().addModulationToParamsList ("PAN LAYER 2", { 1.0f, 1.0f, false }, true);

    // The first three names are in the table and give its defaults. The last three are not, so
    // their default is 0.
    const std::pair<const char*, float> cases[] {
        { "VOLUME LAYER 2", 1.0f }, { "FILTER FREQUENCY 1 (1)", 15001.0f }, { "LOFI DRY_WET 3 (2)", 0.5f },
        { "empty", 0.0f }, { "FILTER TYPE 1 (1)", 0.0f }, { "NOT A PARAMETER", 0.0f },
    };

    for (const auto& [name, defaultValue] : cases)
    {
        const auto result = engine().getModulationValueForParameter (name, false);
        EXPECT_TRUE (result.notApplied) << name;
        EXPECT_EQ (result.value, defaultValue) << name;
        // A normalised lookup gives 0 when nothing is applied, whatever the default: FILTER
        // FREQUENCY 1 (1) gives 15001 in its own range but 0 here.
        EXPECT_EQ (engine().getModulationValueForParameter (name, true).value, 0.0f) << name;
    }

    ASSERT_FALSE (engine().getModulationValueForParameter ("PAN LAYER 2", false).notApplied);
    // The engine's overall bypass wins although the row's own flag is off, and the value falls
    // back to the pan default of 0.
    engine().setBypassAllActive (true);
    EXPECT_TRUE (engine().getModulationValueForParameter ("PAN LAYER 2", false).notApplied);
    EXPECT_EQ (engine().getModulationValueForParameter ("PAN LAYER 2", false).value, 0.0f);
}

// The row's name has to contain the name asked for, not the other way round. XPAN MASTER therefore
// answers for PAN MASTER and gives -1, although the exact name in the second row would give +1.
TEST_F (ModulationTargetsTest, ARowMatchesEveryNameItContainsAndTheFirstMatchCounts)
{
    // Rows of names the program never makes, as a damaged or edited state may hold them.
    engine().setModulationParamsList ({ { "XPAN MASTER", { 0.0f, -1.0f, false } },
                                        { "PAN MASTER", { 0.0f, 1.0f, false } },
                                        { "ODD NAME", { 0.0f, 0.5f, false } } });

    EXPECT_FLOAT_EQ (engine().getModulationValueForParameter ("PAN MASTER", false).value, -1.0f) << "the first row containing it";

    // A name outside the table has the range 0..0: applied, at 0.
    const auto odd = engine().getModulationValueForParameter ("ODD", false);
    // Being found in the list is what counts as applied, even without a range. A name with neither
    // a row nor a table entry reports notApplied instead.
    EXPECT_FALSE (odd.notApplied);
    EXPECT_EQ (odd.value, 0.0f);
    // Scaling by a span of 0 must not produce a value that is no number.
    EXPECT_EQ (engine().getModulationValueForParameter ("ODD", true).value, 0.0f) << "no span to normalise across";
}

//==============================================================================
TEST_F (ModulationTargetsTest, AddingANameAlreadyListedChangesAndSendsNothing)
{
    ModulationListenerSpy spy;
    engine().addListener (&spy);

    engine().addModulationToParamsList ("PAN LAYER 1", { 0.3f, 0.2f, false }, true);
    engine().addModulationToParamsList ("VOLUME MASTER", { 0.1f, 0.0f, false }, false);
    EXPECT_EQ (spy.calls, std::vector<std::string> { "targets" }) << "the quiet add sends nothing";

    // Asks for a notification and brings new values, yet the name is already listed: the row keeps
    // its amount of 0.3 and the count of calls stays at one.
    engine().addModulationToParamsList ("PAN LAYER 1", { -0.9f, 0.9f, true }, true);
    EXPECT_EQ (spy.calls.size(), 1u);
    EXPECT_EQ (namesOf (engine()), (std::vector<juce::String> { "PAN LAYER 1", "VOLUME MASTER" }));
    EXPECT_FLOAT_EQ (engine().getModulationParamsList()[0].second.amount, 0.3f);
    // The spy is a local that dies before the engine does, so it has to be taken off the list
    // first.
    engine().removeListener (&spy);
}

TEST_F (ModulationTargetsTest, RemovingByLayerKeepsOtherLayersMasterAndEffectTargets)
{
    engine().setModulationParamsList ({ { "PAN LAYER 2", {} }, { "PAN LAYER 1", {} }, { "DELAY FEEDBACK 2 (1)", {} },
                                        { "FINE LAYER 2", {} }, { "VOLUME MASTER", {} }, { "OCTAVE LAYER 12", {} } });
    // The index counts from 0, so 1 means the names with LAYER 2. DELAY FEEDBACK 2 (1) stays
    // because it lacks the word LAYER, and OCTAVE LAYER 12 stays although it ends in the same
    // digit.
    engine().removeModulationsInLayerIndex (1);
    EXPECT_EQ (namesOf (engine()),
               (std::vector<juce::String> { "PAN LAYER 1", "DELAY FEEDBACK 2 (1)", "VOLUME MASTER", "OCTAVE LAYER 12" }));
}

TEST_F (ModulationTargetsTest, EachListOperationNotifiesByItsRule)
{
    struct Case
    {
        const char* what;
        std::function<void (QBModulationEngine&)> operation;
        std::vector<juce::String> names;
        int notifications;
    };

    // An edit that changes nothing still notifies, as with the same amount again or a name that is
    // not listed. What stays silent is a row out of range, or a reset asked to be quiet. Every
    // case starts from the same three rows, so the names show exactly what was removed.
    const Case cases[] {
        { "remove a row",             [] (auto& e) { e.removeModulation (1); },                     { "PAN LAYER 1", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "remove a row out of range", [] (auto& e) { e.removeModulation (7); },                    { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 0 },
        { "remove by name",           [] (auto& e) { e.removeModulationWithName ("VOLUME MASTER"); }, { "PAN LAYER 1", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "remove a name not listed", [] (auto& e) { e.removeModulationWithName ("PAN MASTER"); },  { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "remove all",               [] (auto& e) { e.removeAllModulations(); },                   {}, 1 },
        { "reset a row quietly",      [] (auto& e) { e.resetParameter (0, false); },                { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 0 },
        { "reset all",                [] (auto& e) { e.resetAllParameters(); },                     { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "same amount again",        [] (auto& e) { e.setAmountForParameter (0, 0.4f); },          { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "same position again",      [] (auto& e) { e.setRangePositionForParameter (2, -0.2f); },  { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 1 },
        { "same bypass again",        [] (auto& e) { e.setBypassActiveForParameter (1, true); },    { "PAN LAYER 1", "VOLUME MASTER", "FILTER FREQUENCY 1 (2)" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the spy is added, so that only the operation itself is counted.
        engine().setModulationParamsList ({ { "PAN LAYER 1", { 0.4f, 0.3f, false } }, { "VOLUME MASTER", { -0.1f, 0.0f, true } },
                                            { "FILTER FREQUENCY 1 (2)", { 0.7f, -0.2f, false } } });
        ModulationListenerSpy spy;
        engine().addListener (&spy);
        c.operation (engine());
        engine().removeListener (&spy);

        EXPECT_EQ (namesOf (engine()), c.names);
        EXPECT_EQ ((int) spy.calls.size(), c.notifications);
    }

    // On an empty list the removals and resets do nothing and say nothing.
    engine().removeAllModulations();
    ModulationListenerSpy spy;
    engine().addListener (&spy);
    engine().removeModulation (0);
    // Differs from the case above: with rows in the list, removing an unlisted name sends one
    // notification, but with an empty list it sends none.
    engine().removeModulationWithName ("PAN LAYER 1");
    engine().removeModulationsInLayerIndex (0);
    // The flag asks for a notification, but there is no row 0 to reset, so nothing is sent.
    engine().resetParameter (0, true);
    engine().resetAllParameters();
    EXPECT_TRUE (spy.calls.empty());
    engine().removeListener (&spy);
}

TEST_F (ModulationTargetsTest, ResetsClearAmountPositionAndBypassButKeepTheSignal)
{
    engine().setSelectedShapeType (Shape::Square, false);
    engine().setModulationParamsList ({ { "PAN LAYER 1", { 0.4f, 0.3f, true } }, { "VOLUME MASTER", { -0.1f, 0.2f, true } } });
    // Gives the square's low side first, so that the 1 read after the later block must come from
    // that block.
    processAt (engine(), 0);

    engine().resetParameter (0, true);
    // A copy of the list as it is now. Later edits do not show in it, which is why it is fetched
    // again after resetting everything.
    auto list = engine().getModulationParamsList();
    EXPECT_EQ (list[0].second.amount, 0.0f);
    EXPECT_EQ (list[0].second.rangePosition, 0.0f);
    EXPECT_FALSE (list[0].second.bypassActive);
    // Row 1 was bypassed as well, and resetting row 0 must leave it so.
    EXPECT_TRUE (list[1].second.bypassActive);

    // The reset left the amount at 0, so it is raised again before the next block.
    engine().setAmountForParameter (0, 1.0f);
    processAt (engine(), halfCycle);
    EXPECT_EQ (valueOf (engine(), 0), 1.0f) << "an edit keeps the values the engine wrote";

    engine().resetAllParameters();
    list = engine().getModulationParamsList();
    EXPECT_FALSE (list[1].second.bypassActive);
    EXPECT_EQ (list[1].second.rangePosition, 0.0f);
    // No block has run since the reset, so the value written by the last one is still there even
    // though the row's settings are cleared.
    EXPECT_EQ (valueOf (engine(), 0), 1.0f);
}

} // namespace
