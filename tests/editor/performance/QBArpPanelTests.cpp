// The arpeggiator page: its layout, its controls and what reaches the engines and the undo
// history, and how it follows the engines.

#include "ArpPageTestSupport.h"

#include "core/QBIdentifiers.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "engine/sampler/QBLayer.h"

namespace
{
using namespace WidgetTest;

/** Counts one engine's notifications of a kind. */
struct SwingCounter : QBArpEngine::Listener
{
    // The value is ignored and equal values count too, so the total tells how often the engine was
    // set, not how often its swing moved.
    void swingChanged (int) override        { ++calls; }
    int calls = 0;
};

// The expected numbers hold for the fixture's page of 1014 x 482 alone; another page size needs
// new ones throughout.
TEST_F (ArpPageTest, ThePageIsLaidOutByItsProportions)
{
    // Bounds are compared in page coordinates, since the sliders sit inside the type and rate
    // column. Some of them overlap: RATE ends at y 432 while SWING starts at 412, and COPY ends at
    // x 936 while PASTE starts at 927.
    const struct { juce::Component* component; juce::Rectangle<int> bounds; const char* what; } cases[] {
        { panel->typeAndRate.get(),             { 5, 0, 253, 482 },     "type and rate" },
        { panel->typeAndRate->rateSlider.get(), { 27, 377, 211, 55 },   "RATE" },
        { panel->typeAndRate->swingSlider.get(),{ 27, 412, 211, 55 },   "SWING" },
        { panel->patternController.get(),       { 297, 96, 336, 27 },   "pattern bar" },
        { panel->sequencerSwitch.get(),         { 665, 97, 92, 25 },    "sequencer switch" },
        { panel->copyButton.get(),              { 881, 92, 55, 37 },    "COPY" },
        { panel->pasteButton.get(),             { 927, 92, 55, 37 },    "PASTE" },
        { panel->stepStrip.get(),               { 297, 149, 667, 24 },  "strip" },
        { panel->lengthSlider.get(),            { 260, 149, 37, 24 },   "length" },
        { panel->lanes[0].get(),                { 268, 206, 725, 81 },  "the open lane" },
        { panel->savePanel.get(),               { 0, 0, 1014, 482 },    "save panel" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (onPage (*c.component), c.bounds) << c.what;

    for (int k = 0; k < 4; ++k)
    {
        // The four columns are 253 wide, so tab 1 starts at 45 + 253 = 298 and its switch at 395.
        EXPECT_EQ (panel->arpTabs[(size_t) k]->getBounds(), juce::Rectangle<int> (45 + 253 * k, 39, 92, 25)) << k;
        EXPECT_EQ (panel->arpSwitches[(size_t) k]->getBounds(), juce::Rectangle<int> (142 + 253 * k, 39, 92, 25)) << k;
    }

    // The first lane is open: its tab at 180 is 24 high, then come a gap of 2, the lane's 81 and a
    // gap of 7, giving 294. A closed lane is 24 high, so the next tabs follow at 24 + 2 + 24 + 7 =
    // 57.
    const int laneTabTops[] { 180, 294, 351, 408 };

    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (panel->laneTabs[(size_t) j]->getBounds(), juce::Rectangle<int> (297, laneTabTops[j], 81, 24)) << j;

    // The strip's 667 pixels over 32 steps give 20.8, cut to 20. Strip and lane steps both start
    // at x 297 with this width, so the cells stand above their steps.
    EXPECT_EQ (panel->stepStrip->getCellWidth(), 20);
    auto& firstStep = *panel->lanes[0]->steps[0];
    EXPECT_EQ (onPage (firstStep), juce::Rectangle<int> (297, 206, 20, 81)) << "steps 20 wide from x 297";
    EXPECT_EQ (onPage (*panel->lanes[0]->steps[31]).getX(), 297 + 31 * 20);

    // The pattern bar's columns, from the right: save 44, menu 25, right arrow 52; left arrow 36.
    auto& bar = *panel->patternController;
    // Within the bar's 336 pixels the columns start at 336 - 44 = 292, 292 - 25 = 267 and 267 - 52
    // = 215. The name takes what is left after the left arrow, 215 - 36 = 179.
    EXPECT_EQ (bar.saveButton->getBounds(), juce::Rectangle<int> (292, 0, 44, 27));
    EXPECT_EQ (bar.menuButton->getBounds(), juce::Rectangle<int> (267, 0, 25, 27));
    EXPECT_EQ (bar.rightArrow->getBounds(), juce::Rectangle<int> (215, 0, 52, 27));
    EXPECT_EQ (bar.leftArrow->getBounds(), juce::Rectangle<int> (0, 0, 36, 27));
    EXPECT_EQ (bar.nameButton->getBounds(), juce::Rectangle<int> (36, 0, 179, 27));
}

TEST_F (ArpPageTest, ModeButtonsFormThreeCentredLinesOfTwo)
{
    auto& column = *panel->typeAndRate;
    const auto centre = column.getWidth() / 2.0f;

    for (int line = 0; line < 3; ++line)
    {
        auto& left = *column.modeButtons[(size_t) (2 * line)];
        auto& right = *column.modeButtons[(size_t) (2 * line + 1)];
        // Widths are whole pixels, so 86 and 87 both pass.
        EXPECT_NEAR (left.getWidth(), 86.5, 0.5) << line;
        EXPECT_NEAR (left.getHeight(), 86.5, 0.5) << line;
        EXPECT_EQ (left.getY(), right.getY()) << line;
        // The lines start near 103, 189.5 and 276; the tolerance of 1 allows for rounding of both
        // the position and the height.
        EXPECT_NEAR (left.getY(), 103 + 86.5 * line, 1.0) << line;
        EXPECT_NEAR ((left.getX() + right.getRight()) / 2.0f, centre, 1.0f) << "centred: " << line;
        EXPECT_EQ (left.getRight(), right.getX()) << line;
    }
}

TEST_F (ArpPageTest, EachModeButtonSetsItsModeAsOneStep)
{
    const char* const captions[] { "UP", "DOWN", "UP + DOWN", "DOWN + UP", "RANDOM", "ALL" };
    auto& buttons = panel->typeAndRate->modeButtons;

    // A button's place in the array is also its mode's number in the engine, so the array and the
    // captions must keep the order of the enumeration.
    for (int mode = 0; mode < 6; ++mode)
    {
        auto& button = *buttons[(size_t) mode];
        EXPECT_EQ (button.text, captions[mode]);

        // The index is read again for each press, so a press that recorded two steps cannot be
        // hidden by one that recorded none.
        const auto index = history().getWriteIndex();
        press (button, leftButton);
        release (button, leftButton);
        EXPECT_EQ ((int) shown().getArpeggiatorMode(), mode);
        EXPECT_EQ (stepsSince (index), 1) << mode;

        for (int other = 0; other < 6; ++other)
            EXPECT_EQ (buttons[(size_t) other]->getToggleState(), other == mode) << mode << " " << other;
    }

    // The lit button draws the chosen fill.
    const auto image = snapshot (*buttons[5]);
    // The loop left the last button on. The pixel 3 in from the left edge at half height avoids
    // the caption.
    EXPECT_EQ (pixel (image, 3, image.getHeight() / 2), juce::Colour (0xff555369));

    // The one already on records a step and changes nothing.
    const auto index = history().getWriteIndex();
    press (*buttons[5], leftButton);
    release (*buttons[5], leftButton);
    EXPECT_EQ (shown().getArpeggiatorMode(), QBArpeggiatorMode::all);
    EXPECT_EQ (stepsSince (index), 1);

    // Undo takes the page back with the engine.
    history().undo();
    history().undo();
    EXPECT_EQ (shown().getArpeggiatorMode(), QBArpeggiatorMode::random);
    EXPECT_TRUE (buttons[4]->getToggleState());
}

TEST_F (ArpPageTest, AnOffArpeggiatorIsDrawnAtHalfOpacityAndStillResponds)
{
    auto& column = *panel->typeAndRate;
    // The half opacity below depends on the arpeggiator being off in a new instance, so the test
    // stops here if it is not.
    ASSERT_FALSE (shown().isActive());

    for (auto* c : std::initializer_list<juce::Component*> { column.modeButtons[0].get(), column.modeButtons[5].get(),
                                                              column.rateSlider.get(), column.swingSlider.get() })
        EXPECT_NEAR (c->getAlpha(), 0.5f, 0.01f);

    // A press without a release is enough: the mode changes on mouse down.
    press (*column.modeButtons[1], leftButton);
    EXPECT_EQ (shown().getArpeggiatorMode(), QBArpeggiatorMode::down) << "still usable";

    // Layer 0 is the one shown, so its switch is what brings the column back to full opacity.
    click (*panel->arpSwitches[0], leftButton);
    EXPECT_TRUE (arp (0).isActive());
    EXPECT_NEAR (column.rateSlider->getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR (column.modeButtons[0]->getAlpha(), 1.0f, 0.01f);
}

TEST_F (ArpPageTest, RateAndSwingRoundTiesToEvenAndAlwaysReachTheEngine)
{
    auto& rate = *panel->typeAndRate->rateSlider;
    auto& swing = *panel->typeAndRate->swingSlider;

    // The slider's 21 positions run from 1/1D at 0 to 1/64T at 20.
    EXPECT_EQ (QBHorizontalSliderLAF::getUnitText (7, 0.0, 0.0, 20.0), juce::String ("1/1D"));
    EXPECT_EQ (QBHorizontalSliderLAF::getUnitText (7, 20.0, 0.0, 20.0), juce::String ("1/64T"));
    EXPECT_EQ (rate.getMaximum(), 20.0);
    EXPECT_EQ (swing.getMaximum(), 100.0);

    // The synchronous notification runs the slider's callback inside setValue, so the engine can
    // be read on the next line.
    rate.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (shown().getArpeggiatorNoteLength(), QBNoteLength::sixtyFourthTriplet);

    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding halves up
    // would give 3 and 4. 2.4 is no tie and takes the nearest number.
    const struct { double value; int expected; } ties[] { { 2.5, 2 }, { 3.5, 4 }, { 2.4, 2 }, { 99.5, 100 }, { 0.5, 0 } };

    for (const auto& tie : ties)
        EXPECT_EQ (QBArpPanel::roundHalfToEven (tie.value), tie.expected) << tie.value;

    SwingCounter counter;
    shown().addListener (&counter);
    swing.setValue (2.5, juce::sendNotificationSync);
    EXPECT_EQ (shown().getSwing(), 2);
    // For the slider, 2.5 to 2.4 is a change, but both round to 2. The second call shows that the
    // page does not filter out equal values before the engine.
    swing.setValue (2.4, juce::sendNotificationSync);
    EXPECT_EQ (counter.calls, 2) << "an equal value still reaches the setter";
    swing.setValue (3.5, juce::sendNotificationSync);
    EXPECT_EQ (shown().getSwing(), 4);
    // The counter is a local object, so it must leave the engine's listeners before the test
    // returns.
    shown().removeListener (&counter);

    // The engine's changes move the sliders without calling back.
    shown().setSwing (60, false);
    shown().setArpeggiatorNoteLength (QBNoteLength::quarter, false);
    EXPECT_EQ (swing.getValue(), 60.0);
    EXPECT_EQ (rate.getValue(), (double) QBNoteLength::quarter);

    // The id carries the layer's number counted from 1. Choosing another tab renames the same
    // slider objects, so the references taken above stay valid.
    EXPECT_EQ (rate.getComponentID(), "ARP RATE LAYER 1");
    press (*panel->arpTabs[1], leftButton);
    EXPECT_EQ (arps().getCurrentArpEngine(), 1);
    EXPECT_EQ (rate.getComponentID(), "ARP RATE LAYER 2");
    EXPECT_EQ (swing.getComponentID(), "ARP SWING LAYER 2");
    EXPECT_EQ (swing.getValue(), (double) arp (1).getSwing()) << "the shown engine's value";
}

TEST_F (ArpPageTest, LinkedLayersFollowRateAndSwing)
{
    // Layers 0 and 2 are linked and layer 1 is left out, as the one that must not follow.
    manager().getLayer (0).setLink (true, true);
    manager().getLayer (2).setLink (true, true);

    const auto index = history().getWriteIndex();
    auto& swing = *panel->typeAndRate->swingSlider;
    // The drag callbacks are called by hand, with two values between them, to show that the step
    // belongs to the drag and not to the value changes.
    swing.onDragStart();
    swing.setValue (33.0, juce::sendNotificationSync);
    swing.setValue (37.0, juce::sendNotificationSync);
    swing.onDragEnd();

    EXPECT_EQ (arp (0).getSwing(), 37);
    EXPECT_EQ (arp (2).getSwing(), 37) << "linked";
    // Relies on a new engine's swing being 0.
    EXPECT_EQ (arp (1).getSwing(), 0) << "not linked";
    EXPECT_EQ (stepsSince (index), 1) << "one drag, one step";
}

TEST_F (ArpPageTest, CopyAndPasteCarryEverythingButTheSwitches)
{
    EXPECT_FALSE (panel->pasteButton->isEnabled()) << "nothing copied yet";

    // The source engine is set directly, to values that the target is then checked for one by one.
    arp (0).setSwing (70, false);
    arp (0).setArpeggiatorMode (QBArpeggiatorMode::downUp, false);
    arp (0).setSequencerLength (7, false);
    arp (0).setVolumeForStep (4, 0.25f);
    // The source is on while the target stays off, so a paste that carried the switch would be
    // noticed in layer 2.
    arp (0).setActive (true, false);

    click (*panel->copyButton, leftButton);
    const auto* copied = arps().getCopiedPattern();
    ASSERT_NE (copied, nullptr);
    EXPECT_TRUE (copied->hasTagName ("Pattern"));
    // The switch is left out when copying, so the pattern holds nothing that a paste could apply
    // to it.
    EXPECT_FALSE (copied->hasAttribute ("active"));
    EXPECT_TRUE (panel->pasteButton->isEnabled());

    press (*panel->arpTabs[2], leftButton);
    ASSERT_EQ (arps().getCurrentArpEngine(), 2);
    ASSERT_FALSE (arp (2).isActive());

    // Read after the tab press, so that what is counted is the paste alone.
    const auto index = history().getWriteIndex();
    click (*panel->pasteButton, leftButton);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_EQ (arp (2).getSwing(), 70);
    EXPECT_EQ (arp (2).getArpeggiatorMode(), QBArpeggiatorMode::downUp);
    EXPECT_EQ (arp (2).getSequencerLength(), 7);
    // 0.25 has an exact binary form, so it survives the copy without a rounding error.
    EXPECT_FLOAT_EQ (arp (2).getStep (4).volume.load(), 0.25f);
    EXPECT_FALSE (arp (2).isActive()) << "the on/off switch stays";
    EXPECT_TRUE (arp (0).isActive());
    EXPECT_FALSE (panel->arpSwitches[2]->getToggleState());
    EXPECT_TRUE (panel->arpSwitches[0]->getToggleState());

    // The page shows the pasted settings at once.
    EXPECT_EQ (panel->typeAndRate->swingSlider->getValue(), 70.0);
    EXPECT_EQ (panel->stepStrip->getLength(), 7);
    EXPECT_DOUBLE_EQ (lane (QBArpSequencerType::volume).steps[4]->getValue(), 0.25);
}

TEST_F (ArpPageTest, TheSequencerSwitchTurnsTheArpeggiatorOnAndDimsTheLanesWhenOff)
{
    // The lanes' steps are not checked here, because their opacity also depends on the sequencer's
    // length.
    const auto checkDimmed = [&] (float alpha, const char* when)
    {
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_NEAR (panel->laneTabs[(size_t) j]->getAlpha(), alpha, 0.01f) << when << j;
            EXPECT_NEAR (panel->lanes[(size_t) j]->diceButton->getAlpha(), alpha, 0.01f) << when << j;
            EXPECT_NEAR (panel->lanes[(size_t) j]->resetButton->getAlpha(), alpha, 0.01f) << when << j;
        }

        EXPECT_NEAR (panel->lengthSlider->getAlpha(), alpha, 0.01f) << when;
    };

    checkDimmed (0.5f, "off: ");
    // Step 0 lies within any length, as the shortest is 2, so it shows the plain dimming.
    EXPECT_NEAR (lane (QBArpSequencerType::pan).steps[0]->getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (panel->stepStrip->isSequencerOn());

    const auto index = history().getWriteIndex();
    click (*panel->sequencerSwitch, leftButton);
    EXPECT_TRUE (shown().isSequencerActive());
    EXPECT_TRUE (shown().isActive()) << "the arpeggiator goes on with it";
    EXPECT_TRUE (panel->arpSwitches[0]->getToggleState()) << "and its switch follows";
    // The click turns on both the sequencer and the arpeggiator, yet a single undo step covers the
    // two.
    EXPECT_EQ (stepsSince (index), 1);

    checkDimmed (1.0f, "on: ");
    // Read from the engine, so the loop does not depend on the default length. Steps from this
    // index on lie beyond the end and are drawn at 0.35.
    const auto length = shown().getSequencerLength();

    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR (lane (QBArpSequencerType::density).steps[(size_t) k]->getAlpha(), k < length ? 1.0f : 0.35f, 0.01f) << k;

    // A length from the engine (a linked layer, an automation) shows at once.
    shown().setSequencerLength (19, false);
    EXPECT_EQ (panel->lengthSlider->getValue(), 19.0);
    EXPECT_EQ (panel->stepStrip->getLength(), 19);
    // With a length of 19, index 18 is the last step played and 19 the first beyond the end.
    EXPECT_NEAR (lane (QBArpSequencerType::volume).steps[18]->getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR (lane (QBArpSequencerType::volume).steps[19]->getAlpha(), 0.35f, 0.01f);

    // One undo is enough to take back the click, although the length was changed on the engine
    // after it.
    history().undo();
    EXPECT_FALSE (shown().isSequencerActive());
    EXPECT_FALSE (panel->sequencerSwitch->getToggleState());
}

TEST_F (ArpPageTest, TheLengthSliderSetsTheLengthAsOneStepPerDrag)
{
    auto& slider = *panel->lengthSlider;
    EXPECT_EQ (slider.getMinimum(), 2.0);
    // The upper end matches the 32 steps of a lane.
    EXPECT_EQ (slider.getMaximum(), 32.0);

    const auto index = history().getWriteIndex();
    slider.onDragStart();
    slider.setValue (12.0, juce::sendNotificationSync);
    slider.setValue (9.0, juce::sendNotificationSync);
    slider.onDragEnd();

    // The last value of the drag stays; the 12 passed on the way leaves no step of its own.
    EXPECT_EQ (shown().getSequencerLength(), 9);
    EXPECT_EQ (stepsSince (index), 1);
}

TEST_F (ArpPageTest, AnInactiveLayerLeavesOnlyTheTabsAndSwitches)
{
    // Layer 0 is the one shown, so the page reacts at once.
    manager().getLayer (0).setActive (false, true);

    for (auto* c : std::initializer_list<juce::Component*> { panel->typeAndRate.get(), panel->patternController.get(),
                                                              panel->stepStrip.get(), panel->copyButton.get(),
                                                              panel->pasteButton.get(), panel->lengthSlider.get(),
                                                              panel->sequencerSwitch.get(), panel->lanes[2].get(),
                                                              panel->laneTabs[3].get() })
        EXPECT_FALSE (c->isVisible());

    // The tabs and switches of all four layers stay, so another layer can still be reached from an
    // inactive one.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (panel->arpTabs[(size_t) k]->isVisible());
        EXPECT_TRUE (panel->arpSwitches[(size_t) k]->isVisible());
    }

    // Another layer's change shows the shown layer's state; an active tab shows everything.
    manager().getLayer (1).setActive (true, true);
    EXPECT_FALSE (panel->typeAndRate->isVisible());
    press (*panel->arpTabs[1], leftButton);
    EXPECT_TRUE (panel->typeAndRate->isVisible());
    EXPECT_TRUE (panel->lanes[0]->isVisible());

    // Layer 0 comes back while layer 1 is shown; returning to its tab must then show the controls
    // again.
    manager().getLayer (0).setActive (true, true);
    press (*panel->arpTabs[0], leftButton);
    EXPECT_TRUE (panel->stepStrip->isVisible());
}

TEST_F (ArpPageTest, TabsAndLanesTakeThePackColours)
{
    auto& library = manager().getLibraryManager();
    press (*panel->arpTabs[2], leftButton);
    // Called directly so that the colours are up to date with the library and with the tab just
    // chosen.
    panel->updatePackColours();

    // Two sources of colour meet here: a layer's tab and switch take the colour of that layer's
    // own pack, while the lanes, their tabs and the sliders take the shown layer's.
    const auto shownColour = library.getPackColour (2);

    for (juce::uint8 k = 0; k < 4; ++k)
    {
        const auto colour = library.getPackColour (k);
        // 0x4c is 76 of 255, so the fill is about 30 % opaque.
        EXPECT_EQ (panel->arpTabs[k]->fillOnColour, colour.withAlpha ((juce::uint8) 0x4c)) << (int) k;
        EXPECT_EQ (panel->arpTabs[k]->textOnColour, colour) << (int) k;
        EXPECT_EQ (panel->arpSwitches[k]->onThumbColour, colour) << (int) k;
        EXPECT_EQ (panel->laneTabs[k]->fillOnColour, shownColour.withAlpha ((juce::uint8) 0x4c)) << (int) k;
        // Step 7 stands for the whole lane.
        EXPECT_EQ (panel->lanes[k]->steps[7]->findColour (juce::Slider::thumbColourId), shownColour) << (int) k;
    }

    EXPECT_EQ (panel->sequencerSwitch->onThumbColour, shownColour);
    EXPECT_EQ (panel->typeAndRate->rateSlider->findColour (juce::Slider::thumbColourId), shownColour);

    // The shown tab's fill: the pack colour at 0x4c over the tab's dark body.
    const auto image = snapshot (*panel->arpTabs[2]);
    const auto centre = pixel (image, image.getWidth() / 2, image.getHeight() / 2);
    // The test asks that the translucent fill changes the dark body, not for an exact blended
    // colour.
    EXPECT_NE (centre, juce::Colour (QBUI::themeDarkColour));
    EXPECT_TRUE (panel->arpTabs[2]->getToggleState());
}

TEST_F (ArpPageTest, ChoosingTheShownTabChangesNothing)
{
    struct Counter : QBArpsManager::Listener
    {
        void currentArpEnginePanelChanged (QBArpEnginesPanels) override { ++calls; }
        int calls = 0;
    } counter;

    // Added after the page is built, so the count starts with the presses below.
    arps().addListener (&counter);
    press (*panel->arpTabs[0], leftButton);
    EXPECT_EQ (counter.calls, 0);
    // A plain toggle would have gone off at this press; the shown tab has to stay lit.
    EXPECT_TRUE (panel->arpTabs[0]->getToggleState());
    press (*panel->arpTabs[3], leftButton);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_TRUE (panel->arpTabs[3]->getToggleState());
    EXPECT_FALSE (panel->arpTabs[0]->getToggleState());
    // The counter ends with this test while the manager lives on until the fixture is destroyed.
    arps().removeListener (&counter);
}

TEST_F (ArpPageTest, LaneTabsOpenTheirLaneInThreeTicks)
{
    auto& volumeTab = *panel->laneTabs[0];
    auto& panTab = *panel->laneTabs[2];

    // The volume lane is open when the page is first shown, as the layout test also expects.
    press (volumeTab, leftButton);
    EXPECT_EQ (arps().getCurrentSequencerType(), QBArpSequencerType::volume) << "the open lane's tab does nothing";

    press (panTab, leftButton);
    EXPECT_EQ (arps().getCurrentSequencerType(), QBArpSequencerType::pan);
    EXPECT_TRUE (panTab.getToggleState());
    EXPECT_FALSE (volumeTab.getToggleState());
    EXPECT_TRUE (lane (QBArpSequencerType::pan).isExpanded());
    EXPECT_FALSE (lane (QBArpSequencerType::volume).isExpanded());

    // 17 % and 5 % of the height, 4 % per tick.
    EXPECT_EQ (lane (QBArpSequencerType::pan).currentHeight, 5);
    panel->animationStep();
    EXPECT_EQ (lane (QBArpSequencerType::pan).currentHeight, 9);
    EXPECT_EQ (lane (QBArpSequencerType::volume).currentHeight, 13);
    // The pan lane goes 5, 9, 13, 17 while the volume lane goes 17, 13, 9, 5. One tick was run by
    // hand above, which leaves two.
    EXPECT_EQ (settleLanes(), 2);
    // 17 % of 482 is 81.94, cut to 81; 5 % is 24.1, cut to 24.
    EXPECT_EQ (lane (QBArpSequencerType::pan).getHeight(), 81);
    EXPECT_EQ (lane (QBArpSequencerType::volume).getHeight(), 24);
    // Two closed lanes now stand above the pan tab, at 57 pixels each: 180 + 114 = 294. It was at
    // 351 while the volume lane was open.
    EXPECT_EQ (panel->laneTabs[2]->getY(), 180 + 24 + 2 + 24 + 7 + 24 + 2 + 24 + 7);
}

TEST_F (ArpPageTest, TheRunningStepRepaintsOnlyTheStepsThatChange)
{
    auto& volume = lane (QBArpSequencerType::volume);
    auto& arpeggiator = shown();
    // A running step is shown only while the sequencer is on, so without this the checks below
    // would see -1 throughout.
    arpeggiator.setSequencerActive (true, false);

    std::vector<juce::Rectangle<int>> repaintedFour, repaintedFive, repaintedSix;
    // The component takes ownership of the recorder, which writes into the local vector through a
    // reference.
    volume.steps[4]->setCachedComponentImage (new RepaintRecorder (repaintedFour));
    volume.steps[5]->setCachedComponentImage (new RepaintRecorder (repaintedFive));
    volume.steps[6]->setCachedComponentImage (new RepaintRecorder (repaintedSix));

    // Installing a recorder repaints once.
    for (auto* areas : { &repaintedFour, &repaintedFive, &repaintedSix })
        areas->clear();

    // The engine's state is set by hand instead of playing notes; the page picks it up in its next
    // animation step.
    arpeggiator.currentStep = 5;
    arpeggiator.emittedCount = 0;
    panel->animationStep();
    // The step number alone is not enough: while emittedCount is 0 the lane reports no running
    // step.
    EXPECT_EQ (volume.getRunningStep(), -1) << "no note sounding";
    EXPECT_TRUE (repaintedFive.empty());

    arpeggiator.emittedCount = 1;
    panel->animationStep();
    EXPECT_EQ (volume.getRunningStep(), 5);
    EXPECT_EQ (panel->stepStrip->getRunningStep(), 5);
    EXPECT_FALSE (repaintedFive.empty());
    EXPECT_TRUE (repaintedFour.empty());
    EXPECT_TRUE (repaintedSix.empty());

    // Emptied so that the next check sees the repaints of the coming tick alone.
    repaintedFive.clear();
    panel->animationStep();
    EXPECT_TRUE (repaintedFive.empty()) << "nothing changed, nothing repainted";

    // Moving from 5 to 6 has to repaint both, the old step to lose its mark and the new one to
    // gain it, while 4 stays untouched.
    arpeggiator.currentStep = 6;
    panel->animationStep();
    EXPECT_FALSE (repaintedFive.empty());
    EXPECT_FALSE (repaintedSix.empty());
    EXPECT_TRUE (repaintedFour.empty());

    arpeggiator.setSequencerActive (false, false);
    panel->animationStep();
    EXPECT_EQ (panel->stepStrip->getRunningStep(), -1) << "the sequencer off shows no running step";

    // The lanes outlive this function but the vectors do not, so the recorders are removed before
    // a later repaint could write into them.
    for (int k : { 4, 5, 6 })
        volume.steps[(size_t) k]->setCachedComponentImage (nullptr);
}
} // namespace
