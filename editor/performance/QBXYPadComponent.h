#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "engine/performance/QBXYPadEngine.h"
#include "library/QBLibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    The pad of the XY pad page: the region of the layers that take part (a square for four, a
    triangle for three, a line for two), the layer numbers at its corners in the pack's layer
    colours, guide lines, and the point that mixes the layers. A press or drag puts the point
    under the mouse, held inside the region; a double click centres it. While the point is held
    the pad's movement pauses.

    Everything it shows is read from the XY pad engine at each paint; it keeps only its layout.
    Writes reach the engine through its setters, which take the engine's lock. While the pad
    moves the point by itself (no notifications then), a 33 ms timer repaints the point where it
    moved. Message thread only.
*/
class QBXYPadComponent : public juce::Component,
                         public QBXYPadEngine::Listener,
                         public QBLibraryManager::Listener,
                         public juce::Timer
{
public:
    static constexpr int repaintIntervalMs = 33;

    explicit QBXYPadComponent (QBManager& manager);
    ~QBXYPadComponent() override;

    // QBXYPadEngine::Listener
    void positionChanged (float angle, float distance) override;
    void activeChanged (bool active) override;
    void movementActiveChanged (bool moving) override;
    void layersEnabledChanged() override;

    // QBLibraryManager::Listener: the layer colours may have changed.
    void selectedPackChanged() override;
    void cachedPackChanged() override;

    /** Runs the repaint timer while the pad is on and moving, stops it otherwise. */
    void updateTimer();

    /** The pad square, its centre and its half diagonal (the unit of the engine's distance). */
    juce::Rectangle<float> getPadSquare() const noexcept    { return square; }
    juce::Point<float> getCentre() const noexcept           { return square.getCentre(); }
    float getRadius() const noexcept                        { return radius; }

    /** The region of the enabled layers, at full size. */
    juce::Path getShapePath() const;

    /** `p` held inside the region: unchanged inside a square or triangle, else on the nearest
        point of its outline; on the centre line within the square for two layers. */
    juce::Point<float> constrainToShape (juce::Point<float> p) const;

    /** Where the engine's point shows. */
    juce::Point<float> getPointPosition() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    QBManager& manager;
    QBXYPadEngine& engine;

private:
    /** The angle of place 0 for this many layers; place k lies at it minus k × 2π/n. */
    static float firstPlaceAngle (int numEnabled) noexcept;
    juce::Point<float> placeAt (int place, int numEnabled, float distance) const;

    void setPositionFromMouse (juce::Point<float> mouse);
    void repaintAll();
    juce::Rectangle<int> getPointArea (juce::Point<float> centre) const;
    void paintLabels (juce::Graphics& g, int numEnabled, bool active) const;
    void paintGuides (juce::Graphics& g, const juce::Path& shape, int numEnabled, bool active) const;
    void paintShadow (juce::Graphics& g, const juce::Path& shape);
    void paintPoint (juce::Graphics& g, bool active) const;

    juce::Rectangle<float> square;
    float radius = 1.0f;
    juce::Point<float> shownPoint;       // where the timer last asked for the point to be drawn
    QBCachedDropShadow shadow { juce::Colour (0x1a000000), 15, { 0, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBXYPadComponent)
};
