#pragma once

#include "editor/performance/QBSequencerComponent.h"

/**
    The picture of the current modulation engine: one period of its shape as a white curve over
    a centre line and fading edge lines, with a cursor at the engine's play position while it
    moves something; for the sequencer shape the step editor covers it instead.

    `updateFromEngine` switches between the two: the step editor's timer runs for the sequencer,
    this view's own 30 ms timer for the curves. An idle engine (not on screen, bypassed or with no
    target) costs one last repaint, then none until it moves again. Message thread only; the
    engine's values are read without its lock (a stale one costs a frame).
*/
class QBModulationWaveformComponent : public juce::Component,
                                      public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 30;
    static constexpr juce::uint32 backgroundColour = 0xff25252f;
    static constexpr juce::uint32 lineColour = 0xff4a4b56;
    static constexpr juce::uint32 fadedLineColour = 0xff26272f;

    explicit QBModulationWaveformComponent (QBManager& manager);
    ~QBModulationWaveformComponent() override;

    /** Re-reads the current engine: its shape picks the curve or the step editor. */
    void updateFromEngine();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** One period of a shape in `area`, high values at the top; empty for the sequencer. */
    static juce::Path makeShapePath (int shape, juce::Rectangle<float> area);

    bool isIdle() const noexcept    { return idle; }

    QBManager& manager;
    std::unique_ptr<QBSequencerComponent> stepEditor;

private:
    QBModulationEngine& getEngine() const;
    bool engineMoves() const;
    void paintGrid (juce::Graphics& g) const;

    bool idle = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationWaveformComponent)
};
