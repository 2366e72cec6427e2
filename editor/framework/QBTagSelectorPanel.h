#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBTextButton.h"

#include <array>
#include <functional>
#include <memory>

/**
    The editor-wide overlay in which the user picks preset tags, in one of two modes:
    - multiple choice ("Select up to 3 genre tags", the library's tag filter): up to three
      genres toggle on and off, and every change is reported at once;
    - single choice ("Genre" and "Category", one tag slot of a preset): one genre, one category
      or none is chosen; the mouse-up reports it and closes the panel.

    Tags are bytes: 0 none (the genre "-"), 1 to 67 a genre, 128 + i the category i. The panel
    is a button over the whole editor: a click outside its tag buttons closes it and reports
    nothing. Owns its 68 genre and 13 category buttons. Built once by the editor, hidden until
    opened. Message thread only.
*/
class QBTagSelectorPanel : public juce::Button
{
public:
    using Tags = std::array<juce::uint8, 3>;

    static constexpr int numColumns = 7;
    static constexpr int numGenreRows = 10;

    QBTagSelectorPanel();
    ~QBTagSelectorPanel() override;

    /** Opens in single choice on `value`; `onChosen` gets the tag the user releases the mouse on. */
    void showSingle (juce::uint8 value, std::function<void (juce::uint8)> onChosen);

    /** Opens in multiple choice on `current`; `onChanged` gets the three tags after each toggle. */
    void showMultiple (const Tags& current, std::function<void (const Tags&)> onChanged);

    /** Shows the three tags toggled on (only the first in single choice), lays out and shows the
        panel. Sends nothing. */
    void setTags (juce::uint8 first, juce::uint8 second, juce::uint8 third);

    /** A press on genre `index`: moves the single choice, or toggles it among the three tags. */
    void toggleGenre (int index);

    bool singleChoice = false;
    std::function<void (juce::uint8)> onTagChosen;
    std::function<void (const Tags&)> onTagsChanged;

    const Tags& getTags() const noexcept                    { return tags; }
    int getNextSlot() const noexcept                        { return nextSlot; }
    int getRowHeight() const noexcept                       { return rowHeight; }
    juce::Rectangle<int> getBoxArea() const noexcept        { return boxArea; }
    juce::Rectangle<int> getGenreArea() const noexcept      { return genreArea; }
    juce::Rectangle<int> getCategoryArea() const noexcept   { return categoryArea; }
    QBTextButton& getGenreButton (int index)                { return *genreButtons[(size_t) index]; }
    QBTextButton& getCategoryButton (int index)             { return *categoryButtons[(size_t) index]; }

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;

private:
    void chooseCategory (int index);
    void reportAndClose (juce::uint8 value);

    /** The button of a tag value; null for a value that names no tag (a damaged file's). */
    QBTextButton* buttonFor (juce::uint8 value);
    void setToggled (juce::uint8 value, bool on);

    void layOutCategories (juce::Rectangle<int>& remaining, int cellWidth);
    void layOutGenres (juce::Rectangle<int> area, int cellWidth);

    Tags tags {};
    juce::Rectangle<int> boxArea, genreArea, categoryArea, categoryTitleArea;
    int rowHeight = 0;
    std::vector<std::unique_ptr<QBTextButton>> genreButtons;
    std::vector<std::unique_ptr<QBTextButton>> categoryButtons;
    int nextSlot = 0;
    QBCachedDropShadow shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBTagSelectorPanel)
};
