#include "editor/framework/QBPlaceholderPlate.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBUIConstants.h"
#include "library/QBLibraryManager.h"

QBPlaceholderPlate::QBPlaceholderPlate (QBManager* owner, const juce::String& name, int index)
    : label (name), manager (owner), colourIndex (index)
{
}

juce::Colour QBPlaceholderPlate::getAccentColour() const
{
    // Without a manager the plate still draws, in the default button background whatever its
    // index.
    if (manager == nullptr)
        return QBUI::defaultPackPanelColours[2];

    return manager->getLibraryManager().getPackColour ((juce::uint8) colourIndex);
}

void QBPlaceholderPlate::paint (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (area.isEmpty())
        return;

    const auto bounds = area.toFloat();
    // An area 200 high gives an inset of 4, a plate 192 high and a corner of 8; one 20 high gives
    // 2, 16 and 3.2.
    const auto inset = juce::jmax (2.0f, bounds.getHeight() * 0.02f);
    const auto plate = bounds.reduced (inset);
    const auto corner = juce::jmin (8.0f, plate.getHeight() * 0.2f);
    const auto accent = getAccentColour();

    g.setColour (QBUI::themeRaisedColour.withAlpha (0.55f));
    g.fillRoundedRectangle (plate, corner);
    g.setColour (accent);
    g.drawRoundedRectangle (plate, corner, 1.5f);

    // Shortened by the corner radius at both ends, the bar keeps clear of the rounded corners.
    const auto barHeight = juce::jmin (4.0f, plate.getHeight() * 0.1f);
    g.fillRoundedRectangle (plate.withHeight (barHeight).reduced (corner, 0.0f), barHeight * 0.5f);

    const auto textHeight = juce::jlimit (8.0f, 18.0f, plate.getHeight() * 0.3f);
    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (textHeight, 0.1f));
    g.drawFittedText (label, plate.toNearestInt().reduced ((int) corner, 0), juce::Justification::centred, 2);
}
