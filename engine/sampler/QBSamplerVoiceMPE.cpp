/*
 * Turns an MPE note into a sum of pitch shifts in cents, has a back-end render the sample at the
 * resulting ratio, and mixes the enveloped, panned result into the output. A sound must be bound
 * before noteStarted, which chooses and prepares the back-end, sets up the glide and starts the
 * envelope. renderNextBlock then repeats the same path per chunk: pitch, glide, source, envelope,
 * mix, published cursor. currentSound decides whether the voice does anything: endNote nulls it,
 * and a later render returns at once. A released note stays bound until rendering finds its
 * envelope or sample finished.
 */
#include "engine/sampler/QBSamplerVoiceMPE.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerSound.h"

#include <cmath>

namespace
{
    // A previewed sound plays with its own short envelope, whatever the engine's settings.
    const juce::ADSR::Parameters previewEnvelope { 0.1f, 0.1f, 1.0f, 0.1f };

    // Until the host or the device reports a rate.
    constexpr double fallbackSampleRate = 44100.0;
    constexpr double fallbackTempo = 120.0;

    constexpr float maxVelocity14Bit = 16383.0f;

    // 1200 cents give 2.0, -1200 give 0.5 and 0 gives 1.0.
    double centsToRatio (double cents) noexcept     { return std::exp2 (cents / 1200.0); }
}

QBSamplerVoiceMPE::QBSamplerVoiceMPE (QBManager* owner)
    : manager (owner)
{
    envelope.setSampleRate (fallbackSampleRate);
    voiceBuffer.clear();
}

QBSamplerVoiceMPE::~QBSamplerVoiceMPE() = default;

QBSamplerVoiceMPE::Backends QBSamplerVoiceMPE::setBackends (std::unique_ptr<QBSamplerVoiceMPEBackend> resampling,
                                                             std::unique_ptr<QBSamplerVoiceMPEBackend> repitching)
{
    const juce::ScopedLock sl (voiceLock);
    Backends replacements { std::move (resampling), std::move (repitching) };
    Backends old;

    for (size_t kind = 0; kind < backends.size(); ++kind)
    {
        if (replacements[kind] == nullptr)
            continue;

        // A note cannot move to another back-end halfway: it stops.
        if (backend != nullptr && backend == backends[kind].get())
        {
            // Drops currentSound through endNote, so the next render returns before it can reach
            // the back-end that is about to leave.
            noteStopped (false);
            backend = nullptr;
        }

        // Kinds that were skipped leave a null entry in the returned array.
        old[kind] = std::move (backends[kind]);
        backends[kind] = std::move (replacements[kind]);
    }

    return old;
}

void QBSamplerVoiceMPE::setEnvelope (const juce::ADSR::Parameters& parameters)
{
    envelopeParameters = parameters;
    // The live envelope takes the values too, so a note already sounding changes shape at once.
    // The stored copy is what noteStarted applies again after a preview or a quick fade has put
    // other values in the live one.
    envelope.setParameters (parameters);
}

void QBSamplerVoiceMPE::setCurrentSampleRate (double newRate)
{
    // Setting the same rate again leaves a sounding note alone.
    if (newRate == getSampleRate())
        return;

    // The note's back-end was prepared for the old rate, so the note ends here instead of going on
    // at the wrong speed.
    noteStopped (false);
    juce::MPESynthesiserVoice::setCurrentSampleRate (newRate);

    if (newRate > 0.0)
        envelope.setSampleRate (newRate);

    // Glide lengths are counted in frames of the old rate. The next Legato note start counts them
    // afresh in updatePitch.
    glideLength = 0;
    glideFramesLeft = 0;
    currentRatio = targetRatio;
}

//==============================================================================
double QBSamplerVoiceMPE::computeRatio (bool withModulation) const noexcept
{
    return centsToRatio (computeCents (withModulation));
}

double QBSamplerVoiceMPE::computeCents (bool withModulation) const noexcept
{
    if (currentSound == nullptr)
        return 0.0;

    const auto& sound = *currentSound;
    const auto mode = sound.voiceMode.load (std::memory_order_relaxed);
    // In Mono the key comes from the layer's glide and may lie between two keys; the other modes
    // use the whole key stored at note start.
    const auto noteValue = mode == QBVoiceMode::Mono ? monoGlidePitch : (float) note;
    const auto legato = mode == QBVoiceMode::Legato ? sound.legatoOffset.load (std::memory_order_relaxed) : 0;

    const auto offset = QBSamplerSound::octaveSemitones (sound.octaveIndex.load (std::memory_order_relaxed))
                        + sound.tune.load (std::memory_order_relaxed)
                        + sound.transpose.load (std::memory_order_relaxed) + legato;
    // Key 72 on a sound with root 60 and no other shift gives 12 semitones, hence 1200 cents and a
    // ratio of 2.0; a bend of +2 semitones would add 200 cents.
    const auto semitones = (float) offset + noteValue - (float) sound.getRootNote();
    const auto bend = getCurrentlyPlayingNote().totalPitchbendInSemitones;

    // One power of two for the sum of the shifts, in cents, rather than one for each.
    auto cents = (double) semitones * 100.0 + (double) sound.fine.load (std::memory_order_relaxed) + (double) bend * 100.0;

    if (withModulation)
        cents += (double) pitchOffsetCents;

    return cents;
}

double QBSamplerVoiceMPE::chunkRatio() noexcept
{
    // The pitch rarely moves from one chunk to the next: the power of two is taken again only
    // when it does.
    const auto cents = computeCents (true);

    // An exact comparison is enough, since equal inputs give equal sums. The initial pair, 0 cents
    // and ratio 1.0, already agrees, so the first call needs no special case.
    if (cents != lastChunkCents)
    {
        lastChunkCents = cents;
        lastChunkRatio = centsToRatio (cents);
    }

    return lastChunkRatio;
}

double QBSamplerVoiceMPE::tempoRatioFor (const QBSamplerSound& sound) const
{
    const auto hostTempo = manager != nullptr ? manager->getPlayhead().tempo : fallbackTempo;
    const auto& layer = sound.getSampleLayer (sampleLayerIndex);
    // A layer at 90 under a host at 120 gives 0.75. A host tempo of zero or below gives 1.0, which
    // avoids the division.
    return hostTempo > 0.0 ? (double) layer.getTempo() / hostTempo : 1.0;
}

void QBSamplerVoiceMPE::updatePitch()
{
    if (currentSound == nullptr || currentSound->voiceMode.load() != QBVoiceMode::Legato)
        return;

    // Must come before computeRatio, which adds this offset in Legato and would otherwise start
    // from the shift left by earlier playing.
    currentSound->legatoOffset.store (0);
    currentRatio = targetRatio = computeRatio (false);
    glideFramesLeft = 0;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackSampleRate;
    // A glide of 0.5 at 48000 Hz becomes 24000 frames; 0 makes later pitch changes jump.
    glideLength = (int) std::floor (currentSound->glide.load() * rate);
}

//==============================================================================
void QBSamplerVoiceMPE::noteStarted()
{
    if (currentSound == nullptr)
        return;

    auto& sound = *currentSound;
    const auto& mpeNote = getCurrentlyPlayingNote();
    const auto isPreview = sound.previewed.load();

    if (! isPreview && ! sound.coversKey (mpeNote.initialNote))
    {
        // Nothing to play: free the voice rather than keep a silent note bound.
        endNote();
        return;
    }

    // Set before updatePitch, whose ratio is computed from this key.
    note = mpeNote.initialNote;
    // Velocity 8192 with volume 50 gives about 0.25. The gain is fixed here for the whole note,
    // whereas pan is read again for each chunk.
    velocityGain = (float) mpeNote.noteOnVelocity.as14BitInt() / maxVelocity14Bit
                 * (float) sound.volume.load() * 0.01f;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackSampleRate;

    // Mode 1 repitches; 0 and anything a damaged block could carry resample, and so does mode 1
    // until the engine has made the stretchers.
    auto* repitching = backends[1].get();
    const auto repitches = sound.repitchMode.load() == 1 && repitching != nullptr && repitching->isReady();
    backend = repitches ? repitching : backends[0].get();

    envelopeLevel = 0.0f;
    playing = true;
    // With 3 loaded layers an index of 5 becomes 2; with none the result is 0, and the test below
    // then drops the back-end so that no missing layer is read.
    sampleLayerIndex = juce::jlimit (0, juce::jmax (0, sound.getNumLoadedSampleLayers() - 1), sound.currentSampleLayer.load());

    if (sound.getNumLoadedSampleLayers() == 0)
        backend = nullptr;

    if (backend != nullptr)
    {
        backend->setFormantCorrection (sound.formantMode.load() == 1);
        backend->prepare (sound, sampleLayerIndex, backendBlockSize, rate);

        if (sound.tempoSync.load())
            backend->setTempoRatio (tempoRatioFor (sound));

        backend->setSpeedFactor (1.0 / sound.speedFactor.load());
    }

    // The layer writes the glide note after each block; until then the voice starts from the
    // glide's present value rather than a stale one.
    if (sound.voiceMode.load() == QBVoiceMode::Mono)
        monoGlidePitch = manager != nullptr ? manager->getLayer (sound.getLayerIndex()).getGlide().getCurrentValue()
                                            : (float) note;

    updatePitch();

    envelope.reset();
    // The rate goes in before the parameters, because the envelope converts its times into
    // per-sample steps when the parameters are set.
    envelope.setSampleRate (rate);
    envelope.setParameters (isPreview ? previewEnvelope : envelopeParameters);
    envelope.noteOn();
    publishCursor();
}

void QBSamplerVoiceMPE::noteStopped (bool allowTailOff)
{
    if (allowTailOff && envelope.isActive())
    {
        // The voice stays bound during the release; renderNextBlock ends it once the envelope goes
        // idle.
        envelope.noteOff();
        return;
    }

    envelope.reset();
    endNote();
}

void QBSamplerVoiceMPE::quickFadeOut()
{
    if (! envelope.isActive())
    {
        if (isActive())
            endNote();

        return;
    }

    // Set before noteOff, which works out the release slope from the current level and the release
    // time: about 44 frames at 44100 Hz.
    envelope.setParameters ({ 0.0f, 0.0f, 1.0f, quickFadeSeconds });
    envelope.noteOff();

    // A preview cut short after it began to sound counts as ended.
    if (currentSound != nullptr && onPreviewEnded != nullptr && currentSound->previewed.load())
    {
        // Without a back-end the position is -1, below any start fraction, so no end is reported.
        const auto position = backend != nullptr ? backend->getReportedPosition() : -1.0f;

        if (position > currentSound->getStartPosition())
            onPreviewEnded();
    }
}

void QBSamplerVoiceMPE::endOnItsOwn()
{
    playing = false;

    // Tested before endNote, which clears currentSound. The callback runs inside rendering, with
    // voiceLock held.
    if (currentSound != nullptr && currentSound->previewed.load() && onPreviewEnded != nullptr)
        onPreviewEnded();

    endNote();
}

void QBSamplerVoiceMPE::endNote()
{
    clearCurrentNote();
    currentSound = nullptr;
    cursor.sound.store (nullptr, std::memory_order_relaxed);
}

void QBSamplerVoiceMPE::publishCursor() noexcept
{
    const auto heard = backend != nullptr ? backend->getReportedPosition() : -1.0f;
    // isTailShown tells which of the back-end's two heads is the partner; the back-end flips it at
    // each crossfaded loop wrap.
    const auto other = backend == nullptr ? -1.0f : backend->isTailShown() ? backend->getPlayPosition()
                                                                          : backend->getTailPosition();
    cursor.level.store (envelopeLevel, std::memory_order_relaxed);
    cursor.position.store (heard, std::memory_order_relaxed);
    cursor.partner.store (other, std::memory_order_relaxed);
    // The four stores are relaxed and independent, so a reader may combine values from two
    // neighbouring chunks.
    cursor.sound.store (playing ? currentSound : nullptr, std::memory_order_relaxed);
}

//==============================================================================
void QBSamplerVoiceMPE::renderSource (int numFrames, double ratio)
{
    // A back-end writes every frame it is given.
    if (backend != nullptr)
    {
        backend->setPitchRatio (ratio);
        backend->render (juce::AudioSourceChannelInfo (&voiceBuffer, 0, numFrames));
        return;
    }

    voiceBuffer.clear();

    for (int k = 0; k < numFrames; ++k)
    {
        const auto value = nextSourceSample();

        for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
            voiceBuffer.setSample (c, k, value);
    }
}

void QBSamplerVoiceMPE::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const juce::ScopedLock sl (voiceLock);

    if (currentSound == nullptr)
        return;

    if (backend != nullptr)
    {
        if (currentSound->tempoSync.load())
            backend->setTempoRatio (tempoRatioFor (*currentSound));

        // The formant mode may change while the note plays; it applies from this block on.
        backend->setFormantCorrection (currentSound->formantMode.load() == 1);
    }

    const auto legato = currentSound->voiceMode.load() == QBVoiceMode::Legato;
    // A mono output receives only the first channel, with that channel's pan gain.
    const auto numChannels = juce::jmin (output.getNumChannels(), voiceBuffer.getNumChannels(), 2);
    int done = 0;

    while (done < numSamples)
    {
        if (! playing || ! isActive())
            break;

        auto ratio = chunkRatio();

        if (legato)
        {
            // A target that moves during a glide restarts the full glide length from the ratio
            // reached so far.
            if (! juce::approximatelyEqual (ratio, targetRatio))
            {
                targetRatio = ratio;

                if (glideLength > 0)
                {
                    glideFramesLeft = glideLength;
                    // The glide is linear in ratio, not in cents: from 1.0 to 2.0 over 4410 frames
                    // it adds 1/4410 per frame, about 0.0073 per full chunk.
                    glideIncrement = (ratio - currentRatio) / glideLength;
                }
                else
                {
                    currentRatio = ratio;
                    glideFramesLeft = 0;
                }
            }

            // This chunk plays at the ratio reached so far; the step below prepares the next one.
            ratio = currentRatio;
        }

        const auto chunk = juce::jmin (numSamples - done, chunkFrames);

        if (chunk < glideFramesLeft)
        {
            currentRatio += chunk * glideIncrement;
            glideFramesLeft -= chunk;
        }
        else
        {
            // The last partial stretch snaps to the target, which also removes rounding drift:
            // 4410 frames leave 26 after 137 full chunks, and the next chunk lands here.
            currentRatio = targetRatio;
            glideFramesLeft = 0;
        }

        renderSource (chunk, ratio);
        envelope.applyEnvelopeToBuffer (voiceBuffer, 0, chunk);

        const auto pan = currentSound->pan.load();
        // Pan only lowers the opposite side: 0.5 gives left 0.5 and right 1.0, -0.25 gives left
        // 1.0 and right 0.75.
        const float panGains[2] { pan > 0.0f ? 1.0f - pan : 1.0f, pan < 0.0f ? 1.0f + pan : 1.0f };

        if (chunk > 0 && ! voiceBuffer.hasBeenCleared())
            for (int c = 0; c < numChannels; ++c)
                output.addFrom (c, startSample + done, voiceBuffer, c, 0, chunk, velocityGain * panGains[c]);

        envelopeLevel = envelope.getNextSample();
        // Published before the end test, so that the null sound stored by endNote is the last word
        // when the voice ends in this chunk.
        publishCursor();
        done += chunk;

        // The voice ends when its envelope has gone idle or the back-end has run out of sample,
        // and the rest of the output block is left as it was.
        if (! envelope.isActive() || (backend != nullptr && ! backend->isPlaying()))
        {
            endOnItsOwn();
            break;
        }
    }
}
