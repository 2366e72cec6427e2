#pragma once

#include "editor/library/QBPresetListRow.h"

/**
    One layer's group in an open preset row: a play square that sounds the group on the preview
    engine while it is held, and the group's name ("-" without one, " (edit)" when the preset
    changed it). Dragging the name drags the group onto a layer. Reads the library's preloaded
    preset, which the open row is. Message thread only.
*/
class QBPresetList::PresetItem::PresetComponent::GroupButton : public juce::Button
{
public:
    static constexpr int longestStoredName = 29;    // stored names of 30 characters and more are cut

    GroupButton (PresetItem& item, int layer);
    ~GroupButton() override;

    /** The label of a stored group name ("G" + name, or empty). */
    static juce::String getLabel (const juce::String& storedName, bool edited);

    /** What the preloaded preset holds for this layer: its stored name, edited flag and sounds. */
    bool hasGroup() const;
    juce::String getLabel() const;

    /** The drag description: the stored name, the edited flag and the group as text. */
    juce::var createDragDescription() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    PresetItem& item;
    const int layer;
    bool pressed = false;
    bool dragStarted = false;

private:
    bool isPreloaded() const;
    bool isOverPlaySquare (juce::Point<int> position) const;
    juce::Colour getPressedColour() const;
    juce::Colour getRowColour() const;
    void startGroupDrag (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupButton)
};
