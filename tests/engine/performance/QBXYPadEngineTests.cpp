/*
 * Tests the XY pad, which mixes the volumes of up to four layers from a point given by angle and
 * distance, and can move that point along a shape. The fixture prepares a plug-in processor at
 * 44.1 kHz and listens to the pad; the tests then set the pad up through its setters or stored
 * XML, run blocks of chosen lengths, and read back the point, the layer volumes or the order of
 * notifications. Switching the pad on saves the layers' volumes and switching it off puts them
 * back, so the order of setup steps affects what the tests see.
 */
#include "engine/performance/QBXYPadEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/sampler/QBLayer.h"
#include "support/AllocationCounter.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 44100.0;
constexpr float pi = juce::MathConstants<float>::pi;

/** Records the listener slots in the order they are called: "1", "5", "9", ... */
struct PadSpy : public QBXYPadEngine::Listener
{
    void positionChanged (float, float) override                    { calls.push_back (1); }
    void activeChanged (bool) override                              { calls.push_back (2); }
    void movementActiveChanged (bool) override                      { calls.push_back (3); }
    void movementSyncActiveChanged (bool) override                  { calls.push_back (4); }
    void movementShapeChanged (QBMovementShapes) override           { calls.push_back (5); }
    void movementFrequencyChanged (float) override                  { calls.push_back (6); }
    void movementLoopLengthRateChanged (QBLoopLength) override      { calls.push_back (7); }
    void movementShapeAmplitudeChanged (float) override             { calls.push_back (8); }
    void layersEnabledChanged() override                            { calls.push_back (9); }

    // Only the slot numbers are kept, not the values passed. Tests clear the list after their
    // setup, so that it holds just the calls of the step being checked.
    std::vector<int> calls;
};

class XYPadTest : public ::testing::Test
{
protected:
    // The rate has to be known before any movement runs, since the phase step per sample is
    // derived from it.
    XYPadTest()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
        pad().addListener (&spy);
    }

    // The spy is destroyed before the processor, being declared after it, so the pad must let go
    // of it here.
    ~XYPadTest() override
    {
        pad().removeListener (&spy);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBXYPadEngine& pad()            { return manager().getXYPad(); }
    float volume (int i)            { return manager().getLayer (i).getVolume(); }

    // Tests pass lengths well beyond the 512 samples prepared, such as a whole second, to move the
    // phase on in one call.
    void run (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        pad().process (buffer);
    }

    /** Leaves the given layers enabled (at least two). */
    void enableOnly (const std::vector<int>& layers)
    {
        // Everything is enabled first because the pad refuses to go below two layers. Going from
        // {0, 1} to {2, 3} directly, switching layer 0 off would be refused; with all four on,
        // only the unwanted ones go.
        for (int i = 0; i < QBXYPadEngine::numLayers; ++i)
            pad().setLayerEnabled (i, true);

        for (int i = QBXYPadEngine::numLayers; --i >= 0;)
            if (std::find (layers.begin(), layers.end(), i) == layers.end())
                pad().setLayerEnabled (i, false);
    }

    void startMovement (QBMovementShapes shape, float frequency)
    {
        pad().setActive (true);
        pad().setMovementShapeSelected (shape);
        pad().setMovementFrequency (frequency);
        pad().setMovementActive (true);
    }

    float angleInDegrees()          { return pad().getAngle() * 180.0f / pi; }

    // Declared before the processor so that the program kind is already set while the processor is
    // created, and is restored only after it is gone.
    const QBProgramKind::ScopedOverride plugIn { false };
    std::unique_ptr<QBProcessor> processor = createProcessor();
    PadSpy spy;
};

TEST_F (XYPadTest, TheEqualPowerLawMixesFourThreeOrTwoLayers)
{
    struct Case
    {
        const char* what;
        std::vector<int> enabled;   // an initializer_list member would outlive the numbers it lists
        float angle, distance;
        std::array<float, 4> volumes;   // -1: not enabled, keeps its volume
    };

    const float half = 0.70710677f;
    // At the centre the squares of the volumes add up to 1: four times 0.5 squared, three times
    // 0.57735 squared, two times 0.7071 squared. The square has layer 0 at 135 degrees and layer 2
    // at -45. With three layers the third sits at the bottom, and with two the first is at the
    // left end of a line reaching 0.7071 each way.
    const std::vector<Case> cases {
        { "four at the centre",       { 0, 1, 2, 3 }, 0.0f, 0.0f,        { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "three at the centre",      { 0, 2, 3 },    0.0f, 0.0f,        { 0.57735f, -1.0f, 0.57735f, 0.57735f } },
        { "two at the centre",        { 1, 3 },       0.0f, 0.0f,        { -1.0f, half, -1.0f, half } },
        { "four at layer 0's corner", { 0, 1, 2, 3 }, 0.75f * pi, 1.0f,  { 1.0f, 0.0f, 0.0f, 0.0f } },
        { "four at layer 2's corner", { 0, 1, 2, 3 }, -0.25f * pi, 1.0f, { 0.0f, 0.0f, 1.0f, 0.0f } },
        { "three at the third",       { 0, 1, 2 },    -0.5f * pi, 1.0f,  { 0.0f, 0.0f, 1.0f, -1.0f } },
        { "two at the right end",     { 0, 1 },       0.0f, half,        { 0.0f, 1.0f, -1.0f, -1.0f } },
        { "two at the left end",      { 2, 3 },       pi, half,          { -1.0f, -1.0f, 1.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The order matters: switching off writes the saved volumes back, so the 0.3 is set after
        // it. A layer that takes no part in the mix must then still have 0.3 at the end.
        pad().setActive (false);

        for (int i = 0; i < 4; ++i)
            manager().getLayer (i).setVolume (0.3f, false, false);

        enableOnly (c.enabled);
        pad().setActive (true);
        pad().setPosition (c.angle, c.distance);

        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (volume (i), c.volumes[(size_t) i] < 0.0f ? 0.3f : c.volumes[(size_t) i], 0.001f) << "layer " << i;
    }
}

TEST_F (XYPadTest, AnInactivePadStoresThePointAndSwitchingOffRestoresTheSavedVolumes)
{
    manager().getLayer (0).setVolume (0.2f, false, false);
    spy.calls.clear();

    // The point is layer 0's corner. With the pad off it is only stored and reported, and it takes
    // effect on the volumes when the pad is switched on.
    pad().setPosition (0.75f * pi, 1.0f);
    EXPECT_EQ (spy.calls, std::vector<int> { 1 });
    EXPECT_FLOAT_EQ (volume (0), 0.2f) << "no volume changes while the pad is off";
    EXPECT_FLOAT_EQ (pad().getDistance(), 1.0f);

    // The volumes are saved at this moment: 0.2 for layer 0 and the default for layer 1.
    pad().setActive (true);
    EXPECT_NEAR (volume (0), 1.0f, 0.001f);
    EXPECT_NEAR (volume (1), 0.0f, 0.001f);

    // Changed while the pad is on, so this 0.9 is lost when the saved volumes come back.
    manager().getLayer (1).setVolume (0.9f, false, false);
    pad().setActive (false);
    EXPECT_FLOAT_EQ (volume (0), 0.2f);
    EXPECT_FLOAT_EQ (volume (1), QBLayer::defaultVolume) << "the volume saved when switched on, not a later one";
}

TEST_F (XYPadTest, TwoLayersAlwaysStayEnabledAndLeavingThreeResetsTheShape)
{
    enableOnly ({ 0, 1, 2 });
    pad().setMovementShapeSelected (QBMovementShapes::Triangle);
    spy.calls.clear();

    // Going from three layers to two puts the Triangle back to Circle. Listeners hear of the shape
    // first, then the layers, then the position.
    pad().setLayerEnabled (2, false);
    EXPECT_EQ (pad().getMovementShape(), QBMovementShapes::Circle);
    EXPECT_EQ (spy.calls, (std::vector<int> { 5, 9, 1 }));

    spy.calls.clear();
    // Only layers 0 and 1 are left, so this would leave a single one.
    pad().setLayerEnabled (0, false);
    EXPECT_TRUE (pad().isLayerEnabled (0));
    EXPECT_TRUE (spy.calls.empty()) << "refused silently";

    // Applied in order under the two-layer rule, the stored flags end with all four enabled.
    const auto xml = juce::parseXML ("<XYPAD layerEnabled0=\"0\" layerEnabled1=\"0\" layerEnabled2=\"1\" layerEnabled3=\"1\"/>");
    // Layers 0 and 1 are on at this point. The stored zeros for both are refused, since each would
    // leave one layer, and then the ones for 2 and 3 are applied, which makes four.
    pad().loadFromXml (xml.get());
    EXPECT_EQ (pad().getNumEnabledLayers(), 4);
}

TEST_F (XYPadTest, ThePointMovesIntoTheRegionOfTheEnabledLayers)
{
    pad().setPosition (0.75f * pi, 1.0f);     // layer 0's corner of the square
    // The point was at (-0.7071, 0.7071), above the triangle, whose top edge is at y = 0.5. It
    // moves straight down to that edge and keeps its x, so its distance drops from 1 to about
    // 0.866.
    pad().setLayerEnabled (3, false);          // the triangle: (-0.866, 0.5) ... does not hold it

    const auto x = pad().getDistance() * std::cos (pad().getAngle());
    const auto y = pad().getDistance() * std::sin (pad().getAngle());
    EXPECT_LT (pad().getDistance(), 1.0f);
    EXPECT_NEAR (y, 0.5f, 0.01f) << "on the triangle's top edge";
    EXPECT_NEAR (x, -0.7071f, 0.01f);

    pad().setLayerEnabled (2, false);          // the line: y goes
    EXPECT_NEAR (pad().getDistance() * std::sin (pad().getAngle()), 0.0f, 1e-6f);
}

//==============================================================================
TEST_F (XYPadTest, TheFreeSquareTakesFourSecondsACycleFromLayerZeroToLayerOne)
{
    startMovement (QBMovementShapes::Square, 1.0f);
    // At frequency 1 the phase grows by 1 per second, and one unit of phase is one side of the
    // square. Four sides make the four seconds.
    EXPECT_FLOAT_EQ (pad().getPhaseIncrement(), 1.0f / 44100.0f);

    // A single sample shows the start of the cycle: layer 0's corner, at the default amplitude of
    // 0.5 rather than at the full distance of 1.
    run (1);
    EXPECT_NEAR (angleInDegrees(), 135.0f, 0.01f);
    EXPECT_NEAR (pad().getDistance(), 0.5f, 1e-5f) << "corners at the amplitude";

    run (44100);
    EXPECT_NEAR (angleInDegrees(), 45.0f, 0.1f);

    // Three more seconds complete the cycle. The tolerance is wider here because rounding errors
    // add up over 176400 steps.
    run (3 * 44100);
    EXPECT_NEAR (angleInDegrees(), 135.0f, 0.5f) << "four seconds a cycle (the phase sums in single precision)";
}

TEST_F (XYPadTest, TheMovementRunsOnlyWhileOnActiveAndReleased)
{
    startMovement (QBMovementShapes::Circle, 1.0f);
    // The movement itself stays switched on; the pad being off is enough to hold the phase at 0.
    pad().setActive (false);
    run (100);
    EXPECT_EQ (pad().getPhase(), 0.0f);

    pad().setActive (true);
    // While the pad is held, the user's point must not be overridden by the movement.
    pad().setPadReleased (false);
    run (100);
    EXPECT_EQ (pad().getPhase(), 0.0f);

    pad().setPadReleased (true);
    spy.calls.clear();
    run (100);
    EXPECT_GT (pad().getPhase(), 0.0f);
    EXPECT_TRUE (spy.calls.empty()) << "the movement notifies nobody";

    // A shape past the eight moves nothing.
    const auto angle = pad().getAngle();
    // The angle was read before this call, so neither setting the unknown shape nor running a
    // block with it may move the point.
    pad().setMovementShapeSelected ((QBMovementShapes) 9);
    run (1000);
    EXPECT_EQ (pad().getAngle(), angle);
}

TEST_F (XYPadTest, FreeRandomJumpsAtEveryStepOfTheCycleIncludingTheWrap)
{
    // A quarter of a step per sample: steps 0, 1, 2, 3 and 4 (one sample) in 17 samples.
    startMovement (QBMovementShapes::Random, 0.25f * (float) sampleRate);

    std::vector<int> jumps;
    // Starts with a distance that no point has, so that the first sample counts as a jump.
    auto last = std::pair (-1.0f, -1.0f);

    for (int sample = 0; sample < 34; ++sample)
    {
        // One sample per block, because the point can be read only after a block has finished.
        run (1);
        const auto now = std::pair (pad().getAngle(), pad().getDistance());

        if (now != last)
            jumps.push_back (sample);

        last = now;
    }

    // A new step begins every 4 samples, at 0, 4, 8, 12 and 16. The step at 16 lasts just one
    // sample before the cycle wraps, so the next jump is at 17 and the second cycle repeats the
    // pattern from there: 21, 25, 29, 33.
    EXPECT_EQ (jumps, (std::vector<int> { 0, 4, 8, 12, 16, 17, 21, 25, 29, 33 }));
}

TEST_F (XYPadTest, SyncedRandomMoveStandsStillWhileTheHostIsStopped)
{
    auto& playhead = manager().getPlayhead();
    pad().setMovementSyncActive (true);
    pad().setMovementLoopLengthRate (QBLoopLength::sixteenth);
    startMovement (QBMovementShapes::RandomMove, 1.0f);
    playhead.playing = false;

    // The first block may still move the point to where the stopped host's position puts it, so
    // the comparison starts after it.
    run (512);
    const auto stopped = std::pair (pad().getAngle(), pad().getDistance());
    run (4096);
    EXPECT_EQ (std::pair (pad().getAngle(), pad().getDistance()), stopped);

    playhead.playing = true;
    run (4096);
    EXPECT_NE (std::pair (pad().getAngle(), pad().getDistance()), stopped);

    // A pre-roll's negative position still lands inside the cycle.
    playhead.samplePosition = -1000;
    pad().setMovementShapeSelected (QBMovementShapes::Square);
    run (1);
    EXPECT_TRUE (std::isfinite (pad().getAngle()));
}

TEST_F (XYPadTest, EveryShapeMovesWithoutAllocatingForEveryLayerCount)
{
    // Four, three and two layers each have their own region and mix, so each count is run with
    // every shape, free and synced.
    for (auto enabled : { std::initializer_list<int> { 0, 1, 2, 3 }, { 0, 1, 3 }, { 1, 2 } })
    {
        enableOnly (enabled);

        for (int shape = 0; shape < QBMovementShape::count; ++shape)
        {
            for (const bool synced : { false, true })
            {
                SCOPED_TRACE ("shape " + std::to_string (shape) + (synced ? " synced" : " free"));
                pad().setMovementSyncActive (synced);
                manager().getPlayhead().playing = true;
                startMovement ((QBMovementShapes) shape, 300.0f);
                // A short block after the settings have changed, so that the counted block runs
                // with the movement already going.
                run (8);

                // The buffer allocates its own memory, so it has to exist before the counter
                // starts. At frequency 300 the free phase moves about 14 units in 2048 samples,
                // enough for more than three rounds of the square.
                juce::AudioBuffer<float> buffer (2, 2048);
                const ScopedAllocationCounter allocations;
                pad().process (buffer);
                EXPECT_EQ (allocations.count(), 0u);

                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE (volume (i) >= 0.0f && volume (i) <= 1.0f) << "layer " << i;
            }
        }
    }
}

//==============================================================================
TEST_F (XYPadTest, TheStoredFormWritesEveryAttributeInOrderWithItsDefaults)
{
    juce::XmlElement element ("XYPAD");
    pad().saveToXml (&element);

    // Attributes are compared by index, so their order is checked too. The names are the stored
    // format, including the spelling of shapeAmplitud; changing one would lose that value when
    // older states are loaded.
    const std::vector<std::pair<juce::String, double>> expected {
        { "active", 0 }, { "movementActive", 0 }, { "movementSyncActive", 0 }, { "movementShape", 0 },
        { "movementFrequency", 1.0 }, { "movementLoopLength", 8 }, { "shapeAmplitud", 0.5 },
        { "angle", 0 }, { "distance", 0 },
        { "layerEnabled0", 1 }, { "layerEnabled1", 1 }, { "layerEnabled2", 1 }, { "layerEnabled3", 1 },
    };

    // Stops the test on a different count, as the loop below would otherwise index past the
    // expected list.
    ASSERT_EQ (element.getNumAttributes(), (int) expected.size());

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        EXPECT_EQ (element.getAttributeName (i), expected[(size_t) i].first);
        EXPECT_EQ (element.getAttributeValue (i).getDoubleValue(), expected[(size_t) i].second) << expected[(size_t) i].first;
    }

    // Back through the setters.
    startMovement (QBMovementShapes::Eight, 3.5f);
    pad().setPosition (1.0f, 0.25f);
    pad().setMovementShapeAmplitud (0.8f);
    pad().setLayerEnabled (2, false);
    juce::XmlElement changed ("XYPAD");
    pad().saveToXml (&changed);

    // Loading into a second processor shows that the values come from the XML and not from what
    // the first pad still holds.
    auto other = createProcessor();
    other->getManager().getXYPad().loadFromXml (&changed);
    juce::XmlElement again ("XYPAD");
    other->getManager().getXYPad().saveToXml (&again);
    // The false keeps the order of the attributes significant, so both texts have to list them
    // alike.
    EXPECT_TRUE (again.isEquivalentTo (&changed, false)) << again.toString();
}

TEST_F (XYPadTest, DamagedStoredValuesNeverReachTheLayers)
{
    // Two choices beyond their lists and four numbers that are not finite. The loop length falls
    // back to sixteen, and the numbers to their defaults, which for the point means the centre.
    const auto xml = juce::parseXML ("<XYPAD active=\"1\" movementShape=\"12\" movementLoopLength=\"40\" movementFrequency=\"nan\""
                                     " shapeAmplitud=\"inf\" angle=\"nan\" distance=\"-inf\"/>");
    pad().loadFromXml (xml.get());

    EXPECT_EQ (pad().getMovementLoopLength(), QBLoopLength::sixteen);
    EXPECT_EQ (pad().getMovementFrequency(), QBXYPadEngine::defaultMovementFrequency);
    EXPECT_EQ (pad().getMovementShapeAmplitud(), QBXYPadEngine::defaultShapeAmplitude);
    EXPECT_EQ (pad().getAngle(), 0.0f);
    EXPECT_EQ (pad().getDistance(), 0.0f);

    // Runs the movement with the damaged shape still in the stored state, since the values have to
    // hold up in processing and not just in the getters.
    pad().setMovementActive (true);
    pad().setMovementSyncActive (true);
    run (512);

    // The stored state switched the pad on, so this is the mix of four layers at the centre.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (volume (i), 0.5f);
}

TEST_F (XYPadTest, TheStandaloneProgramRefusesSync)
{
    // Replaces the fixture's plug-in setting until the end of this test.
    const QBProgramKind::ScopedOverride standalone (true);
    pad().setMovementSyncActive (true);
    EXPECT_FALSE (pad().isMovementSyncActive());

    // Loading must not get round the rule that the setter applies.
    pad().loadFromXml (juce::parseXML ("<XYPAD movementSyncActive=\"1\"/>").get());
    EXPECT_FALSE (pad().isMovementSyncActive());
}

TEST_F (XYPadTest, ResetRestoresTheMovementDefaultsAndKeepsThePoint)
{
    // The settings made here all differ from the defaults, so the checks below pass only if the
    // reset changes each of them.
    startMovement (QBMovementShapes::Infinite, 7.0f);
    pad().setMovementShapeAmplitud (0.9f);
    pad().setMovementLoopLengthRate (QBLoopLength::one);
    // No block runs after this, so the movement cannot shift the point before it is compared.
    pad().setPosition (0.5f, 0.3f);

    pad().reset();

    EXPECT_FALSE (pad().isActive());
    EXPECT_FALSE (pad().isMovementActive());
    EXPECT_EQ (pad().getMovementShape(), QBMovementShapes::Circle);
    EXPECT_EQ (pad().getMovementFrequency(), 1.0f);
    EXPECT_EQ (pad().getMovementLoopLength(), QBLoopLength::sixteen);
    EXPECT_EQ (pad().getMovementShapeAmplitud(), 0.5f);
    EXPECT_EQ (pad().getAngle(), 0.5f);
    EXPECT_EQ (pad().getDistance(), 0.3f);
    // The pad saved the default volumes when startMovement switched it on, and the mix has
    // replaced them since.
    EXPECT_FLOAT_EQ (volume (0), QBLayer::defaultVolume) << "switching off restored the volumes";
}

} // namespace
