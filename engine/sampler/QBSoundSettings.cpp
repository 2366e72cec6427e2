/*
 * Turns the setting fields of a sound into a fixed little-endian block kept as text, and back.
 * Writer and reader walk the same fields in the same order with no tags between them, so the order
 * and width of the calls are the format: a field moved or resized on one side shifts all that
 * follow. The reader limits or replaces values as it goes and copes with a block that ends early.
 * The sample entries are not part of the block.
 */
#include "engine/sampler/QBSoundSettings.h"

#include "core/QBStoredBlock.h"

#include <cmath>
#include <cstring>

namespace
{
    /** Little-endian writer into a fixed block. */
    struct BlockWriter
    {
        juce::MemoryBlock& block;
        size_t offset = 0;

        // The argument's type sets the width of the field, which is why ints are cast to int32 by
        // the caller. The block must already have room for it.
        template <typename Value>
        void put (Value value)
        {
            // The block is little-endian, as is every platform the instrument builds for.
            std::memcpy (static_cast<char*> (block.getData()) + offset, &value, sizeof (Value));
            offset += sizeof (Value);
        }
    };

    /** Little-endian reader; a field past the end of the data is not read. */
    struct BlockReader
    {
        const juce::MemoryBlock& block;
        size_t offset = 0;

        // A failed read leaves both the value and the offset as they were, so the caller can keep
        // the old value or choose another.
        template <typename Value>
        bool get (Value& value)
        {
            if (offset + sizeof (Value) > block.getSize())
                return false;

            std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, sizeof (Value));
            offset += sizeof (Value);
            return true;
        }

        // Limits instead of refusing: a stored key of 200 read with 0 to 127 becomes 127.
        bool getInt (int& value, int low, int high)
        {
            juce::int32 stored = 0;

            if (! get (stored))
                return false;

            value = juce::jlimit (low, high, (int) stored);
            return true;
        }

        // The byte is unsigned, so an upper limit is enough: 7 read with a high of 1 becomes 1.
        bool getFlag (juce::uint8& value, int high)
        {
            juce::uint8 stored = 0;

            if (! get (stored))
                return false;

            value = (juce::uint8) juce::jmin ((int) stored, high);
            return true;
        }

        /** A float; infinities and NaN read as the fallback. */
        bool getFloat (float& value, float fallback)
        {
            float stored = 0.0f;

            if (! get (stored))
                return false;

            value = std::isfinite (stored) ? stored : fallback;
            return true;
        }
    };

    // Ranges a damaged block could break: volume and tune are the editor's widest.
    constexpr int maxVolume = 1000;
    constexpr int maxTune = 127;
    constexpr double minSpeedFactor = 0.25, maxSpeedFactor = 4.0;
}

juce::String QBSoundSettings::toBase64() const
{
    juce::MemoryBlock block (blockSize, true);
    BlockWriter w { block };

    w.put ((juce::int32) mappedNote);
    w.put ((juce::int32) rootNote);
    w.put (loop);
    w.put (pingPong);
    w.put (start);
    w.put (end);
    w.put (loopStart);
    w.put (loopEnd);
    w.put (fadeIn);
    w.put (fadeOut);
    w.put (loopCrossfade);
    w.put ((juce::int32) keyRangeLow);
    w.put ((juce::int32) keyRangeHigh);
    w.put (reverse);
    w.put (zoomLeft);
    w.put (zoomRight);
    w.put ((juce::int32) volume);
    w.put (pan);
    w.put ((juce::int32) tune);
    w.put ((juce::int32) velocityRangeLow);
    w.put ((juce::int32) velocityRangeHigh);
    // Eight ints, ten floats and three flag bytes: 32 + 40 + 3 = 75.
    jassert (w.offset == (size_t) mandatoryBlockSize);
    w.put (repitchMode);
    w.put (formantMode);
    w.put (tempoSync);
    w.put (speedFactor);
    w.put (loopPositionSync);
    // Three mode bytes, one double and a last flag add 3 + 8 + 1 = 12, which makes 87.
    jassert (w.offset == (size_t) blockSize);

    return QBStoredBlock::encode (block);
}

bool QBSoundSettings::fromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;

    if (! QBStoredBlock::decode (text, block))
        return false;

    BlockReader r { block };
    const QBSoundSettings defaults;

    // Each read stops the record where the data ends; the fields after it keep their values.
    const auto readMandatory = [&]
    {
        return r.getInt (mappedNote, 0, maxKey)
            && r.getInt (rootNote, 0, maxKey)
            && r.getFlag (loop, 1)
            && r.getFlag (pingPong, 1)
            && r.getFloat (start, defaults.start)
            && r.getFloat (end, defaults.end)
            && r.getFloat (loopStart, defaults.loopStart)
            && r.getFloat (loopEnd, defaults.loopEnd)
            && r.getFloat (fadeIn, defaults.fadeIn)
            && r.getFloat (fadeOut, defaults.fadeOut)
            && r.getFloat (loopCrossfade, defaults.loopCrossfade)
            && r.getInt (keyRangeLow, 0, maxKey)
            && r.getInt (keyRangeHigh, 0, maxKey + 1)   // high is exclusive: a sound for key 127 stores 128
            && r.getFlag (reverse, 1)
            && r.getFloat (zoomLeft, defaults.zoomLeft)
            && r.getFloat (zoomRight, defaults.zoomRight)
            && r.getInt (volume, 0, maxVolume)
            && r.getFloat (pan, defaults.pan)
            && r.getInt (tune, -maxTune, maxTune)
            && r.getInt (velocityRangeLow, 0, maxVelocity)
            && r.getInt (velocityRangeHigh, 0, maxVelocity);
    };

    // A block that decodes but ends within the mandatory fields still counts as read, and nothing
    // below runs for it.
    if (! readMandatory())
        return true;

    pan = juce::jlimit (-1.0f, 1.0f, pan);

    // Blocks written before these fields existed play through the resampling back-end.
    if (! r.getFlag (repitchMode, maxRepitchMode))        repitchMode = 0;
    if (! r.getFlag (formantMode, maxFormantMode))        formantMode = 0;
    if (! r.getFlag (tempoSync, 1))                       tempoSync = 0;

    // Read as a raw double because the helpers cover ints, bytes and floats. A stored 10.0 is held
    // at 4.0, and NaN or infinity gives the default of 1.0.
    if (double stored = 0.0; r.get (stored))
        speedFactor = std::isfinite (stored) ? juce::jlimit (minSpeedFactor, maxSpeedFactor, stored) : defaults.speedFactor;
    else
        speedFactor = defaults.speedFactor;

    if (! r.getFlag (loopPositionSync, 1))                loopPositionSync = 0;

    return true;
}
