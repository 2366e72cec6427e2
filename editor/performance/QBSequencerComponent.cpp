/*
 * Shows the current engine's sequence as a row of sliders and writes mouse gestures back to the
 * engine. A press or drag goes through stepAt and valueAt straight into the engine; the sliders
 * only display, and their values are not set here after construction. Separately, each timer tick
 * works out the step being played and repaints when it differs from the last, and
 * paintOverChildren tints that bar.
 */
#include "editor/performance/QBSequencerComponent.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "engine/performance/QBModulationEngine.h"

QBSequencerComponent::QBSequencerComponent (QBManager& owner)
    : manager (owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    auto& engine = getEngine();

    for (int i = 0; i < numSteps; ++i)
    {
        auto slider = std::make_unique<juce::Slider>();
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (0.0, 1.0, 0.001);
        slider->setValue (engine.getSequencerStepValue (i), juce::dontSendNotification);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider->setLookAndFeel (&sliderLAF);
        // Press and drag belong to the parent, so one drag can run across several bars.
        slider->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*slider);
        sliders[(size_t) i] = std::move (slider);
    }

    setInterceptsMouseClicks (true, false);

    const auto shown = getNumVisibleSteps();

    for (int i = 0; i < numSteps; ++i)
        sliders[(size_t) i]->setVisible (i < shown);

    resized();
}

QBSequencerComponent::~QBSequencerComponent()
{
    stopTimer();

    // Detaches the shared look-and-feel, which must not be in use by a component when it is
    // destroyed.
    for (auto& slider : sliders)
        slider->setLookAndFeel (nullptr);
}

QBModulationEngine& QBSequencerComponent::getEngine() const
{
    // Looked up anew each time, so the editor follows the selected engine panel.
    return manager.getModulationEngine ((int) manager.getCurrentModulationEnginePanel());
}

int QBSequencerComponent::getNumVisibleSteps() const
{
    return juce::jlimit (1, numSteps, (int) getEngine().getSequencerLengthStepsNumber());
}

void QBSequencerComponent::resized()
{
    const auto count = getNumVisibleSteps();
    const auto stepWidth = juce::jmax (0.0f, (float) getWidth() / (float) count);
    auto remaining = (float) getWidth();
    auto x = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        // Rounding the running edges instead of the widths leaves no gaps: 100 pixels over 3 steps
        // gives edges 0, 33, 67, 100 and widths 33, 34, 33.
        const auto left = juce::roundToInt (x);
        const auto advance = juce::jmin (remaining, stepWidth);
        x += advance;
        remaining -= advance;
        sliders[(size_t) i]->setBounds (left, 0, juce::roundToInt (x) - left, getHeight());
    }
}

int QBSequencerComponent::stepAt (float x) const
{
    const auto count = getNumVisibleSteps();
    const auto stepWidth = (float) getWidth() / (float) count;

    if (stepWidth <= 0.0f)
        return 0;

    // With 320 pixels and 16 steps, x = 45 gives step 2; a drag beyond either end stays on the
    // first or last step.
    return juce::jlimit (0, count - 1, (int) std::floor (x / stepWidth));
}

float QBSequencerComponent::valueAt (float y) const
{
    const auto height = (float) getHeight();

    if (height <= 0.0f)
        return 0.0f;

    // y grows downwards, so the value is flipped: at height 200, y = 50 gives 0.75.
    return juce::jlimit (0.0f, 1.0f, (height - y) / height);
}

void QBSequencerComponent::writeStepAt (juce::Point<float> position)
{
    getEngine().setSequencerStepValue (stepAt (position.x), valueAt (position.y));
}

void QBSequencerComponent::mouseDown (const juce::MouseEvent& e)
{
    // The history's snapshot is taken at the begin, so it comes before the first write: undo
    // then brings back the first step too.
    manager.getActionManager().beginAction();
    writeStepAt (e.position);
}

void QBSequencerComponent::mouseDrag (const juce::MouseEvent& e)
{
    writeStepAt (e.position);
}

void QBSequencerComponent::mouseUp (const juce::MouseEvent&)
{
    manager.getActionManager().commitAction();
}

//==============================================================================
bool QBSequencerComponent::showsHighlight() const
{
    const auto& engine = getEngine();
    return isTimerRunning() && ! engine.isBypassAllActive() && engine.hasModulations();
}

void QBSequencerComponent::repaintStep (int step)
{
    if (juce::isPositiveAndBelow (step, numSteps))
        repaint (sliders[(size_t) step]->getBounds());
}

void QBSequencerComponent::timerCallback()
{
    // A position of 0.5 over 16 steps gives step 8; -1 stands for no highlight, and repaintStep
    // ignores it.
    const auto step = showsHighlight() ? (int) ((float) getNumVisibleSteps() * getEngine().getPosition()) : -1;

    // Only a highlight that moves costs a repaint.
    if (step == highlightedStep)
        return;

    repaintStep (highlightedStep);
    highlightedStep = step;
    repaintStep (highlightedStep);
}

void QBSequencerComponent::paintOverChildren (juce::Graphics& g)
{
    // Checked again because the engine may have been bypassed since the last tick.
    if (! juce::isPositiveAndBelow (highlightedStep, numSteps) || ! showsHighlight())
        return;

    g.setColour (juce::Colour (highlightColour));
    g.fillRect (sliders[(size_t) highlightedStep]->getBounds());
}
