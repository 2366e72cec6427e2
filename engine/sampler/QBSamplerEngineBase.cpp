/*
 * Turns notes into sounding voices: a note-on moves the key's round-robin position, looks up the
 * matching sounds and binds one of the voices to each of them. Voices hold plain pointers to
 * sounds, so any path that drops sounds stops their voices first. Note handling, voice binding and
 * back-end swaps share the note lock and the framework's voice lock, taken in that order, while
 * back-ends are built before those locks are taken. Both locks can be entered again by the thread
 * that holds them, which the nested calls between these methods rely on.
 */
#include "engine/sampler/QBSamplerEngineBase.h"

#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"
#include "engine/sampler/QBSoundsManager.h"

#include <algorithm>

namespace
{
    int draw (juce::Random* source, int range)
    {
        if (source != nullptr)
            return source->nextInt (range);

        juce::Random fresh;   // seeded from the clock and the process-wide seed
        return fresh.nextInt (range);
    }

    /** One step of a round-robin cycle; shared by keys and sample layers. */
    int nextLayer (int mode, int count, int current, bool wrapsFromAbove, juce::Random* random)
    {
        // With one layer or none the answer is 0, which also keeps the modulo below from dividing
        // by zero.
        if (count <= 1)
            return 0;

        switch ((QBRoundRobinMode) mode)
        {
            // With 3 layers the cycle runs 0, 1, 2, 0, since (2 + 1) % 3 = 0. Without the check a
            // fresh key's 255 would give 256 % 3 = 1 and skip the first layer.
            case QBRoundRobinMode::sequential:
                // A key without a position (255) starts at 0.
                return (wrapsFromAbove && current > count) ? 0 : (current + 1) % count;

            case QBRoundRobinMode::randomWithoutRepeat:
            {
                // Drawing from one value fewer and stepping over the current layer keeps the
                // others equally likely without a retry: with 4 layers and current 1, draws of 0,
                // 1 and 2 become 0, 2 and 3.
                const auto v = draw (random, count - 1);
                return v < current ? v : v + 1;
            }

            case QBRoundRobinMode::random:
                return draw (random, count);
        }

        // A mode outside the three known values leaves the layer where it is.
        return current;
    }
}

QBSamplerEngineBase::NoteScratch::NoteScratch (int capacity)
{
    // Only storage is set aside, at least one entry even for an empty sound list; both lists start
    // empty.
    played.reserve ((size_t) juce::jmax (1, capacity));
    started.reserve ((size_t) juce::jmax (1, capacity));
}

QBSamplerEngineBase::QBSamplerEngineBase (juce::MPEInstrument& mpeInstrument, QBManager* owner, juce::uint8 index)
    : juce::MPESynthesiser (mpeInstrument),
      manager (owner),
      layerIndex (index),
      scratch (0)
{
    // The list gets a reference to an engine that is still being constructed, and `owner` is
    // dereferenced here, so it must not be null.
    sounds = std::make_unique<QBSoundsManager> (*owner, *this);

    for (int i = 0; i < numVoices; ++i)
    {
        // `addVoice` hands the voice to the framework, which deletes it. The envelope passed on is
        // the member's initial one, which equals the default settings after conversion: decay 0.2
        // x 0.99 + 0.01 = 0.208 s.
        auto* voice = new QBSamplerVoiceMPE (owner);
        voice->setEnvelope (envelope);
        addVoice (voice);
    }

    // One entry per voice, so `findVoiceToSteal` can fill the list during a note-on without
    // allocating.
    stealCandidates.reserve ((size_t) numVoices);
    setVoiceStealingEnabled (true);
}

QBSamplerEngineBase::~QBSamplerEngineBase()
{
    // Voices point at sounds without a reference: they go first.
    clearVoices();
    sounds.reset();
}

//==============================================================================
void QBSamplerEngineBase::renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples)
{
    // This hides the framework's method instead of overriding it, so callers must go through this
    // class for the lock to be taken.
    const juce::ScopedLock sl (noteLock);
    juce::MPESynthesiser::renderNextBlock (output, midi, startSample, numSamples);
}

//==============================================================================
int QBSamplerEngineBase::nextRoundRobinLayer (int mode, int count, int current, juce::Random* random)
{
    // Key positions use 255 for "none yet", so this caller asks for the wrap; sample layers below
    // do not.
    return nextLayer (mode, count, current, true, random);
}

int QBSamplerEngineBase::nextSampleLayer (int mode, int count, int current, juce::Random* random)
{
    return nextLayer (mode, count, current, false, random);
}

void QBSamplerEngineBase::stepRoundRobin (int key)
{
    auto& list = *sounds;
    const auto current = (int) list.getRoundRobinPosition (key);
    const auto next = nextRoundRobinLayer (list.getRoundRobinMode(), list.getRoundRobinLayerCount(), current, randomSource);
    // The position is kept in a byte, hence the limit before the cast.
    list.setRoundRobinPosition (key, (juce::uint8) juce::jlimit (0, 255, next));
}

void QBSamplerEngineBase::stepSampleLayer (QBSamplerSound& sound)
{
    // The load and the store are two steps, so a concurrent caller could lose one; callers hold
    // the note lock.
    const auto current = sound.currentSampleLayer.load (std::memory_order_relaxed);
    sound.currentSampleLayer.store (nextSampleLayer (sound.getSampleLayerOrder(), sound.getNumSampleLayers(), current, randomSource),
                                    std::memory_order_relaxed);
}

//==============================================================================
void QBSamplerEngineBase::noteAdded (juce::MPENote newNote)
{
    // The step comes before the lookup in `startNote`, which picks sounds by the position just
    // set.
    stepRoundRobin (newNote.initialNote & 127);
    startNote (newNote);
}

void QBSamplerEngineBase::startNoteDirectly (const juce::MPENote& note)
{
    // `noteAdded` expects the note lock, which block rendering would otherwise hold. The call is
    // virtual, so a derived engine's voice modes apply to these notes too.
    const juce::ScopedLock heldNotes (noteLock);
    noteAdded (note);
}

void QBSamplerEngineBase::noteReleased (juce::MPENote finishedNote)
{
    releaseVoicesForNote (finishedNote);
}

void QBSamplerEngineBase::startNote (const juce::MPENote& note)
{
    const juce::ScopedLock sl (voicesLock);

    // A note whose identifier still sounds ends that voice first (only the first one found).
    for (auto* voice : voices)
    {
        if (! voice->isActive() || voice->getCurrentlyPlayingNote().noteID != note.noteID)
            continue;

        // A voice whose key is already up continues into its normal release; one that is still
        // held is cut with the short fade, so the same identifier does not sound twice at full
        // level.
        if (voice->getCurrentlyPlayingNote().keyState == juce::MPENote::off)
            voice->noteStopped (true);
        else if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            samplerVoice->quickFadeOut();

        break;
    }

    // This list is separate from `played`, which a derived `noteAdded` may have filled before
    // calling here.
    sounds->findSoundsForNote (note, false, scratch.started);

    // Each search follows the previous start, so a voice just started no longer counts as free.
    // With all voices busy, `findVoiceToSteal` picks one.
    for (auto* sound : scratch.started)
        if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (findFreeVoice (note, true)))
            startVoice (voice, sound, note);
}

void QBSamplerEngineBase::startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note)
{
    if (voice == nullptr || sound == nullptr)
        return;

    const juce::ScopedLock sl (voicesLock);
    // The sound is bound before the framework's call because that call leads straight to
    // `noteStarted`.
    voice->setSound (sound);
    juce::MPESynthesiser::startVoice (voice, note);   // the note, the framework's note-on stamp, noteStarted
}

void QBSamplerEngineBase::releaseVoicesForNote (const juce::MPENote& note)
{
    const juce::ScopedLock sl (voicesLock);

    for (auto i = voices.size(); --i >= 0;)
    {
        auto* voice = voices.getUnchecked (i);

        if (voice->isActive() && voice->getCurrentlyPlayingNote().noteID == note.noteID)
            stopVoice (voice, note, true);
    }
}

void QBSamplerEngineBase::releaseAllVoices()
{
    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
        if (voice->isActive())
            voice->noteStopped (true);
}

void QBSamplerEngineBase::fadeOutAllVoices()
{
    // Also called on the message thread (a layer switched on or off).
    const juce::ScopedLock heldNotes (noteLock);
    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            samplerVoice->quickFadeOut();
}

void QBSamplerEngineBase::updateEnvelope()
{
    const juce::ScopedLock sl (lock);

    // Attack 0.5 becomes 2 s, decay 1 becomes 1 s and release 1 becomes 20 s. The added 0.01 keeps
    // decay and release at 10 ms or more; sustain is a level and passes through.
    envelope = { attack * 4.0f, decay * 0.99f + 0.01f, sustain, release * 19.99f + 0.01f };

    const juce::ScopedLock voiceLock (voicesLock);

    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            samplerVoice->setEnvelope (envelope);
}

void QBSamplerEngineBase::resetToDefaults()
{
    {
        const juce::ScopedLock heldNotes (noteLock);
        const juce::ScopedLock sl (voicesLock);

        for (auto* voice : voices)
            voice->noteStopped (false);
    }

    // The voices have let go of their sounds by now, and both locks are released so that freeing
    // the sounds does not hold up the audio thread.
    sounds->clearSounds();
}

void QBSamplerEngineBase::stopVoicesPlayingSoundsOutside (const juce::ReferenceCountedArray<QBSamplerSound>& keptSounds)
{
    // The caller already holds the note lock. This must run before the dropped sounds are freed,
    // and it stops without a release tail, which would go on reading them.
    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            if (auto* sound = samplerVoice->getSound(); sound != nullptr && ! keptSounds.contains (sound))
                samplerVoice->noteStopped (false);
}

//==============================================================================
void QBSamplerEngineBase::applySettingsToSounds()
{
    prepareBackends();
}

void QBSamplerEngineBase::setCurrentPlaybackSampleRate (double newRate)
{
    // The framework stores the rate first, because `prepareBackends` reads it back through
    // `getSampleRate`.
    juce::MPESynthesiser::setCurrentPlaybackSampleRate (newRate);
    prepareBackends();
}

bool QBSamplerEngineBase::hasRepitchingSound() const
{
    const auto& list = sounds->getSounds();
    return std::any_of (list.begin(), list.end(), [] (const QBSamplerSound* sound) { return sound->repitchMode.load() == 1; });
}

void QBSamplerEngineBase::prepareBackends()
{
    const auto rate = getSampleRate();
    const auto withStretchers = hasRepitchingSound();

    // Before a rate is known nothing is built; the later rate change does it.
    if (rate <= 0.0)
        return;

    // Once made, stretchers are kept even when the last repitching sound leaves the list, so
    // `stretchersNow` is true only on the first need. At an unchanged rate that case replaces just
    // the repitching back-ends.
    const auto stretchersToMake = withStretchers || backendsHaveStretchers;
    const auto rateChanged = rate != backendsRate;
    const auto stretchersNow = stretchersToMake && ! backendsHaveStretchers;

    for (int i = 0; i < voices.size(); ++i)
    {
        auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (voices[i]);

        if (voice == nullptr)
            continue;

        // A voice without a first back-end gets both, whatever the recorded rate says.
        const auto makeBoth = rateChanged || voice->getBackend (0) == nullptr;

        if (! makeBoth && ! stretchersNow)
            continue;

        // Everything that allocates happens here, outside the locks the audio thread takes. When
        // only the stretchers are new, the resampling back-end and its notes stay.
        std::unique_ptr<QBSamplerVoiceMPEBackend> resampling;

        if (makeBoth)
        {
            resampling = std::make_unique<QBSamplerVoiceMPEBackendResampling>();
            resampling->prepareResources (rate);
        }

        auto repitching = std::make_unique<QBSamplerVoiceMPEBackendRepitching>();

        if (stretchersToMake)
            repitching->prepareResources (rate);

        // Declared outside the locked block, so its destructor runs after both locks are released.
        QBSamplerVoiceMPE::Backends old;

        {
            const juce::ScopedLock heldNotes (noteLock);
            const juce::ScopedLock sl (voicesLock);
            old = voice->setBackends (std::move (resampling), std::move (repitching));
        }
        // The old back-ends go here, on this thread.
    }

    // Recorded after the loop, so the next call at the same rate, with no new need for stretchers,
    // skips every voice.
    backendsRate = rate;
    backendsHaveStretchers = stretchersToMake;
}

juce::MPESynthesiserVoice* QBSamplerEngineBase::findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const
{
    if (voices.isEmpty())
        return nullptr;

    // Held notes that are not released yet and lie lowest and highest are spared if possible.
    juce::MPESynthesiserVoice* low = nullptr;
    juce::MPESynthesiserVoice* top = nullptr;
    stealCandidates.clear();

    for (auto* voice : voices)
    {
        stealCandidates.push_back (voice);   // never beyond the reserved count: one per voice

        // Only notes still held compete for lowest and highest, so a releasing bass note gets no
        // protection.
        if (voice->isPlayingButReleased())
            continue;

        const auto key = voice->getCurrentlyPlayingNote().initialNote;

        if (low == nullptr || key < low->getCurrentlyPlayingNote().initialNote)
            low = voice;

        if (top == nullptr || key > top->getCurrentlyPlayingNote().initialNote)
            top = voice;
    }

    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::MPESynthesiserVoice* a, const juce::MPESynthesiserVoice* b) { return a->noteOnTime < b->noteOnTime; });

    // With a single held key both point at one voice; clearing `top` makes the last line return
    // `low`.
    if (top == low)
        top = nullptr;

    const auto isSpared = [&] (const juce::MPESynthesiserVoice* voice) { return voice == low || voice == top; };

    // A repeated key takes over its own oldest voice first, even one that would be spared.
    if (noteToStealVoiceFor.isValid())
        for (auto* voice : stealCandidates)
            if (voice->getCurrentlyPlayingNote().initialNote == noteToStealVoiceFor.initialNote)
                return voice;

    for (auto* voice : stealCandidates)
        if (! isSpared (voice) && voice->isPlayingButReleased())
            return voice;

    // Next come voices whose key is up but which still sound, such as those held by the pedal.
    for (auto* voice : stealCandidates)
    {
        const auto keyState = voice->getCurrentlyPlayingNote().keyState;

        if (! isSpared (voice) && keyState != juce::MPENote::keyDown && keyState != juce::MPENote::keyDownAndSustained)
            return voice;
    }

    for (auto* voice : stealCandidates)
        if (! isSpared (voice))
            return voice;

    // Only spared voices are left. With keys 36 and 72 held, 72 goes and the bass stays.
    return top != nullptr ? top : low;
}
