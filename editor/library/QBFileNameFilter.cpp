#include "editor/library/QBFileNameFilter.h"

#if JUCE_LINUX || JUCE_BSD
 #include <locale.h>
 #include <wctype.h>
#endif

const juce::String QBFileNameFilter::nameCharacters (" -_()");

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** The C library's classification of Unicode: the "C" locale knows only ASCII, and the program's
    own locale is the host's business, so a UTF-8 C locale of our own is made once and kept for
    the life of the process. Null when the system has none. */
locale_t getUnicodeLocale()
{
    static const locale_t unicode = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    return unicode;
}
#endif
} // namespace

QBFileNameFilter::QBFileNameFilter (const juce::String& extraCharacters)
    : allowedExtraCharacters (extraCharacters)
{
}

juce::String QBFileNameFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    return filter (newInput);
}

juce::String QBFileNameFilter::filter (const juce::String& text) const
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto character = t.getAndAdvance();

        if (isLetterOrDigit (character) || allowedExtraCharacters.containsChar (character))
            result += character;
    }

    return result;
}

bool QBFileNameFilter::isLetterOrDigit (juce::juce_wchar character)
{
#if JUCE_LINUX || JUCE_BSD
    if (const auto unicode = getUnicodeLocale(); unicode != (locale_t) nullptr)
        return iswalnum_l ((wint_t) character, unicode) != 0;
#endif

    return juce::CharacterFunctions::isLetterOrDigit (character);
}
