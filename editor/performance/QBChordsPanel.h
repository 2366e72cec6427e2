#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QBManager;
class QBChordConfigurationComponent;

/**
    Page 9, the chords: four columns side by side, column i editing the chord generator of
    layer i (on/off, key, scale, chord type, octave, inversion, velocity and strum offsets, strum
    direction and the pitch-bend glide). Each column writes its engine's settings and notifies
    it; every column re-reads its engine on each notification, so undo, preset loads and the
    layer's reset show at once. The editor recolours the columns with the pack's layer colours.

    Each control that edits an engine records one undo step per click or drag; the on/off
    switch records none. Message thread only.
*/
class QBChordsPanel : public juce::Component
{
public:
    static constexpr int numColumns = 4;

    explicit QBChordsPanel (QBManager& manager);
    ~QBChordsPanel() override;

    /** Gives each column its layer's colour from the current pack. */
    void updatePackColours();

    /** The column of `layer` (0 to 3). Its controls carry component names: "CHORDS" (the
        switch), "KEY", "SCALE", "CHORD TYPE", "OCTAVE", "INVERT", "VELOCITY OFFSET",
        "STRUM OFFSET", "BEND", "STRUM UP", "STRUM DOWN", "STRUM RANDOM", "BEND ON", "BEND OFF". */
    juce::Component& getColumn (int layer);

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;

private:
    std::array<std::unique_ptr<QBChordConfigurationComponent>, numColumns> columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBChordsPanel)
};
