#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Thin rounded scroll bars: an upright bar in part of the scroll bar's width, a dark track with
    a white thumb, both rounded. Everything else is the framework's fourth look (no arrow
    buttons). The library page's viewports and preset list and the modulation target list use
    it; an owner may change the three proportions after construction.

    Message thread only.
*/
class QBScrollBarLAF : public juce::LookAndFeel_V4
{
public:
    QBScrollBarLAF();
    ~QBScrollBarLAF() override;

    juce::Colour trackColour { 0xff25252f };
    juce::Colour thumbColour { juce::Colours::white };
    float thumbWidthPercent = 75.0f;       // the bar's width, in % of the scroll bar's width
    float thumbOffsetPercent = 0.0f;       // its left edge, in % of that width
    float cornerPercent = 50.0f;           // in % of the bar's width: 50 rounds the ends fully

    /** Always drawn upright over the scroll bar's whole height, whatever its orientation. */
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    /** The bar's left edge and width in a scroll bar this wide (the width is 0 below 1 pixel). */
    juce::Range<int> getBarRange (int scrollBarWidth) const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBScrollBarLAF)
};
