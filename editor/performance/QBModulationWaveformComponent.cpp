/*
 * Shows the current engine's shape, either as a drawn curve with a moving position marker or
 * through a child step editor laid over the same area. updateFromEngine switches between the two
 * and hands the refresh work to the matching timer, stopping the other. The constructor sets only
 * the editor's visibility, so the marker does not run until updateFromEngine has been called. From
 * then on timerCallback asks for repaints, and paint reads the shape and position afresh from the
 * engine.
 */
#include "editor/performance/QBModulationWaveformComponent.h"

#include "core/QBManager.h"
#include "engine/performance/QBModulationEngine.h"

namespace
{
constexpr float strokeFraction = 0.025f;    // of the height

bool isSequencer (const QBModulationEngine& engine)
{
    return engine.getSelectedShapeType() == QBModulationShapeTypes::Sequencer;
}
} // namespace

QBModulationWaveformComponent::QBModulationWaveformComponent (QBManager& owner)
    : manager (owner), stepEditor (std::make_unique<QBSequencerComponent> (owner))
{
    setOpaque (true);
    addAndMakeVisible (*stepEditor);
    stepEditor->setVisible (isSequencer (getEngine()));
}

QBModulationWaveformComponent::~QBModulationWaveformComponent()
{
    stepEditor.reset();
    stopTimer();
}

QBModulationEngine& QBModulationWaveformComponent::getEngine() const
{
    return manager.getModulationEngine ((int) manager.getCurrentModulationEnginePanel());
}

void QBModulationWaveformComponent::updateFromEngine()
{
    repaint();

    const auto& engine = getEngine();
    const auto sequencer = isSequencer (engine);
    stepEditor->setVisible (sequencer);

    if (! sequencer)
    {
        // Starting a running timer again would reset its countdown, so frequent updates could keep
        // putting off the callback.
        if (! isTimerRunning())
            startTimer (timerIntervalMs);

        stepEditor->stopTimer();
        return;
    }

    const auto count = stepEditor->getNumVisibleSteps();

    for (int i = 0; i < QBSequencerComponent::numSteps; ++i)
    {
        auto& slider = *stepEditor->sliders[(size_t) i];

        // Loaded without notification, so that no slider listener takes it for an edit. Steps from
        // count onwards are hidden and keep their old slider value.
        if (i < count)
            slider.setValue (engine.getSequencerStepValue (i), juce::dontSendNotification);

        slider.setVisible (i < count);
    }

    // Called directly because the number of visible steps may have changed while the bounds have
    // not, in which case JUCE would not call it.
    stepEditor->resized();

    if (! stepEditor->isTimerRunning())
        stepEditor->startTimer (QBSequencerComponent::timerIntervalMs);

    stopTimer();
}

bool QBModulationWaveformComponent::engineMoves() const
{
    const auto& engine = getEngine();
    return isShowing() && ! engine.isBypassAllActive() && engine.hasModulations();
}

void QBModulationWaveformComponent::timerCallback()
{
    if (engineMoves())
    {
        repaint();
        idle = false;
        return;
    }

    // Once movement stops, one last repaint lets paint drop the marker; later ticks then draw
    // nothing until the engine moves again.
    if (! idle)
    {
        repaint();
        idle = true;
    }
}

void QBModulationWaveformComponent::resized()
{
    stepEditor->setBounds (getLocalBounds());
}

juce::Path QBModulationWaveformComponent::makeShapePath (int shape, juce::Rectangle<float> area)
{
    // Maps percentages to the area, with y growing downwards: in a height of 200, 2.5 percent is y
    // = 5, near the top. The stroke is then 5 wide, so its outer half reaches only y = 2.5 and is
    // not clipped.
    const auto at = [area] (float xPercent, float yPercent)
    {
        return juce::Point<float> (area.getX() + area.getWidth() * xPercent / 100.0f, area.getY() + area.getHeight() * yPercent / 100.0f);
    };

    juce::Path path;

    switch ((QBModulationShapeTypes) shape)
    {
        case QBModulationShapeTypes::Sine:
            path.startNewSubPath (at (0.0f, 50.0f));
            path.quadraticTo (at (0.0f, 2.5f), at (25.0f, 2.5f));
            path.quadraticTo (at (50.0f, 0.5f), at (50.0f, 50.0f));
            path.quadraticTo (at (50.0f, 97.5f), at (75.0f, 97.5f));
            path.quadraticTo (at (100.0f, 97.5f), at (100.0f, 50.0f));
            break;

        case QBModulationShapeTypes::Triangle:
            path.startNewSubPath (at (0.0f, 97.5f));
            path.lineTo (at (50.0f, 2.5f));
            path.lineTo (at (100.0f, 97.5f));
            break;

        case QBModulationShapeTypes::Square:
            path.startNewSubPath (at (0.0f, 97.5f));
            path.lineTo (at (50.0f, 97.5f));
            path.lineTo (at (50.0f, 2.5f));
            path.lineTo (at (100.0f, 2.5f));
            break;

        case QBModulationShapeTypes::Saw:
            path.startNewSubPath (at (0.0f, 97.5f));
            path.lineTo (at (100.0f, 2.5f));
            break;

        case QBModulationShapeTypes::InvertedSaw:
            path.startNewSubPath (at (0.0f, 2.5f));
            path.lineTo (at (100.0f, 97.5f));
            break;

        // The step editor shows this shape, so the path stays empty, as it does for an unknown
        // value.
        case QBModulationShapeTypes::Sequencer:
        default:
            break;
    }

    return path;
}

void QBModulationWaveformComponent::paintGrid (juce::Graphics& g) const
{
    const auto width = getWidth(), height = getHeight();
    // Rounds down, so both strips are height - half tall: a height of 101 gives 50 and strips of
    // 51 that overlap on row 50, leaving no gap.
    const auto half = height / 2;
    const auto rightColumn = juce::jmax (0, width - 1);
    const auto columnWidth = juce::jmin (1, width);

    g.setColour (juce::Colour (lineColour));
    g.fillRect (0, (height - 1) / 2, width, 1);

    // The two outer columns are brightest at the centre line and fade towards the top and bottom.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (lineColour), (float) half, juce::Colour (fadedLineColour), (float) height));
    g.fillRect (0, half, columnWidth, height - half);
    g.fillRect (rightColumn, half, columnWidth, height - half);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (fadedLineColour), 0.0f, juce::Colour (lineColour), (float) (height - half)));
    g.fillRect (0, 0, columnWidth, height - half);
    g.fillRect (rightColumn, 0, columnWidth, height - half);
}

void QBModulationWaveformComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    paintGrid (g);

    const auto& engine = getEngine();

    if (isSequencer (engine))
        return;

    const auto width = (float) getWidth(), height = (float) getHeight();
    g.setColour (juce::Colours::white);
    g.strokePath (makeShapePath ((int) engine.getSelectedShapeType(), { width, height }),
                  juce::PathStrokeType (height * strokeFraction, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // Matches engineMoves, with the running timer in place of isShowing, so keep the two in step:
    // a marker without repaints would stand still. A position of 0.25 in a width of 400 puts it at
    // x = 100.
    if (isTimerRunning() && ! engine.isBypassAllActive() && engine.hasModulations())
        g.fillRect (width * engine.getPosition(), 0.0f, 1.0f, height);
}
