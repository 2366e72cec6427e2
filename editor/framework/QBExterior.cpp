/*
 * Paints the editor's frame as one path: the whole bounds with a rounded hole round the layers
 * strip and, when the manager's page or library state asks for it, another round the page area.
 * That path clips the pack cover or the plain fill, then the drop highlight, and the shadows last.
 * Areas, highlight and manager state are read during painting, but the result is buffered, so a
 * change shows only after a repaint.
 */
#include "editor/framework/QBExterior.h"

#include "core/QBManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr float cornerPercent = 0.5f;       // of the width, as the editor's margins
    constexpr int shadowInsetPercent = 2;       // of the width: the page's shadow stays near its edge
}

QBExterior::QBExterior (QBManager& owner) : manager (&owner)
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

bool QBExterior::cutsOutPageArea() const
{
    return manager->getCurrentEditorPanel() != (int) QBEditorPanel::main || manager->isShowingLibraryPanel();
}

juce::Path QBExterior::roundedOutline (juce::Rectangle<int> area) const
{
    const auto corner = (float) getWidth() * cornerPercent / 100.0f;
    const auto bounds = area.toFloat();
    juce::Path path;
    // Each radius is held to half its side: at width 1000 the corner is 5, but an area 6 high gets
    // 5 across and 3 down.
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                              juce::jmin (corner, bounds.getWidth() / 2.0f), juce::jmin (corner, bounds.getHeight() / 2.0f),
                              true, true, true, true);
    return path;
}

void QBExterior::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto cutOut = cutsOutPageArea();

    const auto pageOutline = roundedOutline (pageArea);
    const auto layersOutline = roundedOutline (layersArea);

    juce::Path frame;
    frame.addRectangle (getLocalBounds().toFloat());

    if (cutOut)
        frame.addPath (pageOutline);

    frame.addPath (layersOutline);
    // Even-odd filling makes the outlines holes in the bounds whatever direction they run in.
    frame.setUsingNonZeroWinding (false);

    g.reduceClipRegion (frame);

    backgroundImage = manager->getLibraryManager().getPackCoverImage (width, height);

    if (backgroundImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // This placement keeps the image's proportions and crops what overhangs.
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    }
    else
    {
        g.setColour (backgroundColour);
        g.fillPath (frame);
    }

    if (fileDropHighlight)
    {
        // 76 of 255 is about 30 % opacity; the cast picks the overload taking a byte, not a 0 to 1
        // float.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) highlightAlpha));
        g.fillPath (frame);
    }

    if (cutOut)
    {
        // Whole-number division: 1000 wide gives 20, anything under 50 gives 0.
        const auto inset = width * shadowInsetPercent / 100;
        const auto inner = pageArea.reduced (inset);
        g.excludeClipRegion (inner.withSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight())));
        pageShadow.drawForPath (g, pageOutline);
    }

    layersShadow.drawForPath (g, layersOutline);
}
