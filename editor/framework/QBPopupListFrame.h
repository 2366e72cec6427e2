#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBDrawableButton.h"

#include <memory>

/**
    The list box that the pattern and group popups drop beside their anchor: a viewport over the
    popup's list of rows, a scroll button at its top and bottom (auto-repeating while held), and
    the rounded box with its soft shadow. The popup decides where the box goes and which rows
    the list holds; the frame lays out and paints the same way for both.

    Owned by its popup, whose children the viewport and the buttons become; the list is the
    popup's and must outlive the frame. Message thread only.
*/
class QBPopupListFrame
{
public:
    /** Holding a scroll button scrolls again after this delay, then at this interval. */
    static constexpr int scrollRepeatDelayMs = 100, scrollRepeatIntervalMs = 15;

    QBPopupListFrame (juce::Component& popup, juce::Component& list);
    ~QBPopupListFrame();

    /** A row's height, in whole pixels, in a popup this high with rows of this % of it. */
    static int rowHeightFor (int popupHeight, float itemHeightPercent);

    /** Places the scroll buttons and the viewport in `box` and sizes the list for `numRows`
        rows, then scrolls the row `selectedIndex` (-1 for none) proportionally into view. */
    void layOut (juce::Rectangle<float> box, float itemHeightPercent, int numRows, int selectedIndex);

    /** The box with its shadow and outline. */
    void paint (juce::Graphics& g, juce::Rectangle<float> box);

    /** One scroll button's step: up (-1) or down (+1) by half a percent of the popup's height. */
    void scroll (int direction);

    juce::Viewport viewport;
    QBDrawableButton upButton, downButton;

private:
    juce::Component& popup;
    juce::Component& list;
    juce::Path outline;
    QBCachedDropShadow shadow;

    JUCE_DECLARE_NON_COPYABLE (QBPopupListFrame)
};
