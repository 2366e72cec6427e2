/*
 * Arranges the thumbnails in wrapping rows and renders the shadow they share. The order inside
 * resized() matters: the layout sizes the thumbnails first, and the shadow is then drawn from the
 * first one's picture area. A touch between the thumbnails both switches them off and starts the
 * scroller's tracking.
 */
#include "editor/library/QBLibraryThumbnailBox.h"

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
const juce::Colour shadowColour { 0x40000000 };
constexpr int shadowRadius = 18;
constexpr float shadowGrowPercent = 2.0f;       // % of the thumbnail's height around its picture
constexpr float shadowCornerPercent = 5.0f;

float percent (float value, float p) noexcept   { return value * p / 100.0f; }
} // namespace

QBLibraryThumbnailBox::QBLibraryThumbnailBox (QBLibraryManager& libraryManager, qbr::ViewportDragScroller* dragScroller)
    : library (libraryManager), scroller (dragScroller), shadow (shadowColour, shadowRadius, {})
{
    setOpaque (true);
    library.addListener (this);
}

QBLibraryThumbnailBox::~QBLibraryThumbnailBox()
{
    library.removeListener (this);
}

QBLibraryThumbnail* QBLibraryThumbnailBox::getThumbnail (int position) const
{
    return juce::isPositiveAndBelow (position, (int) thumbnails.size()) ? thumbnails[(size_t) position].get() : nullptr;
}

void QBLibraryThumbnailBox::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeDeepColour);
}

void QBLibraryThumbnailBox::resized()
{
    const auto w = (float) getWidth();
    juce::FlexBox grid;
    grid.flexDirection = juce::FlexBox::Direction::row;
    grid.flexWrap = juce::FlexBox::Wrap::wrap;
    grid.alignContent = juce::FlexBox::AlignContent::stretch;
    grid.alignItems = juce::FlexBox::AlignItems::stretch;
    grid.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto& thumbnail : thumbnails)
        grid.items.add (juce::FlexItem (*thumbnail).withWidth (percent (w, itemWidthPercent)));

    // At a width of 500 the row is 490 wide between margins of 5; two items of 240 fit and a third
    // wraps.
    const auto margin = percent (w, sideMarginPercent);
    grid.performLayout (juce::Rectangle<float> (margin, 0.0f, w - 2.0f * margin, (float) getHeight()));
    renderShadowImage();
}

void QBLibraryThumbnailBox::renderShadowImage()
{
    const auto* first = getThumbnail (0);

    // With no thumbnail, or one without a size, there is nothing to measure, so the old image is
    // dropped.
    if (first == nullptr || first->getWidth() <= 0 || first->getHeight() <= 0)
    {
        shadowImage = {};
        return;
    }

    const auto h = (float) first->getHeight();
    const auto area = first->getPictureArea().expanded (percent (h, shadowGrowPercent));
    const auto corner = juce::jmin (percent (h, shadowCornerPercent), area.getWidth() / 2.0f, area.getHeight() / 2.0f);

    juce::Path path;
    path.addRoundedRectangle (area, corner);

    shadowImage = juce::Image (juce::Image::ARGB, first->getWidth(), first->getHeight(), true);
    juce::Graphics g (shadowImage);
    shadow.drawForPath (g, path);

    // The idle thumbnails draw this image themselves, so a new one shows up once they repaint.
    for (auto& thumbnail : thumbnails)
        thumbnail->repaint();
}

void QBLibraryThumbnailBox::switchAllOff()
{
    // The click handlers run inside this loop and may change the list, so the size is read again
    // each time round and every position goes through the bounds check in getThumbnail().
    for (size_t i = 0; i < thumbnails.size(); ++i)
        if (auto* thumbnail = getThumbnail ((int) i))
            thumbnail->setToggleState (false, juce::sendNotificationSync);
}

void QBLibraryThumbnailBox::mouseDown (const juce::MouseEvent& e)
{
    switchAllOff();

    if (e.source.isTouch() && scroller != nullptr)
        scroller->beginTracking();
}
