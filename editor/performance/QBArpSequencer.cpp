/*
 * Draws and edits one lane of step values, either volume, octave, pan or density, for the
 * arpeggiator the pattern manager calls current. Values flow two ways: refreshStep() copies the
 * engine's value into a slider silently, and a change of a slider runs applyStepValue(), which
 * writes it to the engine. Collapsed steps act as ordinary sliders with a text box; expanded ones
 * hand the mouse to the lane, which paints across steps between beginGesture() and endGesture(),
 * one undo step. The cell heights used in drawing are set in resized(). setSequencerOn() and
 * showLength() both set the steps' alpha, so the length has to be shown last.
 */
#include "editor/performance/QBArpSequencer.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/sampler/QBLayer.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 laneColour = 0xff373645;
    constexpr juce::uint32 stepColour = 0xff25252f;
    constexpr juce::uint32 runningBoxColour = 0xff555369;
    constexpr juce::uint32 runningBarColour = 0x66aab6bd;
    constexpr float textKerning = 0.1f;

    // In % of the collapsed cell's height.
    constexpr float stepPadPercent = 4.0f;
    constexpr float cornerPercent = 15.0f;
    constexpr float valueTextPercent = 32.0f;

    // A bar at 0 in a lane that runs both ways, in % of the expanded lane's height.
    constexpr float zeroBarPercent = 1.0f;

    // In % of the lane's width.
    constexpr float padPercent = 4.0f;
    constexpr float buttonGapPercent = 1.2f;

    constexpr float dimmedAlpha = 0.5f;         // the sequencer is off
    constexpr float pastLengthAlpha = 0.35f;    // steps the sequence does not reach

    // Notes per step, by density index.
    constexpr int notesPerStep[] { 1, 2, 3, 4, 6, 8 };

    int percentOf (int value, float percent)    { return (int) ((float) value * percent / 100.0f); }

    // These lanes have 0 in the middle of their range, so their bars grow up or down from the
    // centre line. The others grow from the bottom.
    bool runsBothWays (QBArpSequencerType type)
    {
        return type == QBArpSequencerType::octave || type == QBArpSequencerType::pan;
    }

    // Rounds before choosing the letter, so a value such as -0.3 reads "C" and not "L0"; -37 reads
    // "L37".
    juce::String panText (double value)
    {
        const auto rounded = juce::roundToInt (value);

        if (rounded == 0)
            return "C";

        return (rounded < 0 ? "L" : "R") + juce::String (std::abs (rounded));
    }

    // The reverse of panText(), in either case of letter: "L37" gives -37 and "r20" gives 20. A
    // number without a letter keeps its own sign. The slider's range limits what comes back.
    double panValue (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.startsWithIgnoreCase ("C"))
            return 0.0;

        if (trimmed.startsWithIgnoreCase ("R"))
            return trimmed.substring (1).getDoubleValue();

        if (trimmed.startsWithIgnoreCase ("L"))
            return -trimmed.substring (1).getDoubleValue();

        return trimmed.getDoubleValue();
    }

    // Turns a typed number of notes into an index of notesPerStep. From 1 to 4 the index is one
    // less than the count, but the table then jumps to 6 and 8, which need cases of their own.
    double densityValue (const juce::String& text)
    {
        const auto notes = text.trim().getIntValue();

        if (notes == 6)
            return 4.0;

        if (notes == 8)
            return 5.0;

        return notes - 1;
    }
}

//==============================================================================
QBArpSequencer::QBArpSequencer (QBArpSequencerType laneType, QBManager& owner, bool shouldBeExpanded)
    : type (laneType),
      manager (owner),
      arps (owner.getArpsManager()),
      currentHeight (shouldBeExpanded ? expandedHeightPercent : collapsedHeightPercent),
      targetHeight (currentHeight),
      expanded (shouldBeExpanded)
{
    setOpaque (true);
    // The lane itself takes no clicks, only its steps and buttons do; a click on bare lane goes to
    // whatever lies behind.
    setInterceptsMouseClicks (false, true);

    stepLAF.drawEditorBackground = true;
    stepLAF.editorBackgroundColour = juce::Colour (stepColour);
    stepLAF.labelFontHeightPercent = valueTextPercent;

    buildButtons();

    for (int step = 0; step < numSteps; ++step)
        buildStep (step);

    // Gives the steps their text boxes or removes them, so it has to follow the loop that creates
    // them.
    setExpanded (expanded);
}

QBArpSequencer::~QBArpSequencer()
{
    // The steps use stepLAF and refer back to this lane, so they are destroyed while both still
    // exist.
    for (auto& step : steps)
        step.reset();

    resetButton.reset();
    diceButton.reset();
}

QBArpEngine& QBArpSequencer::engine() const
{
    // Looked up on each call, because another arpeggiator may have become current; a kept
    // reference would go on editing the old one.
    return manager.getLayer (arps.getCurrentArpEngine()).getArpEngine();
}

void QBArpSequencer::buildButtons()
{
    const auto makeButton = [this] (const char* normal, const char* pressed, int insetPercent)
    {
        auto button = std::make_unique<QBDrawableButton>();
        button->setImages (QBImages::getDrawable (normal), nullptr, QBImages::getDrawable (pressed));
        button->imageInsetPercent = insetPercent;
        button->drawSquareCircle = true;
        addAndMakeVisible (*button);
        return button;
    };

    diceButton = makeButton ("dice3_off", "dice3_on", 32);
    diceButton->onClick = [this] { randomise(); };

    resetButton = makeButton ("reset_mod_off", "reset_mod_on", 30);
    resetButton->onClick = [this] { reset(); };
}

void QBArpSequencer::buildStep (int step)
{
    auto slider = std::make_unique<SliderBox> (step, *this);
    slider->setSliderStyle (juce::Slider::LinearBarVertical);
    // A press on a collapsed step does not make its value jump to the mouse; the drag moves it
    // from where it was.
    slider->setSliderSnapsToMousePosition (false);
    // The text box is there for typing only. Its text is invisible because paintValueBox() draws
    // the value, and both would otherwise appear on top of each other.
    slider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    configureStepTexts (*slider);
    slider->setLookAndFeel (&stepLAF);

    slider->onValueChange = [this, step] { applyStepValue (step); };
    // These two serve the slider's own drags, in the collapsed form, and make each drag one undo
    // step. An expanded step bypasses the slider's mouse handling and uses beginGesture() and
    // endGesture() instead.
    slider->onDragStart = [this] { manager.getActionManager().beginAction(); };
    slider->onDragEnd = [this] { manager.getActionManager().commitAction(); };

    addAndMakeVisible (*slider);
    steps[(size_t) step] = std::move (slider);
}

// Sets the range in the engine's units and the texts in the user's. A volume of 0.25 reads "25",
// and a typed 25 becomes 0.25 again. Octaves need no conversion and keep the slider's own texts.
// An interval of 1 keeps octave, pan and density on whole numbers.
void QBArpSequencer::configureStepTexts (SliderBox& slider) const
{
    switch (type)
    {
        case QBArpSequencerType::volume:
            slider.setRange (0.0, 1.0, 0.001);
            slider.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 100.0)); };
            slider.valueFromTextFunction = [] (const juce::String& text) { return text.getIntValue() * 0.01; };
            break;

        case QBArpSequencerType::octave:
            slider.setRange (-1.0, 1.0, 1.0);
            break;

        case QBArpSequencerType::pan:
            slider.setRange (-QBArpEngine::maxStepPan, QBArpEngine::maxStepPan, 1.0);
            slider.textFromValueFunction = panText;
            slider.valueFromTextFunction = panValue;
            break;

        case QBArpSequencerType::density:
            slider.setRange (0.0, QBArpEngine::maxDensity, 1.0);
            slider.textFromValueFunction = [] (double value)
            {
                // The index is limited to 0..maxDensity, so notesPerStep needs an entry for each
                // of those values.
                return juce::String (notesPerStep[juce::jlimit (0, QBArpEngine::maxDensity, juce::roundToInt (value))]);
            };
            slider.valueFromTextFunction = densityValue;
            break;
    }
}

//==============================================================================
void QBArpSequencer::refreshFromEngine()
{
    for (int step = 0; step < numSteps; ++step)
        refreshStep (step);
}

void QBArpSequencer::refreshStep (int step)
{
    // A step number outside the lane is ignored, as it would index past the sliders.
    if (step < 0 || step >= numSteps)
        return;

    const auto& values = engine().getStep (step);
    double value = 0.0;

    switch (type)
    {
        case QBArpSequencerType::volume:    value = values.volume.load(); break;
        case QBArpSequencerType::octave:    value = values.octIndex.load(); break;   // the slider holds it within -1..1
        case QBArpSequencerType::pan:       value = values.pan.load(); break;
        case QBArpSequencerType::density:   value = values.density.load(); break;
    }

    // Silent, because a notification would run applyStepValue() and write the value just read back
    // to the engine.
    steps[(size_t) step]->setValue (value, juce::dontSendNotification);
}

// Writes to the engine only when the value differs from the stored one, so a change that amounts
// to nothing does not call a setter. The comparison is made in the engine's own type: a slider's
// 0.3 as a double is not equal to a stored 0.3f, but it is once cast to float.
void QBArpSequencer::applyStepValue (int step)
{
    auto& arp = engine();
    const auto& stored = arp.getStep (step);
    const auto value = steps[(size_t) step]->getValue();

    switch (type)
    {
        case QBArpSequencerType::volume:
            if ((float) value != stored.volume.load())
                arp.setVolumeForStep (step, (float) value);
            break;

        case QBArpSequencerType::octave:
            if ((int) value != stored.octIndex.load())
                arp.setOctIndexForStep (step, (int) value);
            break;

        case QBArpSequencerType::pan:
            if ((float) value != stored.pan.load())
                arp.setPanForStep (step, (float) value);
            break;

        case QBArpSequencerType::density:
            if ((int) value != stored.density.load())
                arp.setDensityForStep (step, (int) value);
            break;
    }
}

// What a reset or a right-button stroke gives a step. Zero means no octave shift, centre pan, or
// density index 0, which is one note.
double QBArpSequencer::getDefaultValue() const noexcept
{
    return type == QBArpSequencerType::volume ? (double) QBArpStep::defaultVolume : 0.0;
}

// Calls the engine function that belongs to this lane's type, with all the steps it changes in one
// undo step. The array is indexed by the type's number, so callers must list the functions in the
// order of the enum.
void QBArpSequencer::runOnLane (const std::array<LaneOperation, 4>& byType)
{
    auto& history = manager.getActionManager();
    history.beginAction();
    (engine().*byType[(size_t) type])();
    history.commitAction();
}

void QBArpSequencer::randomise()
{
    // By QBArpSequencerType.
    runOnLane ({ &QBArpEngine::randomVolumeSequence, &QBArpEngine::randomOctSequence, &QBArpEngine::randomPanSequence,
                 &QBArpEngine::randomDensitySequence });
}

void QBArpSequencer::reset()
{
    runOnLane ({ &QBArpEngine::resetVolumeSequence, &QBArpEngine::resetOctSequence, &QBArpEngine::resetPanSequence,
                 &QBArpEngine::resetDensitySequence });
}

//==============================================================================
void QBArpSequencer::setExpanded (bool shouldBeExpanded)
{
    // Only the collapsed form has a text box to type in. This changes the form alone:
    // currentHeight and targetHeight stay as they are.
    expanded = shouldBeExpanded;

    // A bar slider's value box covers the whole step, whatever size it is given.
    for (auto& step : steps)
        step->setTextBoxStyle (expanded ? juce::Slider::NoTextBox : juce::Slider::TextBoxAbove, false, 0, 0);
}

void QBArpSequencer::setRunningStep (int step)
{
    if (step == runningStep)
        return;

    // Both the step left and the step reached need redrawing: going from 3 to 4 repaints those
    // two. A number outside the lane marks no step, and is skipped. repaint() only requests the
    // drawing, so it happens after runningStep has its new value.
    for (const auto changed : { runningStep, step })
        if (changed >= 0 && changed < numSteps)
            steps[(size_t) changed]->repaint();

    runningStep = step;
}

// Gives every step the same alpha and so wipes out the dimming of steps past the length. After
// switching on, showLength() has to be called to bring that back.
void QBArpSequencer::setSequencerOn (bool on)
{
    sequencerOn = on;
    const auto alpha = on ? 1.0f : dimmedAlpha;

    for (auto& step : steps)
        step->setAlpha (alpha);

    diceButton->setAlpha (alpha);
    resetButton->setAlpha (alpha);
}

// With a length of 10, steps 0 to 9 are at full strength and the rest are faded. While the
// sequencer is off this does nothing, so that the even dimming stays.
void QBArpSequencer::showLength (int length)
{
    if (! sequencerOn)
        return;

    for (int step = 0; step < numSteps; ++step)
        steps[(size_t) step]->setAlpha (step < length ? 1.0f : pastLengthAlpha);
}

//==============================================================================
void QBArpSequencer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (laneColour));
}

void QBArpSequencer::resized()
{
    // Both heights come from the parent and not from the lane's own height, so paddings, corners
    // and text keep their size while the lane grows or shrinks.
    const auto pageHeight = getParentHeight();
    collapsedCellHeight = percentOf (pageHeight, (float) collapsedHeightPercent);
    expandedPixelHeight = percentOf (pageHeight, (float) expandedHeightPercent);

    const auto width = getWidth(), height = getHeight();
    const auto pad = percentOf (width, padPercent);
    const auto usable = juce::jmax (0, width - 2 * pad);
    // Whole pixels only: what the division leaves over stays free at the right, and the reset
    // button follows the last step directly, one gap away.
    stepWidth = usable / numSteps;

    const auto gap = percentOf (width, buttonGapPercent);
    // The buttons stay as high as a collapsed row, at the top of the lane, when the lane is
    // expanded.
    const auto buttonHeight = juce::jmin (collapsedCellHeight, height);
    diceButton->setBounds (pad - gap - stepWidth, 0, juce::jmax (0, stepWidth), buttonHeight);
    resetButton->setBounds (pad + numSteps * stepWidth + gap, 0, juce::jmax (0, stepWidth), buttonHeight);

    for (int step = 0; step < numSteps; ++step)
        steps[(size_t) step]->setBounds (pad + step * stepWidth, 0, stepWidth, juce::jmax (0, height));
}

//==============================================================================
void QBArpSequencer::beginGesture()
{
    manager.getActionManager().beginAction();
}

void QBArpSequencer::endGesture()
{
    manager.getActionManager().commitAction();
    // Otherwise the next stroke would draw a line from where this one ended.
    lastPaintedStep = noPaintedStep;
}

// The notification has to be synchronous: a later one could arrive after endGesture() has
// committed, outside the undo step.
void QBArpSequencer::setStepValue (int step, double value)
{
    // Each change reaches applyStepValue, inside the gesture's undo step.
    steps[(size_t) step]->setValue (value, juce::sendNotificationSync);
}

// The clicks that make up the double click have already painted a value here, which this replaces
// with the default.
void QBArpSequencer::resetStep (int step)
{
    lastPaintedStep = noPaintedStep;
    setStepValue (step, getDefaultValue());
}

void QBArpSequencer::paintAt (const juce::MouseEvent& e)
{
    // The step that was pressed keeps receiving the drag even when the mouse is over another one,
    // so the position is converted to the lane's coordinates.
    const auto position = e.getEventRelativeTo (this).position;

    // A lane too narrow for its steps has no step under the mouse.
    if (position.x < 0.0f || position.x > (float) getWidth() || stepWidth <= 0)
        return;

    auto& first = *steps.front();
    // The cast comes before the division, so both are whole numbers. With the first step at 40 and
    // steps 28 wide, x = 125 gives 85 / 28 = step 3. In the margins the result can lie outside the
    // lane: x = 5 gives -1.
    const auto target = (int) (position.x - (float) first.getX()) / stepWidth;

    double value = getDefaultValue();

    // The right button paints the default value. Otherwise height decides: at a quarter of the way
    // down the proportion is 0.75, which is 0.75 in a volume lane. Above or below the step it
    // stays at the end of the range, and the slider rounds the value to its interval.
    if (! e.mods.isRightButtonDown())
    {
        const auto height = (float) first.getHeight();
        const auto proportion = height > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - position.y / height) : 0.0f;
        value = first.proportionOfLengthToValue (proportion);
    }

    // With shift held, the whole lane takes the value. lastPaintedStep is not touched, as no
    // single step was painted.
    if (e.mods.isShiftDown())
    {
        for (int step = 0; step < numSteps; ++step)
            setStepValue (step, value);

        return;
    }

    const auto isStep = [] (int step) { return step >= 0 && step < numSteps; };
    // The first point of a stroke has no predecessor, so its distance is 0 and no line is drawn.
    const auto distance = lastPaintedStep == noPaintedStep ? 0 : target - lastPaintedStep;

    if (std::abs (distance) >= 2)
    {
        // A fast drag skips steps: they take the line from the last painted step to here.
        const auto from = steps[(size_t) lastPaintedStep]->getValue();
        const auto direction = distance > 0 ? 1 : -1;

        // Fills only the steps in between; the target is set below. From step 2 at 0.2 to step 6
        // at 1.0 the distance is 4, and steps 3, 4 and 5 get 0.4, 0.6 and 0.8. Going left, offset
        // and distance are both negative, so the fraction stays positive.
        for (int j = 1; j < std::abs (distance); ++j)
        {
            const auto offset = j * direction;

            if (isStep (lastPaintedStep + offset))
                setStepValue (lastPaintedStep + offset, from + offset * (value - from) / distance);
        }
    }

    if (isStep (target) && steps[(size_t) target]->getValue() != value)
        setStepValue (target, value);

    // The target may lie past either end, but this number is used to index the steps on the next
    // move, so it is limited to a real one.
    lastPaintedStep = juce::jlimit (0, numSteps - 1, target);
}

//==============================================================================
QBArpSequencer::SliderBox::SliderBox (int stepIndex, QBArpSequencer& owner)
    : index (stepIndex), lane (owner)
{
}

juce::Rectangle<float> QBArpSequencer::SliderBox::getStepArea() const
{
    const auto pad = (float) lane.collapsedCellHeight * stepPadPercent / 100.0f;
    // Bars that grow from the bottom leave one pixel free below them.
    const auto shorter = lane.isBarForm() && ! runsBothWays (lane.type) ? 1.0f : 0.0f;
    return { pad, 0.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f * pad), juce::jmax (0.0f, (float) getHeight() - shorter) };
}

void QBArpSequencer::SliderBox::paint (juce::Graphics& g)
{
    const auto area = getStepArea();

    if (lane.isBarForm())
        paintBar (g, area, (float) lane.collapsedCellHeight * cornerPercent / 100.0f);
    else
        paintValueBox (g, area);
}

void QBArpSequencer::SliderBox::paintBar (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colour (stepColour));
    g.fillRoundedRectangle (area, corner);

    const auto value = getValue();
    const auto position = (float) getPositionOfValue (value);
    juce::Rectangle<float> bar;

    if (! runsBothWays (lane.type))
    {
        // The bar reaches from the value's position down to the bottom. The limits keep its top
        // inside the step, so its height cannot turn negative.
        bar = area.withTop (juce::jlimit (area.getY(), area.getBottom(), position));
    }
    else if (value == 0.0)
    {
        // A bar from the centre to the centre would have no height, so 0 is shown as a thin strip:
        // 3 pixels for an expanded height of 300.
        const auto thickness = (float) lane.expandedPixelHeight * zeroBarPercent / 100.0f;
        bar = area.withSizeKeepingCentre (area.getWidth(), thickness);
    }
    else
    {
        // A positive value lies above the middle and a negative one below, so the smaller y is the
        // top in either case.
        const auto middle = area.getCentreY();
        bar = juce::Rectangle<float>::leftTopRightBottom (area.getX(), juce::jmin (middle, position), area.getRight(),
                                                          juce::jmax (middle, position));
    }

    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (bar, corner);
}

void QBArpSequencer::SliderBox::paintValueBox (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The box is the largest square that fits, but the text gets the step's whole area and may be
    // wider than the square.
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    g.setColour (juce::Colour (index == lane.getRunningStep() ? runningBoxColour : stepColour));
    g.fillRect (area.withSizeKeepingCentre (side, side));

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) lane.collapsedCellHeight * valueTextPercent / 100.0f, textKerning));
    g.drawText (getTextFromValue (getValue()), area, juce::Justification::centred, false);
}

// A translucent tint over the finished bar, so the value stays visible beneath it. The collapsed
// form marks the running step in paintValueBox() with another box colour.
void QBArpSequencer::SliderBox::paintOverChildren (juce::Graphics& g)
{
    if (! lane.isBarForm() || index != lane.getRunningStep())
        return;

    g.setColour (juce::Colour (runningBarColour));
    g.fillRoundedRectangle (getStepArea(), (float) lane.collapsedCellHeight * cornerPercent / 100.0f);
}

void QBArpSequencer::SliderBox::mouseDown (const juce::MouseEvent& e)
{
    if (! lane.isExpanded())
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // Opens the undo step that mouseUp() commits. The two match as long as the lane keeps its form
    // between press and release.
    lane.beginGesture();

    // The reset reaches its handler later, as its own undo step.
    if (e.mods.isRightButtonDown() && e.mods.isShiftDown())
        lane.resetButton->triggerClick();
    else
        lane.paintAt (e);
}

void QBArpSequencer::SliderBox::mouseDrag (const juce::MouseEvent& e)
{
    // Shift with the right button has asked for a reset of the lane, so moving the mouse
    // afterwards must not paint over it.
    if (! lane.isExpanded())
        juce::Slider::mouseDrag (e);
    else if (! (e.mods.isRightButtonDown() && e.mods.isShiftDown()))
        lane.paintAt (e);
}

void QBArpSequencer::SliderBox::mouseUp (const juce::MouseEvent& e)
{
    if (! lane.isExpanded())
        juce::Slider::mouseUp (e);
    else
        lane.endGesture();
}

void QBArpSequencer::SliderBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    // In the expanded form a double click resets the step under it, or with shift the whole lane,
    // through the same button as the user's own click on reset.
    if (! lane.isExpanded())
        juce::Slider::mouseDoubleClick (e);
    else if (e.mods.isShiftDown())
        lane.resetButton->triggerClick();
    else
        lane.resetStep (index);
}
