#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/streaming/QBSoundFile.h"
#include "engine/sampler/streaming/QBSoundFileHandle.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float maxGainStepPerFrame = 1.0f / (float) QBSamplerVoiceMPEBackend::minimumEdgeFrames;

    /** An edge envelope over [a, b] with edge lengths `in` and `out`, tested at the step's start
        `p` and evaluated at its end `q`. */
    float edgeEnvelope (int a, int b, int in, int out, int p, int q) noexcept
    {
        float value = 0.0f;

        if (p >= a && p < a + in)
            value = in == 0 ? 1.0f : (float) (q - a) / (float) in;
        else if (p >= b - out && p < b + 1)
            value = out == 0 ? 1.0f : 1.0f - (float) (q - (b - out)) / (float) out;
        else if (p >= std::min (a, b - out) && p < std::max (a + in, b + 1))
            value = 1.0f;

        return juce::jlimit (0.0f, 1.0f, value);
    }

    /** Multiplies n frames from `offset` by a line from `from` to `to` (sample k: from + k x
        (to - from) / n). */
    void applyRamp (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int n, float from, float to)
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.applyGainRamp (c, offset, n, from, to);   // the framework's ramp steps by (to - from) / n
    }

    /** The gain rises towards the target by at most 1/32 per frame of the step, and falls to
        it at once: a rise cut short (a fade under 32 frames, a restart mid-region) goes on
        smoothly in the next step, and a fade-out still reaches silence at the region end. */
    float limitedGainStep (float gain, float target, int n) noexcept
    {
        return target <= gain ? target : gain + (float) n * juce::jmin (maxGainStepPerFrame, (target - gain) / (float) n);
    }
}

QBSamplerVoiceMPEBackend::QBSamplerVoiceMPEBackend()
{
    workBuffer.setSize (2, maxStepFrames);
}

void QBSamplerVoiceMPEBackend::prepareResources (double outputRate)
{
    workBuffer.setSize (2, maxStepFrames, false, false, true);
    declick.reset ((int) std::floor (juce::jmax (0.0, outputRate) * declickSeconds));
}

void QBSamplerVoiceMPEBackend::bindSound (QBSamplerSound& soundToPlay, int layerIndex) noexcept
{
    sound = &soundToPlay;
    sampleLayerIndex = layerIndex;
}

double QBSamplerVoiceMPEBackend::getFileSampleRate() const noexcept
{
    return sound != nullptr && sound->getNumLoadedSampleLayers() > 0 ? sound->getSampleLayer (sampleLayerIndex).getSampleRate() : 0.0;
}

void QBSamplerVoiceMPEBackend::pullInPieces (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int maxFrames)
{
    for (int done = 0; done < info.numSamples;)
    {
        const auto n = juce::jmin (maxFrames, info.numSamples - done);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, n));
        done += n;
    }
}

//==============================================================================
void QBSamplerVoiceMPEBackend::prepareToPlay (int, double sampleRate)
{
    workBuffer.setSize (2, maxStepFrames, false, false, true);

    const auto hasLayer = sound != nullptr && sound->getNumLoadedSampleLayers() > 0;
    handle = hasLayer ? &sound->getSampleLayer (sampleLayerIndex).getHandle() : nullptr;
    length = handle != nullptr ? (int) handle->getLengthInFrames() : 0;
    layoutKnown = false;

    // The first read of the note schedules read-ahead again.
    for (auto& cursor : cursors)
        cursor.reset();

    headCursorIndex = 0;

    const auto start = sound != nullptr ? sound->getStartPosition() : 0.0f;

    playing = true;
    framesRead = 0;
    position = (int) ((float) currentLayout().length * start);
    forward = true;
    inLoop = false;
    playPosition = start;
    tailPosition = 0.0f;
    tailShown = false;
    mainGain = 0.0f;
    tailGain = 0.0f;
    declick.reset ((int) std::floor (juce::jmax (0.0, sampleRate) * declickSeconds));
    declick.setCurrentAndTargetValue (1.0f);
}

QBSamplerVoiceMPEBackend::LayoutInputs QBSamplerVoiceMPEBackend::readLayoutInputs() const noexcept
{
    const auto& s = *sound;
    constexpr auto relaxed = std::memory_order_relaxed;

    return { s.getStartPosition(), s.getEndPosition(), s.fadeIn.load (relaxed), s.fadeOut.load (relaxed),
             s.getLoopStartFraction(), s.getLoopEndFraction(), s.loopCrossfade.load (relaxed),
             s.loop.load (relaxed), s.pingPong.load (relaxed) };
}

const QBSamplerVoiceMPEBackend::Layout& QBSamplerVoiceMPEBackend::currentLayout() noexcept
{
    if (handle == nullptr)
    {
        cachedLayout = {};
        return cachedLayout;
    }

    const auto inputs = readLayoutInputs();

    if (! layoutKnown || ! (inputs == cachedInputs))
    {
        cachedInputs = inputs;
        cachedLayout = computeLayout (inputs);
        layoutKnown = true;
    }

    return cachedLayout;
}

QBSamplerVoiceMPEBackend::Layout QBSamplerVoiceMPEBackend::computeLayout (const LayoutInputs& in) const noexcept
{
    Layout l {};
    l.length = length;
    const auto lengthInFrames = (float) length;

    l.start = (int) (lengthInFrames * in.start);
    l.end = (int) (lengthInFrames * in.end);
    const auto span = l.end - l.start;
    l.fadeIn = std::max (std::min (span / 2, minimumEdgeFrames), (int) ((float) span * in.fadeIn));
    l.fadeOut = std::max (std::min (span / 2, minimumEdgeFrames), (int) ((float) span * in.fadeOut));

    l.loop = in.loop;
    l.pingPong = in.pingPong;
    l.loopStart = juce::jlimit (0, std::max (0, l.end), (int) (lengthInFrames * in.loopStart));
    l.loopEnd = juce::jlimit (0, std::max (0, l.end), (int) (lengthInFrames * in.loopEnd));

    const auto loopLength = l.loopEnd - l.loopStart;
    l.crossfades = in.crossfade > 0.0f;
    l.crossfade = std::max (l.crossfades ? std::min (loopLength / 2, minimumEdgeFrames) : 0, (int) ((float) loopLength * in.crossfade));
    return l;
}

//==============================================================================
void QBSamplerVoiceMPEBackend::readFrames (QBSoundFileCursor& cursor, juce::AudioBuffer<float>& destination, int offset,
                                           int from, int n, bool backwards)
{
    const auto numChannels = juce::jmin (2, destination.getNumChannels());

    if (n <= 0 || numChannels == 0)
        return;

    juce::AudioBuffer<float> view (destination.getArrayOfWritePointers(), numChannels, offset, n);

    if (from < 0 || (juce::int64) from + n > length)
    {
        view.clear();
        return;
    }

    // The read path counts reversed positions from the file's end, so play coordinates are the
    // same in both directions.
    const auto reverse = sound->reverse.load (std::memory_order_relaxed);
    cursor.read (*handle, view, n, (juce::uint64) from, ! reverse);

    if (backwards)
        for (int c = 0; c < numChannels; ++c)
            std::reverse (view.getWritePointer (c), view.getWritePointer (c) + n);
}

void QBSamplerVoiceMPEBackend::addTail (const juce::AudioSourceChannelInfo& info, int offset, int from, int n,
                                        bool tailRunsForward, float fromGain, float toGain)
{
    workBuffer.setNotClear();
    readFrames (tailCursor(), workBuffer, 0, tailRunsForward ? from : from - n, n, ! tailRunsForward);
    applyRamp (workBuffer, 2, 0, n, fromGain, toGain);

    for (int c = 0; c < juce::jmin (2, info.buffer->getNumChannels()); ++c)
        info.buffer->addFrom (c, offset, workBuffer, c, 0, n);
}

float QBSamplerVoiceMPEBackend::envelopeProduct (const Layout& l, int from, int to) const noexcept
{
    // The zone is that of the first frame the step reads: `from` forwards, the frame below it
    // backwards. Testing `from` itself would put a backward step that starts at the top of a
    // fade-in (the ping-pong tail leaving the loop start) in the full-level zone, and its tail
    // would never fade out.
    const auto zoneAt = to >= from ? from : from - 1;
    auto gain = edgeEnvelope (l.start, l.end, l.fadeIn, l.fadeOut, zoneAt, to);

    if (inLoop)
        gain *= edgeEnvelope (l.loopStart, l.loopEnd, l.crossfade, l.crossfade, zoneAt, to);

    return gain;
}

int QBSamplerVoiceMPEBackend::nextStepLength (const Layout& l, int framesLeft) const noexcept
{
    auto n = std::min (maxStepFrames, framesLeft);

    const auto cutAt = [&] (int boundary)
    {
        const auto distance = forward ? boundary - position : position - boundary;

        if (distance > 0)
            n = std::min (n, distance);
    };

    for (auto boundary : { l.start, l.start + l.fadeIn, l.end - l.fadeOut, l.end })
        cutAt (boundary);

    if (l.loop)
        for (auto boundary : { l.loopStart, l.loopStart + l.crossfade, l.loopEnd - l.crossfade, l.loopEnd })
            cutAt (boundary);

    return n;
}

//==============================================================================
void QBSamplerVoiceMPEBackend::runDeclickPhase (const juce::AudioSourceChannelInfo& info, const Layout& l, int& done)
{
    const auto numChannels = juce::jmin (2, info.buffer->getNumChannels());

    while (declick.isSmoothing() && done < info.numSamples)
    {
        auto n = std::min (maxStepFrames, info.numSamples - done);
        const auto boundaryDistance = forward ? l.length - position : position;

        if (boundaryDistance > 0)
            n = std::min (n, boundaryDistance);

        const auto offset = info.startSample + done;
        const auto newPosition = forward ? position + n : position - n;
        readFrames (headCursor(), *info.buffer, offset, std::min (position, newPosition), n, ! forward);

        for (int c = 0; c < numChannels; ++c)
            info.buffer->applyGain (c, offset, n, mainGain);

        if (inLoop)
        {
            const auto tailEnd = tailForward ? tailReadPosition + n : tailReadPosition - n;
            workBuffer.setNotClear();
            readFrames (tailCursor(), workBuffer, 0, std::min (tailReadPosition, tailEnd), n, ! tailForward);

            for (int c = 0; c < numChannels; ++c)
                info.buffer->addFrom (c, offset, workBuffer, c, 0, n, tailGain);

            tailReadPosition = tailEnd;
        }

        for (int k = 0; k < n; ++k)
        {
            const auto gain = declick.getNextValue();

            for (int c = 0; c < numChannels; ++c)
                info.buffer->getWritePointer (c, offset)[k] *= gain;
        }

        position = newPosition;
        playPosition = l.length > 0 ? (float) position / (float) l.length : 0.0f;
        done += n;
    }
}

bool QBSamplerVoiceMPEBackend::handleLoop (const Layout& l)
{
    if (! inLoop)
    {
        if (! l.loop || position < l.loopEnd - l.crossfade)
            return false;

        inLoop = true;
    }
    else if (! l.loop && forward)
    {
        inLoop = false;
        return false;
    }

    auto wrapped = false;

    if (! l.pingPong)
    {
        if (position >= l.loopEnd - l.crossfade)
        {
            position = l.loopStart;
            wrapped = true;
        }
    }
    else if (forward && position >= l.loopEnd - l.crossfade)
    {
        position = l.loopEnd;
        forward = false;
        wrapped = true;
    }
    else if (! forward && position <= l.loopStart + l.crossfade)
    {
        position = l.loopStart;
        forward = true;
        wrapped = true;
    }

    if (wrapped)
    {
        if (l.crossfades)
        {
            // The old head's sound continues in the tail and fades out while the new head fades
            // in; the tail reads on through the head's cursor.
            tailGain = mainGain;
            mainGain = 0.0f;
            tailShown = ! tailShown;
            headCursorIndex = 1 - headCursorIndex;
        }
        else
        {
            tailShown = false;
        }
    }

    return wrapped;
}

void QBSamplerVoiceMPEBackend::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (handle == nullptr || ! playing)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // Frames are written through the channel pointers; the gain operations skip a buffer
    // still marked clear.
    info.buffer->setNotClear();

    const auto& l = currentLayout();
    const auto numChannels = juce::jmin (2, info.buffer->getNumChannels());
    int done = 0;

    const auto outsideRegion = position < l.start || position > l.end;
    const auto outsideLoop = inLoop && (position < l.loopStart || position > l.loopEnd);

    if ((outsideRegion || outsideLoop) && declick.getTargetValue() != 0.0f)
        declick.setTargetValue (0.0f);

    runDeclickPhase (info, l, done);

    if (declick.getCurrentValue() < declickRestartLevel)
    {
        position = l.loopStart;
        forward = true;
        mainGain = 0.0f;
        tailGain = 0.0f;
        declick.setCurrentAndTargetValue (1.0f);
    }

    while (done < info.numSamples)
    {
        const auto n = nextStepLength (l, info.numSamples - done);
        const auto offset = info.startSample + done;
        const auto stepStart = position;
        const auto newPosition = forward ? position + n : position - n;

        readFrames (headCursor(), *info.buffer, offset, std::min (position, newPosition), n, ! forward);

        // The frames follow the stored gain, which moves by at most 1/32 per frame: a step
        // shorter than its gain change (a fade under 32 frames, a restart mid-region) then
        // continues smoothly in the next step instead of jumping back.
        const auto target = envelopeProduct (l, stepStart, newPosition);
        const auto newMainGain = limitedGainStep (mainGain, target, n);
        applyRamp (*info.buffer, numChannels, offset, n, mainGain, newMainGain);
        mainGain = newMainGain;

        // Without a crossfade there is no tail: a ping-pong head that has just turned at the
        // loop end starts there, and would otherwise fade in frames from beyond the loop.
        if (inLoop && l.crossfades && (stepStart < l.loopStart + l.crossfade || stepStart >= l.loopEnd - l.crossfade))
        {
            int tailStart = 0;
            bool tailRunsForward = true;

            if (! l.pingPong)
                tailStart = stepStart - l.loopStart + (l.loopEnd - l.crossfade);
            else if (forward)
                tailStart = 2 * l.loopStart + l.crossfade - stepStart, tailRunsForward = false;
            else
                tailStart = 2 * l.loopEnd - l.crossfade - stepStart;

            const auto tailEnd = tailRunsForward ? tailStart + n : tailStart - n;
            const auto newTailGain = limitedGainStep (tailGain, envelopeProduct (l, tailStart, tailEnd), n);
            addTail (info, offset, tailStart, n, tailRunsForward, tailGain, newTailGain);
            tailGain = newTailGain;

            tailReadPosition = tailEnd;
            tailForward = tailRunsForward;
            tailPosition = l.length > 0 ? (float) tailStart / (float) l.length : 0.0f;
        }
        else
        {
            tailGain = 0.0f;
            tailPosition = 0.0f;
        }

        position = newPosition;
        done += n;

        if (! handleLoop (l) && position >= l.end)
        {
            if (done < info.numSamples)
                info.buffer->clear (info.startSample + done, info.numSamples - done);

            playing = false;
            framesRead += done;
            return;
        }

        playPosition = l.length > 0 ? (float) position / (float) l.length : 0.0f;
    }

    framesRead += info.numSamples;
}
