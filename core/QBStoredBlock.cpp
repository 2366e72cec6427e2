/*
 * Encoding goes straight to the framework; decoding first checks the count, the characters and the
 * length, before the framework sizes a block from the text.
 */
#include "core/QBStoredBlock.h"

namespace QBStoredBlock
{

namespace
{
    constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // Far above any record the program stores; a larger count is a damaged file.
    constexpr juce::int64 maximumByteCount = 64 * 1024 * 1024;

    bool isPlainDecimal (juce::StringRef digits)
    {
        // Twelve digits fit easily in 64 bits, so the later conversion cannot overflow; a minus
        // sign fails the digit test.
        if (digits.isEmpty() || digits.length() > 12)
            return false;

        for (auto p = digits.text; ! p.isEmpty(); ++p)
            if (! juce::CharacterFunctions::isDigit (*p))
                return false;

        return true;
    }
}

juce::String encode (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

bool decode (const juce::String& text, juce::MemoryBlock& destination)
{
    destination.reset();

    // The full stop is also a data character, so only the first one ends the count.
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return false;

    const auto countText = text.substring (0, dot);

    if (! isPlainDecimal (countText))
        return false;

    const auto byteCount = countText.getLargeIntValue();
    const auto characters = text.substring (dot + 1);

    if (byteCount > maximumByteCount || ! characters.containsOnly (alphabet))
        return false;

    // A count of 3 needs 24 bits: 4 characters pass, 3 give only 18 and fail.
    if ((juce::int64) characters.length() * 6 < byteCount * 8)
        return false;

    return destination.fromBase64Encoding (text);
}

} // namespace QBStoredBlock
