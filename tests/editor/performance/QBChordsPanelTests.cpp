/*
 * Drives the chord settings page through real mouse events and direct engine writes, and checks
 * both directions: a control changes its layer's QBChordEngine, and an engine notification changes
 * the controls. A plug-in processor, an off-screen window and the panel are built anew for each
 * test, so tests start from default engine values. Controls are found by name inside a layer's
 * column. Undo steps are counted from the movement of the action manager's write index around an
 * action. Layout and drawing are checked from component bounds and from pixels of a snapshot.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBPentaSelector.h"
#include "editor/performance/QBChordsPanel.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace WidgetTest;
using Rect = juce::Rectangle<int>;

// Owns what a page needs, in an order that matters: members are built top to bottom and destroyed
// bottom to top. The panel therefore goes first, while the window and the manager it refers to
// still exist.
class QBChordsPanelTest : public ::testing::Test
{
protected:
    QBChordsPanelTest()
    {
        // The panel fills the window exactly, so page coordinates in the tests below equal window
        // coordinates.
        window.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 1014, 482);
    }

    QBManager& manager()                            { return processor->getManager(); }
    QBChordEngine& engine (int layer)               { return manager().getLayer (layer).getChordEngine(); }
    QBActionManager& history()                      { return manager().getActionManager(); }

    // Searches only the direct children of the column and needs both the type and the name to
    // match, so asking for a Slider skips a child of another type with the same name. A missing
    // control throws, which makes the test fail by name instead of using a null pointer.
    template <typename Control = juce::Component>
    Control& control (int layer, const juce::String& name)
    {
        for (auto* child : panel.getColumn (layer).getChildren())
            if (auto* found = dynamic_cast<Control*> (child); found != nullptr && child->getName() == name)
                return *found;

        throw std::logic_error ("no control " + name.toStdString());
    }

    /** A control's bounds in the page. */
    Rect boundsInPage (int layer, const juce::String& name)
    {
        // A child's bounds are relative to its column, so the column's position is added to get
        // page coordinates.
        return control (layer, name).getBounds() + panel.getColumn (layer).getPosition();
    }

    /** How many undo steps `action` recorded. */
    int stepsOf (const std::function<void()>& action)
    {
        // The write index runs round a ring of numSnapshots entries. Adding numSnapshots before
        // the modulo keeps the difference positive after a wrap: from numSnapshots - 1 to 1 gives
        // 2 steps. A count of numSnapshots would read as 0, so an action must record fewer than
        // that.
        const auto before = history().getWriteIndex();
        action();
        // A gesture that is still open would not have its step in the count yet, so the action
        // must have closed it.
        EXPECT_FALSE (history().isActionPending());
        return (history().getWriteIndex() - before + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** A mouse drag of a slider from its left quarter to its middle. */
    static void drag (juce::Slider& slider)
    {
        // For a slider 200 wide the events fall at x = 50, 75 and 100. The press point is passed
        // with each event, and the release is at the same place as the last drag.
        const juce::Point<float> from ((float) slider.getWidth() * 0.25f, (float) slider.getHeight() / 2.0f);
        const auto to = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseEvent (slider, from, leftButton, from));
        slider.mouseDrag (mouseEvent (slider, (from + to) / 2.0f, leftButton, from, true));
        slider.mouseDrag (mouseEvent (slider, to, leftButton, from, true));
        slider.mouseUp (mouseEvent (slider, to, leftButton, from, true));
    }

    // Selects plug-in mode and has to come before the processor, which is created while the
    // override is in force. JUCE must also be initialised before the processor and the components
    // are made.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1014, 482 };
    QBChordsPanel panel { processor->getManager() };
};

TEST_F (QBChordsPanelTest, FourColumnsInTheInsetPageWithTheFirstColumnsControlsInPlace)
{
    // The starts are 246, 247 and 246 apart, which fits a pitch of 246.5 rounded down: 14, 260.5,
    // 507, 753.5. This is why the width below is allowed to differ from 246 by one pixel.
    const int columnX[] { 14, 260, 507, 753 };

    for (int layer = 0; layer < 4; ++layer)
    {
        const auto column = panel.getColumn (layer).getBounds();
        EXPECT_EQ (column.getPosition(), juce::Point<int> (columnX[layer], 14)) << layer;
        EXPECT_NEAR (column.getWidth(), 246, 1) << layer;
        EXPECT_EQ (column.getHeight(), 453) << layer;
    }

    struct Case { const char* name; Rect bounds; };
    // Exact page bounds are pinned for the first column only. The three strum buttons are 22 wide
    // and 26 apart, so there are 4 pixels between them.
    const Case cases[] { { "CHORDS", { 50, 41, 172, 24 } },
                         { "KEY", { 38, 88, 73, 27 } },
                         { "OCTAVE", { 38, 188, 196, 27 } },
                         { "STRUM UP", { 161, 360, 22, 22 } },
                         { "STRUM DOWN", { 187, 360, 22, 22 } },
                         { "STRUM RANDOM", { 213, 360, 22, 22 } } };

    for (const auto& c : cases)
        EXPECT_EQ (boundsInPage (0, c.name), c.bounds) << c.name;

    // Every row lies inside its column, below the one above it.
    for (const auto* name : { "SCALE", "CHORD TYPE", "INVERT", "VELOCITY OFFSET", "STRUM OFFSET", "BEND", "BEND ON", "BEND OFF" })
        EXPECT_TRUE (panel.getColumn (3).getLocalBounds().contains (control (3, name).getBounds())) << name;

    // getRight() is the first pixel past a component, so the strict comparison asks for at least
    // one pixel of space between the two neighbours.
    EXPECT_LT (control (0, "KEY").getRight(), control (0, "SCALE").getX());
    EXPECT_LT (control (0, "BEND ON").getRight(), control (0, "BEND OFF").getX());
}

TEST_F (QBChordsPanelTest, AFineLineSeparatesTheColumnsOnThePageColour)
{
    const auto image = snapshot (panel);
    const juce::Colour page (0xff373645), line (0xff25252f);

    // These are the left edges of the second, third and fourth columns; each line takes the first
    // pixel of its column.
    for (const int x : { 260, 507, 753 })
    {
        EXPECT_EQ (pixel (image, x, 100), line) << x;
        // 5 % of the column height 453 is about 22.7, so the line starts near y = 37. Row 34 is
        // still page colour and row 44 is line. The same inset at the bottom ends the line near y
        // = 444, above the sampled row 447.
        EXPECT_EQ (pixel (image, x, 14 + 30), line) << "the line starts 5 % of the height below the column's top";
        EXPECT_EQ (pixel (image, x, 14 + 20), page) << x;
        EXPECT_EQ (pixel (image, x, 467 - 20), page) << x;
        EXPECT_EQ (pixel (image, x + 1, 100), page) << "one pixel wide";
    }

    EXPECT_EQ (pixel (image, 14, 100), page) << "no line before the first column";
}

TEST_F (QBChordsPanelTest, TheBoxesListTheKeysScalesAndChordTypesInTableOrder)
{
    struct Case { const char* name; int count; const char* first; const char* last; int maxColumns; };

    // The last number is the popup's column limit. The two long lists use 3, and only they fit the
    // menu width to the text.
    for (const auto& c : { Case { "KEY", 12, "C", "B", 0 },
                           Case { "SCALE", 42, "Chromatic", "Wholetone", 3 },
                           Case { "CHORD TYPE", 52, "Major Scale", "Maj9Sus4", 3 } })
    {
        auto& box = control<juce::ComboBox> (1, c.name);
        EXPECT_EQ (box.getNumItems(), c.count) << c.name;
        EXPECT_EQ (box.getItemText (0), c.first);
        // A juce::ComboBox uses id 0 for "nothing selected", so items cannot start there; an
        // item's id is its table index plus 1.
        EXPECT_EQ (box.getItemId (0), 1) << "ids count from 1";
        EXPECT_EQ (box.getItemText (c.count - 1), c.last);

        auto* look = dynamic_cast<QBComboBoxLAF*> (&box.getLookAndFeel());
        // A fatal check, because the pointer is used on the next lines.
        ASSERT_NE (look, nullptr);
        EXPECT_EQ (look->titleText, c.name);
        EXPECT_EQ (look->popupMaximumColumns, c.maxColumns) << c.name;
        EXPECT_EQ (look->fitMenuWidthToText, c.maxColumns == 3) << c.name;
        EXPECT_FALSE (look->drawArrow);
    }

    // Entries from inside the tables, since a changed order could leave the first and last names
    // in place.
    EXPECT_EQ (control<juce::ComboBox> (1, "SCALE").getItemText (2), "Minor");
    EXPECT_EQ (control<juce::ComboBox> (1, "CHORD TYPE").getItemText (4), "Minor Scale");
}

TEST_F (QBChordsPanelTest, EveryColumnShowsItsEngineOnEachNotificationHoldingBadValuesInRange)
{
    struct Case { int key, scale, chordType, octave, inversion, strumMode; bool enabled, bend;
                  int shownKey, shownOctave, shownInversion; };

    // The first case is in range. The second goes below it for the key and inversion and above it
    // for the octave: 7 is shown as 4 and -3 as 0, while a key of -1 selects nothing. Scale 41 and
    // chord type 51 are the last entries of lists with 42 and 52 items. The third case takes key
    // 12, one past the last of the 12 keys.
    for (const auto& c : { Case { 5, 10, 20, 3, 1, 2, true, true, 5, 3, 1 },
                           Case { -1, 41, 51, 7, -3, 0, false, false, -1, 4, 0 },
                           Case { 12, 0, 0, 0, 4, 1, true, false, -1, 0, 4 } })
    {
        auto& chords = engine (2);
        // The fields are written directly and one notification follows them. No messages are
        // dispatched before the checks, so the column has to refresh inside that call.
        chords.key = c.key;
        chords.scale = c.scale;
        chords.chordType = c.chordType;
        chords.octaveOffset = c.octave;
        chords.inversion = c.inversion;
        chords.strumOffsetMode = c.strumMode;
        chords.enabled = c.enabled;
        chords.bendEnabled = c.bend;
        chords.velocityOffset = 33;
        chords.strumOffset = 66;
        chords.bendAmount = 99;
        chords.notifyChordSettingsChanged();

        EXPECT_EQ (control<juce::Button> (2, "CHORDS").getToggleState(), c.enabled);
        EXPECT_EQ (control<juce::ComboBox> (2, "KEY").getSelectedItemIndex(), c.shownKey) << "a key outside the list selects nothing";
        EXPECT_EQ (control<juce::ComboBox> (2, "SCALE").getSelectedItemIndex(), c.scale);
        EXPECT_EQ (control<juce::ComboBox> (2, "CHORD TYPE").getSelectedItemIndex(), c.chordType);
        EXPECT_EQ (control<QBPentaSelector> (2, "OCTAVE").getSelectedIndex(), c.shownOctave);
        EXPECT_EQ (control<QBPentaSelector> (2, "INVERT").getSelectedIndex(), c.shownInversion);
        // The selector's index and the lit button are checked separately, as both have to follow
        // the held value and not the raw one.
        EXPECT_TRUE (control<QBPentaSelector> (2, "OCTAVE").getButton (c.shownOctave).getToggleState());

        const char* strumNames[] { "STRUM UP", "STRUM DOWN", "STRUM RANDOM" };

        // Checks the unlit buttons too, so exactly one of the three may be on.
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ (control<juce::Button> (2, strumNames[mode]).getToggleState(), mode == c.strumMode) << strumNames[mode];

        EXPECT_EQ (control<juce::Button> (2, "BEND ON").getToggleState(), c.bend);
        EXPECT_EQ (control<juce::Button> (2, "BEND OFF").getToggleState(), ! c.bend);

        auto& bend = control<juce::Slider> (2, "BEND");
        EXPECT_EQ (bend.isEnabled(), c.bend) << "BEND is off while \"OFF\" is on";
        EXPECT_NEAR (bend.getAlpha(), c.bend ? 1.0f : 0.5f, 0.01f);
        EXPECT_EQ (bend.getValue(), 99.0);
        EXPECT_EQ (control<juce::Slider> (2, "VELOCITY OFFSET").getValue(), 33.0);
        EXPECT_EQ (control<juce::Slider> (2, "STRUM OFFSET").getValue(), 66.0);

        // Only engine 2 was written, so column 1 still shows its default of 0.
        EXPECT_EQ (control<juce::Slider> (1, "BEND").getValue(), 0.0) << "another column keeps its own engine's values";
    }
}

// Runs one action per control on layer 1 and checks three things after it: the number of undo
// steps, the engine field, and that the other three layers are unchanged.
TEST_F (QBChordsPanelTest, EachClickOrDragRecordsOneStepAndChangesOnlyItsOwnLayer)
{
    struct Case
    {
        const char* what;
        std::function<void()> action;
        std::function<bool (QBChordEngine&)> changed;
        // The undo steps the action should record, which is 0 for a change that is applied without
        // one.
        int steps;
    };

    const int layer = 1;
    auto& chords = engine (layer);
    // The panel disables the BEND slider while bend is off, and a disabled juce::Slider ignores
    // the mouse. Bend is therefore on before the cases start.
    chords.bendEnabled = true;
    chords.notifyChordSettingsChanged();

    // The cases share one engine and run in order. BEND is dragged while bend is on, then BEND OFF
    // and BEND ON each find the opposite state to change. The combo boxes notify synchronously, so
    // their step is recorded before stepsOf reads the index again. The CHORDS switch turns the
    // layer on without recording an undo step, hence its 0.
    const Case cases[] {
        { "KEY", [&] { control<juce::ComboBox> (layer, "KEY").setSelectedItemIndex (7, juce::sendNotificationSync); },
          [] (QBChordEngine& e) { return e.key == 7; }, 1 },
        { "SCALE", [&] { control<juce::ComboBox> (layer, "SCALE").setSelectedItemIndex (30, juce::sendNotificationSync); },
          [] (QBChordEngine& e) { return e.scale == 30; }, 1 },
        { "CHORD TYPE", [&] { control<juce::ComboBox> (layer, "CHORD TYPE").setSelectedItemIndex (51, juce::sendNotificationSync); },
          [] (QBChordEngine& e) { return e.chordType == 51; }, 1 },
        { "OCTAVE", [&] { press (control<QBPentaSelector> (layer, "OCTAVE").getButton (4), leftButton); },
          [] (QBChordEngine& e) { return e.octaveOffset == 4; }, 1 },
        { "INVERT", [&] { press (control<QBPentaSelector> (layer, "INVERT").getButton (0), leftButton); },
          [] (QBChordEngine& e) { return e.inversion == 0; }, 1 },
        { "VELOCITY OFFSET", [&] { drag (control<juce::Slider> (layer, "VELOCITY OFFSET")); },
          [] (QBChordEngine& e) { return e.velocityOffset > 0; }, 1 },
        { "STRUM OFFSET", [&] { drag (control<juce::Slider> (layer, "STRUM OFFSET")); },
          [] (QBChordEngine& e) { return e.strumOffset > 0; }, 1 },
        { "BEND", [&] { drag (control<juce::Slider> (layer, "BEND")); },
          [] (QBChordEngine& e) { return e.bendAmount > 0; }, 1 },
        { "STRUM DOWN", [&] { click (control (layer, "STRUM DOWN"), leftButton); },
          [] (QBChordEngine& e) { return e.strumOffsetMode == 1; }, 1 },
        { "BEND OFF", [&] { click (control (layer, "BEND OFF"), leftButton); },
          [] (QBChordEngine& e) { return ! e.bendEnabled; }, 1 },
        { "BEND ON", [&] { click (control (layer, "BEND ON"), leftButton); },
          [] (QBChordEngine& e) { return e.bendEnabled.load(); }, 1 },
        { "CHORDS switch", [&] { click (control (layer, "CHORDS"), leftButton); },
          [] (QBChordEngine& e) { return e.enabled.load(); }, 0 },
    };

    for (const auto& c : cases)
    {
        // The state of the other layers is written to XML just before each action, so a difference
        // is reported under the case that caused it.
        juce::XmlElement others ("others");

        for (int other : { 0, 2, 3 })
            engine (other).toXml (*others.createNewChildElement ("Chord"));

        EXPECT_EQ (stepsOf (c.action), c.steps) << c.what;
        EXPECT_TRUE (c.changed (chords)) << c.what;

        // Walks the saved elements in the order in which they were added, so the layer list here
        // must match the one above.
        int child = 0;

        for (int other : { 0, 2, 3 })
        {
            juce::XmlElement now ("Chord");
            engine (other).toXml (now);
            // The comparison includes tag names, so both sides use "Chord". Attribute order counts
            // as well (false), which works because toXml writes both sides.
            EXPECT_TRUE (now.isEquivalentTo (others.getChildElement (child++), false)) << c.what << " touched layer " << other;
        }
    }
}

TEST_F (QBChordsPanelTest, TheStrumButtonsActAsOneChoice)
{
    auto& up = control<juce::Button> (0, "STRUM UP");
    auto& random = control<juce::Button> (0, "STRUM RANDOM");
    // Mode 0 is the default, so STRUM UP is lit before any click. The first click below relies on
    // it.
    ASSERT_TRUE (up.getToggleState());

    // A plain toggle button would go off on a second click. In this group that would leave no mode
    // chosen, so the click must change neither the button nor the engine.
    EXPECT_EQ (stepsOf ([&] { click (up, leftButton); }), 0) << "the lit one records nothing";
    EXPECT_TRUE (up.getToggleState()) << "and stays lit";
    EXPECT_EQ (engine (0).strumOffsetMode.load(), 0);

    EXPECT_EQ (stepsOf ([&] { click (random, leftButton); }), 1);
    EXPECT_EQ (engine (0).strumOffsetMode.load(), 2);
    EXPECT_TRUE (random.getToggleState());
    EXPECT_FALSE (up.getToggleState()) << "the previous one goes off";
}

TEST_F (QBChordsPanelTest, AnUndoShowsAtOnceInTheColumn)
{
    auto& key = control<juce::ComboBox> (3, "KEY");
    // The synchronous notification records the step before undo() is called; an asynchronous one
    // would leave nothing to undo.
    key.setSelectedItemIndex (9, juce::sendNotificationSync);
    ASSERT_EQ (engine (3).key.load(), 9);

    // The undo has to reach the engine and then the combo box without any messages being
    // dispatched in between.
    history().undo();
    EXPECT_EQ (engine (3).key.load(), 0);
    EXPECT_EQ (key.getSelectedItemIndex(), 0);
}

TEST_F (QBChordsPanelTest, TheSwitchSlidesInTenTicksAndTakesThePackColour)
{
    auto& chordSwitch = control<juce::Button> (0, "CHORDS");
    // The switch is its own timer. Casting to juce::Timer lets the test call the ticks by hand, so
    // the result doesn't depend on real time.
    auto* timer = dynamic_cast<juce::Timer*> (&chordSwitch);
    ASSERT_NE (timer, nullptr);

    // Takes a new snapshot on each call, so it reads the thumb where it is at that moment, at half
    // the switch's height.
    const auto thumbColourAt = [&] (int x) { return pixel (snapshot (chordSwitch), x, chordSwitch.getHeight() / 2); };
    const auto colour = manager().getLibraryManager().getPackColour (0);
    EXPECT_EQ (thumbColourAt (5), colour) << "off: the thumb over the left option";

    click (chordSwitch, leftButton);
    ASSERT_TRUE (engine (0).enabled.load());
    int ticks = 0;

    // Stops when the switch stops its own timer. The limit of 50 ends the loop if that never
    // happens, and the check for 10 then fails.
    for (; timer->isTimerRunning() && ticks < 50; ++ticks)
        timer->timerCallback();

    EXPECT_EQ (ticks, 10);
    // The thumb now covers the right end and has left x = 5, so the pack colour has moved and not
    // just spread.
    EXPECT_EQ (thumbColourAt (chordSwitch.getWidth() - 8), colour);
    EXPECT_NE (thumbColourAt (5), colour);
}
} // namespace
