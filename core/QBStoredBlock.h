#pragma once

#include <juce_core/juce_core.h>

/**
    Compact binary records are stored in XML as the framework's memory-block base-64 text: the
    byte count in decimal, a full stop, then one character per 6 bits. Stored text comes from
    files anyone can edit, so every decode goes through here: the text is checked before the
    framework decodes it (the framework aborts on a negative count and would allocate whatever
    count the text claims).
*/
namespace QBStoredBlock
{
    /** Encodes a block as stored text. */
    juce::String encode (const juce::MemoryBlock& block);

    /** Decodes stored text into `destination`. Returns false, leaving `destination` empty, for
        text that is not of the stored form: no full stop, a count that is not a plain decimal
        number, a character outside the alphabet, or fewer characters than the count needs. */
    bool decode (const juce::String& text, juce::MemoryBlock& destination);
}
