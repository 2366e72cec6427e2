/*
 * Drives the XY pad page with simulated clicks, drags and value changes, and checks both
 * directions: what the engine and the undo history hold afterwards, and what the page shows once
 * the engine changes. The fixture owns a processor, a headless window and the page, and a test has
 * to call open() before it touches the page. The engine belongs to the processor's manager, so its
 * state outlives a page that is closed and opened again. stepsOf() wraps an action and reports how
 * many undo steps it closed, which is how a whole gesture is held to one step.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/performance/QBXYPadPanel.h"
#include "engine/performance/QBXYPadEngine.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace WidgetTest;
using Rect = juce::Rectangle<int>;

/** Notes every frequency and shape amplitude the engine announces. */
struct EngineRecorder : QBXYPadEngine::Listener
{
    // Values pile up in the order of arrival, so the size of a vector is the number of
    // announcements made while the recorder was registered.
    void movementFrequencyChanged (float hertz) override             { frequencies.push_back (hertz); }
    void movementShapeAmplitudeChanged (float amount) override       { amplitudes.push_back (amount); }

    std::vector<float> frequencies, amplitudes;
};

class QBXYPadPanelTest : public ::testing::Test
{
protected:
    ~QBXYPadPanelTest() override
    {
        // The page goes before the override, so the program kind it was built under still holds
        // while it is torn down. Left to member order, the override would outlast the processor,
        // as it is declared before it.
        panel.reset();
        kind.reset();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBXYPadEngine& engine()         { return manager().getXYPad(); }
    QBActionManager& history()      { return manager().getActionManager(); }

    /** The page, built as the editor builds it, in a program of this kind. */
    QBXYPadPanel& open (bool standalone = false)
    {
        // Both are emptied before anything new is built. A bare assignment would construct the new
        // override while the old one still existed and destroy the old one afterwards, so its end
        // would come after the new one's start.
        panel.reset();
        kind.reset();
        kind = std::make_unique<QBProgramKind::ScopedOverride> (standalone);
        panel = std::make_unique<QBXYPadPanel> (manager());
        window.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1014, 482);
        return *panel;
    }

    // Runs the action and returns how many undo steps it closed. The write index goes round a ring
    // of numSnapshots slots, so the difference is taken modulo that size: with n slots, going from
    // slot n - 1 to slot 0 gives 0 - (n - 1) + n = 1 step. Exactly n steps would read as 0. An
    // action still pending at the end fails the test.
    int stepsOf (const std::function<void()>& action)
    {
        const auto before = history().getWriteIndex();
        action();
        EXPECT_FALSE (history().isActionPending());
        return (history().getWriteIndex() - before + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** A vertical mouse drag of the rate box or a horizontal one of a slider, in three moves. */
    static void drag (juce::Slider& slider, juce::Point<float> by)
    {
        // The moves are measured from the press at the centre and not from each other: with `by`
        // at (0, -300) they land 100, 200 and 300 pixels above it. The release repeats the last
        // position, so it adds no travel.
        const auto from = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseEvent (slider, from, leftButton, from));

        for (int step = 1; step <= 3; ++step)
            slider.mouseDrag (mouseEvent (slider, from + by * (float) step / 3.0f, leftButton, from, true));

        slider.mouseUp (mouseEvent (slider, from + by, leftButton, from, true));
    }

    // Members are destroyed in reverse order, so JUCE's GUI is up before the processor, window and
    // page exist and stays up until they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProgramKind::ScopedOverride> kind;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1014, 482 };
    std::unique_ptr<QBXYPadPanel> panel;
};

TEST_F (QBXYPadPanelTest, ThePadTheSwitchesAndTheControlsSitInTheirPlaces)
{
    auto& page = open();

    struct Case { const char* what; juce::Component* component; Rect bounds; };
    // The division selector and the rate box share one rectangle, because the sync switch decides
    // which of the two is visible.
    const Case cases[] { { "vector", page.vectorSwitch.get(), { 443, 30, 139, 28 } },
                         { "pad", page.pad.get(), { 290, 24, 434, 434 } },
                         { "movement", page.movementSwitch.get(), { 122, 136, 109, 28 } },
                         { "movement label", page.movementLabel.get(), { 122, 112, 109, 28 } },
                         { "sync", page.syncSwitch.get(), { 122, 225, 109, 28 } },
                         { "sync label", page.syncLabel.get(), { 122, 201, 109, 28 } },
                         { "division", page.divisionSelector.get(), { 101, 261, 144, 28 } },
                         { "rate", page.rateBox.get(), { 101, 261, 144, 28 } },
                         { "shape amp", page.shapeAmountSlider.get(), { 93, 335, 165, 48 } } };

    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;

    // Four lines of two square shape buttons from (743, 50).
    for (int shape = 0; shape < QBXYPadPanel::numShapes; ++shape)
    {
        // With two columns the remainder gives the column and the quotient the line: shape 5 is
        // expected at x 743 + 95 = 838 and y 50 + 2 * 95 = 240. One pixel of slack allows for
        // rounding.
        const auto bounds = page.shapeButtons[(size_t) shape]->getBounds();
        EXPECT_NEAR (bounds.getX(), 743 + (shape % 2) * 95, 1) << shape;
        EXPECT_NEAR (bounds.getY(), 50 + (shape / 2) * 95, 1) << shape;
        EXPECT_NEAR (bounds.getWidth(), 95, 1) << shape;
        EXPECT_NEAR (bounds.getHeight(), 95, 1) << shape;
    }

    // The layer toggles spread over (92.3, 402, 173.4, 33.7), a fifth of it wide each.
    for (size_t layer = 0; layer < 4; ++layer)
    {
        const auto bounds = page.layerToggles[layer].getBounds();
        // A fifth of 173.4 is 34.68, so the four toggles take about 138.7 and the remaining fifth
        // is left for the gaps between them.
        EXPECT_NEAR (bounds.getWidth(), 34.7, 1.0) << layer;
        EXPECT_NEAR (bounds.getHeight(), 33.7, 1.0) << layer;
        EXPECT_NEAR (bounds.getY(), 402, 1) << layer;
    }

    EXPECT_NEAR (page.layerToggles[0].getX(), 92.3, 1.0);
    EXPECT_NEAR (page.layerToggles[3].getRight(), 92.3 + 173.4, 1.0);

    // The darker box behind the sync switch and the rate controls.
    const auto image = snapshot (page);
    // The two samples lie on the same line on either side of the box's left edge: x 100 is inside
    // it, x 90 still on the page's background.
    EXPECT_EQ (pixel (image, 100, 250), juce::Colour (0xff474558));
    EXPECT_EQ (pixel (image, 90, 250), juce::Colour (0xff373645));
}

TEST_F (QBXYPadPanelTest, ThePadOffDimsAndDisablesTheMovementControlsButShapesStillSelect)
{
    auto& page = open();
    // Switching on and then off makes the last change a change to off, whatever state the engine
    // started in.
    engine().setActive (true);
    engine().setActive (false);

    EXPECT_FALSE (page.movementSwitch->isEnabled());
    EXPECT_NEAR (page.movementSwitch->getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (page.syncSwitch->isEnabled());
    EXPECT_FALSE (page.rateBox->isEnabled());
    EXPECT_FALSE (page.divisionSelector->isEnabled());
    EXPECT_FALSE (page.shapeAmountSlider->isEnabled());
    EXPECT_NEAR (page.shapeAmountSlider->getAlpha(), 0.5f, 0.01f);

    for (auto& toggle : page.layerToggles)
        EXPECT_FALSE (toggle.isEnabled());

    // Only the dimming is checked for the shape buttons, as they must still take the click that
    // follows.
    for (auto& button : page.shapeButtons)
        EXPECT_NEAR (button->getAlpha(), 0.5f, 0.01f);

    // Pad off: a shape click only selects the shape.
    EXPECT_EQ (stepsOf ([&] { click (*page.shapeButtons[1], leftButton); }), 1);
    // A button's index stands for its shape: in these tests 0 is Circle, 1 Square, 4 Infinite and
    // 5 Eight.
    EXPECT_EQ (engine().getMovementShape(), QBMovementShapes::Square);
    EXPECT_FALSE (engine().isMovementActive());

    // Pad on, movement off: a shape click turns the movement on too, in one step.
    click (*page.vectorSwitch, leftButton);
    ASSERT_TRUE (engine().isActive());
    EXPECT_TRUE (page.movementSwitch->isEnabled());
    EXPECT_NEAR (page.shapeButtons[0]->getAlpha(), 0.5f, 0.01f) << "still dimmed while the movement is off";

    EXPECT_EQ (stepsOf ([&] { click (*page.shapeButtons[4], leftButton); }), 1);
    EXPECT_TRUE (engine().isMovementActive());
    EXPECT_EQ (engine().getMovementShape(), QBMovementShapes::Infinite);
    EXPECT_TRUE (page.shapeButtons[4]->getToggleState());
    EXPECT_FALSE (page.shapeButtons[1]->getToggleState());

    for (auto* control : std::initializer_list<juce::Component*> { page.syncSwitch.get(), page.rateBox.get(),
                                                                    page.divisionSelector.get(), page.shapeAmountSlider.get() })
        EXPECT_TRUE (control->isEnabled());

    for (auto& button : page.shapeButtons)
        EXPECT_NEAR (button->getAlpha(), 1.0f, 0.01f);

    // The click above closed a single step, so one undo has to bring back both values: the Square
    // chosen earlier and a movement that is off.
    history().undo();
    EXPECT_FALSE (engine().isMovementActive()) << "the movement and the shape went back together";
    EXPECT_EQ (engine().getMovementShape(), QBMovementShapes::Square);
    EXPECT_FALSE (page.movementSwitch->getToggleState());
}

TEST_F (QBXYPadPanelTest, TwoLayersAlwaysTakePartAndLimitTheShapes)
{
    auto& page = open();
    engine().setActive (true);
    engine().setMovementActive (true);
    // Of the four layers this leaves 0, 1 and 2. Eight is still allowed with three, so losing one
    // more layer has to force another shape.
    engine().setLayerEnabled (3, false);
    engine().setMovementShapeSelected (QBMovementShapes::Eight);
    ASSERT_TRUE (page.shapeButtons[5]->getToggleState());

    // Three to two layers selects the circle.
    click (page.layerToggles[2], leftButton);
    EXPECT_FALSE (engine().isLayerEnabled (2));
    EXPECT_EQ (engine().getMovementShape(), QBMovementShapes::Circle);
    EXPECT_TRUE (page.shapeButtons[0]->getToggleState());

    for (int shape = 0; shape < QBXYPadPanel::numShapes; ++shape)
    {
        // Shapes 2 to 5 are barred with two layers, while 0, 1 and those from 6 up stay available.
        const auto limited = shape >= 2 && shape <= 5;
        EXPECT_EQ (page.shapeButtons[(size_t) shape]->isEnabled(), ! limited) << shape;
        EXPECT_NEAR (page.shapeButtons[(size_t) shape]->getAlpha(), limited ? 0.5f : 1.0f, 0.01f) << shape;
    }

    // With two left, switching either off is refused.
    for (const size_t layer : { 0u, 1u })
    {
        // The button flips on the click itself, so the page has to set it back once the engine has
        // kept the layer on.
        click (page.layerToggles[layer], leftButton);
        EXPECT_TRUE (page.layerToggles[layer].getToggleState()) << "it flips back";
        EXPECT_TRUE (engine().isLayerEnabled ((int) layer));
    }

    EXPECT_EQ (engine().getNumEnabledLayers(), 2);

    // A movement switched off and on keeps the limited shapes dimmed.
    engine().setMovementActive (false);
    // Switching the movement on brings shape buttons back to full alpha, and the two-layer limit
    // has to win over that for shapes 2 to 5.
    engine().setMovementActive (true);
    EXPECT_NEAR (page.shapeButtons[3]->getAlpha(), 0.5f, 0.01f);

    // A third layer makes them clickable again.
    click (page.layerToggles[3], leftButton);
    EXPECT_TRUE (engine().isLayerEnabled (3));

    for (int shape = 2; shape <= 5; ++shape)
    {
        EXPECT_TRUE (page.shapeButtons[(size_t) shape]->isEnabled()) << shape;
        EXPECT_NEAR (page.shapeButtons[(size_t) shape]->getAlpha(), 1.0f, 0.01f) << shape;
    }
}

TEST_F (QBXYPadPanelTest, SyncShowsTheDivisionSelectorInTheRateBoxsPlace)
{
    auto& page = open();
    engine().setActive (true);
    engine().setMovementActive (true);
    ASSERT_TRUE (page.rateBox->isVisible());
    ASSERT_FALSE (page.divisionSelector->isVisible());

    EXPECT_EQ (stepsOf ([&] { click (*page.syncSwitch, leftButton); }), 1);
    EXPECT_TRUE (engine().isMovementSyncActive());
    EXPECT_TRUE (page.divisionSelector->isVisible());
    EXPECT_FALSE (page.rateBox->isVisible());

    // A combo box uses id 0 for "nothing selected"; here loop length 8 sits at id 9, one above its
    // value.
    EXPECT_EQ (page.divisionSelector->getSelectedId(), 9) << "the default loop length 8 shows \"16\"";
    EXPECT_EQ (page.divisionSelector->getText(), "16");

    // The synchronous notification runs the page's handler before setSelectedId returns, so the
    // step is already closed when stepsOf() reads the index.
    EXPECT_EQ (stepsOf ([&] { page.divisionSelector->setSelectedId (3, juce::sendNotificationSync); }), 1);
    EXPECT_EQ (engine().getMovementLoopLength(), QBLoopLength::quarter);

    engine().setMovementLoopLengthRate (QBLoopLength::eight);
    EXPECT_EQ (page.divisionSelector->getText(), "8") << "the page follows the engine";

    click (*page.syncSwitch, leftButton);
    EXPECT_FALSE (page.divisionSelector->isVisible());
    EXPECT_TRUE (page.rateBox->isVisible());
}

TEST_F (QBXYPadPanelTest, ADragIsOneStepWhileTheEngineFollowsEveryValue)
{
    auto& page = open();
    engine().setActive (true);
    engine().setMovementActive (true);
    EngineRecorder recorder;
    // Registered after the set-up calls, so the vectors hold only what the changes below announce.
    engine().addListener (&recorder);

    struct Case { const char* what; juce::Slider* slider; juce::Point<float> by; std::vector<float>* seen; };

    // Up is negative y, hence -300 for the rate box. Those 300 of 800 pixels are worth 79.9 *
    // 0.375 = 29.96, which takes the rate from 1.0 to about 30.96. The amplitude slider is dragged
    // sideways instead.
    for (const auto& c : { Case { "rate box", page.rateBox.get(), { 0.0f, -300.0f }, &recorder.frequencies },
                           Case { "SHAPE AMP", page.shapeAmountSlider.get(), { 40.0f, 0.0f }, &recorder.amplitudes } })
    {
        EXPECT_EQ (stepsOf ([&] { drag (*c.slider, c.by); }), 1) << c.what;
        EXPECT_GE (c.seen->size(), 3u) << c.what << ": every value of the drag reached the engine";
    }

    // A drag of 300 pixels up moves the rate by 300 / 800 of its range from where it was.
    EXPECT_NEAR (engine().getMovementFrequency(), 1.0f + 79.9f * 300.0f / 800.0f, 0.1f);

    // A typed rate is one step too.
    EXPECT_EQ (stepsOf ([&] { page.rateBox->setValue (12.5, juce::sendNotificationSync); }), 1);
    // No mouse press or release surrounds this change, so the page has to close a step for the
    // value change alone.
    EXPECT_FLOAT_EQ (engine().getMovementFrequency(), 12.5f);

    // The recorder is a local while the engine lives on in the fixture, so it must be unregistered
    // before the test returns or the engine would keep a dangling pointer.
    engine().removeListener (&recorder);
}

TEST_F (QBXYPadPanelTest, TheSwitchesRecordOneStepAndFollowTheEngine)
{
    auto& page = open();

    EXPECT_EQ (stepsOf ([&] { click (*page.vectorSwitch, leftButton); }), 1);
    EXPECT_TRUE (engine().isActive());
    EXPECT_EQ (stepsOf ([&] { click (*page.movementSwitch, leftButton); }), 1);
    EXPECT_TRUE (engine().isMovementActive());
    EXPECT_TRUE (page.movementSwitch->isTimerRunning()) << "the thumb glides";

    // Steps come back in reverse order: the first undo takes the movement off, the second the pad
    // itself.
    history().undo();
    EXPECT_FALSE (engine().isMovementActive());
    EXPECT_FALSE (page.movementSwitch->getToggleState());
    history().undo();
    EXPECT_FALSE (page.vectorSwitch->getToggleState());

    // A value that arrives from elsewhere (automation, a preset) shows without a step.
    const auto before = history().getWriteIndex();
    // The setters are called on the engine directly. A page that recorded a step while showing
    // such a value would move the write index, which is compared with `before` below.
    engine().setMovementFrequency (33.3f);
    engine().setMovementShapeAmplitud (0.25f);
    EXPECT_NEAR (page.rateBox->getValue(), 33.3, 0.01);
    EXPECT_NEAR (page.shapeAmountSlider->getValue(), 0.25, 0.001);
    EXPECT_EQ (history().getWriteIndex(), before);
}

TEST_F (QBXYPadPanelTest, SyncStaysDisabledInTheStandaloneProgramAndDimmedButWorkingInAPlugIn)
{
    {
        // The reference is confined to this block, because the second open() destroys the page it
        // refers to.
        auto& page = open (true);
        engine().setActive (true);
        engine().setMovementActive (true);
        page.updateFromEngine();
        EXPECT_FALSE (page.syncSwitch->isEnabled());

        // Setting the state in code with a synchronous notification runs the button's callbacks
        // even though it is disabled, so this reaches the page's own refusal: the engine stays
        // unsynced and the toggle goes back.
        page.syncSwitch->setToggleState (true, juce::sendNotificationSync);
        EXPECT_FALSE (engine().isMovementSyncActive()) << "a click changes nothing";
        EXPECT_FALSE (page.syncSwitch->getToggleState());
    }

    // The engine kept its state from the first half, so pad and movement are switched off by hand
    // before the second page opens.
    engine().setActive (false);
    engine().setMovementActive (false);
    auto& page = open (false);
    page.updateFromEngine();
    EXPECT_TRUE (page.syncSwitch->isEnabled());
    // With pad and movement off, a freshly updated page in a plug-in dims the switch but leaves it
    // enabled. Switching the pad off while the page is open disables it, as an earlier test
    // expects.
    EXPECT_NEAR (page.syncSwitch->getAlpha(), 0.5f, 0.01f);

    click (*page.syncSwitch, leftButton);
    EXPECT_TRUE (engine().isMovementSyncActive());
}
} // namespace
