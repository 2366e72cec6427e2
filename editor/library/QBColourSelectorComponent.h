#pragma once

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "library/QBLibraryManager.h"

#include <functional>
#include <memory>
#include <optional>

class QBManager;
class QBColourPicker;

/**
    One colour row of the pack editor: its title, the colour as six hexadecimal digits, "Reset"
    to the row's default, a round swatch and a picker button. The swatch and the button open a
    QBColourPicker in a call-out box at the swatch. Every colour set by the user (typed, reset or
    picked) is reported through onColourChange at once.

    The picker closes through the library: its buttons call closeColourPicker, whose notification
    reaches every row; only the row whose picker the library records (its colour index) reacts,
    restoring the colour it had when its picker opened unless the colour was accepted. Clicking
    outside the box closes it without a notification, keeping the last picked colour.
    Message thread only.
*/
class QBColourSelectorComponent : public juce::Component,
                                  public juce::ChangeListener,
                                  public QBLibraryManager::Listener
{
public:
    QBColourSelectorComponent (QBManager& manager, juce::uint8 colourIndex, const juce::String& title);
    ~QBColourSelectorComponent() override;

    /** Called with every colour the user sets. */
    std::function<void (juce::Colour)> onColourChange;

    /** Shows a colour; with `notify`, reports it through onColourChange. */
    void setCurrentColour (juce::Colour colour, bool notify);
    juce::Colour getCurrentColour() const noexcept  { return currentColour; }

    /** Opens the picker in a call-out box at the swatch. */
    void showColourComponent();

    /** The default colour of a row, or nothing past the seven pack colours. */
    static std::optional<juce::Colour> getDefaultColour (int colourIndex);

    /** Hexadecimal digits of a colour as the row writes them: lower case, without alpha. */
    static juce::String toHexText (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void colourPickerClosed (bool accepted, juce::uint8 colourIndex) override;

    QBManager& manager;
    const juce::uint8 colourIndex;
    const juce::String title;

    QBTextButton resetButton;
    QBTextButton swatchButton;
    juce::TextEditor hexEditor;
    QBDrawableButton pickerButton;

    /** The call-out box's parent; none (a window of its own) unless a test gives one. */
    juce::Component* callOutParent = nullptr;

    /** The open picker, while its call-out box shows it. */
    QBColourPicker* getOpenPicker() const noexcept;

private:
    void reset();
    void hexTextChanged();
    void showHexText();
    juce::Rectangle<int> getSwatchArea() const;

    QBDefaultLAF callOutLookAndFeel;
    juce::Colour currentColour;
    juce::Component::SafePointer<QBColourPicker> openPicker;
    std::function<void()> dismissCallOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBColourSelectorComponent)
};
