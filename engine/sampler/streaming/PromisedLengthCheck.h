#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Whether a compressed sample file holds the last frame its header promises. The framework's
    FLAC, Ogg Vorbis and MP3 readers take the length from the header and play silence for
    frames that are not there, so a damaged header would make a sound that thumbnails, preloads
    and voices read far past the real end. FLAC and Ogg Vorbis seek to the last promised frame
    with their own decoders and decode it; MP3, which has no index to seek with, counts its
    frames up to the one an Xing or Info header promises (without such a header the framework
    estimates the length from the file size, which promises nothing). Other formats pass.

    `stream` is the stream the reader was made from, with the file's first byte at position 0
    as the framework's compressed readers expect; its position is put back afterwards. Runs
    while a sample is opened, on the thread that opens it, before anything else reads through
    the reader.
*/
bool holdsPromisedLength (const juce::AudioFormatReader& reader, juce::InputStream& stream);
