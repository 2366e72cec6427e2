#include "engine/sampler/streaming/PromisedLengthCheck.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <array>
#include <climits>
#include <cstdio>
#include <optional>

namespace
{
    /** The stream a codec library reads through. */
    struct FileBytes
    {
        juce::InputStream& stream;

        juce::int64 position()                     { return stream.getPosition(); }
        bool seek (juce::int64 offset)              { return offset >= 0 && stream.setPosition (offset); }

        int read (void* buffer, size_t bytes)
        {
            return std::max (0, stream.read (buffer, (int) std::min<size_t> (bytes, INT_MAX)));
        }
    };

    //==============================================================================================
    struct FlacSeek
    {
        FileBytes bytes;
        FLAC__uint64 target = 0;
        bool targetDecoded = false;
    };

    FlacSeek& flacSeekOf (void* clientData)    { return *static_cast<FlacSeek*> (clientData); }

    /** Seeks libFLAC to the last promised frame; a seek reports that frame to the write
        callback, starting at the frame it looked for. */
    bool flacHoldsLastFrame (FileBytes bytes, juce::int64 lastFrame)
    {
        FlacSeek seek { bytes, (FLAC__uint64) lastFrame };
        auto* decoder = FLAC__stream_decoder_new();

        if (decoder == nullptr)
            return false;

        const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* size, void* data)
        {
            *size = (size_t) flacSeekOf (data).bytes.read (buffer, *size);
            return *size > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        };
        const auto seekTo = [] (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
        {
            return flacSeekOf (data).bytes.seek ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                       : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        };
        const auto tell = [] (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
        {
            *offset = (FLAC__uint64) flacSeekOf (data).bytes.position();
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        };
        const auto length = [] (const FLAC__StreamDecoder*, FLAC__uint64* size, void* data)
        {
            *size = (FLAC__uint64) std::max<juce::int64> (0, flacSeekOf (data).bytes.stream.getTotalLength());
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        };
        const auto atEnd = [] (const FLAC__StreamDecoder*, void* data) -> FLAC__bool
        {
            return flacSeekOf (data).bytes.stream.isExhausted();
        };
        const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
        {
            auto& s = flacSeekOf (data);
            const auto first = frame->header.number.sample_number;
            s.targetDecoded = s.targetDecoded || (first <= s.target && s.target < first + frame->header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };
        const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        auto holds = false;

        if (bytes.seek (0)
            && FLAC__stream_decoder_init_stream (decoder, read, seekTo, tell, length, atEnd, write, nullptr, error, &seek)
                   == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            holds = FLAC__stream_decoder_process_until_end_of_metadata (decoder)
                    && FLAC__stream_decoder_seek_absolute (decoder, seek.target)
                    && seek.targetDecoded;
        }

        FLAC__stream_decoder_delete (decoder);
        return holds;
    }

    //==============================================================================================
    /** Seeks libvorbisfile to the last promised frame and decodes it. Past the real end its
        seek still succeeds, but it ends at the promised end instead of the frame it looked for
        (it believes the last page's position), and nothing decodes there. */
    bool oggHoldsLastFrame (FileBytes bytes, juce::int64 lastFrame)
    {
        ov_callbacks callbacks {};
        callbacks.read_func = [] (void* buffer, size_t size, size_t count, void* data) -> size_t
        {
            return size == 0 ? 0 : (size_t) static_cast<FileBytes*> (data)->read (buffer, size * count) / size;
        };
        callbacks.seek_func = [] (void* data, ogg_int64_t offset, int whence) -> int
        {
            auto& fileBytes = *static_cast<FileBytes*> (data);
            const auto base = whence == SEEK_CUR ? fileBytes.position()
                            : whence == SEEK_END ? fileBytes.stream.getTotalLength()
                                                 : 0;
            return fileBytes.seek (base + offset) ? 0 : -1;
        };
        callbacks.tell_func = [] (void* data) -> long
        {
            return (long) static_cast<FileBytes*> (data)->position();
        };

        if (! bytes.seek (0))
            return false;

        OggVorbis_File file {};

        if (ov_open_callbacks (&bytes, &file, nullptr, 0, callbacks) != 0)
            return false;

        auto holds = false;

        if (ov_pcm_seek (&file, (ogg_int64_t) lastFrame) == 0 && ov_pcm_tell (&file) == (ogg_int64_t) lastFrame)
        {
            float** frames = nullptr;
            int section = 0;
            holds = ov_read_float (&file, &frames, 1, &section) > 0;
        }

        ov_clear (&file);
        return holds;
    }

    //==============================================================================================
    // The framework's MP3 reader counts every frame as 1152 samples, whatever its layer.
    constexpr juce::int64 mp3FrameSamples = 1152;
    constexpr int mp3HeaderBytes = 4;

    /** The size of the MPEG audio frame that starts with these header bytes, or none when they
        are no frame header the size can be taken from (free-format frames included). */
    std::optional<int> mpegFrameBytes (const std::array<juce::uint8, mp3HeaderBytes>& h)
    {
        // Bit rates in kbit/s by index: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I; layers II and III.
        static constexpr int bitRates[5][15] {
            { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
            { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
            { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
            { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
            { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        };
        static constexpr int mpeg1SampleRates[3] { 44100, 48000, 32000 };

        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
            return std::nullopt;

        const auto version = (h[1] >> 3) & 3;      // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
        const auto layer = 4 - ((h[1] >> 1) & 3);   // 4 is reserved
        const auto bitRateIndex = h[2] >> 4;
        const auto sampleRateIndex = (h[2] >> 2) & 3;
        const auto padding = (h[2] >> 1) & 1;

        if (version == 1 || layer == 4 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
            return std::nullopt;

        const auto isMpeg1 = version == 3;
        const auto row = isMpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
        const auto bitRate = bitRates[row][bitRateIndex] * 1000;
        const auto sampleRate = mpeg1SampleRates[sampleRateIndex] >> (isMpeg1 ? 0 : (version == 2 ? 1 : 2));

        if (layer == 1)
            return (12 * bitRate / sampleRate + padding) * 4;

        return (layer == 3 && ! isMpeg1 ? 72 : 144) * bitRate / sampleRate + padding;
    }

    /** Where the first frame starts: after an ID3v2 tag, skipped as the framework's reader
        skips it. */
    juce::int64 firstMpegFrame (juce::InputStream& in)
    {
        std::array<juce::uint8, 10> tag {};
        in.setPosition (0);

        if (in.read (tag.data(), (int) tag.size()) == (int) tag.size() && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3')
        {
            const auto size = ((juce::int64) (tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f);
            return (juce::int64) tag.size() + size;
        }

        return 0;
    }

    /** The frame count an Xing or Info header in the first frame promises, if it has one. */
    std::optional<juce::int64> promisedMpegFrames (juce::InputStream& in, juce::int64 frameStart,
                                                   const std::array<juce::uint8, mp3HeaderBytes>& header)
    {
        const auto isMpeg1 = ((header[1] >> 3) & 3) == 3;
        const auto isMono = (header[3] >> 6) == 3;
        const auto sideInformationBytes = isMpeg1 ? (isMono ? 17 : 32) : (isMono ? 9 : 17);

        std::array<char, 12> tag {};   // the name, its flags, then the frame count when flag 1 is set
        in.setPosition (frameStart + mp3HeaderBytes + sideInformationBytes);

        if (in.read (tag.data(), (int) tag.size()) != (int) tag.size())
            return std::nullopt;

        const auto name = juce::String (tag.data(), 4);

        if ((name != "Xing" && name != "Info") || (juce::ByteOrder::bigEndianInt (tag.data() + 4) & 1) == 0)
            return std::nullopt;

        return (juce::int64) juce::ByteOrder::bigEndianInt (tag.data() + 8);
    }

    /** Counts the frames, the header's own included, until the promised count is reached or
        the frames end. */
    bool mp3HoldsPromisedFrames (juce::InputStream& stream)
    {
        juce::BufferedInputStream in (&stream, 1 << 15, false);
        auto position = firstMpegFrame (in);
        std::array<juce::uint8, mp3HeaderBytes> header {};

        in.setPosition (position);

        if (in.read (header.data(), mp3HeaderBytes) != mp3HeaderBytes || ! mpegFrameBytes (header).has_value())
            return true;   // the framework found its first frame elsewhere: nothing promised here

        const auto promised = promisedMpegFrames (in, position, header);

        if (! promised.has_value())
            return true;

        juce::int64 frames = 0;

        while (frames < *promised)
        {
            in.setPosition (position);

            if (in.read (header.data(), mp3HeaderBytes) != mp3HeaderBytes)
                break;

            const auto size = mpegFrameBytes (header);

            if (! size.has_value() || position + *size > in.getTotalLength())
                break;

            ++frames;
            position += *size;
        }

        return frames >= *promised;
    }
}

bool holdsPromisedLength (const juce::AudioFormatReader& reader, juce::InputStream& stream)
{
    const auto format = reader.getFormatName();
    const auto position = stream.getPosition();
    const auto lastFrame = reader.lengthInSamples - 1;
    auto holds = true;

    if (format == juce::FlacAudioFormat().getFormatName())
        holds = flacHoldsLastFrame ({ stream }, lastFrame);
    else if (format == juce::OggVorbisAudioFormat().getFormatName())
        holds = oggHoldsLastFrame ({ stream }, lastFrame);
    else if (format == juce::MP3AudioFormat().getFormatName())
        holds = mp3HoldsPromisedFrames (stream);

    stream.setPosition (position);
    return holds;
}
