#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBTextButton.h"

#include <array>
#include <memory>

/**
    The page tabs of the layers strip's control bar: CONTROLS, EFFECTS, MODULATION, CHORDS, ARP,
    VECTOR and MASTER, each an icon over a caption. A press on a tab switches the editor's page
    through the manager (the lit tab again goes back to the main page, and an open overlay
    closes); the tab of the current page is lit, and a block in the pack's button colour slides
    under it in `animationSteps` ticks of 10 ms.

    The tabs never change the page themselves: the manager's page notification lights them and
    moves the highlight, wherever the change came from. The timer runs only while the highlight
    moves. Message thread only.
*/
class QBEditorSelector : public juce::Component,
                         public QBManager::Listener,
                         public juce::Timer
{
public:
    static constexpr int numTabs = 7;
    static constexpr int tickMilliseconds = 10;

    /** The page each tab opens, left to right. */
    static constexpr std::array<int, numTabs> tabPages { 1, 2, 3, 9, 6, 8, 4 };

    explicit QBEditorSelector (QBManager& manager);
    ~QBEditorSelector() override;

    /** Lights the tab of `page` and slides the highlight to it (off screen: puts it there). */
    void setCurrentEditorPanel (QBEditorPanel page) override;

    /** Moves the highlight to the tab of the manager's current page (x 0 for a page without a
        tab): at once, or in `animationSteps` equal integer steps whose last lands exactly.
        Opening the library (page 7) leaves it where it is. */
    void moveHighlight (int page, bool immediately);

    /** The x of the tab of `page` in this component; 0 for a page without a tab. */
    int getTabX (int page) const;

    /** Where the highlight block is drawn when its left edge is at `x`. */
    juce::Rectangle<float> getHighlightArea (int x) const;

    QBTextButton& getTab (int index)                { return *tabs[(size_t) index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One step of the slide. */
    void timerCallback() override;

    QBManager& manager;
    std::array<std::unique_ptr<QBTextButton>, numTabs> tabs;
    int highlightX = 0;
    int highlightTargetX = 0;
    int stepsLeft = 0;
    int stepSize = 0;
    int animationSteps = 8;

private:
    void setUpTab (int index);
    void tabPressed (int index);
    void repaintHighlight (int fromX, int toX);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEditorSelector)
};
