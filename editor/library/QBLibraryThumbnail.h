#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qbr { class ViewportDragScroller; }

/**
    A picture button of the library page's grids: a dark card with a rounded picture and its name
    below it (compact, when the thumbnail is narrower than one and a half times its height) or
    beside it (wide). Idle, it draws the grid's shared shadow image instead of a card; switched on,
    a filled and outlined card; with a drag over it, a lighter card.

    It clicks on the press, so a grid reads the new toggle state in its onClick; a touch press
    also starts the viewport's drag scroller, and a release after a drag is swallowed. The picture
    comes from pictureProvider, asked at the picture's size on every paint (providers return
    cached images). The scroller and the shadow image belong to the grid. Message thread only.
*/
class QBLibraryThumbnail : public juce::Button
{
public:
    using PictureProvider = std::function<juce::Image (int width, int height)>;

    QBLibraryThumbnail (qbr::ViewportDragScroller* scroller, const juce::Image* shadowImage, float textHeightPercent);
    ~QBLibraryThumbnail() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The layout of a thumbnail of this size. */
    static bool isCompact (int width, int height) noexcept;

    juce::Rectangle<float> getCardArea() const noexcept     { return cardArea; }
    juce::Rectangle<float> getPictureArea() const noexcept  { return pictureArea; }
    juce::Rectangle<float> getTextArea() const noexcept     { return textArea; }
    bool isCompactLayout() const noexcept                   { return compact; }
    bool isDragHovering() const noexcept                    { return dragHover; }

    /** The name's font height in the current layout: wider thumbnails write larger. */
    float getTextHeight() const noexcept;

    /** The name in the text area, white when on: at most two lines, never squeezed. */
    void paintName (juce::Graphics& g, const juce::String& name) const;

    static constexpr float xMarginPercent = 7.0f, yMarginPercent = 2.0f;
    static constexpr float pictureInsetPercent = 11.8f;
    static const juce::Colour onColour, onTextColour;

    PictureProvider pictureProvider;

protected:
    juce::Rectangle<float> textArea;
    juce::Image picture;        // what the provider gave at the last paint
    bool dragHover = false;

private:
    void paintCard (juce::Graphics& g) const;
    void paintPicture (juce::Graphics& g);

    float textHeightPercent;
    juce::Rectangle<float> cardArea, pictureArea;
    bool compact = true;
    qbr::ViewportDragScroller* scroller;
    const juce::Image* shadowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryThumbnail)
};
