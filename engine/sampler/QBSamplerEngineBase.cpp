#include "engine/sampler/QBSamplerEngineBase.h"

#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"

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
        if (count <= 1)
            return 0;

        switch ((QBRoundRobinMode) mode)
        {
            case QBRoundRobinMode::sequential:
                // A key without a position (255) starts at 0.
                return (wrapsFromAbove && current > count) ? 0 : (current + 1) % count;

            case QBRoundRobinMode::randomWithoutRepeat:
            {
                const auto v = draw (random, count - 1);
                return v < current ? v : v + 1;
            }

            case QBRoundRobinMode::random:
                return draw (random, count);
        }

        return current;
    }
}

QBSamplerEngineBase::NoteScratch::NoteScratch (int capacity)
{
    played.reserve ((size_t) juce::jmax (1, capacity));
    started.reserve ((size_t) juce::jmax (1, capacity));
}

QBSamplerEngineBase::QBSamplerEngineBase (juce::MPEInstrument& mpeInstrument, QBManager* owner, juce::uint8 index)
    : juce::MPESynthesiser (mpeInstrument),
      manager (owner),
      layerIndex (index),
      scratch (0)
{
    sounds = std::make_unique<QBSoundsManager> (*owner, *this);

    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new QBSamplerVoiceMPE (owner);
        voice->setEnvelope (envelope);
        addVoice (voice);
    }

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
    const juce::ScopedLock sl (noteLock);
    juce::MPESynthesiser::renderNextBlock (output, midi, startSample, numSamples);
}

//==============================================================================
int QBSamplerEngineBase::nextRoundRobinLayer (int mode, int count, int current, juce::Random* random)
{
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
    list.setRoundRobinPosition (key, (juce::uint8) juce::jlimit (0, 255, next));
}

void QBSamplerEngineBase::stepSampleLayer (QBSamplerSound& sound)
{
    const auto current = sound.currentSampleLayer.load (std::memory_order_relaxed);
    sound.currentSampleLayer.store (nextSampleLayer (sound.getSampleLayerOrder(), sound.getNumSampleLayers(), current, randomSource),
                                    std::memory_order_relaxed);
}

//==============================================================================
void QBSamplerEngineBase::noteAdded (juce::MPENote newNote)
{
    stepRoundRobin (newNote.initialNote & 127);
    startNote (newNote);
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

        if (voice->getCurrentlyPlayingNote().keyState == juce::MPENote::off)
            voice->noteStopped (true);
        else if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            samplerVoice->quickFadeOut();

        break;
    }

    sounds->findSoundsForNote (note, false, scratch.started);

    for (auto* sound : scratch.started)
        if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (findFreeVoice (note, true)))
            startVoice (voice, sound, note);
}

void QBSamplerEngineBase::startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note)
{
    if (voice == nullptr || sound == nullptr)
        return;

    const juce::ScopedLock sl (voicesLock);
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

    sounds->clearSounds();
}

void QBSamplerEngineBase::releaseInstrumentNotes()
{
    const juce::ScopedLock heldNotes (noteLock);
    instrument.releaseAllNotes();
}

void QBSamplerEngineBase::stopVoicesPlayingSoundsOutside (const juce::ReferenceCountedArray<QBSamplerSound>& keptSounds)
{
    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            if (auto* sound = samplerVoice->getSound(); sound != nullptr && ! keptSounds.contains (sound))
                samplerVoice->noteStopped (false);
}
