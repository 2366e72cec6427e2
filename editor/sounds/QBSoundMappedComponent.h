#pragma once

#include "engine/sampler/QBSamplerSound.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class QBManager;
class QBSoundsMappingsEditor;

/**
    One sound's box on the mappings grid: a translucent rectangle over the key columns and the
    velocities the sound covers, with its sample's name, a dot on its root key and an arrow.
    A press selects the sound (shift adds it), a drag of the inside moves every selected sound,
    a drag of the left or right edge changes the key range of the selected sounds (only while
    they share one), a drag of the top or bottom edge their velocity range, and a double-click
    maps the current sound over the keyboard. One drag or double-click is one undo step.

    The box holds its sound by reference, so a removed sound stays valid until the box goes.
    Named "SoundMappedBox": the mappings editor, which hears the box's mouse events after the
    box, tells them apart by it. Message thread only.
*/
class QBSoundMappedComponent : public juce::Component
{
public:
    static constexpr const char* boxName = "SoundMappedBox";
    static constexpr juce::uint32 singleLayerColour = 0xff484ff3;
    static constexpr juce::uint32 severalLayersColour = 0xff4df69b;
    static constexpr float fillAlpha = 0.4f;
    static constexpr float litBrightness = 0.5f;

    enum Zone { outside = 0, leftEdge, rightEdge, topEdge, bottomEdge, inside };

    QBSoundMappedComponent (QBSamplerSound::Ptr sound, QBManager& manager);
    ~QBSoundMappedComponent() override;

    /** The zone under a point of the box; the corners belong to the left and right edges. */
    int getZoneAt (juce::Point<float> position) const;

    /** One sound selected, or several that all cover the same keys. */
    bool selectionSharesKeyRange() const;

    /** The name shown: the shown sample layer's file name, after its last "/" or "\". */
    juce::String getSampleName() const;

    /** The colour of the box before its alpha: green with several sample layers. */
    juce::Colour getBaseColour() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    QBSamplerSound::Ptr sound;
    QBManager* manager;
    int grabKeyOffset = 0;
    int grabVelocityOffset = 0;
    const int minKey = 0, maxKey = 127;
    int dragZone = outside;
    std::array<juce::Rectangle<float>, 4> edgeZones;   // left, right, top, bottom
    bool isMoving = false;
    float litLevel = 0.0f;

private:
    QBSoundsMappingsEditor* findEditor (const juce::MouseEvent& e) const;
    void scrollKeyboardAfterEdgeDrag (const QBSoundsMappingsEditor& editor, float x);
    void paintName (juce::Graphics& g, float width, float height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundMappedComponent)
};
