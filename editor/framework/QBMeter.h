#pragma once

#include "engine/sampler/QBLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    A strip of 38 cells that shows either a layer's output level (-75 to 0 dB, lit cells white
    over unlit cells in `colour`) or the gain reduction of a compressor in an effect slot (0 to 1,
    the reduced part in white from the right, the rest in `colour`). Layer meters dim to alpha
    0.1 while another layer is soloed.

    Message thread only. Every 41 ms, while it shows, it reads the levels the audio thread
    publishes as relaxed atomics (the layer's output levels, the compressor's peaks) and repaints
    only the cells whose state changed. A layer meter listens to all four layers for their solo
    and active switches.
*/
class QBMeter : public juce::Component,
                public juce::Timer,
                public QBLayer::Listener
{
public:
    static constexpr int numCells = 38;
    static constexpr int timerIntervalMs = 41;
    static constexpr float soloDimmedAlpha = 0.1f;

    /** `layerIndex` 0 to 3, or -1 for the master chain (the instrument's output for a level
        meter). */
    QBMeter (QBManager* manager, signed char layerIndex, bool gainReduction);
    ~QBMeter() override;

    void paint (juce::Graphics& g) override;

    /** Reads the level again; returns the area it repainted (empty when no cell changed). */
    juce::Rectangle<int> updateLevel();

    /** The effect slot (0 to 3) of the compressor a gain-reduction meter shows; above 3: none. */
    juce::uint8 slotIndex = 255;

    /** Unlit cells of a level meter, lit cells of a gain-reduction meter. */
    juce::Colour colour { 0xff25252f };

    void setLevel (float newLevel)          { level = newLevel; repaint(); }
    float getLevel() const noexcept         { return level; }
    int getLitCount() const noexcept;
    float getCellAlpha() const;

    void layerActiveChanged (QBLayer* layer, bool active) override;
    void layerSoloChanged (QBLayer* layer, bool soloed) override;

private:
    void timerCallback() override;
    float readLevel() const;
    float readGainReduction() const;
    float litExtent (int litCount) const noexcept;

    QBManager* manager;
    signed char layerIndex;
    bool gainReduction;
    float level = -75.0f;
    float minimum, maximum;
    juce::Path cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMeter)
};
