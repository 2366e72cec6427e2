#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    The main panel's stereo meter of the instrument's output: two rows of 24 square segments over
    -60 to +6 dB, white, then orange and red for the last few dB before clipping.

    Message thread only. Every 41 ms, while it shows, it reads the levels the audio thread
    publishes as relaxed atomics (`QBProcessor::getOutputLevelLeft` and right) and repaints only
    when one of them changed.
*/
class QBMeterMaster : public juce::Component,
                      public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 41;
    static constexpr float floorDb = -60.0f;
    static constexpr float rangeDb = 66.0f;         // -60 to +6 dB
    static constexpr float whiteTopDb = 56.0f;      // above the floor: -4 dB
    static constexpr float orangeTopDb = 60.0f;     // above the floor: 0 dB
    static const juce::Colour unlitColour, whiteColour, orangeColour, redColour;

    explicit QBMeterMaster (QBManager& manager);
    ~QBMeterMaster() override;

    void paint (juce::Graphics& g) override;

    /** Reads both levels from the processor; true (and a repaint) when either changed. */
    bool updateLevels();

    /** Shows these levels (dB); true (and a repaint) when either differs from the one shown. */
    bool showLevels (float left, float right);

    /** How many segments of a row a level lights (below 0 or above the count where the level
        leaves the scale). */
    int getLitCount (float levelDb) const noexcept;

    /** The colour of segment `index` in a row that lights `litCount` segments. */
    juce::Colour getSegmentColour (int index, int litCount) const noexcept;

    /** The square of a segment in the row of the left (0) or right (1) channel. */
    juce::Rectangle<float> getSegmentBounds (int channel, int index) const noexcept;

    float getLeftLevel() const noexcept     { return leftLevel; }
    float getRightLevel() const noexcept    { return rightLevel; }

private:
    void timerCallback() override;

    QBManager& manager;
    int segmentCount = 24;
    float leftLevel = -100.0f;
    float rightLevel = -100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMeterMaster)
};
