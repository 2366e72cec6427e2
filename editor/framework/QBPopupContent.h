#pragma once

#include "editor/framework/QBPopupType.h"

#include <vector>

/**
    What one popup says and how it can be answered, worked out from its type and the text its
    caller passed: the title, the label, the read-only list under it, whether a progress bar
    shows, and the buttons with the result each reports and the key that presses it. The view
    draws it; nothing here draws. A plain value; any thread.
*/
struct QBPopupContent
{
    static constexpr int resultOk = 3;
    static constexpr int resultYes = 1;
    static constexpr int resultNo = 0;
    static constexpr int resultCancel = -1;

    struct Button
    {
        juce::String text;      // "Ok", "Yes", "No" or "Cancel"
        int result;
        int shortcutKey;        // a juce::KeyPress key code, 0 for none
    };

    static QBPopupContent forType (QBPopupType type, const juce::String& text);

    /** "ERROR" for types 0 to 20, "WARNING" above. */
    static juce::String getTitle (QBPopupType type);

    /** The label's fixed text, with the passed text where the type shows it in the label. */
    static juce::String getLabelText (QBPopupType type, const juce::String& text);

    static bool hasList (QBPopupType type);
    static bool hasProgressBar (QBPopupType type);

    /** The buttons in the order they are made: Cancel, Yes, No for a pack deletion; Yes, No for
        the other questions; none for a progress popup without a way to cancel; else Ok. */
    static std::vector<Button> getButtons (QBPopupType type);

    const Button* findButton (int result) const;

    juce::String title;
    juce::String labelText;
    bool showsList = false;
    juce::String listText;          // the passed text, for the types with a list
    bool showsProgressBar = false;
    std::vector<Button> buttons;
};
