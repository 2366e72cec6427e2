#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QBManager;
class QBLibraryManager;
class QBTagSelectorPanel;

/**
    The library page's genre filter: a box headed "Genre" that opens the editor's tag selector
    for up to three genres, and shows each chosen genre as a coloured pill with a close button.
    The pills mirror the library's genre filter; every change goes to the library, which tells
    the preset list.

    A pill's colour comes from the tag palette, from the box's next palette index on, skipping
    the colours that shown pills have. A closed pill leaves the filter at once and the box after
    its close button's click has returned (the removal is posted).

    Built once by the library page, from the library's filter. Message thread only.
*/
class QBFilterBox : public juce::Button
{
public:
    class TagComponent;
    using Tags = std::array<juce::uint8, 3>;

    static constexpr int paletteSize = 4;      // the pills use the first four chip colours

    QBFilterBox (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBFilterBox() override;

    /** The tag selector's report in genre-filter mode: pills and filter follow the three genres. */
    void setTags (const Tags& genres);

    /** A pill for the genre, in the next free palette colour. */
    void addTagComponent (juce::uint8 genre);

    /** Every pill of the genre goes. */
    void removeTagComponent (juce::uint8 genre);

    const std::vector<std::unique_ptr<TagComponent>>& getTagComponents() const noexcept    { return tagComponents; }
    juce::uint8 getNextPaletteIndex() const noexcept                                       { return nextPaletteIndex; }

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    QBLibraryManager& library;
    QBTagSelectorPanel* tagSelector;

private:
    juce::uint8 choosePaletteIndex() const;
    void closePill (juce::uint8 genre);

    std::vector<std::unique_ptr<TagComponent>> tagComponents;
    juce::uint8 nextPaletteIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBFilterBox)
};
