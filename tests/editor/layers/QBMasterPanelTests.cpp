/*
 * GoogleTest cases that drive the master page through its own controls, the host parameter, state
 * loads and undo, then compare what the page shows with the engine behind it. The fixture holds a
 * second master page beside the editor's own; both work on one manager, so an edit through one
 * control has to reach the engine first and come back from there to the others. Most checks of
 * undo take the history's write index before an action and count the steps added since. The last
 * test leaves the message thread and plays blocks on a thread of its own to count allocations.
 */
#include "LayerStripTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBMainPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBMasterPanel.h"
#include "editor/layers/QBMasterVolume.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBMaster.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessWindow.h"

#include <cmath>
#include <thread>

namespace
{
using namespace WidgetTest;

/** Counts the master's volume notifications. */
struct MasterEvents : QBMaster::Listener
{
    // The value is ignored: the tests ask how often the master called, and read the volume from
    // the master itself.
    void masterVolumeChanged (float) override   { ++volume; }

    int volume = 0;
};

/** An editor open on the master page, and a master page of its own, 800 x 600, in a window. */
class QBMasterPanelTest : public LayerStripTest
{
protected:
    QBMasterPanelTest()
    {
        // The look is set on the window, so the page inherits it as a child unless one of its
        // controls has a look of its own.
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (*small);
        small->setBounds (0, 0, 800, 600);
        // Opens the editor's own master page as well, whose running timer and main page
        // counterpart are checked further down.
        manager().setCurrentEditorPanel (QBEditorPanel::master);
    }

    ~QBMasterPanelTest() override
    {
        // The page goes first, while its window and the look it draws with still exist; then the
        // window lets go of the look.
        small.reset();
        window.setLookAndFeel (nullptr);
    }

    /** A page of its own in a window, so that its stack takes drags as a shown one does. */
    QBMasterPanel& page()                   { return *small; }
    // The chain both pages show. Setting it directly stands for a change that did not come from
    // the page.
    QBAudioProcessorGraph& chain()          { return manager().getMaster().getEffectChain(); }
    // Slots count from 0 here, while the texts of the cases below count from 1: row (2) is "slot
    // 3".
    QBEffectSelector& row (int slot)        { return *page().slotStack->rows[(size_t) slot]; }

    // Adds a modulation of the master volume to one engine. Engines count from 0, and a bypassed
    // modulation is listed but must not count towards the dot.
    void modulate (int engine, float amount, float rangePosition, bool bypassed = false)
    {
        manager().getModulationEngine (engine).addModulationToParamsList ("VOLUME MASTER", QBModulationParameter (amount, rangePosition, bypassed), true);
    }

    /** A drag of the row of `slot` by its handle, `dy` pixels down, and its release. */
    void dragRow (int slot, int dy)
    {
        // The events go straight to the stack with the row as their component, so the positions
        // are in the row's coordinates, not the stack's.
        auto& stack = *page().slotStack;
        auto& dragged = row (slot);
        // The handle is hit 5 pixels from the row's left edge at half its height. The press
        // position goes along with the later events too, so that the distance dragged is `dy`.
        const juce::Point<float> from (5.0f, (float) dragged.getHeight() / 2.0f), to = from.translated (0.0f, (float) dy);
        stack.mouseDown (mouseEvent (dragged, from, leftButton, from));
        stack.mouseDrag (mouseEvent (dragged, to, leftButton, from, true));
        stack.mouseUp (mouseEvent (dragged, to, leftButton, from, true));
    }

    /** Whether the page itself draws anything but its colour around its middle, where the
        "fx_off" picture goes. */
    bool showsOffPicture()
    {
        auto& p = page();
        // Calling paint directly leaves the child components out, so a visible stack or button
        // cannot be taken for the picture.
        const auto image = draw (p.getWidth(), p.getHeight(), [&p] (juce::Graphics& g) { p.paint (g); });
        const auto middle = juce::Rectangle<int> (0, 0, 60, 60).withCentre (p.getLocalBounds().getCentre());
        // The square holds 60 x 60 = 3600 pixels. A bare page has all of them in the theme colour;
        // a single one of another colour means that something was drawn there.
        return countColour (image, middle, QBUI::themeHighlightColour) < middle.getWidth() * middle.getHeight();
    }

    // Members go in reverse order: the page before the window, the window before the look. The
    // page is also built last, when the base fixture already has a manager to give it.
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 800, 600 };
    std::unique_ptr<QBMasterPanel> small = std::make_unique<QBMasterPanel> (manager());
};

TEST_F (QBMasterPanelTest, OnAn800By600PageTheMiddleColumnHoldsTheStackAndTheParameters)
{
    auto& p = *small;
    // The column's parts overlap, which is why their order matters below: the switch spans y 15 to
    // 51 and the stack starts at 41, so 10 rows are shared. The parameters start at 202, 10 below
    // the stack's end at 192, and run to the page's bottom.
    EXPECT_EQ (p.slotStack->getBounds(), juce::Rectangle<int> (286, 41, 227, 151));
    EXPECT_EQ (p.enableButton->getBounds(), juce::Rectangle<int> (286, 0, 227, 600));
    EXPECT_EQ (p.effectParameters->getBounds(), juce::Rectangle<int> (275, 202, 250, 398));
    EXPECT_EQ (p.fxSwitch->getBounds(), juce::Rectangle<int> (341, 15, 112, 36));
    EXPECT_EQ (p.volumeSlider->getBounds(), juce::Rectangle<int> (686, 43, 91, 50));
    // The meter (y 39 to 58) covers the top of the volume slider (y 43 to 93), so it has to be in
    // front of it.
    EXPECT_EQ (p.meter->getBounds(), juce::Rectangle<int> (682, 39, 93, 19));

    // Back to front: the enable button, the volume under the meter, the switch, parameters, stack.
    const std::vector<juce::Component*> order { p.enableButton.get(), p.volumeSlider.get(), p.meter.get(), p.fxSwitch.get(),
                                                p.effectParameters.get(), p.slotStack.get() };
    // The whole list is compared, so a child added later fails here too, not just a changed order.
    EXPECT_EQ (std::vector<juce::Component*> (p.getChildren().begin(), p.getChildren().end()), order);
    // Both flags start as the opposite of what is expected, so the call has to write them for the
    // checks to pass.
    bool takesClicks = true, childrenTakeClicks = false;
    p.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_TRUE (childrenTakeClicks);
    // An opaque component must fill its whole area when it paints, because nothing behind it is
    // drawn.
    EXPECT_TRUE (p.isOpaque());

    EXPECT_EQ (p.fxSwitch->getButtonText(), "MASTER");
    EXPECT_EQ (p.fxSwitch->onText, "FX ON");
    EXPECT_EQ (p.fxSwitch->offText, "FX OFF");
    EXPECT_FLOAT_EQ (p.fxSwitch->textHeightPercent, 34.29f);
    EXPECT_FLOAT_EQ (p.fxSwitch->trackWidthPercent, 22.58f);
    EXPECT_EQ (p.fxSwitch->onColour, juce::Colours::white);
    EXPECT_EQ (p.fxSwitch->offColour, juce::Colours::white);
    // Compared with the chain rather than with a fixed state, so this holds whichever way the
    // chain starts.
    EXPECT_EQ (p.fxSwitch->getToggleState(), chain().isActive());

    auto& volume = *p.volumeSlider;
    EXPECT_EQ (volume.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (volume.getInterval(), 0.001);
    // A skewed range would put 0.5 somewhere other than half way along the slider.
    EXPECT_DOUBLE_EQ (volume.valueToProportionOfLength (0.5), 0.5) << "linear";
    EXPECT_EQ (volume.getComponentID(), "VOLUME MASTER");
    EXPECT_EQ (volume.getTooltip(), "Master Volume");
    EXPECT_DOUBLE_EQ (volume.getDoubleClickReturnValue(), 0.75);
    // Compares addresses: the slider must use the page's own look object and not the one inherited
    // from the window.
    EXPECT_EQ (&volume.getLookAndFeel(), &p.dotLook);
}

TEST_F (QBMasterPanelTest, TheVolumeDotRidesAboveTheMiddleAndKeepsOffTheEnds)
{
    auto& volume = *small->volumeSlider;
    const auto w = (float) volume.getWidth(), h = (float) volume.getHeight();

    for (const auto value : { 0.0, 1.0 })
    {
        // No notification, so the slider is drawn at the new value while the master keeps its
        // volume.
        volume.setValue (value, juce::dontSendNotification);
        // Nearly white pixels that are more than half opaque count as the dot, which leaves out
        // its faint edges.
        const auto dot = boundsOf (snapshot (volume), [] (juce::Colour c) { return c.getAlpha() > 0x80 && c.getBrightness() > 0.9f; });
        // Stops the test here, as an empty rectangle has no centre worth measuring.
        ASSERT_FALSE (dot.isEmpty()) << value;
        // On the 91 x 50 slider the dot's centre must be at x 3.5 for 0 and 87.5 for 1, and at y
        // 25 - 4.14 = 20.86 for both; its height is 3.5.
        const auto expectedX = value == 0.0 ? 3.5f : w - 3.5f;
        EXPECT_NEAR (dot.toFloat().getCentreX(), expectedX, 1.0f) << value;
        EXPECT_NEAR (dot.toFloat().getCentreY(), h * 0.5f - h * 8.28f / 100.0f, 1.0f) << value;
        EXPECT_NEAR ((float) dot.getHeight(), h * 7.0f / 100.0f, 1.5f) << value;
    }
}

TEST_F (QBMasterPanelTest, TheVolumeIsOneStepPerGestureAndBothPagesFollowTheMaster)
{
    auto& master = manager().getMaster();
    auto& volume = *page().volumeSlider;
    auto& mainVolume = *editor->mainPanel->masterVolumeSlider;

    // Taken before the gesture and again before each later one, so that the count covers that
    // gesture alone.
    auto index = history().getWriteIndex();
    volume.mouseDoubleClick (mouseEvent (volume, leftButton));
    EXPECT_FLOAT_EQ (master.getVolume(), 0.75f);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_FLOAT_EQ (hostValue ("VOLUME MASTER"), 0.75f);
    EXPECT_DOUBLE_EQ (mainVolume.getValue(), 0.75) << "the main page follows";

    // A drag on the main page moves the master page's dot, as one step, and the host follows.
    index = history().getWriteIndex();
    const juce::Point<float> from (10.0f, 20.0f), to (60.0f, 20.0f);
    // A press, one move of 50 pixels to the right and a release form one gesture and so must leave
    // one undo step, not one for each event.
    mainVolume.mouseDown (mouseEvent (mainVolume, from, leftButton, from));
    mainVolume.mouseDrag (mouseEvent (mainVolume, to, leftButton, from, true));
    mainVolume.mouseUp (mouseEvent (mainVolume, to, leftButton, from, true));
    EXPECT_EQ (stepsSince (index), 1);
    // Makes sure that the drag did move the volume; otherwise the two checks after it would hold
    // without any change.
    EXPECT_NE (master.getVolume(), 0.75f);
    EXPECT_NEAR (volume.getValue(), master.getVolume(), 1e-6);
    EXPECT_NEAR (hostValue ("VOLUME MASTER"), master.getVolume(), 1e-6);

    // The host moves both without a step; the master's own value is not sent back to it.
    MasterEvents events;
    HostWrites writes;
    // Both listeners are added after the drag, so their counts start from 0 with the host's write
    // below.
    master.addListener (&events);
    hostParameter ("VOLUME MASTER").addListener (&writes);
    index = history().getWriteIndex();

    // This is the call a host makes. JUCE tells the parameter's listeners nothing about it, so a
    // count in `writes` could only come from the value being sent back.
    hostParameter ("VOLUME MASTER").setValue (0.4f);
    EXPECT_NEAR (volume.getValue(), 0.4, 1e-6);
    EXPECT_NEAR (mainVolume.getValue(), 0.4, 1e-6);
    EXPECT_EQ (events.volume, 1);

    // The slider moved onto the master's own value calls no listener and writes no host value.
    volume.setValue (0.9, juce::dontSendNotification);
    // The silent move to 0.9 makes this a real change for the slider, which would otherwise return
    // early without calling anyone. The handler then runs, finds the master already at 0.4 and
    // must stop there.
    volume.setValue (0.4, juce::sendNotificationSync);
    EXPECT_EQ (events.volume, 1);
    EXPECT_EQ (writes.count, 0);
    EXPECT_EQ (stepsSince (index), 0);

    {
        // The standalone program has no host to tell.
        const QBProgramKind::ScopedOverride standalone (true);
        // The override lasts until the end of this block. The volume still has to reach the
        // master, but the count of host writes stays at 0.
        volume.setValue (0.2, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (master.getVolume(), 0.2f);
        EXPECT_EQ (writes.count, 0);
    }

    // Both listeners are locals, while the master and the parameter live on, so they must be
    // removed before the test returns.
    hostParameter ("VOLUME MASTER").removeListener (&writes);
    master.removeListener (&events);
}

TEST_F (QBMasterPanelTest, WithTheEffectsOffAClickInTheMiddleColumnTurnsThemOnInOneStep)
{
    auto& p = page();
    // Switched off on the chain, not through the page, so the page has to learn of it from the
    // chain's notification.
    chain().setActive (false);
    EXPECT_FALSE (p.slotStack->isVisible());
    EXPECT_FALSE (p.effectParameters->isVisible());
    EXPECT_TRUE (p.enableButton->isVisible());
    EXPECT_FALSE (p.fxSwitch->getToggleState());
    EXPECT_TRUE (showsOffPicture());

    // The middle column below the switch takes the click; beside it the page takes none.
    const auto middle = p.enableButton->getBounds();
    // These look up which component a click at a point would reach. The button fills the column
    // from the top, so the switch is found at its own centre because it lies in front.
    EXPECT_EQ (p.getComponentAt (middle.getCentre()), p.enableButton.get());
    EXPECT_EQ (p.getComponentAt (p.fxSwitch->getBounds().getCentre()), p.fxSwitch.get());
    // Half way between the left edge and the column, at (143, 300), there is no child, and the
    // page itself refuses clicks, so nothing is found.
    EXPECT_EQ (p.getComponentAt (juce::Point<int> (middle.getX() / 2, p.getHeight() / 2)), nullptr);

    const auto index = history().getWriteIndex();
    click (*p.enableButton, leftButton);
    EXPECT_TRUE (chain().isActive());
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_TRUE (p.fxSwitch->getToggleState());
    EXPECT_TRUE (p.slotStack->isVisible());
    EXPECT_TRUE (p.effectParameters->isVisible());
    EXPECT_FALSE (p.enableButton->isVisible());
    EXPECT_FALSE (showsOffPicture());

    // With the effects on the button changes nothing: the switch is on already.
    const auto afterClick = history().getWriteIndex();
    // The button is hidden by now, so its handler is called directly.
    p.enableButton->onClick();
    EXPECT_TRUE (chain().isActive());
    EXPECT_EQ (stepsSince (afterClick), 0);

    // The switch turns them off again as a step of its own, and its thumb glides.
    click (*p.fxSwitch, leftButton);
    // Since `afterClick` there was the button's call, which left no step, and this click, so
    // exactly one step is expected.
    EXPECT_FALSE (chain().isActive());
    EXPECT_EQ (stepsSince (afterClick), 1);
    // The glide runs on a timer, so right after the click the timer must still be running,
    // although the chain has already changed.
    EXPECT_TRUE (p.fxSwitch->isTimerRunning());

    // Takes back the switch's step, the last one, so the effects are on again and the stack
    // returns.
    history().undo();
    EXPECT_TRUE (chain().isActive());
    EXPECT_TRUE (p.slotStack->isVisible());
}

TEST_F (QBMasterPanelTest, TheRowsEditTheMasterChainAsOneStepEachAndThePageShowsIt)
{
    chain().rebuildSlots (0, effectChorus, true);
    // Gives the chorus a setting that its copy can be checked for at the end.
    chain().setParameterValue (0, "DEPTH", 0.3f, false, false);

    // `types` and `selected` describe the whole chain after the action, not just the slot it
    // touched.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<int> types;
        int selected;
        bool slot0On;
    };

    // The order matters, as each case starts from the chain the one before it left. The drop
    // copies the chorus from slot 1 to slot 4 and keeps the original. The drag then moves that
    // original, still switched off, below the empty slot 2; the empty slot moves up to slot 1 and
    // is on, hence the `true` in the last case.
    const Case cases[] {
        { "a delay chosen in slot 3", [&] { row (2).typeMenu.setSelectedId (1 + effectDelay, juce::sendNotificationSync); },
          { effectChorus, effectEmpty, effectDelay, effectEmpty }, 2, true },
        { "slot 1 switched off", [&] { click (row (0).activeButton, leftButton); },
          { effectChorus, effectEmpty, effectDelay, effectEmpty }, 2, false },
        { "slot 1 selected", [&] { row (0).nameButton.onClick(); },
          { effectChorus, effectEmpty, effectDelay, effectEmpty }, 0, false },
        { "slot 1 dropped on slot 4", [&] { row (3).nameButton.itemDropped ({ row (0).getDragDescription(), &row (0).nameButton, {} }); },
          { effectChorus, effectEmpty, effectDelay, effectChorus }, 3, false },
        { "slot 1 dragged below slot 2", [&] { dragRow (0, row (0).getHeight() + 5); },
          { effectEmpty, effectChorus, effectDelay, effectChorus }, 1, true },
    };

    for (const auto& c : cases)
    {
        const auto index = history().getWriteIndex();
        c.act();
        // Selecting a slot is an undo step as well, like an edit of its effect.
        EXPECT_EQ (stepsSince (index), 1) << c.what;

        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ (chain().getSlotType (slot), c.types[(size_t) slot]) << c.what << ", slot " << slot;
            // Menu ids are the type plus 1, because a JUCE combo box uses id 0 for "nothing
            // selected".
            EXPECT_EQ (row (slot).typeMenu.getSelectedId(), c.types[(size_t) slot] + 1) << c.what << ", slot " << slot;
            EXPECT_EQ (row (slot).isSelected, slot == c.selected) << c.what << ", slot " << slot;
        }

        EXPECT_EQ (chain().getSelectedSlot(), c.selected) << c.what;
        EXPECT_EQ (chain().isSlotBypassed (0), ! c.slot0On) << c.what;
        // The parameters below the stack must show the type of the selected slot, so they change
        // with a selection as well as with an edit.
        EXPECT_EQ (page().effectParameters->getEffectType(), c.types[(size_t) c.selected]) << c.what;
    }

    // After the drag the original is at index 1 and its copy at index 3.
    EXPECT_EQ (chain().getSlotElement (3)->getStringAttribute ("DEPTH"), chain().getSlotElement (1)->getStringAttribute ("DEPTH"))
        << "the copy took the settings along";
}

TEST_F (QBMasterPanelTest, EveryControlFollowsTheEngineWhateverChangedItAndLayerChainsAreIgnored)
{
    auto& p = page();
    auto& master = manager().getMaster();
    chain().rebuildSlots (1, effectLimiter, true);
    // Taken after the chain is set up, so the check below covers the load alone.
    const auto before = history().getWriteIndex();

    // A state load (as a host restores one): volume, switch, rows and parameters follow.
    juce::XmlElement stored ("State");
    // The saved state is altered and loaded back. `stored` owns the elements, so `element` and
    // `effects` stay valid for the second load further down.
    master.saveToXml (stored);
    auto* element = stored.getChildByName ("Master");
    element->setAttribute ("volume", 0.3);
    auto* effects = element->getChildByName ("Effects");
    effects->setAttribute ("active", 0);
    master.loadFromXml (element);

    EXPECT_NEAR (p.volumeSlider->getValue(), 0.3, 1e-6);
    EXPECT_FALSE (p.fxSwitch->getToggleState());
    EXPECT_FALSE (p.slotStack->isVisible());
    EXPECT_TRUE (p.enableButton->isVisible());
    // A load must not be recorded as an edit, or undo would step back into the state before it.
    EXPECT_EQ (stepsSince (before), 0);

    // An undo of a page edit.
    effects->setAttribute ("active", 1);
    // Loads the same state with the effects on, which brings the stack back for the edit that
    // follows.
    master.loadFromXml (element);
    row (3).typeMenu.setSelectedId (1 + effectPhaser, juce::sendNotificationSync);
    EXPECT_EQ (p.effectParameters->getEffectType(), effectPhaser);
    // Slot 4 becomes empty again, whose menu id is 1, and the selection returns to slot 2 with the
    // limiter. The undo therefore restores the selection along with the type.
    history().undo();
    EXPECT_EQ (row (3).typeMenu.getSelectedId(), 1);
    EXPECT_TRUE (row (1).isSelected);
    EXPECT_EQ (p.effectParameters->getEffectType(), effectLimiter);

    // A layer's chain changing or selecting leaves the page as it is.
    row (0).typeMenu.setSelectedId (1 + effectReverb, juce::dontSendNotification);
    // The menu was just set without a notification and so disagrees with the master's chain. It
    // serves as a marker: if the page refreshed its rows because of the layer, the reverb would be
    // gone from it.
    auto& layerChain = manager().getLayer (0).getEffectChain();
    layerChain.setActive (false);
    layerChain.rebuildSlots (2, effectDelay, true);
    // Calls the page's listener method with the layer's chain, to show that it checks which chain
    // is calling before it selects slot 1.
    p.selectedSlotChanged (&layerChain, 0);
    EXPECT_EQ (row (0).typeMenu.getSelectedId(), 1 + effectReverb);
    EXPECT_TRUE (row (1).isSelected);
    EXPECT_TRUE (p.slotStack->isVisible());
    EXPECT_TRUE (p.fxSwitch->getToggleState());
}

TEST_F (QBMasterPanelTest, TheVolumeDotSumsTheEnginesAndRepaintsOnlyOnChange)
{
    auto& p = *small;
    auto& properties = p.volumeSlider->getProperties();
    // With this page's timer stopped, the callbacks made by hand below are its only ticks, and a
    // repaint can be traced to one of them.
    p.stopTimer();
    // The editor's own page keeps its timer: a tick each 41 ms is about 24 a second.
    EXPECT_EQ (editor->masterPanel->getTimerInterval(), 41);

    std::vector<juce::Rectangle<int>> repainted;
    // The slider takes ownership of the recorder, which writes to the local `repainted` and so
    // must be removed before that goes out of scope.
    p.volumeSlider->setCachedComponentImage (new RepaintRecorder (repainted));

    // Unprocessed engines hold the output 0.5: each offset is amount x 0.5 + range position.
    modulate (0, 1.0f, 0.0f);
    // Gives 1.0 x 0.5 + 0.25 = 0.75. With the 0.5 of engine 0 the sum is 1.25, which shows both
    // that the engines are added and that the sum is limited.
    modulate (2, 1.0f, 0.25f);
    p.timerCallback();
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::canDrawModulationProperty], 1.0);
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::modulationValueProperty], 1.0) << "0.5 + 0.75, clamped";
    EXPECT_FALSE (repainted.empty());

    repainted.clear();
    p.timerCallback();
    EXPECT_TRUE (repainted.empty()) << "nothing changed, nothing repainted";

    // Clears the active modulations, so that just the bypassed ones added next are left.
    for (int engine = 0; engine < 4; ++engine)
        manager().getModulationEngine (engine).removeModulationWithName ("VOLUME MASTER");

    modulate (0, 1.0f, 0.0f, true);
    modulate (1, -1.0f, 0.0f, true);
    p.timerCallback();
    // Nothing active is left, so the flag alone hides the dot and the value need not be written
    // again. Had the bypassed pair counted, it would have given 0.5 - 0.5 = 0.
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::canDrawModulationProperty], 0.0);
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::modulationValueProperty], 1.0) << "the last value stays";

    // Deletes the recorder while the vector it writes to still exists.
    p.volumeSlider->setCachedComponentImage (nullptr);
}

TEST_F (QBMasterPanelTest, HostAutomationOfTheVolumeAllocatesNothingOnTheAudioThread)
{
    // The editor is open on this page, so the master has listeners to queue notifications for.
    // The warm-up block's notification wakes the message thread (the framework posts a
    // message); the steady blocks after it only add theirs to the queue, which the message
    // thread then delivers in one go.
    constexpr int blockSize = 512, numBlocks = 48;
    processor->setRateAndBufferSizeDetails (44100.0, blockSize);
    // Preparation, the buffer and the MIDI buffer all come before the counted blocks, so their
    // allocations are not counted.
    processor->prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    auto& parameter = hostParameter ("VOLUME MASTER");
    // Puts a modulation on the volume, so that the blocks also run with the parameter modulated.
    modulate (1, 0.5f, 0.0f);
    const auto before = history().getWriteIndex();
    // Starts at 1, so the test fails if the thread never gets to write its count.
    std::size_t allocations = 1;

    std::thread audioThread ([&]
    {
        const auto block = [&] (int index)
        {
            // Moves between 0.1 and 0.9 and differs from block to block, so the blocks keep giving
            // the master something to notify.
            parameter.setValue (0.5f + 0.4f * std::sin (0.1f * (float) index));
            processor->processBlock (buffer, midi);
        };

        // The warm-up block runs before the counter exists, so what it allocates is left out.
        block (0);
        const ScopedAllocationCounter counter;

        for (int index = 1; index <= numBlocks; ++index)
            block (index);

        // Read while the counter is still alive; the result outlives the thread, as it belongs to
        // the test.
        allocations = counter.count();
    });

    // Waiting here makes it valid to read `allocations`, and it keeps the message thread from
    // delivering anything while the blocks run.
    audioThread.join();
    EXPECT_EQ (allocations, 0u);

    // Both pages show the last value, without a step.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The last block sets 0.5 + 0.4 x sin (4.8), about 0.1015.
    const auto last = manager().getMaster().getVolume();
    EXPECT_NEAR (last, 0.5f + 0.4f * std::sin (0.1f * (float) numBlocks), 1e-6f);
    // The sliders round to their steps, so they may differ from the master by up to one: 0.1015 in
    // steps of 0.001 shows as 0.102.
    EXPECT_NEAR (page().volumeSlider->getValue(), last, QBMasterVolume::interval);
    EXPECT_NEAR (editor->mainPanel->masterVolumeSlider->getValue(), last, QBMasterVolume::interval);
    EXPECT_EQ (stepsSince (before), 0);
    processor->releaseResources();
}
} // namespace
