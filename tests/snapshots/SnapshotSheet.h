#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/**
    A labelled grid of pictures for the snapshot tool: named rows of cells under column titles,
    each cell a picture centred on the panel colour, so that states and variants of one widget
    can be compared side by side.
*/
class SnapshotSheet
{
public:
    SnapshotSheet (juce::StringArray columnTitles, int cellWidth, int cellHeight);

    /** Starts a new row with this title; cells added next go into it. */
    void addRow (const juce::String& title);

    /** The next cell of the current row; an empty caption leaves the column title alone. */
    void addCell (const juce::Image& picture, const juce::String& caption = {});

    juce::Image render() const;

    /** The two editor sizes the pages are drawn at, the smaller first. */
    static const std::array<juce::Point<int>, 2> editorSizes;

    /** A size as the sheets' titles give it: "1024 x 768". */
    static juce::String describe (juce::Point<int> size);

    /** A component drawn at this size in a page with this look and colour, with a margin of
        the page around it, as the page would draw it; `prepare` runs once it is laid out. */
    static juce::Image renderInPage (juce::Component& component, int width, int height, juce::LookAndFeel& lookAndFeel,
                                     juce::Colour background, int margin = 8, const std::function<void()>& prepare = {});

private:
    struct Cell { juce::Image picture; juce::String caption; };
    struct Row { juce::String title; std::vector<Cell> cells; };

    juce::StringArray columns;
    int cellWidth, cellHeight;
    std::vector<Row> rows;
};
