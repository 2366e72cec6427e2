#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class QBManager;
class QBSamplerSound;
class QBSamplerVoiceMPE;
class QBSoundsManager;

/**
    The sound editor's waveform view of the current sound of the sound editor's layer: the
    waveform at the sound's zoom (turned round when the sound plays reversed), the sample start
    and end markers with the fade ramps between them, the loop handles with the shaded loop and
    its crossfade ramps, and a play cursor for every voice that plays the sound (a second, blue
    one for the crossfade's other head). Dragging a marker or the loop region edits the edited
    sounds through the sound list, one undo step per drag; a double-click resets a marker or the
    loop. "LOADING..." with a progress bar stands in while the waveform is read, and "MULTIPLE
    SOUNDS ARE SELECTED" while more than one sound is selected.

    Message thread only. The voices' cursors are read without a lock (atomics the voices
    publish); the voice list of every engine is taken once, since voices live as long as their
    engine. Painting only tries the sound's lock.
*/
class QBThumbnailComponent : public juce::Component,
                             public juce::Timer
{
public:
    enum class DragMode : int
    {
        none = 0,
        sampleStart = 1,
        sampleEnd = 2,
        loopStart = 3,
        loopEnd = 4,
        loopRegion = 5
    };

    static constexpr int timerIntervalMs = 33;

    explicit QBThumbnailComponent (QBManager* manager);
    ~QBThumbnailComponent() override;

    /** Set by the sound editor when a load finished: the timer repaints until a fully read
        waveform has been painted. */
    bool repaintPending = false;

    /** The last timer tick repainted for moving play cursors. */
    bool cursorsShown = false;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void timerCallback() override;

    /** What a press at this point would drag, from the areas of the last paint. */
    DragMode getDragModeAt (int x, int y) const;

    /** An x of the view as a fraction of the waveform's width, within 0 to 1. */
    float xToFraction (float x) const;

    /** True when a voice playing the sound has moved since last seen (its positions are
        then remembered). */
    bool cursorPositionsChanged();

    /** The waveform as last painted, and the band above and over it that holds every marker:
        what the view repaints when only the markers or cursors change. */
    juce::Rectangle<int> getWaveformArea() const noexcept     { return waveformArea; }
    juce::Rectangle<int> getMarkerBand() const;

    juce::Rectangle<float> getStartMarkerArea() const noexcept { return startMarkerArea; }
    juce::Rectangle<float> getEndMarkerArea() const noexcept   { return endMarkerArea; }
    juce::Rectangle<int> getLoopStartArea() const noexcept     { return loopStartArea; }
    juce::Rectangle<int> getLoopEndArea() const noexcept       { return loopEndArea; }
    juce::Rectangle<int> getLoopRegionArea() const noexcept    { return loopRegionArea; }
    DragMode getDragMode() const noexcept                      { return dragMode; }

private:
    /** Sizes of the last paint that the handlers share. */
    struct Geometry
    {
        int margin = 0, top = 0, innerWidth = 0, innerHeight = 0;
        int waveformX = 0, waveformWidth = 0;
    };

    int currentLayer() const;
    QBSoundsManager& currentList() const;
    QBSamplerSound* currentSound() const;

    Geometry computeGeometry (const QBSamplerSound& sound) const;
    void paintMessage (juce::Graphics& g, const juce::String& text, int yOffset);
    bool paintWaveform (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry);
    void placeMarkers (const QBSamplerSound& sound, const Geometry& geometry);
    void placeLoop (const QBSamplerSound& sound, const Geometry& geometry);
    void paintCursors (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry);
    void paintFades (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry);
    void paintLoop (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry);
    void paintMarkers (juce::Graphics& g);

    /** The voices of the current layer whose cursor shows this sound. */
    template <typename Visit>
    void forVoicesPlaying (const QBSamplerSound& sound, Visit&& visit) const;

    void repaintMarkerBand();
    void endLoopEdit();

    QBManager* manager;
    std::array<std::vector<QBSamplerVoiceMPE*>, 4> voices;

    juce::Rectangle<int> waveformArea;
    juce::Rectangle<float> startMarkerArea, endMarkerArea;
    juce::Rectangle<int> loopStartArea, loopEndArea, loopRegionArea;
    float loopStartDownX = 0.0f, loopEndDownX = 0.0f, startDownX = 0.0f, endDownX = 0.0f;
    DragMode dragMode = DragMode::none;
    std::vector<float> lastCursorPositions, lastPartnerPositions;

    // The marker lines of the last paint: left edges and widths.
    float startLineX = 0.0f, startLineWidth = 0.0f, endLineX = 0.0f, endLineWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBThumbnailComponent)
};
