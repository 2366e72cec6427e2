/*
 * Builds the chord page out of columns, each bound to one layer's chord engine. A control's
 * handler writes one atomic setting in the engine and has the engine notify; the column listens to
 * that same engine, so its own edit and a change from elsewhere reach the controls by one path, a
 * full reload. That reload is silent, which keeps it from being taken for a new edit. The panel
 * itself only creates the columns in layer order, spaces them evenly, draws the lines between them
 * and hands each its layer's colour.
 */
#include "editor/performance/QBChordsPanel.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPentaSelector.h"
#include "editor/framework/QBTextButton.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBChordTables.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"

namespace
{
    const juce::Colour pageColour { 0xff373645 };
    const juce::Colour trackColour { 0xff25252f };
    const juce::Colour dimTextColour { 0xff9395aa };
    constexpr float textKerning = 0.1f;
    constexpr float pageInsetShare = 0.03f;         // of the page height, on every side
    constexpr float separatorMarginShare = 0.05f;   // of the page height, above and below each line

    /** A position in percent of a length, truncated to whole pixels. */
    int percentOf (float length, float percent)     { return (int) (length * percent / 100.0f); }
}

//==============================================================================
/**
    The column's on/off switch: two option texts on a dark track and a thumb, in the layer's
    colour, over the option in force. Clicking toggles it; after its toggle state is set, the
    owner starts the timer (`slideIntervalMs`) so that the thumb slides over in ten ticks.
*/
class QBSelectorTwo : public juce::Button,
                      public juce::Timer
{
public:
    static constexpr int slideIntervalMs = 10;
    // Ten ticks at 10 ms make a slide of about a tenth of a second.
    static constexpr int slideSteps = 10;

    // The first text belongs to the left half and the off state, the second to the right half and
    // the on state.
    explicit QBSelectorTwo (const juce::StringArray& optionTexts)
        : juce::Button ({}), options (optionTexts)
    {
        setClickingTogglesState (true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    ~QBSelectorTwo() override
    {
        stopTimer();
    }

    void setThumbColour (juce::Colour colour)
    {
        if (colour == thumbColour)
            return;

        thumbColour = colour;
        repaint();
    }

    // Puts the thumb at rest for the new width and drops a slide in progress, whose pixel
    // positions belong to the old width. A timer still running then stops itself at its next tick.
    void resized() override
    {
        thumbX = targetX = restingX();
        stepsLeft = 0;
    }

    // Compares the place where the thumb should rest with the current target; a difference starts
    // a new slide from wherever the thumb is, so toggling in mid-slide turns it round without a
    // jump. At a width of 200, going from off to on gives a target of 100 and a step of 10: nine
    // ticks bring the thumb to 90, the tenth sets 100 and stops the timer.
    void timerCallback() override
    {
        if (const auto target = restingX(); ! juce::approximatelyEqual (target, targetX))
        {
            targetX = target;
            stepsLeft = slideSteps;
            stepSize = (target - thumbX) / (float) slideSteps;
        }

        // The last step lands exactly on the target.
        if (stepsLeft > 0)
            thumbX = --stepsLeft == 0 ? targetX : thumbX + stepSize;

        // When the state has not changed, no steps are pending and the timer ends here on its
        // first tick, after a single repaint. Owners may therefore start it without checking.
        if (stepsLeft <= 0)
            stopTimer();

        repaint();
    }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        const auto width = (float) getWidth(), height = (float) getHeight();
        const auto on = getToggleState();

        // The corners outside the rounded track take the page's colour.
        g.fillAll (pageColour);
        g.setColour (trackColour);
        g.fillRoundedRectangle (0.0f, 0.0f, width - width * 0.0056f, height, height * 0.5f);

        const auto inset = height * 0.0833f;
        const auto thumbHeight = juce::jmax (0.0f, height - 2.0f * inset);
        g.setColour (thumbColour);
        // The track ends 0.56 % short of the width, so the thumb moves left by 0.5 % when on to
        // keep its right margin close to the left one. At 200 by 24 the inset is about 2: the
        // thumb runs from 101 to 197 and the track ends at 198.88.
        g.fillRoundedRectangle (thumbX + inset - (on ? width * 0.005f : 0.0f), inset,
                                juce::jmax (0.0f, width / 2.0f - 2.0f * inset), thumbHeight, thumbHeight / 2.0f);

        g.setFont (QBFonts::getSemiBoldFont (height * 0.3364f, textKerning));
        // The text colours follow the toggle state at once, while the thumb is still on its way.
        g.setColour (on ? dimTextColour : juce::Colours::white);
        g.drawText (options[0], juce::Rectangle<float> (0.0f, 0.0f, width / 2.0f, height), juce::Justification::centred, false);
        g.setColour (on ? juce::Colours::white : dimTextColour);
        g.drawText (options[1], juce::Rectangle<float> (width / 2.0f, 0.0f, width / 2.0f, height), juce::Justification::centred, false);
    }

private:
    // The left edge of the half that belongs to the current state; the inset is added only when
    // painting.
    float restingX() const      { return getToggleState() ? (float) getWidth() * 0.5f : 0.0f; }

    juce::StringArray options;
    juce::Colour thumbColour { 0xff434153 };
    // All in pixels. The step is signed: negative when the thumb slides back to the left.
    float thumbX = 0.0f, targetX = 0.0f, stepSize = 0.0f;
    int stepsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSelectorTwo)
};

//==============================================================================
/**
    One column of the page: the controls of one layer's chord generator. Every control writes
    its setting into the engine and notifies it when the value changed; the notification comes
    back through `chordSettingsChanged`, which shows every setting again (no control's own
    handler runs while it does). The settings are relaxed atomics that the audio thread reads.
*/
class QBChordConfigurationComponent : public juce::Component,
                                      private QBChordEngine::Listener
{
public:
    // Wires each control to its setting first, then subscribes and loads. The handlers keep
    // references into the engine and the manager, so both must outlive the column.
    QBChordConfigurationComponent (QBManager& owner, QBChordEngine& chordEngine)
        : manager (owner), engine (chordEngine)
    {
        onOffSwitch.setName ("CHORDS");
        // The button has already toggled when `onClick` runs, so this writes the new state. It
        // calls `writeSwitch` directly, not through `recordStep`.
        onOffSwitch.onClick = [this] { writeSwitch (engine.enabled, onOffSwitch.getToggleState()); };
        addAndMakeVisible (onOffSwitch);

        setUpComboBox (keyBox, keyLook, "KEY", 20.0f, QBUI::rootNoteNames);
        setUpComboBox (scaleBox, scaleLook, "SCALE", 13.0f, namesOf (QBChordTables::scales));
        setUpComboBox (chordTypeBox, chordTypeLook, "CHORD TYPE", 7.6f, namesOf (QBChordTables::chordTypes));

        for (auto* look : { &scaleLook, &chordTypeLook })
        {
            look->popupMaximumColumns = 3;
            look->fitMenuWidthToText = true;
        }

        keyBox.onChange = [this] { chooseFromBox (keyBox, engine.key); };
        scaleBox.onChange = [this] { chooseFromBox (scaleBox, engine.scale); };
        chordTypeBox.onChange = [this] { chooseFromBox (chordTypeBox, engine.chordType); };

        setUpSelector (octaveSelector, "OCTAVE", engine.octaveOffset);
        setUpSelector (inversionSelector, "INVERT", engine.inversion);

        setUpSlider (velocitySlider, engine.velocityOffset);
        setUpSlider (strumSlider, engine.strumOffset);
        setUpSlider (bendSlider, engine.bendAmount);

        // The last argument is the number stored as the strum mode. `chordSettingsChanged`
        // compares with the same 0, 1 and 2, so the two places must change together.
        setUpStrumButton (strumUpButton, "STRUM UP", "strum_up", 0);
        setUpStrumButton (strumDownButton, "STRUM DOWN", "strum_down", 1);
        setUpStrumButton (strumRandomButton, "STRUM RANDOM", "strum_random", 2);

        setUpBendButton (bendOnButton, "ON", true);
        setUpBendButton (bendOffButton, "OFF", false);

        engine.addListener (this);
        // The first load has to follow the set-up: a slider clamps a value to the range it has at
        // that moment, and a combo box cannot select an item it does not hold yet.
        chordSettingsChanged();
    }

    // Unsubscribes first, so that no notification reaches a column that is being taken apart, then
    // detaches the looks while they and their controls still exist.
    ~QBChordConfigurationComponent() override
    {
        engine.removeListener (this);

        for (auto* box : { &keyBox, &scaleBox, &chordTypeBox })
            box->setLookAndFeel (nullptr);

        for (auto* slider : { &velocitySlider, &strumSlider, &bendSlider })
            slider->setLookAndFeel (nullptr);
    }

    void setLayerColour (juce::Colour colour)
    {
        onOffSwitch.setThumbColour (colour);

        for (auto* selector : { &octaveSelector, &inversionSelector })
            selector->setHighlightColour (colour);

        for (auto* slider : { &velocitySlider, &strumSlider, &bendSlider })
            slider->setColour (juce::Slider::thumbColourId, colour);
    }

    // Must stay silent: a control that sent its change from here would run its handler and enter
    // the undo path for a value the engine already holds.
    void chordSettingsChanged() override
    {
        onOffSwitch.setToggleState (engine.enabled, juce::dontSendNotification);
        // Started on every notification, whichever setting changed; the first tick finds out
        // whether the thumb has to move.
        onOffSwitch.startTimer (QBSelectorTwo::slideIntervalMs);

        showItem (keyBox, engine.key);
        showItem (scaleBox, engine.scale);
        showItem (chordTypeBox, engine.chordType);

        // A stored value outside the five buttons (a damaged state) shows its nearest button.
        octaveSelector.setSelectedIndex (juce::jlimit (0, QBPentaSelector::numButtons - 1, engine.octaveOffset.load()));
        inversionSelector.setSelectedIndex (juce::jlimit (0, QBPentaSelector::numButtons - 1, engine.inversion.load()));

        // The sliders clamp what they show to 0 to 100; the engine's stored number is left as it
        // is.
        velocitySlider.setValue (engine.velocityOffset.load(), juce::dontSendNotification);
        strumSlider.setValue (engine.strumOffset.load(), juce::dontSendNotification);
        bendSlider.setValue (engine.bendAmount.load(), juce::dontSendNotification);

        // Read once so that the three buttons judge the same value. A mode outside 0 to 2 leaves
        // all three unlit.
        const auto mode = engine.strumOffsetMode.load();
        strumUpButton.setToggleState (mode == 0, juce::dontSendNotification);
        strumDownButton.setToggleState (mode == 1, juce::dontSendNotification);
        strumRandomButton.setToggleState (mode == 2, juce::dontSendNotification);

        // With the bend off, the slider is dimmed and takes no input but still shows the stored
        // amount.
        const bool bend = engine.bendEnabled;
        bendOnButton.setToggleState (bend, juce::dontSendNotification);
        bendOffButton.setToggleState (! bend, juce::dontSendNotification);
        bendSlider.setEnabled (bend);
        bendSlider.setAlpha (bend ? 1.0f : 0.5f);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::white);
        g.setFont (QBFonts::getSemiBoldFont ((float) getHeight() * 0.02f, textKerning));

        for (auto* selector : { &octaveSelector, &inversionSelector })
        {
            // The component's name is also its painted title, placed above the selector and to the
            // right. For a selector at x 10, y 80, 100 wide and 20 high, the text box starts at x
            // 50, y 62 with the same size, so its lowest 2 pixels lie behind the selector.
            const auto area = selector->getBounds().toFloat();
            g.drawFittedText (selector->getName(),
                              area.translated (area.getWidth() * 0.4f, -area.getHeight() * 0.9f).toNearestInt(),
                              juce::Justification::centredLeft, 1);
        }
    }

    void resized() override
    {
        // Every row's place in percent of the column (x and width of W, y and height of H).
        place (onOffSwitch, 15.0f, 6.0f, 70.0f, 5.5f);
        place (keyBox, 10.0f, 16.5f, 30.0f, 6.0f);
        place (scaleBox, 43.0f, 16.5f, 47.0f, 6.0f);
        place (chordTypeBox, 10.0f, 23.5f, 80.0f, 6.0f);
        place (octaveSelector, 10.0f, 38.5f, 80.0f, 6.0f);
        place (inversionSelector, 10.0f, 50.5f, 80.0f, 6.0f);
        // Some rows overlap on purpose of these numbers: the strum slider reaches down to 80.5 %
        // while the strum buttons start at 76.5 %, and the bend slider reaches 93.5 % while its
        // buttons start at 90.5 %. The buttons are added after the sliders in the constructor,
        // which puts them in front, where they get the clicks; keep that order.
        place (velocitySlider, 10.0f, 60.5f, 80.0f, 11.0f);
        place (strumSlider, 10.0f, 69.5f, 80.0f, 11.0f);
        place (bendSlider, 10.0f, 82.5f, 80.0f, 11.0f);
        place (bendOnButton, 8.0f, 90.5f, 10.0f, 4.0f);
        place (bendOffButton, 23.0f, 90.5f, 10.0f, 4.0f);

        // The strum buttons: squares of 5 % of H, right-aligned at 90 % of W, 1 % of H apart.
        const auto width = (float) getWidth(), height = (float) getHeight();
        const auto side = percentOf (height, 5.0f), gap = percentOf (height, 1.0f);
        const auto top = percentOf (height, 76.5f);
        auto x = percentOf (width, 90.0f) - side;

        // Placed from right to left, so on screen they read up, down, random. In a column of 200
        // by 600 the side is 30 and the gap 6, which gives x = 150, 114 and 78, all at y = 459.
        for (auto* button : { &strumRandomButton, &strumDownButton, &strumUpButton })
        {
            button->setBounds (x, top, side, juce::jmax (0, juce::jmin (side, getHeight() - top)));
            x -= gap + side;
        }
    }

private:
    template <typename Row, size_t count>
    static juce::StringArray namesOf (const std::array<Row, count>& table)
    {
        // Empty names are kept here, so that a position in the list is still the row's position in
        // the table.
        juce::StringArray names;

        for (const auto& row : table)
            names.add (row.name);

        return names;
    }

    /** Places a child by percentages of the column, truncated to whole pixels; a row never
        reaches below the column. */
    void place (juce::Component& child, float x, float y, float width, float height)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto top = percentOf (h, y);
        child.setBounds (percentOf (w, x), top, percentOf (w, width), juce::jmax (0, juce::jmin (percentOf (h, height), getHeight() - top)));
    }

    // Each box needs a look of its own, because the title and its position are stored in the look.
    void setUpComboBox (juce::ComboBox& box, QBComboBoxLAF& look, const juce::String& title, float titleX,
                        const juce::StringArray& items)
    {
        look.titleText = title;
        look.titleXPercent = titleX;
        look.labelXOffsetPercent = 18.0f;
        look.textHeightPercent = 30.0f;
        look.menuTextHeightPercent = 30.0f;
        look.drawArrow = false;

        box.setName (title);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        // The box does not own the look, which is why the destructor has to detach it.
        box.setLookAndFeel (&look);

        // Ids count from 1 in list order; empty names are left out.
        for (int i = 0; i < items.size(); ++i)
            if (items[i].isNotEmpty())
                box.addItem (items[i], i + 1);

        addAndMakeVisible (box);
    }

    // The handler keeps a reference to the engine's atomic and stores the button's index
    // unchanged, so the setting counts from 0 at the first button.
    void setUpSelector (QBPentaSelector& selector, const juce::String& title, qbr::RelaxedAtomic<int>& setting)
    {
        selector.setName (title);
        selector.onChange = [this, &setting] (int index) { recordStep ([this, &setting, index] { write (setting, index); }); };
        addAndMakeVisible (selector);
    }

    void setUpSlider (QBSlider& slider, qbr::RelaxedAtomic<int>& setting)
    {
        slider.setName (slider.getTitle());
        slider.setRange (0.0, 100.0, 1.0);
        // One look serves all three sliders, as nothing in it is set per slider here.
        slider.setLookAndFeel (&sliderLook);
        slider.onValueChange = [this, &slider, &setting]
        {
            // The range has steps of 1, so rounding only guards the conversion: a double just
            // below 29 must not be cut to 28.
            recordStep ([this, &slider, &setting] { write (setting, juce::roundToInt (slider.getValue())); });
        };
        // A drag changes the value many times. The begin and commit calls bracket those changes so
        // that they end up as one undo step.
        slider.onDragStart = [this] { manager.getActionManager().beginAction(); };
        slider.onDragEnd = [this] { manager.getActionManager().commitAction(); };
        addAndMakeVisible (slider);
    }

    void setUpStrumButton (QBDrawableButton& button, const juce::String& name, const juce::String& image, int mode)
    {
        button.setName (name);
        // The base name is completed here: "strum_up" asks for the images "strum_up_off" and
        // "strum_up_on".
        button.setImages (QBImages::getDrawable (image + "_off"), nullptr, nullptr, nullptr, QBImages::getDrawable (image + "_on"));
        button.drawBackground = false;
        button.imageInsetPercent = 24;
        button.setClickingTogglesState (true);
        button.onClick = [this, &button, mode]
        {
            // The three act as one choice: the lit one stays lit.
            if (! button.getToggleState())
            {
                // The click has just switched the lit button off, and an unchanged mode causes no
                // notification that would light it again, so it is done by hand.
                button.setToggleState (true, juce::dontSendNotification);
                return;
            }

            // At this point only the clicked button has changed; the other two go dark when the
            // notification reaches `chordSettingsChanged`.
            recordStep ([this, mode] { write (engine.strumOffsetMode, mode); });
        };
        addAndMakeVisible (button);
    }

    void setUpBendButton (QBTextButton& button, const juce::String& text, bool bendOn)
    {
        button.setName ("BEND " + text);
        button.setButtonText (text);
        button.drawBackground = false;
        button.textHeightPercent = 45.0f;
        // The handler does not touch the lights: the pair is lit from the engine's setting on the
        // notification. Clicking the choice already in force writes nothing.
        button.onClick = [this, bendOn] { recordStep ([this, bendOn] { writeSwitch (engine.bendEnabled, bendOn); }); };
        addAndMakeVisible (button);
    }

    // Id 0 means no selection to a combo box, so an index that has no item leaves the box blank
    // instead of showing a wrong name.
    static void showItem (juce::ComboBox& box, int index)
    {
        if (juce::isPositiveAndBelow (index, box.getNumItems()))
            box.setSelectedItemIndex (index, juce::dontSendNotification);
        else
            box.setSelectedId (0, juce::dontSendNotification);
    }

    void chooseFromBox (juce::ComboBox& box, qbr::RelaxedAtomic<int>& setting)
    {
        // The index is -1 when nothing is selected, and then neither a setting nor an undo step is
        // written.
        if (const auto index = box.getSelectedItemIndex(); index >= 0)
            recordStep ([this, &setting, index] { write (setting, index); });
    }

    void recordStep (const std::function<void()>& change)
    {
        QBUndoStep::record (manager.getActionManager(), change);
    }

    // An unchanged value returns early, so it causes no reload. The store must come before the
    // notification, because listeners read the setting back from the engine. Load and store are
    // separate steps, which relies on edits coming from the message thread alone.
    void write (qbr::RelaxedAtomic<int>& setting, int value)
    {
        if (setting.load() == value)
            return;

        setting = value;
        engine.notifyChordSettingsChanged();
    }

    // The same order and early return as `write`, for the on/off settings.
    void writeSwitch (qbr::RelaxedAtomic<bool>& setting, bool value)
    {
        if (setting.load() == value)
            return;

        setting = value;
        engine.notifyChordSettingsChanged();
    }

    QBManager& manager;
    QBChordEngine& engine;

    // The looks outlive the controls they draw.
    QBComboBoxLAF keyLook, scaleLook, chordTypeLook;
    QBHorizontalSliderLAF sliderLook;

    QBSelectorTwo onOffSwitch { { "CHORDS OFF", "CHORDS ON" } };
    juce::ComboBox keyBox, scaleBox, chordTypeBox;
    QBPentaSelector octaveSelector { 0, 0 }, inversionSelector { 0, 0 };
    QBSlider velocitySlider { "VELOCITY OFFSET", -1, false };
    QBSlider strumSlider { "STRUM OFFSET", -1, false };
    QBSlider bendSlider { "BEND", -1, false };
    QBDrawableButton strumUpButton, strumDownButton, strumRandomButton;
    QBTextButton bendOnButton, bendOffButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBChordConfigurationComponent)
};

//==============================================================================
QBChordsPanel::QBChordsPanel (QBManager& owner)
    : manager (owner)
{
    // Opaque is a promise to cover every pixel, as JUCE then skips what lies behind; the fill in
    // `paint` keeps it.
    setOpaque (true);

    for (int layer = 0; layer < numColumns; ++layer)
    {
        columns[(size_t) layer] = std::make_unique<QBChordConfigurationComponent> (manager, manager.getLayer (layer).getChordEngine());
        addAndMakeVisible (*columns[(size_t) layer]);
    }

    // Comes after the loop because it visits every column, and all of them must exist.
    updatePackColours();
}

// Defined here, where the column type is complete: the header only declares it, and `unique_ptr`
// needs the full type to delete it.
QBChordsPanel::~QBChordsPanel() = default;

juce::Component& QBChordsPanel::getColumn (int layer)
{
    // There is no range check, and a negative layer would turn into a huge index in the cast.
    return *columns[(size_t) layer];
}

// The columns keep the colours they are given, so this has to run again after the pack changes.
void QBChordsPanel::updatePackColours()
{
    auto& library = manager.getLibraryManager();

    for (int layer = 0; layer < numColumns; ++layer)
        columns[(size_t) layer]->setLayerColour (library.getPackColour ((juce::uint8) layer));
}

void QBChordsPanel::resized()
{
    juce::FlexBox row;

    for (auto& column : columns)
        row.items.add (juce::FlexItem (*column).withFlex (1.0f));

    // The inset is taken from the height on all four sides. A page of 1000 by 500 loses 15 pixels
    // at each edge, which leaves four equal columns of 242.5 by 470 before rounding.
    row.performLayout (getLocalBounds().toFloat().reduced ((float) getHeight() * pageInsetShare));
}

void QBChordsPanel::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
    g.setColour (trackColour);

    const auto margin = (int) ((float) getHeight() * separatorMarginShare);

    // Starts at 1 because each line stands on its column's left edge: lines appear between
    // columns, not before the first.
    for (size_t i = 1; i < columns.size(); ++i)
    {
        const auto column = columns[i]->getBounds();
        // On a page 500 high a column starts at y 15 and is 470 high; the margin of 25 gives a
        // line from y 40 that is 420 long. On a very low page the length stops at 0.
        g.fillRect (column.getX(), column.getY() + margin, 1, juce::jmax (0, column.getHeight() - 2 * margin));
    }
}
