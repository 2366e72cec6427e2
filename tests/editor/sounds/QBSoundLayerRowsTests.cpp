// The sound editor's round-robin and sample-layer rows in a real instance: the buttons each
// refresh builds, their clicks and long presses, the order lists, the sample chooser and the
// blinks on the shared animator.

#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/qbr/Animator.h"
#include "editor/sounds/QBSoundEditor.h"
#include "editor/sounds/QBSoundLayerRows.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TemporaryHome.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// Fixture that puts the real sound editor in a window on a real processor. Tests change the sound
// list, which refreshes the rows, then release buttons by hand or call the list's listeners, and
// read back both the widgets and the list. Time is never waited for: holds are backdated and
// animation ticks are called directly.
class SoundLayerRowsTest : public ::testing::Test
{
protected:
    SoundLayerRowsTest()
    {
        // The editor is pointed at layer 0, the same layer list() reads, before its first
        // updateView(), so the rows under test and the sounds the tests change belong together.
        manager().setSoundEditorLayer (0);
        window.addAndMakeVisible (editor);
        // The pixel positions in the layout checks follow from this 1000 by 300 size; for example,
        // 13 % of the width is 130.
        editor.setBounds (0, 0, 1000, 300);
        editor.updateView();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBSoundsManager& list()         { return manager().getLayer (0).getSamplerEngine().getSounds(); }
    QBActionManager& history()      { return manager().getActionManager(); }
    QBSoundLayerRows& rows()        { return editor.layerRows; }

    juce::File sampleFile (const juce::String& name)
    {
        return samplertest::writeConstantWav (folder.folder.getChildFile (name), 4410, 0.25f);
    }

    /** A sound over its own sample file, selected. */
    QBSamplerSound* load (const juce::String& name, int roundRobinLayer = 0)
    {
        // The new sound becomes the only selected one, because the false passed to setSelectSound
        // replaces the selection. A test that needs two selected sounds has to add the other again
        // with true. A failed load is only recorded by EXPECT_NE and does not end the test.
        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (sampleFile (name)), 120 });
        auto* made = list().loadSoundFromFile (settings, 0, roundRobinLayer, false, false, false);
        EXPECT_NE (made, nullptr);
        list().setSelectSound (made, false);
        return made;
    }

    // Only ever adds layers: a count at or below the present one changes nothing. Tables of cases
    // must therefore go upwards, or clear the list between cases.
    void setRoundRobinLayers (int count)
    {
        while (list().getRoundRobinLayerCount() < count)
            list().addRoundRobinLayer();
    }

    // Returns the captions in vector order, which is left to right for the round-robin row but
    // right to left for the sample-layer row. One comparison then covers the count, the order and
    // the presence of "+".
    static juce::StringArray texts (const std::vector<std::unique_ptr<QBTextButton>>& row)
    {
        juce::StringArray shown;

        for (auto& button : row)
            shown.add (button->getButtonText());

        return shown;
    }

    /** A release of `button` after holding it for `heldMs`. */
    static void release (QBTextButton& button, int heldMs)
    {
        const auto at = button.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The press time is set heldMs before the event time, so a 1500 ms hold is tested at once.
        // Press and release share one position and the drag flag is false, so the event can't pass
        // for a drag.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, leftButton,
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &button, &button, now, at,
                                  now - juce::RelativeTime::milliseconds (heldMs), 1, false);
        // The handler is called directly, with no mouseDown before it. It may make the row build
        // new buttons, so callers fetch a button again after a release instead of keeping the
        // reference.
        button.mouseUp (e);
    }

    // The qualified name is needed: inside the class this one-argument member hides the
    // framework's function of the same name.
    int stepsRecordedBy (const std::function<void()>& act)     { return WidgetTest::stepsRecordedBy (history(), act); }

    // Steps the animator by hand, so a fade moves by an exact number of frames whatever the speed
    // of the machine.
    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            animator->timerCallback();
    }

    // Order matters from here on, as members are built downwards and destroyed upwards. JUCE must
    // be up before any component exists, the temporary home comes before the processor, and the
    // editor goes before the window it sits in and the processor whose manager it points to.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryHome home;
    ziptest::ScratchFolder folder;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1000, 300 };
    QBSoundEditor editor { &processor->getManager() };
    // Holds the shared instance for the whole test, so tick() drives the same animator that the
    // rows use.
    std::shared_ptr<qbr::Animator> animator = qbr::Animator::getShared();
};

//==============================================================================
struct RoundRobinRowCase
{
    int layers;
    juce::StringArray texts;
    // Also selects the expected alpha: 1.0 when enabled, disabledAlpha otherwise.
    bool modeListEnabled;
};

TEST_F (SoundLayerRowsTest, TheRoundRobinRowShowsOneButtonPerLayerAndAPlusUpToEight)
{
    // The counts rise because setRoundRobinLayers can't lower them. At 8 layers the "+" is gone,
    // so the row still holds 8 buttons and not 9.
    const RoundRobinRowCase cases[] {
        { 1, { "1", "+" }, false },
        { 2, { "1", "2", "+" }, true },
        { 8, { "1", "2", "3", "4", "5", "6", "7", "8" }, true },
    };

    for (const auto& c : cases)
    {
        setRoundRobinLayers (c.layers);
        list().setCurrentRoundRobinLayer (0);

        EXPECT_EQ (texts (rows().roundRobinButtons), c.texts) << c.layers;
        EXPECT_TRUE (rows().roundRobinButtons[0]->getToggleState()) << "the current layer is on";
        // With one layer this is the "+", with more it is layer 2; neither may be on while layer 1
        // is current.
        EXPECT_FALSE (rows().roundRobinButtons[1]->getToggleState());
        EXPECT_EQ (rows().roundRobinModeList.isEnabled(), c.modeListEnabled) << c.layers;
        // JUCE stores a component's alpha in 8 bits, in steps of 1/255 or about 0.004, so an exact
        // comparison could fail through rounding alone.
        EXPECT_NEAR (rows().roundRobinModeList.getAlpha(), c.modeListEnabled ? 1.0f : QBSoundLayerRows::disabledAlpha, 0.005);
    }

    // The buttons are squares of the bottom row's height, left to right from 13 % of the width,
    // then a third of a button and the order list five buttons wide.
    const auto& buttons = rows().roundRobinButtons;
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (130, 273, 18, 18));
    EXPECT_EQ (buttons[7]->getX(), 130 + 7 * 18);
    // The last case left 8 buttons of 18 pixels: 130 + 144 + 6 gives x = 280, and five button
    // widths give 90.
    EXPECT_EQ (rows().roundRobinModeList.getBounds(), juce::Rectangle<int> (130 + 8 * 18 + 6, 273, 90, 18));
}

TEST_F (SoundLayerRowsTest, PlusAddsALayerAfterTheLastAndMakesItCurrentWithoutAnUndoStep)
{
    load ("a.wav");
    setRoundRobinLayers (3);
    // The middle layer is current, so a new layer at index 3 shows that "+" appends after the last
    // layer and not after the current one, which would give index 2.
    list().setCurrentRoundRobinLayer (1);
    // Selected just before the click, so that the count of 0 afterwards shows that adding a layer
    // clears the selection.
    list().setSelectSound (list().getSound (0), false);
    auto& groups = manager().getLibraryManager().getGroupManager();
    // Brings the group into the untouched state; without it the later isGroupTouched check could
    // pass without the click having done anything.
    groups.setGroupName ({}, 0, false);
    ASSERT_FALSE (groups.isGroupTouched (0));

    EXPECT_EQ (stepsRecordedBy ([&] { release (*rows().roundRobinButtons.back(), 10); }), 0);

    EXPECT_EQ (list().getRoundRobinLayerCount(), 4);
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 3);
    EXPECT_EQ (list().getNumSelectedSounds(), 0);
    EXPECT_TRUE (groups.isGroupTouched (0));
    EXPECT_EQ (texts (rows().roundRobinButtons), juce::StringArray ({ "1", "2", "3", "4", "+" }));
    EXPECT_TRUE (rows().roundRobinButtons[3]->getToggleState());

    // A long press on "+" is a click as well.
    release (*rows().roundRobinButtons.back(), 2000);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 5);
}

struct LongPressCase
{
    // heldMs is the length of the press; expectedCurrent is a zero-based index, as in the sound
    // list.
    int layers, heldMs, expectedLayers, expectedCurrent;
};

TEST_F (SoundLayerRowsTest, APressOfOneAndAHalfSecondsRemovesALayerAndAShorterOneSelectsIt)
{
    const LongPressCase cases[] {
        { 3, 1500, 2, 0 },      // layer 2 of 3 goes; the current first layer stays
        { 3, 1400, 3, 1 },      // only selects
        { 1, 1500, 1, 0 },      // the last layer stays
    };

    for (const auto& c : cases)
    {
        // The last case expects one layer right after a case that ends with three. As the helper
        // only adds, the count has to come down here.
        list().clearSounds();
        setRoundRobinLayers (c.layers);
        list().setCurrentRoundRobinLayer (0);
        // With a single layer, index 1 would be the "+", so the layer's own button at index 0 is
        // pressed instead.
        auto& pressed = *rows().roundRobinButtons[c.layers > 1 ? 1 : 0];

        EXPECT_EQ (stepsRecordedBy ([&] { release (pressed, c.heldMs); }), 0) << c.heldMs;
        EXPECT_EQ (list().getRoundRobinLayerCount(), c.expectedLayers) << c.layers << " " << c.heldMs;
        EXPECT_EQ (list().getCurrentRoundRobinLayer(), c.expectedCurrent) << c.layers << " " << c.heldMs;
        // The extra one is the "+", present because every case stays below eight layers.
        EXPECT_EQ ((int) rows().roundRobinButtons.size(), c.expectedLayers + 1);
    }
}

//==============================================================================
TEST_F (SoundLayerRowsTest, TheSampleLayerRowIsForOneSelectedSound)
{
    // No sound, or two selected: a lone disabled "+", the order list disabled and empty.
    const auto expectLoneDisabledPlus = [this] (const char* why)
    {
        // ASSERT guards the [0] accesses below. It leaves only this lambda, so the test itself
        // goes on.
        ASSERT_EQ (texts (rows().sampleLayerButtons), juce::StringArray ({ "+" })) << why;
        EXPECT_FALSE (rows().sampleLayerButtons[0]->isEnabled()) << why;
        EXPECT_NEAR (rows().sampleLayerButtons[0]->getAlpha(), QBSoundLayerRows::disabledAlpha, 0.005) << why;
        EXPECT_FALSE (rows().sampleLayerModeList.isEnabled()) << why;
        EXPECT_EQ (rows().sampleLayerModeList.getText(), "") << why;
    };

    expectLoneDisabledPlus ("no sound");
    auto* first = load ("a.wav");
    // Set while only the first sound is selected, so order 2 belongs to it. It must show again
    // once that sound is the single selection, although the list was empty in between.
    list().setSampleRoundRobinMode (2);
    load ("b.wav");
    list().setSelectSound (first, true);
    expectLoneDisabledPlus ("two selected");

    list().setSelectSound (first, false);
    EXPECT_EQ (texts (rows().sampleLayerButtons), juce::StringArray ({ "1", "+" }));
    EXPECT_TRUE (rows().sampleLayerButtons[1]->isEnabled());
    EXPECT_FALSE (rows().sampleLayerModeList.isEnabled()) << "one layer has no order";
    EXPECT_EQ (rows().sampleLayerModeList.getSelectedItemIndex(), 2);

    list().addSampleLayer (QBSampleLocation::fromFile (sampleFile ("c.wav")));
    EXPECT_EQ (texts (rows().sampleLayerButtons), juce::StringArray ({ "1", "2", "+" }));
    EXPECT_TRUE (rows().sampleLayerButtons[1]->getToggleState()) << "the added layer is current";
    EXPECT_TRUE (rows().sampleLayerModeList.isEnabled());
    EXPECT_NEAR (rows().sampleLayerModeList.getAlpha(), 1.0f, 0.005);

    // Right to left from the right end of the row, the first layer rightmost.
    EXPECT_EQ (rows().sampleLayerButtons[0]->getRight(), 130 + 618);
    // The row ends at 748, so the second button ends one width further left, at 730.
    EXPECT_EQ (rows().sampleLayerButtons[1]->getRight(), 130 + 618 - 18);

    // A click chooses a layer, a long press removes one; neither is an undo step.
    EXPECT_EQ (stepsRecordedBy ([&] { release (*rows().sampleLayerButtons[0], 10); }), 0);
    // Adding the layer had made index 1 current, so 0 can only come from this click.
    EXPECT_EQ (first->selectedSampleLayer.load(), 0);
    EXPECT_EQ (stepsRecordedBy ([&] { release (*rows().sampleLayerButtons[1], 1500); }), 0);
    EXPECT_EQ (first->getNumLoadedSampleLayers(), 1);
    EXPECT_EQ (texts (rows().sampleLayerButtons), juce::StringArray ({ "1", "+" }));
}

TEST_F (SoundLayerRowsTest, PlusAsksForASampleInTheBrowseFolderAndAddsItAsALayer)
{
    std::vector<QBFileChooser::Request> asked;
    QBFileChooser::ResultCallback answer;
    // Stands in for the real file dialog while in scope: it records the request and keeps the
    // callback, so the test can answer later, first as cancelled and then with a file.
    QBFileChooser::ScopedLauncher launcher ([&] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback callback)
                                            {
                                                asked.push_back (request);
                                                answer = std::move (callback);
                                            });

    // The disabled "+" of an empty row asks nothing.
    release (*rows().sampleLayerButtons[0], 10);
    EXPECT_TRUE (asked.empty());

    auto* sound = load ("a.wav");
    const auto browseFolder = folder.folder.getChildFile ("browse");
    manager().setSampleBrowseFolder (browseFolder);
    release (*rows().sampleLayerButtons.back(), 10);

    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "PLEASE SELECT A SAMPLE...");
    EXPECT_EQ (asked[0].initialFileOrDirectory, browseFolder);
    EXPECT_EQ (asked[0].filePatterns, list().getSampleFileWildcard());
    EXPECT_EQ (asked[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // Cancelled: nothing; chosen: a second layer, the browse folder unchanged.
    answer (juce::URL());
    EXPECT_EQ (sound->getNumLoadedSampleLayers(), 1);
    // This file lies in the scratch folder itself, not in its "browse" child, so the last check
    // would notice if choosing a file moved the browse folder.
    answer (juce::URL (sampleFile ("b.wav")));
    EXPECT_EQ (sound->getNumLoadedSampleLayers(), 2);
    EXPECT_EQ (sound->selectedSampleLayer.load(), 1);
    EXPECT_EQ (manager().getSampleBrowseFolder(), browseFolder);
}

//==============================================================================
TEST_F (SoundLayerRowsTest, TheRoundRobinOrderIsOneUndoStepAndTheSampleLayerOrderNone)
{
    auto* sound = load ("a.wav");
    setRoundRobinLayers (2);

    for (int mode : { 1, 2, 0 })
    {
        // The synchronous notification runs the list's handler inside this call, so
        // stepsRecordedBy can count its step and the mode can be read straight after.
        EXPECT_EQ (stepsRecordedBy ([&] { rows().roundRobinModeList.setSelectedItemIndex (mode, juce::sendNotificationSync); }), 1);
        EXPECT_EQ (list().getRoundRobinMode(), mode);
    }

    // Index -1 clears the choice in JUCE. The loop ended on mode 0, so the mode must still be 0
    // afterwards.
    EXPECT_EQ (stepsRecordedBy ([&] { rows().roundRobinModeList.setSelectedItemIndex (-1, juce::sendNotificationSync); }), 0);
    EXPECT_EQ (list().getRoundRobinMode(), 0) << "nothing chosen is no order";

    list().setSelectSound (sound, false);
    // The sound has one sample layer, so the user would find this list disabled; setting it from
    // code still reaches the handler.
    EXPECT_EQ (stepsRecordedBy ([&] { rows().sampleLayerModeList.setSelectedItemIndex (1, juce::sendNotificationSync); }), 0);
    EXPECT_EQ (sound->getSampleLayerOrder(), 1);

    EXPECT_EQ (rows().roundRobinModeList.getItemText (1), "RANDOM NON-REP");
    // Item ids are the index plus one, because JUCE keeps id 0 for "nothing selected".
    EXPECT_EQ (rows().roundRobinModeList.getItemId (2), 3);
}

//==============================================================================
TEST_F (SoundLayerRowsTest, BlinksFadeBackToTheFactoryLookInTwentyTicksAndStop)
{
    load ("a.wav");
    setRoundRobinLayers (2);
    // Taken after the layers are added, since each refresh builds new buttons. Nothing up to the
    // last use of this reference may refresh the row.
    auto& button = *rows().roundRobinButtons[1];
    list().getListeners().call (&QBSoundsManager::Listener::blinkRoundRobinLayer, 1);
    list().getListeners().call (&QBSoundsManager::Listener::blinkRoundRobinLayer, 7);   // no such button
    list().getListeners().call (&QBSoundsManager::Listener::blinkBPMSelector);

    tick (1);
    // The margin grows by 0.25 a tick towards 10: with 19 of 20 ticks left it is 10 - 19 * 0.25 =
    // 5.25. The same 19 goes into blinkColour below.
    EXPECT_FLOAT_EQ (button.marginXPercent, 5.25f);
    EXPECT_FLOAT_EQ (button.marginYPercent, 5.25f);
    EXPECT_EQ (button.fillOnColour, QBSoundLayerRows::blinkColour (QBSoundLayerRows::layerOnColour, 19));
    EXPECT_GT (button.fillColour.getBrightness(), QBSoundLayerRows::layerOffColour.getBrightness());

    // Completes the 20 ticks, after which each value must be exactly the factory one, with no
    // remainder of the blink.
    tick (19);
    EXPECT_FLOAT_EQ (button.marginXPercent, 10.0f);
    EXPECT_EQ (button.fillColour, juce::Colour (0xff2f2e3b));
    EXPECT_EQ (button.fillPressedColour, juce::Colour (0xff2f2e3b));
    EXPECT_EQ (button.fillOnColour, juce::Colour (0xff434153));

    auto& tempo = editor.tempoBox;
    EXPECT_EQ (tempo.plateColour, juce::Colour (0xff1c1c23));
    EXPECT_EQ (tempo.plateBackgroundColour, juce::Colour (0xff25252f));
    EXPECT_FLOAT_EQ (tempo.plateCornerPercent, 13.6f);
    EXPECT_FLOAT_EQ (tempo.titleFontHeightPercent, 40.1f);

    // Stopped: a changed look stays.
    button.marginXPercent = 3.0f;
    tempo.plateCornerPercent = 1.0f;
    tick (1);
    EXPECT_FLOAT_EQ (button.marginXPercent, 3.0f);
    EXPECT_FLOAT_EQ (tempo.plateCornerPercent, 1.0f);

    // A refresh in the middle of a blink ends it with its button.
    list().getListeners().call (&QBSoundsManager::Listener::blinkSampleRoundRobinLayer, 0);
    tick (1);
    // The refresh takes this button out of the row, but the checks below still read it, so it has
    // to outlive its removal. A SafePointer turns null on deletion instead of dangling.
    const juce::Component::SafePointer<QBTextButton> blinking (rows().sampleLayerButtons[0].get());
    EXPECT_FLOAT_EQ (blinking->marginXPercent, 5.25f);
    editor.updateView();
    EXPECT_EQ (blinking->getParentComponent(), nullptr);
    tick (1);
    // The margin is still at its first-tick value; a blink that had gone on would have moved it to
    // 5.5.
    EXPECT_FLOAT_EQ (blinking->marginXPercent, 5.25f);
}
} // namespace
