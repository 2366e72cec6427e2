/*
 * Tests the list of modulation targets by itself, without the page around it. Targets are put into
 * the engine with chosen settings and live values, updateContent() turns them into rows, and
 * timerCallback() is called by hand to show the live modulation. Row edits go the other way, into
 * the engine's target list, and are counted as undo steps. Removing a row is the exception in
 * timing: it takes effect only when messages are dispatched.
 */
#include "ModulationPageTestSupport.h"

#include "editor/performance/QBModulationList.h"
#include "editor/performance/QBModulationListItem.h"
#include "library/QBLibraryManager.h"

namespace
{
using Item = QBModulationList::ModulationsListItem;

// The list is a member of the derived class, so it is created after the base has its manager and
// destroyed before it.
class ModulationListTest : public ModulationPageTest
{
protected:
    ModulationListTest()
    {
        list.setBounds (0, 0, 495, 410);
    }

    /** Puts targets with known settings and live values into engine 1 and lists them. */
    void showTargets (std::initializer_list<std::tuple<const char*, float, float, bool, float>> targets)
    {
        // Each tuple holds name, amount, position, bypass and live value. The live value is not a
        // constructor argument, so it is set afterwards. updateContent() is called directly, which
        // means the rows exist on return without dispatching messages.
        QBModulationEngine::ParameterList entries;

        for (const auto& [name, amount, position, bypass, value] : targets)
        {
            QBModulationParameter parameter (amount, position, bypass);
            parameter.setValue (value);
            entries.emplace_back (name, parameter);
        }

        engine().setModulationParamsList (std::move (entries));
        list.updateContent();
    }

    // The row must already be listed, so call showTargets first; the list answers nullptr for a
    // row it doesn't have.
    Item& item (int row)
    {
        auto* found = list.getItem (row);
        EXPECT_NE (found, nullptr) << row;
        return *found;
    }

    // Names come back in the engine's order, so a comparison also checks that the remaining
    // targets were not reordered.
    std::vector<juce::String> targetNames()
    {
        std::vector<juce::String> names;

        for (const auto& target : engine().getModulationParamsList())
            names.push_back (target.first);

        return names;
    }

    QBModulationList list { manager() };
};
} // namespace

TEST_F (ModulationListTest, AnEngineWithoutTargetsShowsNoRows)
{
    list.updateContent();
    EXPECT_EQ (list.listBox->getModel()->getNumRows(), 0);
    EXPECT_EQ (list.getItem (0), nullptr);
    // A timer tick with no targets has to pass without looking for a row.
    list.timerCallback();
    EXPECT_EQ (list.listBox->getRowHeight(), 65);
}

TEST_F (ModulationListTest, RowsTakeTheirLayersColourAndIndexFromTheName)
{
    // The layer number in a name counts from 1 and layerIndex from 0. "REVERB DRY_WET 3 (2)" gives
    // layer 2, from the 3 and not from the bracket; "Master (1)" gives -1, for no layer.
    showTargets ({ { "VOLUME MASTER", 0, 0, false, 0 }, { "REVERB DRY_WET 3 (2)", 0, 0, false, 0 },
                   { "PAN LAYER 2", 0, 0, false, 0 }, { "REVERB DRY_WET Master (1)", 0, 0, false, 0 } });
    auto& library = manager().getLibraryManager();

    struct Case { int row; int layer; bool indexed; };
    for (const auto& c : { Case { 0, -1, false }, Case { 1, 2, false }, Case { 2, 1, true }, Case { 3, -1, false } })
    {
        auto& row = item (c.row);
        EXPECT_EQ (row.layerIndex, c.layer) << c.row;
        // A target without a layer uses white in place of a pack colour.
        const auto thumb = c.layer < 0 ? juce::Colours::white : library.getPackColour ((juce::uint8) c.layer);
        EXPECT_EQ (row.positionSlider.findColour (juce::Slider::thumbColourId), thumb) << c.row;
        EXPECT_EQ (row.amountSlider.findColour (juce::Slider::thumbColourId), thumb) << c.row;
        // Only the PAN LAYER row passes its layer to the slider. The reverb row takes its layer's
        // colour but keeps index 0.
        EXPECT_EQ ((int) row.positionSlider.getProperties()[QBSlider::indexProperty], c.indexed ? c.layer : 0) << c.row;
    }

    EXPECT_EQ ((int) item (2).amountSlider.getProperties()[QBSlider::indexProperty], 1);
}

TEST_F (ModulationListTest, ARowShowsItsTargetsSettings)
{
    showTargets ({ { "PAN LAYER 1", 0.4f, -0.25f, false, 0 }, { "PAN LAYER 2", -0.5f, 0.5f, true, 0 } });

    auto& shown = item (0);
    EXPECT_EQ (shown.nameLabel.getText(), "PAN LAYER 1");
    EXPECT_NEAR (shown.amountSlider.getValue(), 0.4, 1.0e-6);
    EXPECT_NEAR (shown.positionSlider.getValue(), -0.25, 1.0e-6);
    // The position slider also carries the amount, as a property beside its own value.
    EXPECT_NEAR ((double) shown.positionSlider.getProperties()[QBSlider::modulationAmountProperty], 0.4, 1.0e-6);
    EXPECT_FALSE (shown.bypassButton.getToggleState());
    EXPECT_FLOAT_EQ (shown.positionSlider.getAlpha(), 1.0f);

    auto& bypassed = item (1);
    EXPECT_TRUE (bypassed.bypassButton.getToggleState());
    EXPECT_NEAR (bypassed.positionSlider.getAlpha(), 0.3f, 0.01f);
    EXPECT_NEAR (bypassed.amountSlider.getAlpha(), 0.3f, 0.01f);

    // The captions are dimmed to alpha 76 on a bypassed row.
    const auto captions = juce::Rectangle<int> (0, 30, 100, 30);
    // Compares the brightest pixels of the same area in both rows. Alpha 76 of 255 is about 0.3,
    // well below the 0.75 limit, and a relative limit doesn't depend on how the font is drawn.
    const auto bright = WidgetTest::brightestIn (WidgetTest::snapshot (shown), captions);
    const auto dim = WidgetTest::brightestIn (WidgetTest::snapshot (bypassed), captions);
    EXPECT_GT (bright, 0.0f);
    EXPECT_LT (dim, bright * 0.75f);
}

TEST_F (ModulationListTest, PositionSlidersShowTheLiveModulation)
{
    // The shown value is position + amount x value, held to -1..1: 0.5 + 1.0 x 1.0 = 1.5 becomes
    // 1. With amount 0 the live value has no effect and the position itself is shown.
    struct Case { float amount, position, value, shown; };
    const Case cases[] { { 0.5f, 0.2f, 0.4f, 0.4f },      // 0.2 + 0.5 x 0.4
                         { 1.0f, 0.5f, 1.0f, 1.0f },      // held at the top
                         { -1.0f, -0.5f, 1.0f, -1.0f },   // held at the bottom
                         { 0.0f, -0.3f, 1.0f, -0.3f } };

    for (const auto& c : cases)
    {
        showTargets ({ { "PAN LAYER 3", c.amount, c.position, false, c.value } });
        list.timerCallback();
        const auto& properties = item (0).positionSlider.getProperties();
        EXPECT_EQ ((double) properties[QBSlider::canDrawModulationProperty], 1.0);
        EXPECT_NEAR ((double) properties[QBSlider::modulationValueProperty], c.shown, 1.0e-6) << c.amount << " " << c.position;
    }
}

TEST_F (ModulationListTest, BypassedTargetsAndBypassAllDrawNoModulationAndNothingRepaintsTwice)
{
    showTargets ({ { "PAN LAYER 1", 0.5f, 0.0f, false, 0.5f }, { "PAN LAYER 2", 0.5f, 0.0f, true, 0.5f } });
    // The first tick sets the properties, so a later tick with the same values has nothing to
    // change.
    list.timerCallback();
    EXPECT_EQ ((double) item (0).positionSlider.getProperties()[QBSlider::canDrawModulationProperty], 1.0);
    EXPECT_EQ ((double) item (1).positionSlider.getProperties()[QBSlider::canDrawModulationProperty], 0.0);

    // Nothing moved: no repaint.
    std::vector<juce::Rectangle<int>> repaints;
    // The slider takes ownership of the recorder, which then receives its repaints. Installing it
    // causes a repaint as well, so the list is cleared before counting.
    item (0).positionSlider.setCachedComponentImage (new WidgetTest::RepaintRecorder (repaints));
    repaints.clear();
    list.timerCallback();
    EXPECT_TRUE (repaints.empty());

    engine().setBypassAllActive (true);
    list.timerCallback();
    EXPECT_EQ ((double) item (0).positionSlider.getProperties()[QBSlider::canDrawModulationProperty], 0.0);
    // Switching the modulation off changes what the slider draws, but it may ask for only one
    // repaint.
    EXPECT_EQ (repaints.size(), 1u);
    // The recorder refers to the local vector, while the slider lives on in the fixture. It has to
    // be removed before the vector goes out of scope.
    item (0).positionSlider.setCachedComponentImage (nullptr);
}

TEST_F (ModulationListTest, EachGestureOnARowIsOneUndoStep)
{
    showTargets ({ { "PAN LAYER 1", 0.5f, 0.25f, false, 0 } });
    auto& row = item (0);

    auto start = history().getWriteIndex();
    // The drag callbacks are called directly to open and close the gesture. The three values
    // between them reach the engine but share one step, and the last one, 0.3, stays.
    row.amountSlider.onDragStart();
    for (double v : { 0.1, 0.2, 0.3 })
        row.amountSlider.setValue (v, juce::sendNotificationSync);
    row.amountSlider.onDragEnd();
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FLOAT_EQ (engine().getModulationParamsList()[0].second.amount, 0.3f);

    // A double-click back to 0 is a step of its own.
    start = history().getWriteIndex();
    row.positionSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FLOAT_EQ (engine().getModulationParamsList()[0].second.rangePosition, 0.0f);

    start = history().getWriteIndex();
    ModulationPageTest::clickButton (row.bypassButton);
    EXPECT_TRUE (engine().getModulationParamsList()[0].second.bypassActive);
    EXPECT_EQ (stepsSince (start), 1);

    start = history().getWriteIndex();
    // Amount is 0.3 and bypass is on at this point, so the reset has both to clear, and it does so
    // in a single step.
    ModulationPageTest::clickButton (row.resetButton);
    const auto reset = engine().getModulationParamsList()[0].second;
    EXPECT_EQ (reset.amount, 0.0f);
    EXPECT_FALSE (reset.bypassActive);
    EXPECT_EQ (stepsSince (start), 1);
}

TEST_F (ModulationListTest, TwoQuickRemovalsRemoveExactlyTheRowsClicked)
{
    showTargets ({ { "PAN LAYER 1", 0, 0, false, 0 }, { "PAN LAYER 2", 0, 0, false, 0 },
                   { "PAN LAYER 3", 0, 0, false, 0 }, { "PAN LAYER 4", 0, 0, false, 0 } });

    const auto start = history().getWriteIndex();
    // Both presses come before any message is dispatched, so both refer to the list as shown, with
    // four rows. If the second removal used row number 2 after the first had run, it would take
    // PAN LAYER 4 in place of PAN LAYER 3.
    WidgetTest::press (item (1).removeButton, WidgetTest::leftButton);
    WidgetTest::press (item (2).removeButton, WidgetTest::leftButton);

    // Nothing goes while the click handlers run.
    EXPECT_EQ (engine().getNumModulationParams(), 4);
    dispatchMessages();

    EXPECT_EQ (targetNames(), (std::vector<juce::String> { "PAN LAYER 1", "PAN LAYER 4" }));
    EXPECT_EQ (stepsSince (start), 2);

    // Each removal is its own step, so one undo brings back one target: 2 become 3.
    history().undo();
    EXPECT_EQ (engine().getNumModulationParams(), 3);
}
