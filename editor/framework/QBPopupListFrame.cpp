/*
 * Puts a scrolling list of rows into a popup, with a scroll button above and below it. Sizes are
 * percentages of the popup's height, read afresh at each call, so the list scales with the popup.
 * The constructor makes the viewport and buttons children of the popup; layOut then gives them
 * bounds and a starting position, from which scroll moves on. The box is not stored: paint is
 * handed it again and needs the same one as layOut for picture and children to line up.
 */
#include "editor/framework/QBPopupListFrame.h"

#include "editor/framework/QBImages.h"

namespace
{
constexpr float buttonHeightFactor = 0.75f;     // a scroll button is this many rows high
constexpr float scrollStepPercent = 0.5f;       // of the popup's height
constexpr float boxCorner = 7.0f;
constexpr float outlineThickness = 0.25f;
constexpr float shadowMarginPercent = 0.1f;     // the shadow's shape stands out of the box this much
constexpr float shadowHoleFraction = 0.9f;      // the shadow is not drawn under this much of the box
constexpr int shadowRadius = 10;
constexpr int buttonImageInsetPercent = 32;

const juce::Colour boxOutlineColour { 0x809395aa };

// The button calls onClick repeatedly while held, so short steps add up to a steady scroll.
void setUpScrollButton (QBDrawableButton& button, const char* normalImage, const char* pressedImage, std::function<void()> onClick)
{
    button.setImages (QBImages::getDrawable (normalImage), nullptr, QBImages::getDrawable (pressedImage));
    button.imageInsetPercent = buttonImageInsetPercent;
    button.fillPressedColour = juce::Colours::transparentBlack;
    button.setRepeatSpeed (QBPopupListFrame::scrollRepeatDelayMs, QBPopupListFrame::scrollRepeatIntervalMs);
    button.onClick = std::move (onClick);
}
} // namespace

QBPopupListFrame::QBPopupListFrame (juce::Component& owner, juce::Component& rows)
    : popup (owner), list (rows),
      shadow (juce::Colours::black.withAlpha ((juce::uint8) 64), shadowRadius, {})
{
    // The false leaves the list's ownership with the popup: the viewport never deletes it.
    viewport.setViewedComponent (&list, false);
    // Both scroll bars are hidden, but the third argument still allows vertical scrolling, by
    // mouse wheel for example.
    viewport.setScrollBarsShown (false, false, true, false);

    setUpScrollButton (upButton, "pointer_up_on", "pointer_up_off", [this] { scroll (-1); });
    setUpScrollButton (downButton, "pointer_down_on", "pointer_down_off", [this] { scroll (1); });

    popup.addAndMakeVisible (viewport);
    popup.addAndMakeVisible (upButton);
    popup.addAndMakeVisible (downButton);
}

QBPopupListFrame::~QBPopupListFrame()
{
    viewport.setViewedComponent (nullptr, false);
}

int QBPopupListFrame::rowHeightFor (int popupHeight, float itemHeightPercent)
{
    return (int) ((float) popupHeight * itemHeightPercent / 100.0f);
}

void QBPopupListFrame::layOut (juce::Rectangle<float> box, float itemHeightPercent, int numRows, int selectedIndex)
{
    const auto height = (float) popup.getHeight();
    // In a popup 400 pixels high with 5% rows, a row is 20 pixels high and a button 15.
    const auto buttonHeight = height * (itemHeightPercent * buttonHeightFactor) / 100.0f;

    const auto x = juce::roundToInt (box.getX()), y = juce::roundToInt (box.getY());
    const auto width = juce::roundToInt (box.getWidth()), boxHeight = juce::roundToInt (box.getHeight());
    const auto buttonSide = juce::jmin (boxHeight, (int) buttonHeight);
    upButton.setBounds (x, y, width, buttonSide);
    downButton.setBounds (x, y + boxHeight - buttonSide, width, buttonSide);

    viewport.setBounds (box.withTrimmedTop (buttonHeight).withTrimmedBottom (buttonHeight).toNearestInt());

    // One pixel more than the rows, so an empty list still has a size.
    const auto listHeight = juce::roundToInt (height * itemHeightPercent / 100.0f * (float) numRows + 1.0f);
    // Only the size set here lasts, as the view position below moves the list. That step needs
    // both sizes, so it comes last.
    list.setBounds (x, y, width, juce::jmax (listHeight, 0));

    // The ratio is a share of the scrollable distance: index 5 of 10 rows gives 0.5, which scrolls
    // a 201 pixel list in a 101 pixel viewport down by 50. No selection counts as row 0, and an
    // empty list divides by 1.
    const auto ratio = (double) juce::jmax (selectedIndex, 0) / (double) juce::jmax (numRows, 1);
    viewport.setViewPositionProportionately (0.0, ratio);
}

void QBPopupListFrame::scroll (int direction)
{
    const auto step = (int) ((float) popup.getHeight() * scrollStepPercent / 100.0f);
    const auto position = viewport.getViewPosition();
    // The viewport holds the position within the list's ends.
    viewport.setViewPosition (position.x, position.y + direction * step);
}

void QBPopupListFrame::paint (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto margin = (float) popup.getHeight() * shadowMarginPercent / 100.0f;
    const auto expanded = box.expanded (margin);

    {
        // The shadow shows only round the box's edge: none is drawn where the box covers it.
        const juce::Graphics::ScopedSaveState saved (g);
        const auto outer = expanded.toNearestInt();
        const auto holeWidth = juce::roundToInt ((float) outer.getWidth() * shadowHoleFraction);
        const auto holeHeight = juce::roundToInt ((float) outer.getHeight() * shadowHoleFraction);
        // An outer width of 200 gives a hole of 180, leaving a 10 pixel band each side. The clip
        // must end before the box is filled, or its middle would stay empty.
        g.excludeClipRegion ({ outer.getX() + (outer.getWidth() - holeWidth) / 2, outer.getY() + (outer.getHeight() - holeHeight) / 2,
                               holeWidth, holeHeight });

        outline.clear();
        outline.addRoundedRectangle (expanded, boxCorner);
        shadow.drawForPath (g, outline);
    }

    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (box, boxCorner);
    g.setColour (boxOutlineColour);
    g.drawRoundedRectangle (box, boxCorner, outlineThickness);
}
