#pragma once

#include "editor/library/QBPresetList.h"

#include <functional>

/**
    One preset of the list: its reference and the state its row shows (loaded, favourite, the
    alternate shading of every other row of a build) and the row's height, which slides between
    the closed and the open height in steps on a 20 ms timer that runs only while it moves.
    Heights are percentages of the list's reference height. An open row is the library's
    preloaded preset, and opening one closes the others.

    Its row component (PresetComponent) exists only while the row is in view. Message thread only.
*/
class QBPresetList::PresetItem : public juce::TreeViewItem,
                                 private juce::Timer
{
public:
    class PresetComponent;

    static constexpr int closedHeightPercent = 8;
    static constexpr int openHeightPercent = 48;
    static constexpr int stepPercent = 8;
    static constexpr int stepIntervalMs = 20;

    PresetItem (QBPresetList& list, const juce::String& reference, bool loaded, bool favourite, bool alternate);
    ~PresetItem() override;

    /** Starts open, at the open height, with its preset preloaded. */
    void openAtOnce();

    /** One step of the slide; false once it has arrived. */
    bool stepHeight();
    bool isMoving() const noexcept                      { return isTimerRunning(); }

    /** The slide's tick: a step, and the timer stops on arrival. */
    void timerCallback() override;
    int getCurrentHeightPercent() const noexcept        { return currentHeight; }
    int getTargetHeightPercent() const noexcept         { return targetHeight; }

    /** In pixels: the closed height of a row of this list. */
    int getClosedHeight() const;

    bool mightContainSubItems() override                { return true; }
    int getItemWidth() const override;
    int getItemHeight() const override;
    juce::String getUniqueName() const override         { return reference; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override {}
    bool isInterestedInFileDrag (const juce::StringArray&) override                     { return false; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override { return false; }
    void itemOpennessChanged (bool isNowOpen) override;

    QBPresetList& list;
    QBLibraryManager& library;
    const juce::String reference;
    const juce::String displayName;
    bool loaded;
    bool favourite;
    const bool alternate;

    /** Installed by the row component: told when the row closes. */
    std::function<void (bool open)> onOpennessChanged;

private:
    void closeOtherRows();

    int currentHeight = closedHeightPercent;
    int targetHeight = closedHeightPercent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
