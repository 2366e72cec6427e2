#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The input filter of every name field (preset, pack, pattern and group names and the preset
    search): only letters, digits and the extra characters given to the constructor get into the
    field, so that a name can serve as a file name and a library reference. Typed and pasted text
    alike; dropped characters simply don't appear. No length limit, no state between calls.

    Letters and digits are those of Unicode, classified on whole code points in a UTF-8 C locale
    made for this purpose, so that the result never depends on the locale a host has set.

    The text editor it is attached to owns it. Message thread (the editor calls it).
*/
class QBFileNameFilter : public juce::TextEditor::InputFilter
{
public:
    /** Every name field passes these beside letters and digits. */
    static const juce::String nameCharacters;   // " -_()"

    explicit QBFileNameFilter (const juce::String& allowedExtraCharacters);

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /** What the filter lets through of `text`, in order. */
    juce::String filter (const juce::String& text) const;

    /** Whether the character is a letter or digit in any script. */
    static bool isLetterOrDigit (juce::juce_wchar character);

private:
    juce::String allowedExtraCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBFileNameFilter)
};
