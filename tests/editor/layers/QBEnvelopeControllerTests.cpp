/*
 * Checks that the envelope sliders, the engine's values, the host's parameters and the undo
 * history stay in step in both directions. A gesture on a slider goes to its layer's engine, on to
 * the host and to linked layers, and ends as one history step. A change that starts in the engine,
 * the host or an undo moves the slider and must record nothing. The helpers return sliders and
 * values in the same order, attack, decay, sustain, release, so that one index pairs a slider with
 * its value.
 */
#include "LayerStripTestSupport.h"

#include "editor/framework/QBControlsPanel.h"
#include "editor/layers/QBEnvelopeController.h"
#include "editor/layers/QBLayerControlsComponent.h"

#include <array>

namespace
{
using namespace WidgetTest;

/** Counts the envelope notifications of an engine. */
struct EnvelopeEvents : QBSamplerEngineMPE::Listener
{
    void attackChanged (QBSamplerEngineMPE*, float) override    { ++count; }
    void decayChanged (QBSamplerEngineMPE*, float) override     { ++count; }
    void sustainChanged (QBSamplerEngineMPE*, float) override   { ++count; }
    void releaseChanged (QBSamplerEngineMPE*, float) override   { ++count; }

    // One counter serves the four notifications, so a stray one from another stage would also
    // upset an expected count.
    int count = 0;
};

/** The envelope controllers of the editor's controls page, one per layer. */
class QBEnvelopeControllerTest : public LayerStripTest
{
protected:
    QBSamplerEngineMPE& engine (int layer)      { return manager().getLayer (layer).getSamplerEngine(); }

    QBEnvelopeController& controller (int layer)
    {
        return *editor->controlsPanel->layerViews[(size_t) layer]->envelopeController;
    }

    /** The four sliders of a controller with their engine values, in order. */
    std::array<QBSlider*, 4> slidersOf (int i)
    {
        auto& c = controller (i);
        return { c.attackSlider.get(), c.decaySlider.get(), c.sustainSlider.get(), c.releaseSlider.get() };
    }

    // Loads the four atomics into a plain array. The result is a snapshot, which a test can keep
    // and compare with a later one.
    std::array<float, 4> valuesOf (int layer)
    {
        auto& e = engine (layer);
        return { e.attack.load(), e.decay.load(), e.sustain.load(), e.release.load() };
    }

    // Plays a whole gesture at mid-height: down, a move to halfway, a move to the end, up. The
    // press position stays the same in each event. The halfway move makes the slider pass through
    // an intermediate value, so a test can tell one step per drag from one step per value.
    static void drag (juce::Component& component, float from, float to)
    {
        const auto y = (float) component.getHeight() / 2.0f;
        const juce::Point<float> start (from, y), end (to, y);
        component.mouseDown (mouseEvent (component, start, leftButton, start));
        component.mouseDrag (mouseEvent (component, (start + end) / 2.0f, leftButton, start, true));
        component.mouseDrag (mouseEvent (component, end, leftButton, start, true));
        component.mouseUp (mouseEvent (component, end, leftButton, start, true));
    }
};

TEST_F (QBEnvelopeControllerTest, FourSlidersWithTheirNamesRangesSkewsAndPlaces)
{
    struct Expected
    {
        const char* title;
        const char* id;
        // The value at half the slider's travel, which pins the skew. With JUCE's skew over 0 to 1
        // the proportion is value^skew, so 0.2 at one half means a skew of about 0.43, and 0.5 at
        // one half means 1.
        double midTravelValue;
        int y;
    };

    const Expected expected[] {
        { "ATTACK", "ATTACK LAYER 3", 0.2, 0 },
        { "DECAY", "DECAY LAYER 3", 0.2, 30 },
        { "SUSTAIN", "SUSTAIN LAYER 3", 0.5, 61 },
        { "RELEASE", "RELEASE LAYER 3", 0.15, 91 },
    };

    // Index 2 is the third layer, hence "LAYER 3" in the component IDs.
    const auto sliders = slidersOf (2);
    const auto values = valuesOf (2);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (slider.getTitle(), expected[i].title);
        EXPECT_EQ (slider.getComponentID(), expected[i].id);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBar);
        EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 1.0));
        EXPECT_DOUBLE_EQ (slider.getInterval(), 0.0001);
        EXPECT_NEAR (slider.valueToProportionOfLength (expected[i].midTravelValue), 0.5, 1e-9) << "at mid-travel";
        EXPECT_NEAR (slider.getValue(), (double) values[i], 1e-6) << "the engine's value";
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, expected[i].y, 209, 30));
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), manager().getLibraryManager().getPackColour (2));
        EXPECT_FALSE (slider.getProperties().contains (QBSlider::unitTypeProperty)) << "shown as a percentage";
    }

    EXPECT_DOUBLE_EQ (controller (2).sustainSlider->getSkewFactor(), 1.0) << "sustain is linear";

    auto& look = controller (0).laf;
    EXPECT_FLOAT_EQ (look.trackInsetYPercent, 45.56f);
    EXPECT_FLOAT_EQ (look.titleFontHeightPercent, 29.95f);
    EXPECT_FLOAT_EQ (look.textTopPercent, -1.5f);

    // The value text is a percentage of the range, whatever time the engine derives from it.
    engine (0).setAttack (0.15f, false, false);
    // 0.15 lies below the middle of the attack's travel, where the value is 0.2. The text must
    // give the value, 15%, and not the position on the bar.
    EXPECT_EQ (look.makeValueText (*controller (0).attackSlider), "15%");
}

TEST_F (QBEnvelopeControllerTest, ADoubleClickResetsEachSliderInOneStepAndReachesTheHost)
{
    struct Reset
    {
        const char* hostName;
        float expected;
    };

    // The decay's reset is the float 0.2, widened: the engine stores exactly its default.
    const Reset resets[] { { "ATTACK LAYER 2", 0.0f }, { "DECAY LAYER 2", 0.2f }, { "SUSTAIN LAYER 2", 1.0f },
                           { "RELEASE LAYER 2", 0.0f } };
    EXPECT_EQ (controller (1).decaySlider->getDoubleClickReturnValue(), 0.20000000298023224);

    auto& e = engine (1);
    // Each value is first moved off its reset value, so that every double click below is a real
    // change.
    e.setAttack (0.6f, false, false);
    e.setDecay (0.7f, false, false);
    e.setSustain (0.3f, false, false);
    e.setRelease (0.9f, false, false);
    const auto sliders = slidersOf (1);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        SCOPED_TRACE (resets[i].hostName);
        // Read again for each slider, so each reset must add exactly one step of its own.
        const auto index = history().getWriteIndex();
        sliders[i]->mouseDoubleClick (mouseEvent (*sliders[i], leftButton));
        // Compared exactly, because the engine has to hold the very float of the reset, while the
        // host's value may differ by rounding.
        EXPECT_EQ (valuesOf (1)[i], resets[i].expected);
        EXPECT_EQ (history().getWriteIndex(), index + 1);
        EXPECT_FALSE (history().isActionPending());
        EXPECT_FLOAT_EQ (hostValue (resets[i].hostName), resets[i].expected);
    }

    // Undo steps back through the resets, and the sliders follow without a new step.
    history().undo();
    // One undo takes back the last reset, the release, and brings back the 0.9 that was set
    // directly on the engine.
    EXPECT_FLOAT_EQ (e.release.load(), 0.9f);
    EXPECT_NEAR (controller (1).releaseSlider->getValue(), 0.9, 1e-6);
    // A new step recorded by the following slider would normally discard the redo, so a redo that
    // is still there shows that none was recorded.
    EXPECT_TRUE (history().canRedo());
}

TEST_F (QBEnvelopeControllerTest, ADragIsOneStepAndLinkedLayersFollowThroughTheirOwnSlots)
{
    manager().getLayer (0).setLink (true, false);
    manager().getLayer (1).setLink (true, false);
    // Layer 2 stays unlinked and serves as the control: its values must come out identical.
    const auto unlinked = valuesOf (2);
    const auto index = history().getWriteIndex();

    drag (*controller (0).attackSlider, 5.0f, 150.0f);

    const auto attack = engine (0).attack.load();
    // The drag ends at x = 150 of 209, past the middle of the bar, where the attack is 0.2.
    EXPECT_GT (attack, 0.2f);
    EXPECT_EQ (history().getWriteIndex(), index + 1) << "one step for the drag and the values it passed";
    EXPECT_FALSE (history().isActionPending());
    EXPECT_FLOAT_EQ (engine (1).attack.load(), attack);
    EXPECT_NEAR (controller (1).attackSlider->getValue(), attack, 1e-6) << "the linked layer's slider follows";
    EXPECT_EQ (valuesOf (2), unlinked);
    EXPECT_NEAR (controller (2).attackSlider->getValue(), unlinked[0], 1e-6);

    history().undo();
    EXPECT_FLOAT_EQ (engine (0).attack.load(), 0.0f);
    EXPECT_DOUBLE_EQ (controller (0).attackSlider->getValue(), 0.0);
    // The same single undo also brings the linked layer back, since its change belongs to the
    // drag's step.
    EXPECT_DOUBLE_EQ (controller (1).attackSlider->getValue(), 0.0);
}

TEST_F (QBEnvelopeControllerTest, OnlyItsOwnEngineMovesItAndAnEqualValueIsNotSentAgain)
{
    // A notification naming another layer's engine changes nothing here.
    controller (0).attackChanged (&engine (1), 0.8f);
    controller (0).sustainChanged (&engine (3), 0.1f);
    // 0 and 1 are the values the sliders had before, so neither 0.8 nor 0.1 got through.
    EXPECT_DOUBLE_EQ (controller (0).attackSlider->getValue(), 0.0);
    EXPECT_DOUBLE_EQ (controller (0).sustainSlider->getValue(), 1.0);

    // The host moves the slider without a step or a write back.
    EnvelopeEvents events;
    HostWrites writes;
    engine (0).addListener (&events);
    hostParameter ("SUSTAIN LAYER 1").addListener (&writes);
    const auto index = history().getWriteIndex();

    engine (0).setSustain (0.4f, true, true);
    EXPECT_NEAR (controller (0).sustainSlider->getValue(), 0.4, 1e-6);
    EXPECT_EQ (events.count, 1);
    EXPECT_EQ (writes.count, 0);
    EXPECT_EQ (history().getWriteIndex(), index);

    // Setting the slider to the engine's own value calls no listener and writes no host value.
    auto& sustain = *controller (0).sustainSlider;
    // Moves the slider away without telling anyone. A JUCE slider ignores a value it already has,
    // so without this line the next call would do nothing and prove nothing.
    sustain.setValue (0.9, juce::dontSendNotification);
    sustain.setValue ((double) engine (0).sustain.load(), juce::sendNotificationSync);
    EXPECT_EQ (events.count, 1);
    EXPECT_EQ (writes.count, 0);

    // 0.25 differs from the engine's 0.4, so this time there is one more notification and the
    // first host write.
    sustain.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (events.count, 2);
    EXPECT_EQ (writes.count, 1);

    // Both listeners are locals, while the engine and the parameter live on after the test body.
    // They must be removed here or dangling pointers would remain registered.
    hostParameter ("SUSTAIN LAYER 1").removeListener (&writes);
    engine (0).removeListener (&events);
}
} // namespace
