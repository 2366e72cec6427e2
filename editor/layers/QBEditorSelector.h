#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBTextButton.h"

#include <array>

/**
    The page tabs of the layers strip's control bar: CONTROLS, EFFECTS, MODULATION, CHORDS, ARP,
    VECTOR and MASTER. A click switches the editor's page through the manager (the current tab
    again goes back to the main page); the tab of the current page is lit and a highlight block
    slides under it. Follows every page change through the manager's listener list. Message
    thread only.
*/
class QBEditorSelector : public juce::Component,
                         public QBManager::Listener,
                         public juce::Timer
{
public:
    static constexpr int numTabs = 7;

    /** The page each tab opens, left to right. */
    static constexpr std::array<int, numTabs> tabPages { 1, 2, 3, 9, 6, 8, 4 };

    explicit QBEditorSelector (QBManager& manager);
    ~QBEditorSelector() override;

    void setCurrentEditorPanel (QBEditorPanel page) override;

    /** Moves the highlight block to the tab of `page`, at once or over `animationSteps`. */
    void moveHighlight (int page, bool immediately);

    /** The x of the tab of `page` in this component; 0 for a page without a tab. */
    int getTabX (int page) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    QBManager& manager;
    std::array<std::unique_ptr<QBTextButton>, numTabs> tabs;
    int highlightX = 0;
    int highlightTargetX = 0;
    int stepsLeft = 0;
    int stepSize = 0;
    int animationSteps = 8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEditorSelector)
};
