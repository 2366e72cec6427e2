/*
 * Tests the whole modulation page: its layout and colours, the controls for one engine at a time,
 * and the tabs that choose the engine. A click should reach the shown engine, be recorded as an
 * undo step and, where the control has a host parameter, set its normalised value. Changes made to
 * the engine by undo, by the host or by direct calls have to come back to the controls. Settings
 * notifications are shown at once, while added targets are listed only after messages are
 * dispatched. A second fixture repeats the sync and rate checks in standalone mode.
 */
#include "ModulationPageTestSupport.h"

#include "core/QBExposedParameter.h"
#include "core/QBParameterText.h"
#include "editor/performance/QBModulationListItem.h"
#include "editor/performance/QBModulationPanel.h"

namespace
{
using WidgetTest::pixel;

/** Counts the notifications one engine sends. */
struct EngineCalls : QBModulationEngine::Listener
{
    // Registers for exactly its own lifetime, so it counts only what is sent after it was created.
    // The engine must outlive it.
    explicit EngineCalls (QBModulationEngine& e) : engine (e)   { engine.addListener (this); }
    ~EngineCalls() override                                      { engine.removeListener (this); }

    void frequencyChanged (QBModulationEngine*, float) override              { ++frequency; }
    void modulationParamsChanged (QBModulationEngine*) override              { ++targets; }
    void shapeTypeChanged (QBModulationEngine*, QBModulationShapeTypes) override   { ++shape; }

    QBModulationEngine& engine;
    int frequency = 0, targets = 0, shape = 0;
};

class ModulationPanelTest : public ModulationPageTest
{
protected:
    // The mode goes to the base class, whose setup is finished before the panel is made from its
    // manager.
    explicit ModulationPanelTest (bool standalone = false) : ModulationPageTest (standalone)
    {
        panel = std::make_unique<QBModulationPanel> (manager());
        panel->setBounds (0, 0, 1014, 482);   // the page in a 1024 x 768 editor
    }

    ~ModulationPanelTest() override
    {
        // The panel is deleted here, while the base class still holds the manager it was built
        // with.
        panel.reset();
    }

    // Sets the shape on the engine and not through a button, so tests that then look at the panel
    // rely on it following the engine.
    void selectShape (QBModulationShapeTypes shape, int index = 0)
    {
        engine (index).setSelectedShapeType (shape, false);
    }

    std::unique_ptr<QBModulationPanel> panel;
};

// Repeats the same setup with standalone mode on, so the panel is built without a plug-in host.
class StandaloneModulationPanelTest : public ModulationPanelTest
{
protected:
    StandaloneModulationPanelTest() : ModulationPanelTest (true) {}
};
} // namespace

TEST_F (ModulationPanelTest, LaysOutThePageAtTheEditorsSize)
{
    auto& p = *panel;
    struct Case { const char* name; juce::Component* component; juce::Rectangle<int> bounds; };
    // Tabs start every 120 pixels and are 119 high, which leaves a one-pixel gap; the last is 122
    // high to reach 482. The rate box and the division selector take the same cell, as only one of
    // them is visible at a time.
    const Case cases[] {
        { "tab 1", p.tabs[0].get(), { 0, 0, 166, 119 } },
        { "tab 2", p.tabs[1].get(), { 0, 120, 166, 119 } },
        { "tab 3", p.tabs[2].get(), { 0, 240, 166, 119 } },
        { "tab 4", p.tabs[3].get(), { 0, 360, 166, 122 } },
        { "shapes", p.shapeSelector.get(), { 166, 0, 341, 119 } },
        { "motions", p.motionSelector.get(), { 166, 119, 341, 34 } },
        { "waveform", p.waveform.get(), { 190, 192, 294, 156 } },
        { "SYNC", p.syncButton.get(), { 166, 386, 113, 32 } },
        { "rate", p.rateBox.get(), { 279, 388, 113, 32 } },
        { "division", p.divisionSelector.get(), { 279, 386, 113, 32 } },
        { "RETRIGGER", p.retriggerButton.get(), { 392, 386, 115, 32 } },
        { "dice", p.diceButton.get(), { 166, 418, 56, 32 } },
        { "reset", p.resetButton.get(), { 222, 418, 57, 32 } },
        { "STEPS", p.stepsBox.get(), { 279, 418, 113, 32 } },
        { "infinity", p.infinity.get(), { 392, 418, 115, 32 } },
        { "BYPASS", p.bypassButton.get(), { 166, 450, 341, 32 } },
        { "RESET ALL", p.resetAllButton.get(), { 809, 16, 89, 22 } },
        { "CLEAR ALL", p.clearAllButton.get(), { 910, 16, 89, 22 } },
        { "list", p.modulationList.get(), { 510, 63, 495, 410 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.name;

    // The third button of a row takes what is left over: 113 + 113 + 115 = 341, the selector's
    // width.
    for (const auto& [shape, width] : { std::pair { 0, 113 }, { 1, 113 }, { 2, 115 }, { 3, 113 }, { 5, 115 } })
        EXPECT_EQ (p.shapeSelector->buttons[(size_t) shape]->getWidth(), width) << shape;

    EXPECT_EQ (p.modulationList->listBox->getRowHeight(), 65);
    EXPECT_EQ (QBModulationPanel::getTitleBounds (1014, 482), juce::Rectangle<int> (522, 22, 270, 29));
}

TEST_F (ModulationPanelTest, PaintsTheTwoHalvesTheTabsAndTheTitle)
{
    // The sample points avoid the controls: x = 175 is left of the waveform, which starts at 190,
    // and y = 475 is below the list, which ends at 473. The points at y = 100 and y = 220 are in
    // the first and second tabs, the first being the one shown.
    const auto image = WidgetTest::snapshot (*panel);

    EXPECT_EQ (pixel (image, 175, 300), juce::Colour (QBModulationPanel::leftColour));
    EXPECT_EQ (pixel (image, 700, 475), juce::Colour (QBModulationPanel::rightColour));
    EXPECT_EQ (pixel (image, 150, 100), juce::Colour (QBModulationPanel::QBLFOEngineSelectorButton::onColour));
    EXPECT_EQ (pixel (image, 150, 220), juce::Colour (QBModulationPanel::QBLFOEngineSelectorButton::offColour));

    // The title is white and stays in its box.
    const auto title = WidgetTest::boundsOf (image.getClippedImage ({ 510, 0, 290, 62 }),
                                             [] (juce::Colour c) { return c == juce::Colours::white; });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (522, 22, 270, 29).contains (title.translated (510, 0))) << title.toString();
}

TEST_F (ModulationPanelTest, ATabPressShowsItsEngineAndTheShownTabDoesNothing)
{
    // The shape is set on the third engine while the first is shown. The Square button can light
    // up only if the tab change reloads the controls from the new engine.
    selectShape (QBModulationShapeTypes::Square, 2);
    clickButton (*panel->tabs[2]);

    EXPECT_EQ ((int) manager().getCurrentModulationEnginePanel(), 2);
    EXPECT_TRUE (panel->tabs[2]->getToggleState());
    EXPECT_FALSE (panel->tabs[0]->getToggleState());
    EXPECT_TRUE (panel->shapeSelector->buttons[2]->getToggleState());

    // The shown tab again, and a click made by program, change nothing.
    clickButton (*panel->tabs[2]);
    panel->tabs[1]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) manager().getCurrentModulationEnginePanel(), 2);
}

TEST_F (ModulationPanelTest, OtherEnginesNotificationsChangeNothing)
{
    // The first engine is shown, so these changes to the second must not appear. Its sequencer
    // shape would enable the dice button if the panel followed the wrong engine.
    engine (1).setBypassAllActive (true);
    engine (1).setSelectedShapeType (QBModulationShapeTypes::Sequencer, false);
    engine (1).setFrequency (42.0f, false);

    EXPECT_FALSE (panel->bypassButton->getToggleState());
    EXPECT_FALSE (panel->diceButton->isEnabled());
    EXPECT_NEAR (panel->rateBox->getValue(), engine (0).getFrequency(), 1.0e-5);
}

TEST_F (ModulationPanelTest, AShapePressIsOneUndoStepEvenForTheShapeAlreadySet)
{
    const auto& buttons = panel->shapeSelector->buttons;
    // Gives the shape expected for each button index.
    const QBModulationShapeTypes order[] { QBModulationShapeTypes::Sine, QBModulationShapeTypes::Triangle,
                                           QBModulationShapeTypes::Square, QBModulationShapeTypes::Saw,
                                           QBModulationShapeTypes::InvertedSaw, QBModulationShapeTypes::Sequencer };

    // Runs from the last button to the first, so it ends with Sine set, which the check below
    // needs.
    for (int k = 5; k >= 0; --k)
    {
        const auto start = history().getWriteIndex();
        clickButton (*buttons[(size_t) k]);
        EXPECT_EQ (engine().getSelectedShapeType(), order[k]) << k;
        EXPECT_EQ (stepsSince (start), 1) << k;
        // The host value is the centre of choice k, with a width of 1/6 for six shapes.
        EXPECT_FLOAT_EQ (hostValue ("SHAPE MODULATION 1"), QBParameterText::choiceCentre (k, 1.0f / 6.0f)) << k;
    }

    // Created after the loop, so the earlier shape changes are not counted. Pressing the shape
    // already set records a step but sends no shape notification.
    EngineCalls calls (engine());
    auto start = history().getWriteIndex();
    clickButton (*buttons[0]);
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_EQ (calls.shape, 0);

    // A click made by program is no choice.
    start = history().getWriteIndex();
    // A synchronous toggle runs the button's handlers just as a click does, so the panel has to
    // tell the two apart.
    buttons[3]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (engine().getSelectedShapeType(), QBModulationShapeTypes::Sine);
    EXPECT_EQ (stepsSince (start), 0);
}

TEST_F (ModulationPanelTest, MotionButtonsSetTheMotion)
{
    for (int motion : { 2, 1, 0 })
    {
        const auto start = history().getWriteIndex();
        clickButton (*panel->motionSelector->buttons[(size_t) motion]);
        EXPECT_EQ ((int) engine().getMotion(), motion);
        EXPECT_EQ (stepsSince (start), 1);
        EXPECT_FLOAT_EQ (hostValue ("MOTION MODULATION 1"), QBParameterText::choiceCentre (motion, 1.0f / 3.0f));
    }

    // The opposite direction: the engine is changed directly and the buttons have to follow, with
    // the old one going off.
    engine().setMotion (QBModulationMotion::PingPong, true);
    EXPECT_TRUE (panel->motionSelector->buttons[1]->getToggleState());
    EXPECT_FALSE (panel->motionSelector->buttons[0]->getToggleState());
}

TEST_F (ModulationPanelTest, TheRateBoxSetsTheFrequencyAndIgnoresTheSameValue)
{
    auto& rate = *panel->rateBox;
    EXPECT_NEAR (rate.getMinimum(), 0.1, 1.0e-6);
    EXPECT_NEAR (rate.getMaximum(), 80.0, 1.0e-5);
    EXPECT_NEAR (rate.getInterval(), 0.1, 1.0e-9);

    // A typed value is one step; a drag's values are one step together.
    auto start = history().getWriteIndex();
    rate.setValue (12.3, juce::sendNotificationSync);
    // Compares with the slider's own value and not with 12.3, because the slider may round to its
    // 0.1 interval.
    EXPECT_FLOAT_EQ (engine().getFrequency(), (float) rate.getValue());
    // The host value maps 0.1..80 to 0..1, so 12.3 Hz gives 12.2 / 79.9, about 0.153.
    EXPECT_FLOAT_EQ (hostValue ("RATE MODULATION 1"), ((float) rate.getValue() - 0.1f) / 79.9f);
    EXPECT_EQ (stepsSince (start), 1);

    start = history().getWriteIndex();
    rate.onDragStart();
    for (double hz : { 20.0, 30.0, 40.0 })
        rate.setValue (hz, juce::sendNotificationSync);
    rate.onDragEnd();
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FLOAT_EQ (engine().getFrequency(), 40.0f);

    EngineCalls calls (engine());
    start = history().getWriteIndex();
    // Calls the handler with the slider still at 40, the engine's own frequency. It must neither
    // notify nor record a step.
    rate.onValueChange();
    EXPECT_EQ (calls.frequency, 0);
    EXPECT_EQ (stepsSince (start), 0);
}

TEST_F (ModulationPanelTest, TheDivisionSelectorSetsTheLoopLength)
{
    auto& division = *panel->divisionSelector;
    ASSERT_EQ (division.getNumItems(), 9);
    EXPECT_EQ (division.getItemText (0), "1/16");
    EXPECT_EQ (division.getItemText (8), "16");
    EXPECT_EQ (division.getItemId (8), 9);

    const auto start = history().getWriteIndex();
    // Item ids count from 1 and loop lengths from 0, so id 3 is loop length 2. Below, loop length
    // 7 selects id 8.
    division.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) engine().getLoopLengthRate(), 2);
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FLOAT_EQ (hostValue ("NOTE LENGTH MODULATION 1"), QBParameterText::choiceCentre (2, 1.0f / 9.0f));

    engine().setLoopLengthRate ((QBLoopLength) 7, true);
    EXPECT_EQ (division.getSelectedId(), 8);
}

TEST_F (ModulationPanelTest, SyncShowsTheDivisionAndItsTextFollowsTheToggle)
{
    // Gives the test a known start with sync off, so that the click below turns it on.
    engine().setSyncActive (false, false);
    EXPECT_EQ (panel->syncButton->getButtonText(), "SYNC OFF");
    EXPECT_TRUE (panel->rateBox->isVisible());
    EXPECT_FALSE (panel->divisionSelector->isVisible());
    EXPECT_TRUE (panel->retriggerButton->isEnabled());

    clickButton (*panel->syncButton);
    EXPECT_TRUE (engine().isSyncActive());
    EXPECT_EQ (panel->syncButton->getButtonText(), "SYNC ON");
    EXPECT_TRUE (panel->divisionSelector->isVisible());
    EXPECT_FALSE (panel->rateBox->isVisible());
    // RETRIGGER can be used only while sync is off.
    EXPECT_FALSE (panel->retriggerButton->isEnabled());
    EXPECT_FLOAT_EQ (hostValue ("SYNC MODULATION 1"), 1.0f);

    // Another engine whose sync differs: text and toggle change together.
    engine (1).setSyncActive (false, false);
    manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine2);
    EXPECT_FALSE (panel->syncButton->getToggleState());
    EXPECT_EQ (panel->syncButton->getButtonText(), "SYNC OFF");
}

TEST_F (ModulationPanelTest, FlagsReachTheEngineAndTheHost)
{
    // RETRIGGER is disabled while sync is on, and a disabled button doesn't react to a click.
    engine().setSyncActive (false, false);
    struct Case { const char* name; juce::Button* button; std::function<bool()> engineFlag; const char* parameter; };
    // A null parameter name skips the host check, which is the case for BYPASS.
    const Case cases[] {
        { "RETRIGGER", panel->retriggerButton.get(), [this] { return engine().isRetriggerActive(); }, "RETRIGGER MODULATION 1" },
        { "infinity", &panel->infinity->button, [this] { return engine().isInfinityActive(); }, "INFINITY ACTIVE 1" },
        { "BYPASS", panel->bypassButton.get(), [this] { return engine().isBypassAllActive(); }, nullptr },
    };

    // The infinity control is enabled only for the sequencer shape.
    selectShape (QBModulationShapeTypes::Sequencer);

    for (const auto& c : cases)
    {
        // Two clicks on the same button: the first must switch the flag on and the second off,
        // each as a step of its own.
        for (bool on : { true, false })
        {
            const auto start = history().getWriteIndex();
            clickButton (*c.button);
            EXPECT_EQ (c.engineFlag(), on) << c.name;
            EXPECT_EQ (stepsSince (start), 1) << c.name;

            if (c.parameter != nullptr)
                EXPECT_FLOAT_EQ (hostValue (c.parameter), on ? 1.0f : 0.0f) << c.name;
        }
    }
}

TEST_F (ModulationPanelTest, SequencerControlsWorkOnlyForTheSequencerShape)
{
    selectShape (QBModulationShapeTypes::Triangle);
    auto& p = *panel;

    for (juce::Component* c : { (juce::Component*) p.diceButton.get(), (juce::Component*) p.resetButton.get(),
                                 (juce::Component*) p.stepsBox.get(), (juce::Component*) p.infinity.get() })
        EXPECT_FALSE (c->isEnabled());

    // The counter's text has its own colour for the disabled state, so it is checked apart from
    // isEnabled().
    EXPECT_EQ (p.infinity->counter.slider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff5b5969));

    // The step count is set while the shape is still Triangle; the box has to show 12 once the
    // sequencer is chosen.
    engine().setSequencerLenghtStepsNumber (12);
    selectShape (QBModulationShapeTypes::Sequencer);

    for (juce::Component* c : { (juce::Component*) p.diceButton.get(), (juce::Component*) p.resetButton.get(),
                                 (juce::Component*) p.stepsBox.get(), (juce::Component*) p.infinity.get() })
        EXPECT_TRUE (c->isEnabled());

    EXPECT_EQ (p.infinity->counter.slider.findColour (juce::Slider::textBoxTextColourId), juce::Colours::white);
    EXPECT_DOUBLE_EQ (p.stepsBox->slider.getValue(), 12.0);

    auto start = history().getWriteIndex();
    clickButton (*p.resetButton);
    // Reset puts a step at the middle value, 0.5.
    EXPECT_FLOAT_EQ (engine().getSequencerStepValue (7), 0.5f);
    EXPECT_EQ (stepsSince (start), 1);

    start = history().getWriteIndex();
    clickButton (*p.diceButton);
    EXPECT_EQ (stepsSince (start), 1);
    // Only an upper bound is checked, as no exact value is expected after the dice.
    EXPECT_LT (engine().getSequencerStepValue (3), 1.0f);
}

TEST_F (ModulationPanelTest, ArrowsStepByOneAndStopAtTheEnds)
{
    selectShape (QBModulationShapeTypes::Sequencer);

    struct Case { const char* name; QBBoxSliderWithArrows* box; std::function<int()> engineValue; int minimum, maximum; };
    const Case cases[] {
        { "STEPS", panel->stepsBox.get(), [this] { return (int) engine().getSequencerLengthStepsNumber(); }, 1, 32 },
        { "counter", &panel->infinity->counter, [this] { return (int) engine().getInfinityCounter(); }, 0, 64 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (c.box->slider.getMinimum(), c.minimum) << c.name;
        EXPECT_DOUBLE_EQ (c.box->slider.getMaximum(), c.maximum) << c.name;

        // Moving to the end may record a step itself, so the write index is read after it.
        c.box->slider.setValue (c.maximum, juce::sendNotificationSync);
        auto start = history().getWriteIndex();
        clickButton (c.box->rightArrow);
        // Messages are dispatched before the engine is read, so that anything the arrow has posted
        // is handled first.
        dispatchMessages();
        EXPECT_EQ (c.engineValue(), c.maximum) << c.name;
        EXPECT_EQ (stepsSince (start), 0) << c.name;

        clickButton (c.box->leftArrow);
        dispatchMessages();
        EXPECT_EQ (c.engineValue(), c.maximum - 1) << c.name;
        // Still counted from before the right arrow: the press at the end added nothing, and this
        // one adds one.
        EXPECT_EQ (stepsSince (start), 1) << c.name;

        // Now the lower end: the left arrow must not take STEPS below 1 or the counter below 0.
        c.box->slider.setValue (c.minimum, juce::sendNotificationSync);
        clickButton (c.box->leftArrow);
        dispatchMessages();
        EXPECT_EQ (c.engineValue(), c.minimum) << c.name;

        // A drag is one step whatever it passes through.
        start = history().getWriteIndex();
        c.box->slider.onDragStart();
        // Passes through four values, 2 to 5 for STEPS and 1 to 4 for the counter, and the last
        // one stays.
        for (int v = c.minimum + 1; v < c.minimum + 5; ++v)
            c.box->slider.setValue (v, juce::sendNotificationSync);
        c.box->slider.onDragEnd();
        EXPECT_EQ (stepsSince (start), 1) << c.name;
        EXPECT_EQ (c.engineValue(), c.minimum + 4) << c.name;
    }

    // The drag in the last case left the counter at 4 of a maximum of 64, so the host value is
    // 0.0625.
    EXPECT_FLOAT_EQ (hostValue ("INFINITY COUNTER 1"), 4.0f / 64.0f);
}

TEST_F (ModulationPanelTest, ResetAllWithoutTargetsNotifiesNothingButClearAllDoes)
{
    EngineCalls calls (engine());
    clickButton (*panel->resetAllButton);
    // With no targets there is nothing to reset, so listeners hear nothing. CLEAR ALL notifies
    // once even when the list is already empty.
    EXPECT_EQ (calls.targets, 0);
    clickButton (*panel->clearAllButton);
    EXPECT_EQ (calls.targets, 1);

    addTargets (engine(), { "VOLUME LAYER 1", "PAN LAYER 2" });
    // Gives RESET ALL a value to clear; the reset keeps the targets, which CLEAR ALL then removes.
    engine().setAmountForParameter (0, 0.5f);
    const auto start = history().getWriteIndex();
    clickButton (*panel->resetAllButton);
    EXPECT_EQ (engine().getModulationParamsList()[0].second.amount, 0.0f);
    EXPECT_EQ (stepsSince (start), 1);

    clickButton (*panel->clearAllButton);
    EXPECT_EQ (engine().getNumModulationParams(), 0);
}

TEST_F (ModulationPanelTest, BypassOnIsFilledAndReadsTheSameOnEveryEngine)
{
    clickButton (*panel->bypassButton);
    const auto image = WidgetTest::snapshot (*panel);
    // The point is inside the bypass bar, which starts at (166, 450), and near its left end.
    EXPECT_EQ (pixel (image, 180, 470), juce::Colour (QBModulationPanel::bypassOnColour));

    for (int i = 0; i < 4; ++i)
    {
        manager().setCurrentModulationEnginePanel ((QBModulationEnginesPanels) i);
        // The text keeps "LFO1" whichever engine is shown; only the selected engine changes here.
        EXPECT_EQ (panel->bypassButton->getButtonText(), "LFO1 - BYPASS");
    }
}

TEST_F (ModulationPanelTest, FollowsUndoHostAutomationAndTargetsAddedElsewhere)
{
    clickButton (*panel->bypassButton);
    ASSERT_TRUE (panel->bypassButton->getToggleState());
    // The undo changes the engine, and the button must follow without any messages being
    // dispatched.
    history().undo();
    EXPECT_FALSE (engine().isBypassAllActive());
    EXPECT_FALSE (panel->bypassButton->getToggleState());

    // The host moves the rate through its parameter.
    engine().setSyncActive (false, false);
    // Looks the parameter up by name, so the test doesn't depend on the order in which parameters
    // are registered.
    for (auto* parameter : processor->getParameters())
        if (parameter->getName (100) == "RATE MODULATION 1")
            parameter->setValueNotifyingHost (0.5f);

    // 0.1 + 79.9 x 0.5 = 40.05 lies between two of the slider's 0.1 steps, so half a step of
    // difference is allowed.
    EXPECT_NEAR (panel->rateBox->getValue(), 0.1 + 79.9 * 0.5, 0.05);

    // Targets are listed once the engine has let go of its lock, at the next message.
    addTargets (engine(), { "VOLUME LAYER 1", "PAN LAYER 2", "VOLUME MASTER" });
    EXPECT_EQ (panel->modulationList->getItem (0), nullptr);
    dispatchMessages();
    ASSERT_NE (panel->modulationList->getItem (2), nullptr);
    EXPECT_EQ (panel->modulationList->getItem (2)->nameLabel.getText(), "VOLUME MASTER");

    // Another engine's targets show when its tab is chosen.
    addTargets (engine (3), { "PAN MASTER" });
    dispatchMessages();
    manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine4);
    // No messages are dispatched after the tab change, so choosing the engine has to rebuild the
    // rows at once.
    ASSERT_NE (panel->modulationList->getItem (0), nullptr);
    EXPECT_EQ (panel->modulationList->getItem (0)->nameLabel.getText(), "PAN MASTER");
    // The first engine had three rows. None of them may remain after the single row of the fourth.
    EXPECT_EQ (panel->modulationList->getItem (1), nullptr);
}

TEST_F (StandaloneModulationPanelTest, SyncIsOffAndDisabledAndTheHostHearsNothing)
{
    auto& sync = *panel->syncButton;
    EXPECT_EQ (sync.getButtonText(), "SYNC OFF");
    EXPECT_FALSE (sync.getToggleState());
    EXPECT_FALSE (sync.isEnabled());
    // The disabled sync button has its own text colour, which is read here for the state without
    // the mouse over it or pressed on it.
    EXPECT_EQ (sync.getShownTextColour (false), juce::Colour (0xff434153));
    EXPECT_FALSE (panel->divisionSelector->isVisible());
    EXPECT_FALSE (panel->divisionSelector->isEnabled());
    // Visibility follows the engine's sync flag, while the button above shows off in standalone
    // mode.
    EXPECT_EQ (panel->rateBox->isVisible(), ! engine().isSyncActive());

    // The program has no host parameters; the rate still reaches the engine.
    EXPECT_TRUE (processor->getParameters().isEmpty());
    panel->rateBox->setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine().getFrequency(), 5.0f);
}
