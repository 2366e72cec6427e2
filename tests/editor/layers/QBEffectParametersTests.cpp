// The effect parameter panel of a layer's and of the master's chain: names, ranges and texts of
// every type's controls, the write path with its undo steps and host reports, following the
// chain without either, visibility, dimming, colours and the modulation display. The panel sits
// in the effects page's layer column and in the master page, which reload it from the chain.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBMeter.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBLayerEffectsComponent.h"
#include "editor/layers/QBMasterPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBEffectParameterRange.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace
{
using namespace WidgetTest;

/** The text a value is stored as in a slot element. */
juce::String storedText (double value)
{
    // The value goes through float before it becomes text, so that the digits match those of a
    // parameter held as a float. A plain double such as 0.02 could print differently from 0.02f.
    juce::XmlElement element ("S");
    element.setAttribute ("V", (double) (float) value);
    return element.getStringAttribute ("V");
}

// Puts a layer's effects page and the master page side by side on one manager. Tests change the
// chain or a control and then read the other end: the slot's stored attributes, the host parameter
// or the undo index. The pages reload themselves from the chain, so a test seldom has to call the
// panel's load directly.
class QBEffectParametersTest : public ::testing::Test
{
protected:
    QBEffectParametersTest()
    {
        // The look is set on the window before the pages are added, so both inherit it as
        // children.
        window.setLookAndFeel (&lookAndFeel);
        layerPage = std::make_unique<QBLayerEffectsComponent> (manager(), (juce::uint8) 1);
        masterPage = std::make_unique<QBMasterPanel> (manager());
        window.addAndMakeVisible (*layerPage);
        window.addAndMakeVisible (*masterPage);
        layerPage->setBounds (0, 0, 248, 520);
        masterPage->setBounds (248, 0, 992, 520);
    }

    // The pages go first, while the manager they were built on and the window that holds them
    // still exist. The window then lets go of the look, which is a member and would otherwise
    // still be in use when it is destroyed.
    ~QBEffectParametersTest() override
    {
        masterPage.reset();
        layerPage.reset();
        window.setLookAndFeel (nullptr);
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBActionManager& history()              { return manager().getActionManager(); }
    // Layer index 1 is the second layer, which is why the control names in these tests end in 2.
    QBAudioProcessorGraph& chain()          { return manager().getLayer (1).getEffectChain(); }
    QBAudioProcessorGraph& masterChain()    { return manager().getMaster().getEffectChain(); }
    QBEffectParameters& panel()             { return *layerPage->effectParameters; }
    QBEffectParameters& masterPanel()       { return *masterPage->effectParameters; }

    /** Layer 2's slot 3 holds `type` and is selected, as choosing it on the page does. */
    void choose (int type, int slot = 2)
    {
        chain().rebuildSlots (slot, type, true);
    }

    // Searches the layer's panel unless another owner is given. A name that is not found throws,
    // which ends the test with a message instead of a null dereference.
    QBSlider& slider (int type, const juce::String& id, QBEffectParameters* owner = nullptr)
    {
        auto* found = (owner != nullptr ? *owner : panel()).getSlider (type, id);

        if (found == nullptr)
            throw std::runtime_error ("no slider " + id.toStdString());

        return *found;
    }

    // Reads what the slot really holds. Two different placeholders tell an attribute that was
    // never written from a slot that does not exist, so a failed comparison shows which of the two
    // happened.
    juce::String storedValue (const juce::String& id, int slot = 2)
    {
        const auto element = chain().getSlotElement (slot);
        return element != nullptr ? element->getStringAttribute (id, "(missing)") : juce::String ("(no slot)");
    }

    // Finds a parameter by its full host name, made of effect, parameter, layer and slot, as in
    // DELAY FEEDBACK 2 (3). The 100 is the longest name asked for, so these names come back uncut.
    juce::AudioProcessorParameter& hostParameter (const juce::String& name)
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (100) == name)
                return *parameter;

        throw std::runtime_error ("no host parameter " + name.toStdString());
    }

    /** Lets the message thread deliver what other threads left to it, until `done` or 5 s. */
    static bool runUntil (const std::function<bool()>& done)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        // Pumps messages in slices of 5 ms so that the condition is looked at often. It is
        // evaluated once more on return, so a timeout reports the state at that moment.
        while (! done() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return done();
    }

    // The write index runs round a ring, so the ring size is added before the modulo to keep the
    // difference from going negative. Going from the last index to 0 counts as 1 step. The result
    // is meaningful for fewer steps than the ring has places.
    int stepsSince (int writeIndex)
    {
        return (history().getWriteIndex() - writeIndex + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** A drag on a control from x = `from` to x = `to`, along its middle. */
    static void drag (juce::Component& component, float from, float to)
    {
        // The handlers are called directly, with the same start point in all three events, so the
        // slider sees one continuous gesture that counts as a real drag.
        const auto y = (float) component.getHeight() / 2.0f;
        const juce::Point<float> start (from, y), end (to, y);
        component.mouseDown (mouseEvent (component, start, leftButton, start));
        component.mouseDrag (mouseEvent (component, end, leftButton, start, true));
        component.mouseUp (mouseEvent (component, end, leftButton, start, true));
    }

    // Collects the direct children whose own visible flag is set, in child order. The order
    // matters, since one test compares the result with a whole group.
    static std::vector<juce::Component*> visibleControls (QBEffectParameters& parameters)
    {
        std::vector<juce::Component*> shown;

        for (auto* child : parameters.getChildren())
            if (child->isVisible())
                shown.push_back (child);

        return shown;
    }

    // Declared first so that the program already counts as a plug-in while the processor and the
    // pages are built, and still does while they are destroyed. Tests that need the standalone
    // program override it again in a narrower scope.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 1240, 520 };
    std::unique_ptr<QBLayerEffectsComponent> layerPage;
    std::unique_ptr<QBMasterPanel> masterPage;
};

//==============================================================================
TEST_F (QBEffectParametersTest, EveryTypeBuildsItsControlsWithTheirTitlesAndNames)
{
    struct Group { int type; juce::StringArray titles; };
    const Group groups[] {
        { effectReverb,     { "DRY/WET" } },
        { effectDelay,      { "TIME LEFT", "TIME RIGHT", "RATE LEFT", "RATE RIGHT", "FEEDBACK", "SPREAD", "DRY/WET" } },
        { effectEQ,         { "HIGH GAIN", "", "MID GAIN", "", "LOW GAIN", "" } },
        { effectFilter,     { "FREQUENCY", "RESONANCE" } },
        { effectDistortion, { "DRIVE", "DRY/WET" } },
        { effectChorus,     { "RATE", "DEPTH", "DRY/WET" } },
        { effectPhaser,     { "RATE", "DEPTH", "FREQUENCY", "FEEDBACK", "DRY/WET" } },
        { effectLoFi,       { "NOISE", "BIT", "DRY/WET" } },
        { effectCompressor, { "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "DRY/WET" } },
        { effectLimiter,    { "THRESHOLD", "RELEASE", "DRY/WET" } },
        { effectNoise,      { "VOLUME", "TUNE", "ATTACK", "DECAY", "SUSTAIN", "RELEASE" } },
    };

    size_t controls = 0;

    for (const auto& group : groups)
    {
        juce::StringArray titles;

        // Only sliders have their titles compared; buttons, selectors, the credit and the meter
        // are skipped here but still enter the total below. The empty titles belong to the EQ's
        // second slider in each band.
        for (auto* control : panel().getGroup (group.type))
            if (auto* s = dynamic_cast<QBSlider*> (control))
                titles.add (s->getTitle());

        EXPECT_EQ (titles, group.titles) << group.type;
        controls += panel().getGroup (group.type).size();
    }

    // The reverb's four buttons and credit, the delay's SYNC, the filter and noise selectors,
    // the compressor's meter and the limiter's toggle: 54 places, one of the phaser's unused.
    EXPECT_EQ (controls, 53u);
    EXPECT_EQ (panel().getComponentID(), "FxParameters");
    // The same number as the sum of the groups, so no child of the panel stands outside a group,
    // where showing and hiding by type would miss it.
    EXPECT_EQ (panel().getNumChildComponents(), 53);

    // A control's name is the effect, the parameter id and the panel's suffix, so the same control
    // is told apart between a layer and the master. The slot is not part of it, because one panel
    // serves whichever slot is selected.
    const std::pair<QBSlider*, juce::String> names[] {
        { &slider (effectDelay, "TIME_LEFT"), "DELAY TIME_LEFT 2" },
        { &slider (effectReverb, "DRY_WET"), "REVERB DRY_WET 2" },
        { &slider (effectEQ, "FREQUENCY_1", &masterPanel()), "EQ FREQUENCY_1 Master" },
        { &slider (effectLimiter, "THRESHOLD", &masterPanel()), "LIMITER THRESHOLD Master" },
        { &slider (effectNoise, "TUNE"), "NOISE TUNE 2" },
    };

    for (const auto& [control, id] : names)
        EXPECT_EQ (control->getComponentID(), id);

    EXPECT_EQ (panel().syncButton->getButtonText(), "SYNC");
    EXPECT_EQ (panel().compensateGainButton->getButtonText(), "COMPENSATE GAIN");
    EXPECT_EQ (masterPanel().nameSuffix, " Master");
}

TEST_F (QBEffectParametersTest, RangesSkewsAndUnitsGiveTheTextsAMusicianReads)
{
    struct Case
    {
        int type;
        const char* id;
        double proportion;      // of the travel; below 0: the value `value`
        double value;
        const char* text;
    };

    // Gains and thresholds are stored as factors: 1.0 reads 0.0db, and 0.223872 is 10 to the power
    // of -13/20. Other values are codes or offsets: BIT 33, one past 32, means OFF, rate 4 reads
    // 1/2, and a phaser feedback of 0 reads 50%.
    const Case cases[] {
        { effectEQ,         "HIGH_GAIN",  0.0,  0.0,      "-24.0db" },
        { effectEQ,         "MID_GAIN",   1.0,  0.0,      "6.0db" },
        { effectEQ,         "LOW_GAIN",   -1.0, 1.0,      "0.0db" },
        { effectEQ,         "HIGH_GAIN",  0.5,  0.0,      "-6.0db" },
        { effectLoFi,       "BIT",        -1.0, 32.0,     "32" },
        { effectLoFi,       "BIT",        -1.0, 33.0,     "OFF" },
        { effectCompressor, "RATIO",      -1.0, 2.0,      "2:1" },
        { effectCompressor, "THRESHOLD",  -1.0, 0.223872, "-13.0db" },
        { effectPhaser,     "FEEDBACK",   -1.0, 0.0,      "50%" },
        { effectDelay,      "TIME_LEFT",  -1.0, 500.0,    "500ms" },
        { effectDelay,      "RATE_RIGHT", -1.0, 4.0,      "1/2" },
        { effectNoise,      "TUNE",       -1.0, -7.0,     "-7" },
    };

    for (const auto& c : cases)
    {
        auto& s = slider (c.type, c.id);
        // Zero is a real proportion, the left end of the travel, so the switch to the fixed value
        // is made on a negative number.
        const auto value = c.proportion >= 0.0 ? s.proportionOfLengthToValue (c.proportion) : c.value;
        s.setValue (value, juce::dontSendNotification);

        auto* look = dynamic_cast<QBHorizontalSliderLAF*> (&s.getLookAndFeel());
        // Stops the test here if a slider has another kind of look, since the next line calls
        // through the pointer.
        ASSERT_NE (look, nullptr);
        EXPECT_EQ (look->makeValueText (s), c.text) << c.id << " at " << value;
    }

    // Skewed travel: the cut-off and the chorus rate sit at their mid values half-way.
    EXPECT_NEAR (slider (effectFilter, "FREQUENCY").proportionOfLengthToValue (0.5), 2000.0, 0.01);
    EXPECT_NEAR (slider (effectChorus, "RATE").proportionOfLengthToValue (0.5), 25.0, 0.01);
    EXPECT_NEAR (slider (effectPhaser, "FREQUENCY").proportionOfLengthToValue (0.5), 25.0, 0.01);
    EXPECT_NEAR (slider (effectNoise, "ATTACK").proportionOfLengthToValue (0.5), 0.2, 0.001);
    // On an even travel the middle is half the sum of the two ends, so 500.05 means ends that add
    // up to 1000.1.
    EXPECT_NEAR (slider (effectDelay, "TIME_LEFT").proportionOfLengthToValue (0.5), 500.05, 0.01) << "linear";

    EXPECT_EQ (slider (effectDelay, "RATE_RIGHT").getDoubleClickReturnValue(), 4.0);
    EXPECT_EQ (&slider (effectEQ, "HIGH_GAIN").getLookAndFeel(), &panel().eqGainLook);
    EXPECT_EQ (&slider (effectEQ, "FREQUENCY_2").getLookAndFeel(), &panel().centredLook);
    EXPECT_EQ (&slider (effectNoise, "TUNE").getLookAndFeel(), &panel().centredLook);
    EXPECT_EQ (&slider (effectChorus, "DRY_WET").getLookAndFeel(), &panel().dryWetLook);
    EXPECT_EQ (slider (effectDelay, "TIME_LEFT").getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (slider (effectDelay, "DRY_WET").getSliderStyle(), juce::Slider::LinearHorizontal);
}

TEST_F (QBEffectParametersTest, EachDryWetResetsAndLoadsAtItsOwnValue)
{
    // The f suffixes matter, because the return value is compared exactly: 0.1f widened to double
    // is not 0.1. The values 0.75, 0.5 and 1.0 are the same in both types and need no suffix.
    const std::pair<int, double> resets[] {
        { effectReverb, 0.1f }, { effectDelay, 0.1f }, { effectDistortion, 0.15f }, { effectChorus, 0.75 },
        { effectPhaser, 0.75 }, { effectLoFi, 0.5 }, { effectCompressor, 1.0 }, { effectLimiter, 1.0 },
    };

    for (const auto& [type, reset] : resets)
    {
        auto& dryWet = slider (type, "DRY_WET");
        EXPECT_EQ (dryWet.getDoubleClickReturnValue(), reset) << type;

        // A slot element without the attribute loads the same value.
        dryWet.setValue (0.42, juce::dontSendNotification);
        juce::XmlElement bare ("S");
        bare.setAttribute ("type", type);
        panel().loadFromXml (&bare);
        EXPECT_NEAR (dryWet.getValue(), reset, 0.0005) << type;
    }

    for (const auto type : { effectEQ, effectFilter, effectNoise })
        EXPECT_EQ (panel().getSlider (type, "DRY_WET"), nullptr) << type;
}

//==============================================================================
TEST_F (QBEffectParametersTest, ADragOrAResetIsOneStepWritingTheSelectedSlotAndTheHost)
{
    // Selects the slot first, since the panel writes to whichever slot is selected.
    choose (effectDelay);
    auto& feedback = slider (effectDelay, "FEEDBACK");
    const auto index = history().getWriteIndex();

    drag (feedback, 150.0f, 60.0f);

    const auto dragged = feedback.getValue();
    // Dragging left lowers the value from its starting point, so the later reset to 0.5 is a
    // visible change.
    EXPECT_LT (dragged, 0.5);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_FALSE (history().isActionPending());
    EXPECT_EQ (storedValue ("FEEDBACK"), storedText (dragged)) << "unscaled, under the bare id, in slot 3";
    // The host value equals the slider value because feedback already runs from 0 to 1. A
    // parameter with another range would have to be normalised before such a comparison.
    EXPECT_FLOAT_EQ (hostParameter ("DELAY FEEDBACK 2 (3)").getValue(), (float) dragged);

    // A double-click and an Alt-click each reset with one step; the time goes unscaled too.
    auto& time = slider (effectDelay, "TIME_LEFT");
    // Moves the slider silently away from its reset value, so that the double-click has something
    // to change. The slot is not written and no step is recorded by this.
    time.setValue (120.0, juce::dontSendNotification);
    time.mouseDoubleClick (mouseEvent (time, leftButton));
    EXPECT_EQ (storedValue ("TIME_LEFT"), "500.0");
    EXPECT_EQ (stepsSince (index), 2);

    feedback.mouseDown (mouseEvent (feedback, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    feedback.mouseUp (mouseEvent (feedback, leftButton));
    EXPECT_EQ (storedValue ("FEEDBACK"), "0.5");
    EXPECT_EQ (stepsSince (index), 3);

    // Undo brings the dragged value back into the slot and the slider, with no step.
    history().undo();
    EXPECT_EQ (storedValue ("FEEDBACK"), storedText (dragged));
    EXPECT_NEAR (feedback.getValue(), dragged, 1e-6);
}

TEST_F (QBEffectParametersTest, TheStandaloneProgramWritesTheSlotButNoHostParameter)
{
    choose (effectChorus);
    auto& depth = hostParameter ("CHORUS DEPTH 2 (3)");
    HostWrites writes;
    depth.addListener (&writes);

    {
        // The override ends with this block, so the gesture runs as the standalone program while
        // the set-up before it and the checks after it do not.
        const QBProgramKind::ScopedOverride standalone { true };
        auto& control = slider (effectChorus, "DEPTH");
        control.setValue (0.6, juce::dontSendNotification);
        control.mouseDoubleClick (mouseEvent (control, leftButton));
    }

    EXPECT_EQ (storedValue ("DEPTH"), storedText (0.02f));
    EXPECT_EQ (writes.count, 0);
    // The listener is a local object that goes away before the processor does, so it has to be
    // taken off the parameter first.
    depth.removeListener (&writes);
}

// Each row chooses a type, clicks one control and compares the stored attribute and the number of
// undo steps. The filter type is the exception: its click reaches the slot but records no step.
TEST_F (QBEffectParametersTest, ButtonsAndSelectorsWriteOnClickWithOneStepExceptTheFilterType)
{
    struct Case
    {
        int type;
        std::function<void()> click;
        const char* id;
        const char* value;
        int steps;
    };

    const Case cases[] {
        { effectReverb, [this] { press (*panel().reverbButtons[2], leftButton); release (*panel().reverbButtons[2], leftButton); },
          "PRESET_SELECTED", "2.0", 1 },
        { effectDelay, [this] { panel().syncButton->setToggleState (true, juce::dontSendNotification); click (*panel().syncButton, leftButton); },
          "SYNC", "0.0", 1 },
        { effectLimiter, [this] { click (*panel().compensateGainButton, leftButton); }, "COMPENSATE_GAIN", "0.0", 1 },
        { effectFilter, [this] { click (*panel().filterTypeSelector->typeButtons[2], leftButton); }, "TYPE", "2.0", 0 },
        { effectNoise, [this] { click (*panel().noiseTypeSelector->rightArrow, leftButton); }, "NOISE", "1.0", 1 },
    };

    for (const auto& c : cases)
    {
        choose (c.type);
        // Read after the type is chosen, so that the count covers the click alone.
        const auto index = history().getWriteIndex();
        c.click();
        EXPECT_EQ (storedValue (c.id), c.value) << c.id;
        EXPECT_EQ (stepsSince (index), c.steps) << c.id;
        EXPECT_FALSE (history().isActionPending());
    }

    // The reload that follows each write shows what the slot holds.
    EXPECT_EQ (panel().noiseTypeSelector->noiseLabel.getText(), "NOISE 2");
    choose (effectFilter);
    click (*panel().filterTypeSelector->typeButtons[2], leftButton);
    EXPECT_TRUE (panel().filterTypeSelector->typeButtons[2]->getToggleState());
    EXPECT_FALSE (panel().filterTypeSelector->typeButtons[0]->getToggleState());

    // The standalone program's delay has no tempo: SYNC (hidden there) writes nothing.
    choose (effectDelay);
    const QBProgramKind::ScopedOverride standalone { true };
    // Calls the handler directly because the button is hidden in this mode. The attribute stays
    // absent, which differs from being stored as 0.0.
    panel().syncButton->onClick();
    EXPECT_EQ (storedValue ("SYNC"), "(missing)");
}

TEST_F (QBEffectParametersTest, TheNoiseArrowsWrapRoundTheFifteenRecordings)
{
    choose (effectNoise);
    auto& selector = *panel().noiseTypeSelector;
    EXPECT_EQ (selector.noiseLabel.getText(), "NOISE 1");

    // The stored type counts from 0 to 14. Left from 0 wraps to 14, shown as NOISE 15, and right
    // from there wraps back to 0.
    click (*selector.leftArrow, leftButton);
    EXPECT_EQ (storedValue ("NOISE"), "14.0");
    EXPECT_EQ (selector.noiseLabel.getText(), "NOISE 15");

    click (*selector.rightArrow, leftButton);
    EXPECT_EQ (storedValue ("NOISE"), "0.0");
    EXPECT_EQ (selector.noiseLabel.getText(), "NOISE 1");

    // Without a callback the arrows do nothing.
    QBNoiseTypeSelector alone;
    click (*alone.rightArrow, leftButton);
    // The type stays at 0 because the arrow itself does not change it. In the panel it moves when
    // the callback writes the slot and the reload sets the selector.
    EXPECT_EQ (alone.getNoiseType(), 0);
}

//==============================================================================
TEST_F (QBEffectParametersTest, ControlsFollowTheHostUndoAndALoadWithoutAStepOrAHostWrite)
{
    choose (effectPhaser);
    auto& rate = slider (effectPhaser, "RATE");
    auto& host = hostParameter ("PHASER RATE 2 (3)");
    HostWrites writes;
    host.addListener (&writes);
    const auto index = history().getWriteIndex();

    // Automation arrives on the host's own thread.
    std::thread automation ([&] { host.setValueNotifyingHost (0.5f); });
    automation.join();
    // The automation itself was counted as a write. Clearing the count here means that anything
    // counted afterwards comes from the panel answering back.
    writes.count = 0;

    // The host value 0.5 is converted through the parameter's own range, so the expected slider
    // value takes the skew into account.
    const auto expected = (double) getEffectParameterRange (QBIds::Composite::phaserRate).convertFrom0to1 (0.5f);
    EXPECT_TRUE (runUntil ([&] { return std::abs (rate.getValue() - expected) < 0.01; }));
    EXPECT_EQ (writes.count, 0) << "following the host writes nothing back";
    EXPECT_EQ (stepsSince (index), 0);

    // A state load of another phaser setting moves the slider, without a step.
    juce::MemoryBlock state;
    chain().setParameterValue (2, "RATE", 7.0f, false, false);
    processor->getStateInformation (state);
    // The state was saved with the rate at 7; moving it to 60 now means the load has to bring a
    // real change, or the wait below times out.
    chain().setParameterValue (2, "RATE", 60.0f, false, false);
    EXPECT_NEAR (rate.getValue(), 60.0, 0.01);
    writes.count = 0;
    // Read again just before the load, so that earlier changes cannot hide or imitate a step made
    // by it.
    const auto beforeLoad = history().getWriteIndex();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (runUntil ([&] { return std::abs (slider (effectPhaser, "RATE").getValue() - 7.0) < 0.01; }));
    EXPECT_EQ (history().getWriteIndex(), beforeLoad);
    EXPECT_FALSE (history().isActionPending());

    host.removeListener (&writes);
}

TEST_F (QBEffectParametersTest, MissingAttributesTakeTheirLoadValuesAndASlotWithoutTypeLoadsNothing)
{
    juce::XmlElement noise ("S");
    noise.setAttribute ("type", effectNoise);
    noise.setAttribute ("VOLUME", 0.25);

    // Both controls are moved away from their load values first, so that a load which skipped
    // missing attributes would leave 0.2 and 9 behind.
    slider (effectNoise, "SUSTAIN").setValue (0.2, juce::dontSendNotification);
    panel().noiseTypeSelector->setNoiseType (9);
    panel().loadFromXml (&noise);
    EXPECT_DOUBLE_EQ (slider (effectNoise, "VOLUME").getValue(), 0.25);
    EXPECT_DOUBLE_EQ (slider (effectNoise, "SUSTAIN").getValue(), 1.0);
    EXPECT_EQ (panel().noiseTypeSelector->getNoiseType(), 0);

    // No type, type 0 and a type past the list: nothing moves.
    for (const auto type : { -1, 0, 12 })
    {
        juce::XmlElement element ("S");

        if (type >= 0)
            element.setAttribute ("type", type);

        element.setAttribute ("VOLUME", 0.9);
        panel().loadFromXml (&element);
        EXPECT_DOUBLE_EQ (slider (effectNoise, "VOLUME").getValue(), 0.25) << type;
    }

    // A null element is accepted and ignored; the check is that the call returns.
    panel().loadFromXml (nullptr);

    // A reverb preset outside A to Z lights none; the limiter's toggle reads as a boolean.
    juce::XmlElement reverb ("S");
    reverb.setAttribute ("type", effectReverb);
    reverb.setAttribute ("PRESET_SELECTED", 3);
    panel().loadFromXml (&reverb);
    EXPECT_TRUE (panel().reverbButtons[3]->getToggleState());
    EXPECT_FALSE (panel().reverbButtons[0]->getToggleState());
    // There are four buttons, so 7 matches none of them. The button lit by preset 3 has to go out
    // as well, which is why the same panel is loaded twice.
    reverb.setAttribute ("PRESET_SELECTED", 7);
    panel().loadFromXml (&reverb);

    for (auto* button : panel().reverbButtons)
        EXPECT_FALSE (button->getToggleState());

    juce::XmlElement limiter ("S");
    limiter.setAttribute ("type", effectLimiter);
    // Starts from off, so that the toggle can be on afterwards only through the load.
    panel().compensateGainButton->setToggleState (false, juce::dontSendNotification);
    panel().loadFromXml (&limiter);
    EXPECT_TRUE (panel().compensateGainButton->getToggleState()) << "on when missing";
}

//==============================================================================
TEST_F (QBEffectParametersTest, OnlyTheShownTypesGroupIsVisible)
{
    // Neither the empty type nor numbers past the last effect have a group, and they must not
    // reach beyond the list of groups.
    for (const auto type : { 0, 12, 200 })
    {
        panel().setEffectType (type);
        EXPECT_TRUE (visibleControls (panel()).empty()) << type;
    }

    panel().setEffectType (effectChorus);
    // Compares the controls themselves and their order, so a control left over from another type
    // or one missing from this group both fail.
    EXPECT_EQ (visibleControls (panel()), panel().getGroup (effectChorus));

    panel().setEffectType (effectReverb);
    EXPECT_EQ (visibleControls (panel()).size(), 6u) << "four buttons, DRY/WET and the credit";
}

TEST_F (QBEffectParametersTest, TheDelaySwapsTimesForRatesOnlyInAPlugIn)
{
    choose (effectDelay);
    auto& timeLeft = slider (effectDelay, "TIME_LEFT");
    auto& rateLeft = slider (effectDelay, "RATE_LEFT");
    auto& rateRight = slider (effectDelay, "RATE_RIGHT");
    // Times and rates share the same places, so showing both pairs at once would draw one over the
    // other. The rest of the test checks that exactly one pair is visible.
    EXPECT_EQ (rateLeft.getBounds(), timeLeft.getBounds());
    EXPECT_EQ (rateRight.getBounds(), slider (effectDelay, "TIME_RIGHT").getBounds());

    // A fresh slot has no SYNC: it loads as on, so the rates show.
    EXPECT_TRUE (panel().syncButton->isVisible());
    EXPECT_TRUE (rateLeft.isVisible());
    EXPECT_FALSE (timeLeft.isVisible());

    // SYNC off: the chain notifies, the page reloads and the times come back.
    click (*panel().syncButton, leftButton);
    EXPECT_EQ (storedValue ("SYNC"), "0.0");
    EXPECT_TRUE (timeLeft.isVisible());
    EXPECT_FALSE (rateLeft.isVisible());

    // The standalone program shows the times and never SYNC or the rates, whatever is stored.
    chain().setParameterValue (2, "SYNC", 1.0f, false, false);
    const QBProgramKind::ScopedOverride standalone { true };
    // Going through the empty type hides the delay group and shows it afresh, now under the
    // changed program kind. The page update that follows must not bring the rates back.
    panel().setEffectType (effectEmpty);
    panel().setEffectType (effectDelay);
    layerPage->updateSlots();
    EXPECT_TRUE (timeLeft.isVisible());
    EXPECT_TRUE (slider (effectDelay, "TIME_RIGHT").isVisible());
    EXPECT_FALSE (panel().syncButton->isVisible());
    EXPECT_FALSE (rateLeft.isVisible());
    EXPECT_FALSE (rateRight.isVisible());
}

TEST_F (QBEffectParametersTest, ASwitchedOffSlotDimsOnlyTheShownGroup)
{
    choose (effectReverb);
    chain().setSlotBypassed (2, true);
    // A component keeps its alpha in 8 bits, so 0.3 comes back as 76/255 or 77/255. The tolerance
    // covers either one.
    EXPECT_NEAR (slider (effectReverb, "DRY_WET").getAlpha(), 0.3f, 0.005f);

    for (auto* button : panel().reverbButtons)
    {
        EXPECT_NEAR (button->getAlpha(), 0.3f, 0.005f);
        // A dimmed button also loses its background, which has to come back when the slot is
        // switched on again.
        EXPECT_EQ (button->backgroundColour, juce::Colours::transparentBlack);
    }

    EXPECT_FLOAT_EQ (panel().reverbCredit->getAlpha(), 1.0f) << "the credit is never dimmed";

    chain().setSlotBypassed (2, false);
    EXPECT_FLOAT_EQ (panel().reverbButtons[0]->getAlpha(), 1.0f);
    EXPECT_EQ (panel().reverbButtons[0]->backgroundColour, juce::Colour (QBEffectParameters::backgroundColour));

    // Only the current group changes: the compressor keeps what it had, meter included.
    panel().setEffectType (effectCompressor);
    // The dimming is applied to the compressor, then lifted while the reverb is shown. The
    // compressor has to be still dimmed when it returns, which shows that the call touches the
    // current group alone.
    panel().setBypassedLook (true);
    EXPECT_NEAR (panel().compressorMeter->getAlpha(), 0.3f, 0.005f);
    panel().setEffectType (effectReverb);
    panel().setBypassedLook (false);
    panel().setEffectType (effectCompressor);
    EXPECT_NEAR (slider (effectCompressor, "RATIO").getAlpha(), 0.3f, 0.005f);
    EXPECT_FLOAT_EQ (slider (effectReverb, "DRY_WET").getAlpha(), 1.0f);
}

TEST_F (QBEffectParametersTest, MasterThumbsStayWhiteAndTheTogglesKeepTheirColours)
{
    panel().updateColours();
    masterPanel().updateColours();

    // Index 1 is the layer that the page was built for, so its panel takes its thumb colour from
    // that layer. The master has no layer colour and stays white.
    const auto layerColour = manager().getLibraryManager().getPackColour (1);
    EXPECT_EQ (slider (effectDelay, "FEEDBACK").findColour (juce::Slider::thumbColourId), layerColour);
    EXPECT_EQ (slider (effectNoise, "TUNE").findColour (juce::Slider::thumbColourId), layerColour);
    EXPECT_EQ (slider (effectDelay, "FEEDBACK", &masterPanel()).findColour (juce::Slider::thumbColourId), juce::Colours::white);

    // The two toggles look the same in both panels, so a colour update must not tint them with the
    // layer colour.
    for (auto* parameters : { &panel(), &masterPanel() })
        for (auto* button : { parameters->syncButton, parameters->compensateGainButton })
        {
            EXPECT_EQ (button->fillOnColour, juce::Colour (0xff195549));
            EXPECT_EQ (button->textOnColour, juce::Colour (0xff4df69b));
        }

    // The filter type: a layer's highlight is translucent with the chosen text in the layer
    // colour, the master's opaque white with dark text.
    EXPECT_FALSE (panel().filterTypeSelector->solidHighlight);
    EXPECT_EQ (panel().filterTypeSelector->typeButtons[1]->textOnColour, layerColour);
    EXPECT_TRUE (masterPanel().filterTypeSelector->solidHighlight);
    EXPECT_EQ (masterPanel().filterTypeSelector->typeButtons[1]->textOnColour, juce::Colour (0xff25252f));
}

//==============================================================================
TEST_F (QBEffectParametersTest, TheModulationDotSumsTheLiveEnginesOfTheSelectedSlot)
{
    // Slot index 1 is the second slot. A modulation target is the control's name followed by the
    // slot number in brackets, so it is built from the component id here.
    choose (effectDistortion, 1);
    auto& drive = slider (effectDistortion, "DRIVE");
    auto& dryWet = slider (effectDistortion, "DRY_WET");
    const auto driveTarget = drive.getComponentID() + " (2)";
    EXPECT_EQ (driveTarget, "DISTORTION DRIVE 2 (2)");

    // Engine outputs start at 0.5: amount 1 at no offset gives 0.5, an offset of 0.25 0.75.
    manager().getModulationEngine (0).addModulationToParamsList (driveTarget, QBModulationParameter (1.0f, 0.0f, false), false);
    manager().getModulationEngine (2).addModulationToParamsList (driveTarget, QBModulationParameter (1.0f, 0.25f, false), false);
    // By the same sum this engine would give 0.5 - 1 = -0.5 and bring the total of 1.25 down to
    // 0.75. With the whole engine bypassed it is left out, and the expected 1 shows that.
    manager().getModulationEngine (3).addModulationToParamsList (driveTarget, QBModulationParameter (1.0f, -1.0f, false), false);
    manager().getModulationEngine (3).setBypassAllActive (true);
    // The last constructor argument bypasses this one target while its engine stays active, so the
    // dot has to look at both kinds of bypass.
    manager().getModulationEngine (1).addModulationToParamsList (dryWet.getComponentID() + " (2)", QBModulationParameter (1.0f, 0.0f, true), false);

    // The timer's work is called directly, so the properties are up to date without waiting for a
    // tick.
    panel().timerCallback();
    // Two properties carry the result to the slider's painting: whether to draw the dot at all,
    // and where. The second matters only while the first is 1.
    EXPECT_EQ ((float) drive.getProperties()[QBSlider::canDrawModulationProperty], 1.0f);
    EXPECT_EQ ((float) drive.getProperties()[QBSlider::modulationValueProperty], 1.0f) << "0.5 + 0.75, held at 1";
    EXPECT_EQ ((float) dryWet.getProperties()[QBSlider::canDrawModulationProperty], 0.0f) << "its only target is bypassed";

    // Another slot selected: the same slider now names slot 3, which nothing modulates.
    chain().setSelectedSlot (2, true);
    // Slot 3 holds no distortion here, so the type is set by hand to keep the same group in view.
    panel().setEffectType (effectDistortion);
    panel().timerCallback();
    EXPECT_EQ ((float) drive.getProperties()[QBSlider::canDrawModulationProperty], 0.0f);
    EXPECT_EQ (panel().getTimerInterval(), QBEffectParameters::timerIntervalMs);
}

} // namespace
