#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    The step strip of the arpeggiator page: 32 numbered cells that show the sequence's length
    and its running step. Dragging the end of the sequence sideways sets the length of the shown
    arpeggiator (and its linked layers) between 2 and 32 steps; that drag records no undo step.
    The page sets what it shows. Message thread only.
*/
class QBArpStepsSequencer : public juce::Component
{
public:
    static constexpr int numCells = 32;

    explicit QBArpStepsSequencer (QBManager& manager);

    /** Each of these repaints when its value changes. */
    void setRunningStep (int step);
    void setLength (int length);
    void setSequencerOn (bool on);
    void setRunningColour (juce::Colour colour);

    int getRunningStep() const noexcept         { return runningStep; }
    int getLength() const noexcept              { return length; }
    bool isSequencerOn() const noexcept         { return sequencerOn; }
    int getCellWidth() const noexcept           { return cellWidth; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    QBManager& manager;

private:
    /** Whether the mouse is on the sequence's last step or the first one after it; false while
        the strip is too narrow to have cells. */
    bool isOnEnd (const juce::MouseEvent& e) const;
    void paintCell (juce::Graphics& g, int cell);

    int runningStep = -1;
    int length = 16;
    bool sequencerOn = true;
    juce::Colour runningColour { juce::Colours::transparentBlack };
    int cellWidth = 0;
    int dragStartLength = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpStepsSequencer)
};
