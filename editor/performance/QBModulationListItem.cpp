/*
 * Builds one row, fills it with a target's values, lays out its children and paints the captions
 * beside them. The constructor sets what stays the same for the row's whole life, while showTarget
 * sets what differs between targets, without notifications, so that a refresh does not run the
 * handlers bound to the controls. showTarget ends in updateColours, which reads the layer back
 * from the name label, so the label's text has to be set before. Children and painted texts are
 * placed by separate fractions of the row's size, so moving a child may need a matching change in
 * paint.
 */
#include "editor/performance/QBModulationListItem.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr float textKerning = 0.1f;
constexpr float fontHeightFraction = 0.1341f;
constexpr float buttonTextHeightPercent = 40.7f;
constexpr int removeImageInsetPercent = 20;
constexpr juce::uint32 captionColour = 0xff9395aa;
constexpr juce::uint32 separatorColour = 0xff25252f;
// The pack colour index used when a name gives no layer; it lies above the layer indices 0 to 3.
constexpr juce::uint8 whitePackColour = 7;
// A space, two brackets and one digit, so the cut fits slot numbers of a single digit.
constexpr int slotSuffixLength = 4;     // " (2)"

// The sliders' looks: a track 10 % of the height, thumbs 7.83 % of the width.
constexpr float trackInsetPercent = 45.0f, trackMarginPercent = 4.52f, thumbWidthPercent = 7.83f;
constexpr float modulationDotTopPercent = 12.7f, modulationDotLeftPercent = 3.33f;

/** A child's place as fractions of the row's width and height. */
struct Place
{
    float x, y, width, height;

    // The casts cut fractions off instead of rounding. In a row of 410 by 70 the amount slider
    // lands at x 251 (from 251.33) and y 31 (31.84), 119 wide (119.68) and 30 high (30.02).
    juce::Rectangle<int> in (int rowWidth, int rowHeight) const
    {
        const auto w = (float) rowWidth, h = (float) rowHeight;
        return { (int) (x * w), (int) (y * h), (int) (width * w), (int) (height * h) };
    }
};

constexpr Place namePlace { 0.01755f, 0.12f, 0.265f, 0.1925f };
constexpr Place positionPlace { 0.15f, 0.4549f, 0.2919f, 0.4289f };
constexpr Place amountPlace { 0.613f, 0.4549f, 0.2919f, 0.4289f };
constexpr Place bypassPlace { 0.6698f, 0.0484f, 0.1115f, 0.3214f };
constexpr Place resetPlace { 0.7754f, 0.0484f, 0.1115f, 0.3214f };
constexpr Place removePlace { 0.8839f, 0.0166f, 0.0713f, 0.3999f };

void setUpLook (QBHorizontalWithCentredThumbSliderLAF& look)
{
    look.showText = false;
    look.trackInsetYPercent = trackInsetPercent;
    look.trackInsetXPercent = trackMarginPercent;
    look.thumbWidthPercent = thumbWidthPercent;
}

void setUpSlider (QBSlider& slider, QBHorizontalWithCentredThumbSliderLAF& look)
{
    slider.setRange (-1.0, 1.0, 0.001);
    slider.setValue (0.0, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, 0.0);
    // The slider refers to the look without owning it, which is why the row's destructor takes it
    // off again.
    slider.setLookAndFeel (&look);
}

void setUpTextButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.drawBackground = false;
    button.textHeightPercent = buttonTextHeightPercent;
}
} // namespace

QBModulationList::ModulationsListItem::ModulationsListItem (QBManager& owner)
    : manager (owner)
{
    setOpaque (true);
    // Clicks beside the children pass through the row, while the children still get theirs.
    setInterceptsMouseClicks (false, true);

    setUpLook (positionLAF);
    positionLAF.modulationDotTopPercent = modulationDotTopPercent;
    positionLAF.modulationDotLeftPercent = modulationDotLeftPercent;
    setUpLook (amountLAF);
    amountLAF.fillFromCentre = true;

    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    setUpSlider (positionSlider, positionLAF);
    setUpSlider (amountSlider, amountLAF);
    addAndMakeVisible (positionSlider);
    addAndMakeVisible (amountSlider);

    setUpTextButton (resetButton, "RESET");
    setUpTextButton (bypassButton, "BYPASS");
    // The button flips itself before its click handler runs, so the handler can read the new
    // bypass from the toggle state.
    bypassButton.setClickingTogglesState (true);
    bypassButton.textOnColour = juce::Colour (bypassOnTextColour);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (bypassButton);

    removeButton.setImages (QBImages::getDrawable ("backspace"), nullptr, QBImages::getDrawable ("backspace_down"));
    removeButton.setTriggeredOnMouseDown (true);
    removeButton.drawBackground = false;
    removeButton.imageInsetPercent = removeImageInsetPercent;
    addAndMakeVisible (removeButton);
}

QBModulationList::ModulationsListItem::~ModulationsListItem()
{
    // The looks are members of this row too; the sliders let go of them before members are
    // destroyed.
    positionSlider.setLookAndFeel (nullptr);
    amountSlider.setLookAndFeel (nullptr);
}

// The row may be a reused one that showed another target before, so whatever differs between
// targets has to be set here, including the values that go back to their defaults.
void QBModulationList::ModulationsListItem::showTarget (const juce::String& name, const QBModulationParameter& target)
{
    nameLabel.setText (name, juce::dontSendNotification);

    // Only a name that ends in a layer's number gives the sliders an index.
    const auto index = name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter())
                           ? name.getTrailingIntValue() - 1 : -1;
    // A name ending in "3" gives index 2. One ending in "3 (2)" ends in a bracket and gives -1
    // here, although layerOfName still finds layer 2 for its colour.
    positionSlider.setIndex (index);
    amountSlider.setIndex (index);

    amountSlider.setValue (target.amount, juce::dontSendNotification);
    // The position slider's own value holds only the range position, so the amount travels with it
    // as a property.
    positionSlider.getProperties().set (QBSlider::modulationAmountProperty, (double) target.amount);
    positionSlider.setValue (target.rangePosition, juce::dontSendNotification);

    bypassButton.setToggleState (target.bypassActive, juce::dontSendNotification);
    bypassed = target.bypassActive;
    positionSlider.setAlpha (bypassed ? bypassedSliderAlpha : 1.0f);
    amountSlider.setAlpha (bypassed ? bypassedSliderAlpha : 1.0f);
    // The captions are painted by the row itself from bypassed, so their dimming needs a repaint
    // of the row.
    repaint();

    updateColours();
}

// Ending in "3", a name gives 3 - 1 = 2 from its last character alone. Ending in "3 (2)", it first
// loses the four characters of the slot and then gives 2 as well. A last character that is no
// digit reads as 0, so such a name gives -1, and so does an empty one.
int QBModulationList::ModulationsListItem::layerOfName (const juce::String& name)
{
    if (name.endsWithChar (')'))
        return name.dropLastCharacters (slotSuffixLength).getTrailingIntValue() - 1;

    return juce::String::charToString (name.getLastCharacter()).getIntValue() - 1;
}

void QBModulationList::ModulationsListItem::updateColours()
{
    layerIndex = layerOfName (nameLabel.getText());
    const auto colourIndex = layerIndex < 0 ? whitePackColour : (juce::uint8) layerIndex;
    const auto thumb = manager.getLibraryManager().getPackColour (colourIndex);

    positionSlider.setColour (juce::Slider::thumbColourId, thumb);
    amountSlider.setColour (juce::Slider::thumbColourId, thumb);
}

void QBModulationList::ModulationsListItem::resized()
{
    // The font depends on the height alone, so a change of width leaves the label's font as it is.
    const auto font = QBFonts::getMediumFont ((float) getHeight() * fontHeightFraction, textKerning);

    if (nameLabel.getFont() != font)
        nameLabel.setFont (font);

    const auto width = getWidth(), height = getHeight();
    nameLabel.setBounds (namePlace.in (width, height));
    positionSlider.setBounds (positionPlace.in (width, height));
    amountSlider.setBounds (amountPlace.in (width, height));
    bypassButton.setBounds (bypassPlace.in (width, height));
    resetButton.setBounds (resetPlace.in (width, height));
    removeButton.setBounds (removePlace.in (width, height));
}

void QBModulationList::ModulationsListItem::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto w = (float) width, h = (float) height;

    g.fillAll (juce::Colour (QBModulationList::backgroundColour));
    g.setFont (QBFonts::getMediumFont (h * fontHeightFraction, textKerning));

    // The text box loses 36.5 % of the height twice, each cut to whole pixels: a height of 70
    // leaves 70 - 2 * 25 = 20.
    const auto textHeight = juce::jmax (0, height + 2 * (int) (-0.365f * h));
    // The cast keeps alpha a uint8, which selects the withAlpha that takes 0 to 255 and not the
    // float one that takes 0 to 1. 76 is about 0.3 of 255, matching the sliders' dimming.
    const auto alpha = bypassed ? bypassedTextAlpha : (juce::uint8) 255;
    const auto captionWidth = juce::jmax (0, (int) (0.1191f * w));
    const auto signWidth = juce::jmax (0, (int) (0.04532f * w));

    g.setColour (juce::Colour (captionColour).withAlpha (alpha));
    g.drawText ("POSITION", (int) (0.0288f * w), (int) (0.5337f * h), captionWidth, textHeight, juce::Justification::centredLeft);
    g.drawText ("AMOUNT", (int) (0.496f * w), (int) (0.5337f * h), captionWidth, textHeight, juce::Justification::centredLeft);

    // The signs stand at both ends of the amount slider, which spans 0.613 to 0.9049 of the width,
    // so they have to move with amountPlace.
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawText ("+", (int) (0.9042f * w), (int) (0.5359f * h), signWidth, textHeight, juce::Justification::centred);
    g.drawText ("-", (int) (0.57f * w), (int) (0.5359f * h), signWidth, textHeight, juce::Justification::centred);

    g.setColour (juce::Colour (separatorColour));
    g.fillRect (0.0258f * w, h - 0.5f, juce::jmax (0.0f, w - 0.0258f * w - 0.066f * w), 0.5f);
}
