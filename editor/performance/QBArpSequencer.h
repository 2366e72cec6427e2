#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBStepperSliderLAF.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"

#include <array>
#include <memory>

class QBManager;

/**
    One lane of the arpeggiator's step sequencer: the 32 steps of one of its values (volume,
    octave, pan or density) for the arpeggiator the page shows, with a dice that randomises the
    lane and a reset that restores its defaults.

    Expanded, the steps are bars painted with the mouse: a drag draws a line of values across the
    steps it passes, the right button draws the default, shift sets all 32, a double click resets
    one step. Collapsed, they are a row of small value boxes that take a drag or a typed value.
    The lane holds no values of its own: the page refreshes it from the engine. Each gesture is
    one undo step. Message thread only.
*/
class QBArpSequencer : public juce::Component
{
public:
    /** One step's slider: draws the step as a bar or a value box, and paints values across the
        lane while the lane is expanded. */
    class SliderBox : public juce::Slider
    {
    public:
        SliderBox (int stepIndex, QBArpSequencer& lane);

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        const int index;

    private:
        juce::Rectangle<float> getStepArea() const;
        void paintBar (juce::Graphics& g, juce::Rectangle<float> area, float corner);
        void paintValueBox (juce::Graphics& g, juce::Rectangle<float> area);

        QBArpSequencer& lane;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBox)
    };

    static constexpr int numSteps = 32;
    static constexpr int expandedHeightPercent = 17;    // of the page's height
    static constexpr int collapsedHeightPercent = 5;
    static constexpr int noPaintedStep = 255;

    QBArpSequencer (QBArpSequencerType type, QBManager& manager, bool expanded);
    ~QBArpSequencer() override;

    /** Every step from the shown engine, without notification. */
    void refreshFromEngine();

    /** One step from the shown engine, without notification. */
    void refreshStep (int step);

    /** Expanded steps are bars without value boxes; collapsed ones are editable value boxes. */
    void setExpanded (bool shouldBeExpanded);
    bool isExpanded() const noexcept                { return expanded; }

    /** Repaints the steps that stop or start running; -1 for none. */
    void setRunningStep (int step);
    int getRunningStep() const noexcept             { return runningStep; }

    /** Follows the engine's sequencer switch: dims the lane while it is off. */
    void setSequencerOn (bool on);
    bool isSequencerOn() const noexcept             { return sequencerOn; }

    /** While the sequencer is on, the steps at or past `length` are dimmed. */
    void showLength (int length);

    /** The value a right-button drag or a double click paints. */
    double getDefaultValue() const noexcept;

    /** Applies a step slider's value to the shown engine when it differs. */
    void applyStepValue (int step);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const QBArpSequencerType type;
    QBManager& manager;
    QBArpsManager& arps;

    // In % of the page's height; the page moves the current height toward the target.
    int currentHeight, targetHeight;

    std::unique_ptr<QBDrawableButton> diceButton;
    std::unique_ptr<QBDrawableButton> resetButton;
    QBStepperSliderLAF stepLAF;
    std::array<std::unique_ptr<SliderBox>, numSteps> steps;

    // Set by resized.
    int collapsedCellHeight = 0;
    int expandedPixelHeight = 0;
    int stepWidth = 0;

private:
    QBArpEngine& engine() const;
    void buildButtons();
    void buildStep (int step);
    void configureStepTexts (SliderBox& slider) const;
    /** One of the engine's whole-lane operations, by lane type, as one undo step. */
    using LaneOperation = void (QBArpEngine::*)();
    void runOnLane (const std::array<LaneOperation, 4>& byType);
    void randomise();
    void reset();

    // The mouse painting of an expanded lane.
    void beginGesture();
    void paintAt (const juce::MouseEvent& e);
    void endGesture();
    void resetStep (int step);
    void setStepValue (int step, double value);

    bool isBarForm() const noexcept                 { return currentHeight != collapsedHeightPercent; }

    int runningStep = -1;
    bool sequencerOn = true;
    bool expanded;
    int lastPaintedStep = noPaintedStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpSequencer)
};
