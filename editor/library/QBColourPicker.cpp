/*
 * Lays out a colour selector above "OK" on the left and "CANCEL" on the right, and turns a click
 * on either into one library call that says whether the colour was accepted. Picked colours do not
 * pass through this class: the row listens to the selector directly.
 */
#include "editor/library/QBColourPicker.h"

#include "core/QBManager.h"
#include "editor/library/QBColourSelectorComponent.h"
#include "library/QBLibraryManager.h"

namespace
{
const juce::Colour pickerBackground { 0xff1c1c23 };
const juce::Colour buttonOnColour { 0xff373645 };
constexpr int buttonCornerPercent = 15;
constexpr float selectorHeightPercent = 90.0f;
constexpr float okWidthPercent = 50.0f;
} // namespace

QBColourPicker::QBColourPicker (QBColourSelectorComponent& row) : owner (row)
{
    buttonLookAndFeel.backgroundOffColour = pickerBackground;
    buttonLookAndFeel.backgroundOnColour = buttonOnColour;
    buttonLookAndFeel.textOffColour = juce::Colours::white;
    buttonLookAndFeel.cornerSizePercent = buttonCornerPercent;

    // The picker has no parent yet: the button colour is the default look's.
    selector.setCurrentColour (findColour (juce::TextButton::buttonColourId).withAlpha ((juce::uint8) 255), juce::dontSendNotification);
    selector.setColour (juce::ColourSelector::backgroundColourId, pickerBackground);
    selector.setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
    selector.setLookAndFeel (&selectorLookAndFeel);
    addAndMakeVisible (selector);

    for (auto* button : { &cancelButton, &okButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setLookAndFeel (&buttonLookAndFeel);
        addAndMakeVisible (*button);
    }

    // The row may go before its call-out box: the buttons reach the library, not the row.
    auto& library = row.manager.getLibraryManager();
    // The library is captured by reference and has to outlive the picker. The visibility test
    // drops a click that arrives once the picker is hidden, so it cannot close anything a second
    // time.
    cancelButton.onClick = [this, &library] { if (isVisible()) library.closeColourPicker (false); };
    okButton.onClick = [this, &library] { if (isVisible()) library.closeColourPicker (true); };
}

QBColourPicker::~QBColourPicker()
{
    selector.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
    okButton.setLookAndFeel (nullptr);
}

void QBColourPicker::resized()
{
    // The second part of each split is what the first leaves over, so truncation opens no gap: at
    // 225 by 300 the selector is 270 high, "OK" is 112 wide and "CANCEL" 113, both 30 high.
    const auto w = getWidth(), h = getHeight();
    const auto selectorHeight = juce::jmin (h, (int) ((float) h * selectorHeightPercent / 100.0f));
    const auto okWidth = juce::jmin (w, (int) ((float) w * okWidthPercent / 100.0f));

    selector.setBounds (0, 0, w, selectorHeight);
    okButton.setBounds (0, selectorHeight, okWidth, h - selectorHeight);
    cancelButton.setBounds (okWidth, selectorHeight, w - okWidth, h - selectorHeight);
}
