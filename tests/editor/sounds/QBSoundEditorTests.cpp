/*
 * Runs the sound editor on a real processor with a constant sample loaded and selected, and
 * compares its controls with the sound's stored values in both directions. Gestures on the
 * controls change the selected sound, with the undo steps counted around them. Edits made through
 * the sound list come back as notifications that refresh the controls. Refreshing must not write
 * or record, or showing a sound would itself become an edit. The controls are driven by direct
 * calls to their handlers, so the tests run no message loop.
 */
#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/sounds/QBSoundEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "support/HeadlessWindow.h"
#include "support/TemporaryHome.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

constexpr int fourSeconds = 176400;     // 8 beats at 120 bpm and 44.1 kHz

class QBSoundEditorTest : public ::testing::Test
{
protected:
    // The editor already exists when the sound is loaded, so the view is refreshed by hand before
    // a test begins. It shows the selected sound of the layer set here, and load() does the
    // selecting.
    QBSoundEditorTest()
    {
        manager().setSoundEditorLayer (0);
        window.addAndMakeVisible (editor);
        editor.setBounds (0, 0, 1000, 300);
        sound = load ("loop.wav", fourSeconds, 120);
        editor.updateView();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBSoundsManager& list()         { return manager().getLayer (0).getSamplerEngine().getSounds(); }
    QBActionManager& history()      { return manager().getActionManager(); }

    /** A sound over a constant sample file of this length and tempo, selected. */
    QBSamplerSound* load (const juce::String& name, int frames, int tempo)
    {
        const auto file = samplertest::writeConstantWav (folder.folder.getChildFile (name), frames, 0.25f);
        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (file), tempo });
        auto* made = list().loadSoundFromFile (settings, 0, 0, false, false, false);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed load is reported and the test carries on with a null pointer.
        EXPECT_NE (made, nullptr);
        list().setSelectSound (made, false);
        return made;
    }

    /** A drag of a box as the framework reports it: drag start, the values, drag end. */
    static void dragTo (juce::Slider& slider, std::initializer_list<double> values)
    {
        // Both callbacks are called as plain std::functions, so the slider must have them set. The
        // values between them are delivered synchronously, each handled before the next, and
        // belong to one gesture.
        slider.onDragStart();

        for (auto value : values)
            slider.setValue (value, juce::sendNotificationSync);

        slider.onDragEnd();
    }

    static void clickOn (juce::Component& button)
    {
        // Press and release go straight to the component's handlers, so nothing lying over it can
        // take them, and a button has handled its click when the call returns.
        const auto at = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseEvent (button, at, leftButton, at));
        button.mouseUp (mouseEvent (button, at, leftButton, at));
    }

    int stepsRecordedBy (const std::function<void()>& act)     { return WidgetTest::stepsRecordedBy (history(), act); }

    // Members are built top to bottom and destroyed bottom to top. JUCE has to be initialised
    // before anything graphical, and the home is in place before the processor is created. The
    // editor is given the processor's manager and sits in the window, so it is built after both
    // and goes before them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryHome home;
    ziptest::ScratchFolder folder;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1000, 300 };
    QBSoundEditor editor { &processor->getManager() };
    QBSamplerSound* sound = nullptr;
};

// The fixed bounds hold for 1000 x 300. The two bottom buttons join without a gap: 845 + 126 =
// 971, where the reset button starts.
TEST_F (QBSoundEditorTest, LaysOutTheBottomRightAndTheWaveformByTheEditorsSize)
{
    EXPECT_EQ (editor.resetButton.getBounds(), juce::Rectangle<int> (971, 273, 18, 18));
    EXPECT_EQ (editor.applyToGroupButton.getBounds(), juce::Rectangle<int> (845, 273, 126, 18));
    EXPECT_EQ (editor.waveformView.getBounds(), juce::Rectangle<int> (11, 36, 977, 170));
    EXPECT_EQ (editor.volumeBox.getBounds(), juce::Rectangle<int> (10, 10, 86, 18));

    // The middle row keeps its order left to right inside its band.
    const juce::Component* row[] { &editor.loopButton, &editor.pingPongButton, &editor.loopStartBox, &editor.loopEndBox,
                                   &editor.crossfadeBox, &editor.syncButton, &editor.legacyButton, &editor.repitchButton,
                                   &editor.speedList, &editor.tempoBox, &editor.formantAButton, &editor.formantBButton };
    for (size_t i = 1; i < std::size (row); ++i)
        EXPECT_GE (row[i]->getX(), row[i - 1]->getRight()) << i;

    // Its widths add up to more than the band: the framework shrinks them to fit it.
    EXPECT_EQ (editor.loopButton.getX(), 9);
    EXPECT_EQ (editor.loopButton.getY(), 248);
    EXPECT_NEAR (editor.formantBButton.getRight(), 9 + 980, 1);

    // The panel painted behind the view is wider and starts higher than the view: at 2000 x
    // 1000 the view lies at (22, 122), the panel from (21, 119.8).
    window.setSize (2000, 1000);
    editor.setBounds (0, 0, 2000, 1000);
    ASSERT_EQ (editor.waveformView.getPosition(), juce::Point<int> (22, 122));
    const auto image = snapshot (editor);
    // Each pair of pixels straddles an edge of the panel: x 21 is inside and x 20 outside, y 120
    // inside and y 118 outside.
    EXPECT_EQ (pixel (image, 21, 500), juce::Colour (0xff1c1c23));
    EXPECT_EQ (pixel (image, 500, 120), juce::Colour (0xff1c1c23));
    EXPECT_EQ (pixel (image, 20, 500), juce::Colour (0xff25252f));
    EXPECT_EQ (pixel (image, 500, 118), juce::Colour (0xff25252f));
}

// The box counts from the centre, left negative and right positive, up to 50, while the sound
// stores -1 to 1. The letter L makes the number negative, and a number without a letter counts as
// right.
TEST_F (QBSoundEditorTest, PanTextsReadBothWays)
{
    const std::pair<double, const char*> shown[] { { 0.0, "C" }, { 25.0, "R25" }, { -50.0, "L50" } };

    for (const auto& [value, text] : shown)
        EXPECT_EQ (editor.panBox.slider.getTextFromValue (value), text);

    const std::pair<const char*, double> typed[] { { "L10", -10.0 }, { "7", 7.0 }, { "R3", 3.0 }, { "C", 0.0 } };

    for (const auto& [text, value] : typed)
        EXPECT_EQ (editor.panBox.slider.getValueFromText (text), value) << text;

    dragTo (editor.panBox.slider, { 25.0 });
    EXPECT_FLOAT_EQ (sound->pan.load(), 0.5f) << "(25 + 50) x 2 / 100 - 1";
    EXPECT_EQ (editor.panBox.slider.getTextFromValue (editor.panBox.slider.getValue()), "R25");
}

TEST_F (QBSoundEditorTest, ShowingASoundNeverRecordsOrWritesIt)
{
    // The speed list has no entry for 1.5. It falls back to X1, but must do so without the change
    // being taken for a user's choice, which would store 1.0.
    sound->speedFactor = 1.5;
    sound->repitchMode = 1;

    EXPECT_EQ (stepsRecordedBy ([&] { editor.updateView(); }), 0);
    EXPECT_EQ (sound->speedFactor.load(), 1.5) << "kept, though the list shows X1";
    EXPECT_EQ (editor.speedList.getText(), "X1");

    const std::pair<double, const char*> speeds[] { { 0.5, "X0.5" }, { 1.0, "X1" }, { 2.0, "X2" }, { 4.0, "X1" } };
    auto* shown = list().getSelectedSound();
    ASSERT_NE (shown, nullptr);

    for (const auto& [factor, text] : speeds)
    {
        shown->speedFactor = factor;
        editor.updateView();
        EXPECT_EQ (editor.speedList.getText(), text);
        EXPECT_EQ (shown->speedFactor.load(), factor);
    }

    // A user's choice writes the factor, as one step.
    EXPECT_EQ (stepsRecordedBy ([&] { editor.speedList.setSelectedItemIndex (2, juce::sendNotificationSync); }), 1);
    EXPECT_EQ (shown->speedFactor.load(), 2.0);

    // An edit, its undo, a refresh: the redo is still there.
    dragTo (editor.volumeBox.slider, { 40.0 });
    ASSERT_EQ (shown->volume.load(), 40);
    history().undo();
    // A step recorded by this refresh would cut off the undone edit, and there would be nothing
    // left to redo.
    editor.updateView();
    EXPECT_TRUE (history().canRedo());
}

TEST_F (QBSoundEditorTest, BoxesEditTheSoundWithinItsRulesOneStepPerGesture)
{
    // Three values in one gesture make one step. 60 and 80 lie above the crossfade's limit of 50
    // %, so the sound keeps 0.5 and the box is put back to 50.
    EXPECT_EQ (stepsRecordedBy ([&] { dragTo (editor.crossfadeBox.slider, { 30.0, 60.0, 80.0 }); }), 1);
    EXPECT_FLOAT_EQ (sound->loopCrossfade.load(), 0.5f);
    EXPECT_EQ (editor.crossfadeBox.slider.getValue(), 50.0);

    dragTo (editor.fadeOutBox.slider, { 40.0 });
    // The two fades may not add up to more than the whole: a fade-in of 70 % leaves 30 %, so the
    // earlier fade-out of 40 % is pushed down to that.
    dragTo (editor.fadeInBox.slider, { 70.0 });
    EXPECT_NEAR (sound->fadeIn.load(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (sound->fadeOut.load(), 0.3f, 1.0e-6f);
    EXPECT_NEAR (editor.fadeOutBox.slider.getValue(), 30.0, 1.0e-4);

    // The velocity range keeps its span of 9: the low end goes back to 10.
    dragTo (editor.velocityBox.lowSlider, { 10.0 });
    dragTo (editor.velocityBox.highSlider, { 100.0 });
    // 95 against a high end of 100 is a span of 5, less than the 9 required.
    dragTo (editor.velocityBox.lowSlider, { 95.0 });
    EXPECT_EQ (sound->getVelocityRangeLow(), 10);
    EXPECT_EQ (editor.velocityBox.lowSlider.getValue(), 10.0);

    // A typed value (no drag around it) is a step of its own; the tempo is none.
    EXPECT_EQ (stepsRecordedBy ([&] { editor.tuneBox.slider.setValue (-7.0, juce::sendNotificationSync); }), 1);
    EXPECT_EQ (sound->tune.load(), -7);
    EXPECT_EQ (stepsRecordedBy ([&] { editor.tempoBox.slider.setValue (90.0, juce::sendNotificationSync); }), 0);
    EXPECT_EQ (sound->getSampleLayer (0).getTempo(), 90);

    // The boxes hold percent and the sound holds fractions, so 20 has to arrive as 0.2. The values
    // nest, with the loop from 30 to 70 inside 20 to 80, so no box is held back by another.
    const std::pair<juce::Slider*, std::function<float()>> fractions[] {
        { &editor.startBox.slider, [&] { return sound->getStartPosition(); } },
        { &editor.endBox.slider, [&] { return sound->getEndPosition(); } },
        { &editor.loopStartBox.boxSlider, [&] { return sound->getLoopStart(); } },
        { &editor.loopEndBox.boxSlider, [&] { return sound->getLoopEnd(); } },
    };
    const double values[] { 20.0, 80.0, 30.0, 70.0 };

    for (size_t i = 0; i < std::size (fractions); ++i)
    {
        EXPECT_EQ (stepsRecordedBy ([&] { dragTo (*fractions[i].first, { values[i] }); }), 1) << i;
        EXPECT_NEAR (fractions[i].second(), values[i] / 100.0, 1.0e-4) << i;
    }
}

TEST_F (QBSoundEditorTest, PlaybackModesSwitchTogetherAndRepitchingWaitsForShortSamples)
{
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.legacyButton); }), 1);
    EXPECT_EQ (sound->repitchMode.load(), 0);
    EXPECT_EQ (editor.loopEndBox.maxBeats, 8) << "four seconds at 120 bpm";
    EXPECT_TRUE (editor.legacyButton.getToggleState());
    EXPECT_FALSE (editor.speedList.isEnabled());
    EXPECT_FALSE (editor.formantAButton.isEnabled());

    // One click sets tempo sync, repitching and loop sync together and still makes a single step,
    // so one undo covers the whole switch.
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.syncButton); }), 1);
    EXPECT_TRUE (sound->tempoSync.load());
    EXPECT_EQ (sound->repitchMode.load(), 1);
    EXPECT_TRUE (sound->getLoopPositionSync());
    EXPECT_TRUE (editor.repitchButton.getToggleState());
    EXPECT_FALSE (editor.legacyButton.getToggleState());
    EXPECT_TRUE (editor.loopEndBox.isSyncMode());
    // A loop over the whole sample ends past its eighth beat: "MAX".
    EXPECT_EQ (editor.loopEndBox.boxSlider.getValue(), 9.0);
    EXPECT_EQ (editor.loopEndBox.boxSlider.getTextFromValue (editor.loopEndBox.boxSlider.getValue()), "MAX");
    dragTo (editor.loopEndBox.boxSlider, { 6.0 });
    // Six beats are one bar of four and two more; counted from one, that reads as bar 2, beat 3.
    EXPECT_EQ (editor.loopEndBox.boxSlider.getTextFromValue (editor.loopEndBox.boxSlider.getValue()), "2.3");
    EXPECT_TRUE (editor.speedList.isEnabled());
    EXPECT_TRUE (editor.formantAButton.getToggleState());

    clickOn (editor.formantBButton);
    EXPECT_EQ (sound->formantMode.load(), 1);
    EXPECT_TRUE (editor.formantBButton.getToggleState());
    EXPECT_FALSE (editor.formantAButton.getToggleState());

    // Going back to legacy also turns off the two syncs that SYNC switched on, again as one step.
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.legacyButton); }), 1);
    EXPECT_FALSE (sound->tempoSync.load());
    EXPECT_FALSE (sound->getLoopPositionSync());
    EXPECT_EQ (sound->repitchMode.load(), 0);
    EXPECT_FALSE (editor.formantBButton.isEnabled());

    // A sample over 60 seconds: no repitching, said so; SYNC still syncs its tempo.
    auto* longSound = load ("long.wav", 61 * 44100, 120);
    editor.updateView();
    // 61 x 44100 frames are 61 seconds, just over the limit that the tooltip gives.
    EXPECT_FALSE (editor.repitchButton.isEnabled());
    EXPECT_EQ (editor.repitchButton.getTooltip(), "Available for samples up to 60 seconds");
    clickOn (editor.syncButton);
    EXPECT_TRUE (longSound->tempoSync.load());
    EXPECT_EQ (longSound->repitchMode.load(), 0);

    list().setSelectSound (sound, false);
    EXPECT_TRUE (editor.repitchButton.isEnabled()) << "the selection refreshes the editor";
    EXPECT_EQ (editor.repitchButton.getTooltip(), "");
}

TEST_F (QBSoundEditorTest, ResetIsOneStepAndKeepsTheMappingAndTheZoom)
{
    // Direct writes to the sound set values away from the defaults without going through the
    // editor. The zoom and the lowest velocity are changed too, because the reset has to leave
    // those two alone.
    sound->volume = 40;
    sound->tune = 5;
    sound->loop = true;
    sound->speedFactor = 2.0;
    sound->zoomLeft = 0.2f;
    sound->setStartPosition (0.3f);
    list().setMappedVelocityMin (20);

    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.resetButton); }), 1);
    EXPECT_EQ (sound->volume.load(), 100);
    EXPECT_EQ (sound->tune.load(), 0);
    EXPECT_FALSE (sound->loop.load());
    EXPECT_EQ (sound->speedFactor.load(), 1.0);
    EXPECT_EQ (sound->getStartPosition(), 0.0f);
    EXPECT_EQ (sound->getVelocityRangeLow(), 20);
    EXPECT_EQ (sound->zoomLeft.load(), 0.2f);
    EXPECT_EQ (editor.volumeBox.slider.getValue(), 100.0);
    EXPECT_EQ (editor.loopButton.getButtonText(), "LOOP OFF");
}

TEST_F (QBSoundEditorTest, ZoomButtonsAndTheWheelChangeOnlyTheCurrentSoundsView)
{
    // The listener counts through a reference, so the test can set the number back to 0 in
    // between. It is removed at the end, because the sound list outlives it.
    int notifications = 0;
    struct Counter : QBSoundsManager::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void soundSettingsChanged (QBSamplerSound*) override    { ++count; }
    } counter (notifications);
    list().addListener (&counter);

    // "-" at the widest view keeps it, but still tells.
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.zoomOutButton); }), 0);
    EXPECT_EQ (sound->zoomLeft.load(), 0.0f);
    EXPECT_EQ (sound->zoomRight.load(), 1.0f);
    EXPECT_EQ (notifications, 2);

    // Zooming in moves each edge inwards by 0.05, from 0 and 1 to 0.05 and 0.95.
    clickOn (editor.zoomInButton);
    EXPECT_FLOAT_EQ (sound->zoomLeft.load(), 0.05f);
    EXPECT_FLOAT_EQ (sound->zoomRight.load(), 0.95f);
    EXPECT_FLOAT_EQ (editor.zoomBar.getStart(), 0.05f);

    // "+" where it would leave no more than 0.05 does nothing.
    sound->zoomLeft = 0.4f;
    sound->zoomRight = 0.5f;
    notifications = 0;
    // Another step would give 0.45 to 0.45, a view without any width, so the click is ignored and
    // listeners hear nothing.
    clickOn (editor.zoomInButton);
    EXPECT_EQ (notifications, 0);
    EXPECT_EQ (sound->zoomLeft.load(), 0.4f);

    // The wheel: up zooms in, a purely sideways movement zooms out.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.0f;
    wheel.deltaX = 0.3f;
    // The view from 0.4 to 0.5 widens by 0.05 on both sides, to 0.35 and 0.55. The upward movement
    // further down takes the same step back.
    editor.mouseWheelMove (mouseEvent (editor, leftButton), wheel);
    EXPECT_FLOAT_EQ (sound->zoomLeft.load(), 0.35f);
    EXPECT_FLOAT_EQ (sound->zoomRight.load(), 0.55f);

    wheel.deltaY = 0.2f;
    EXPECT_EQ (stepsRecordedBy ([&] { editor.mouseWheelMove (mouseEvent (editor, leftButton), wheel); }), 0);
    EXPECT_FLOAT_EQ (sound->zoomLeft.load(), 0.4f);
    list().removeListener (&counter);
}

TEST_F (QBSoundEditorTest, FollowsEditsMadeElsewhereAndShowsNothingWithoutASound)
{
    // These edits go to the sound list and no updateView() follows, so the controls can only
    // change through its notifications.
    list().setSoundVolume (64);
    list().setLoopActive (true);
    list().setReverseActive (true);
    EXPECT_EQ (editor.volumeBox.slider.getValue(), 64.0);
    EXPECT_TRUE (editor.loopButton.getToggleState());
    EXPECT_EQ (editor.loopButton.getButtonText(), "LOOP ON");
    EXPECT_TRUE (editor.reverseButton.getToggleState());
    EXPECT_EQ (editor.sampleNameLabel.getText(), "loop.wav");

    // A click beside a loop box's number switches loop sync, as one step.
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.loopStartBox); }), 1);
    EXPECT_TRUE (sound->getLoopPositionSync());
    EXPECT_TRUE (editor.loopEndBox.isSyncMode());

    list().unSelectAllSounds();
    editor.updateView();
    EXPECT_FALSE (editor.syncButton.isEnabled());
    EXPECT_FALSE (editor.tempoBox.isEnabled());
    EXPECT_FALSE (editor.zoomBar.isVisible());
    EXPECT_FALSE (editor.sampleNameLabel.isVisible());
    // The click still reaches the handler, which has no sound to zoom and must end without
    // recording a step.
    EXPECT_EQ (stepsRecordedBy ([&] { clickOn (editor.zoomInButton); }), 0);
}

// Beats are frames / rate x tempo / 60, rounded down: 176400 / 44100 x 2 = 8, and one frame less
// falls just short and gives 7. A zero length, rate or tempo gives 0, which also keeps the rate
// from being divided by when it is zero.
TEST_F (QBSoundEditorTest, BeatsOfASampleLayerNeedARateALengthAndATempo)
{
    EXPECT_EQ (QBSoundEditor::maxBeatsFor (fourSeconds, 44100.0, 120), 8);
    EXPECT_EQ (QBSoundEditor::maxBeatsFor (fourSeconds - 1, 44100.0, 120), 7);
    EXPECT_EQ (QBSoundEditor::maxBeatsFor (0, 44100.0, 120), 0);
    EXPECT_EQ (QBSoundEditor::maxBeatsFor (fourSeconds, 0.0, 120), 0);
    EXPECT_EQ (QBSoundEditor::maxBeatsFor (fourSeconds, 44100.0, 0), 0);
}
} // namespace
