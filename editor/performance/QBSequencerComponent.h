#pragma once

#include "editor/performance/QBModulationSequencerVerticalSliderLAF.h"

#include <array>
#include <memory>

class QBManager;
class QBModulationEngine;

/**
    The step editor of the current modulation engine's sequence: one upright bar per step, painted
    by pressing and dragging across them (the top edge writes 1, the bottom 0). A press, its drag
    and its release make one undo step. While its timer runs and the engine moves at least one
    target, the step being played is highlighted.

    The bars take no mouse input: the engine's notification reaches the page, which refreshes them
    through its waveform view (setting each bar's value and visibility, then laying them out). A
    stored step count outside 1 to 32 is held within it for layout and mouse mapping. Message
    thread only.
*/
class QBSequencerComponent : public juce::Component,
                             public juce::Timer
{
public:
    static constexpr int numSteps = 32;
    static constexpr int timerIntervalMs = 30;
    static constexpr juce::uint32 highlightColour = 0x66aab6bd;

    explicit QBSequencerComponent (QBManager& manager);
    ~QBSequencerComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void timerCallback() override;

    /** The current engine's step count, held within 1 to 32. */
    int getNumVisibleSteps() const;

    /** The step under x in a component of the current size, and the value at y (0 to 1). */
    int stepAt (float x) const;
    float valueAt (float y) const;

    int getHighlightedStep() const noexcept     { return highlightedStep; }

    QBManager& manager;
    QBModulationSequencerVerticalSliderLAF sliderLAF;
    std::array<std::unique_ptr<juce::Slider>, numSteps> sliders;

private:
    QBModulationEngine& getEngine() const;
    bool showsHighlight() const;
    void writeStepAt (juce::Point<float> position);
    void repaintStep (int step);

    int highlightedStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSequencerComponent)
};
