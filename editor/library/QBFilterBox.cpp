/*
 * Turns the three genre slots held by the library, where 0 is an empty slot, into child pills, and
 * writes the user's changes back. A click hands the current slots to the tag selector, whose
 * answer arrives through setTags; a pill's close button goes through closePill instead. Adding or
 * removing a pill gives no pill its bounds, so resized has to run afterwards.
 */
#include "editor/library/QBFilterBox.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFilterBoxTagComponent.h"
#include "library/QBLibraryManager.h"

namespace
{
// Proportions of the box (W wide, H high).
constexpr float titleBandPercent = 25.0f;          // the title band, and each pill's height
constexpr float titleStartPercentOfWidth = 15.0f;
constexpr float titleTextPercent = 10.0f;
constexpr float arrowStartPercentOfTitle = 18.0f;  // of the title's width
constexpr float arrowInsetPercentOfBand = 34.0f, arrowSidePercentOfBand = 32.0f;
constexpr float pillStartPercentOfWidth = 10.0f;
constexpr float textKerning = 0.1f;

int percentOf (int value, float p)     { return (int) ((float) value * p / 100.0f); }
} // namespace

QBFilterBox::QBFilterBox (QBManager& manager, QBTagSelectorPanel* selector)
    : juce::Button ("Genre"),
      library (manager.getLibraryManager()),
      tagSelector (selector)
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // These pills have no size until the box itself is given one.
    for (auto genre : library.getPresetFilterTags())
        if (genre != 0)
            addTagComponent (genre);
}

QBFilterBox::~QBFilterBox() = default;

//==============================================================================
void QBFilterBox::clicked()
{
    if (tagSelector == nullptr)
        return;

    // The selector lives as long as the editor, this box not quite: its report checks.
    tagSelector->showMultiple (library.getPresetFilterTags(), [box = juce::Component::SafePointer<QBFilterBox> (this)] (const Tags& genres)
    {
        if (box != nullptr)
            box->setTags (genres);
    });
}

void QBFilterBox::setTags (const Tags& genres)
{
    // Taken before the library is written, since the loop compares against the old slots. From {3,
    // 5, 0} to {3, 7, 0} only slot 1 differs: pill 5 goes and pill 7 joins the end of the list.
    // Removing first also frees the old pill's colour for the new one.
    const auto current = library.getPresetFilterTags();

    for (size_t slot = 0; slot < genres.size(); ++slot)
    {
        if (genres[slot] == current[slot])
            continue;

        if (current[slot] != 0)
            removeTagComponent (current[slot]);

        if (genres[slot] != 0)
            addTagComponent (genres[slot]);
    }

    library.setPresetFilterTags (genres);
    resized();
    repaint();
}

//==============================================================================
juce::uint8 QBFilterBox::choosePaletteIndex() const
{
    // The search starts at nextPaletteIndex and wraps: with next at 3 and colours 3 and 0 shown,
    // it tries 3, 0 and 1 and returns 1. When all four are shown, a colour repeats.
    const auto isShown = [this] (int index)
    {
        return std::any_of (tagComponents.begin(), tagComponents.end(),
                            [index] (const auto& pill) { return pill->paletteIndex == index; });
    };

    // Four tries at most: with every colour shown the search would never end.
    for (int tries = 0, index = nextPaletteIndex; tries < paletteSize; ++tries, index = (index + 1) % paletteSize)
        if (! isShown (index))
            return (juce::uint8) index;

    return nextPaletteIndex;
}

void QBFilterBox::addTagComponent (juce::uint8 genre)
{
    auto pill = std::make_unique<TagComponent> (genre, choosePaletteIndex());
    pill->closeButton.onClick = [this, genre] { closePill (genre); };
    addAndMakeVisible (*pill);
    tagComponents.push_back (std::move (pill));

    // Moves one step from its old value, whichever colour was taken: with next at 1 and colour 1
    // shown, the pill takes 2 and next becomes 2.
    nextPaletteIndex = (juce::uint8) ((nextPaletteIndex + 1) % paletteSize);
}

void QBFilterBox::removeTagComponent (juce::uint8 genre)
{
    for (auto it = tagComponents.begin(); it != tagComponents.end();)
    {
        if ((*it)->genre == genre)
        {
            removeChildComponent (it->get());
            it = tagComponents.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void QBFilterBox::closePill (juce::uint8 genre)
{
    auto genres = library.getPresetFilterTags();
    // The slot is emptied in place and the others don't move up: closing 5 in {3, 5, 7} leaves {3,
    // 0, 7}.
    std::replace (genres.begin(), genres.end(), genre, (juce::uint8) 0);
    library.setPresetFilterTags (genres);

    // The pill owns the button whose click this is: it goes once the click has returned.
    juce::MessageManager::callAsync ([box = juce::Component::SafePointer<QBFilterBox> (this), genre]
    {
        if (box == nullptr)
            return;

        box->removeTagComponent (genre);
        box->resized();
        box->repaint();
    });
}

//==============================================================================
void QBFilterBox::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto width = getWidth(), height = getHeight();
    const auto band = juce::jmin (height, percentOf (height, titleBandPercent));
    const auto titleX = percentOf (width, titleStartPercentOfWidth);
    const auto titleWidth = juce::jmax (0, width - titleX);

    g.fillAll (QBUI::themeDarkColour);

    g.setColour (highlighted ? juce::Colours::white : QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont ((float) height * titleTextPercent / 100.0f, textKerning));
    g.drawText (getButtonText(), titleX, 0, titleWidth, band, juce::Justification::centredLeft, true);

    if (auto* arrow = QBImages::getDrawable (highlighted ? "pointer_right_on" : "pointer_right_off"))
    {
        const auto b = (float) band;
        // The arrow's place follows from the box's width, not from the measured text. In a 200 by
        // 100 box the band is 25, titleX 30 and titleWidth 170, so x is 30.6 + 30 + 8.5 = 69.1.
        // Insets of 34 percent above and below a 32 percent side centre it in the band.
        const auto x = (float) titleWidth * arrowStartPercentOfTitle / 100.0f + (float) titleX + b * arrowInsetPercentOfBand / 100.0f;
        const auto side = b * arrowSidePercentOfBand / 100.0f;
        arrow->drawWithin (g, { x, b * arrowInsetPercentOfBand / 100.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
    }
}

void QBFilterBox::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto pillHeight = percentOf (height, titleBandPercent);
    const auto x = percentOf (width, pillStartPercentOfWidth);
    // Pills stack in the order they were added, which need not be slot order. At 200 by 100, x is
    // 20 and a pill is 130 by 25, at y 25, 50 and 75; three fill the box and a fourth would get
    // height 0.
    const auto pillWidth = juce::jmax (0, juce::jmax (0, width - 2 * x) - percentOf (width, titleStartPercentOfWidth));
    auto y = pillHeight;

    for (auto& pill : tagComponents)
    {
        const auto h = juce::jmin (pillHeight, juce::jmax (0, height - y));
        pill->setBounds (x, y, pillWidth, h);
        y += h;
    }
}
