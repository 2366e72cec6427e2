#include "engine/effects/QBNoiseSampler.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "engine/effects/QBNoiseVoice.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <QBNoiseData.h>

namespace
{
    constexpr int tuneLimit = 48;   // semitones either way; the host range is 24

    // The slot's envelope values (0 to 1) in seconds and as a level.
    constexpr float longestAttackSeconds = 4.0f;
    constexpr float shortestDecaySeconds = 0.01f, decayRangeSeconds = 0.99f;
    constexpr float shortestReleaseSeconds = 0.01f, releaseRangeSeconds = 9.99f;

    const std::array<std::pair<const char*, int>, QBNoiseSampler::numRecordings> recordings { {
        { QBNoiseData::NOISE01, QBNoiseData::NOISE01Size }, { QBNoiseData::NOISE02, QBNoiseData::NOISE02Size },
        { QBNoiseData::NOISE03, QBNoiseData::NOISE03Size }, { QBNoiseData::NOISE04, QBNoiseData::NOISE04Size },
        { QBNoiseData::NOISE05, QBNoiseData::NOISE05Size }, { QBNoiseData::NOISE06, QBNoiseData::NOISE06Size },
        { QBNoiseData::NOISE07, QBNoiseData::NOISE07Size }, { QBNoiseData::NOISE08, QBNoiseData::NOISE08Size },
        { QBNoiseData::NOISE09, QBNoiseData::NOISE09Size }, { QBNoiseData::NOISE10, QBNoiseData::NOISE10Size },
        { QBNoiseData::NOISE11, QBNoiseData::NOISE11Size }, { QBNoiseData::NOISE12, QBNoiseData::NOISE12Size },
        { QBNoiseData::NOISE13, QBNoiseData::NOISE13Size }, { QBNoiseData::NOISE14, QBNoiseData::NOISE14Size },
        { QBNoiseData::NOISE15, QBNoiseData::NOISE15Size }
    } };

    /** The lock an MPE instrument holds while it handles notes and calls its listeners. */
    struct InstrumentLock : public juce::MPEInstrument
    {
        static juce::CriticalSection& of (juce::MPEInstrument& instrument)
        {
            return instrument.*(&InstrumentLock::lock);
        }
    };
}

//==============================================================================
/** The synthesiser, with room for the one sound it holds at a time, so that swapping a sound
    in allocates nothing under its lock, and a note stealing that allocates nothing either. */
class QBNoiseSampler::Engine : public juce::Synthesiser
{
public:
    Engine()
    {
        sounds.ensureStorageAllocated (2);
    }

    juce::CriticalSection& getLock() noexcept       { return lock; }

    /** Replaces every sound by `sound`, under the lock; the sounds let go of are added to
        `replaced` (which must have room for them) rather than freed here. */
    void replaceSounds (juce::SynthesiserSound::Ptr sound, juce::ReferenceCountedArray<juce::SynthesiserSound>& replaced)
    {
        const juce::ScopedLock sl (lock);

        for (auto* old : sounds)
            replaced.add (old);

        sounds.clearQuick();
        sounds.add (sound);
    }

protected:
    /** The one voice, whatever it plays. (The framework's choice among many voices empties and
        refills a list, which allocates at every stolen note.) */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int, int) const override
    {
        for (auto* candidate : voices)
            if (candidate->canPlaySound (sound))
                return candidate;

        return nullptr;
    }
};

//==============================================================================
/** Decodes one recording on the pool and hands it to its noise generator. */
class QBNoiseSampler::LoadJob : public juce::ThreadPoolJob
{
public:
    LoadJob (QBNoiseSampler& ownerToUse, int indexToLoad)
        : juce::ThreadPoolJob (QBNoiseSampler::getJobName (indexToLoad)), owner (ownerToUse), index (indexToLoad)
    {
    }

    JobStatus runJob() override
    {
        // A later request made this one pointless.
        if (owner.requestedRecording.load() != index)
            return jobHasFinished;

        const auto [data, size] = getRecording (index);
        QBNoiseSound::Ptr sound (new QBNoiseSound (data, size));

        if (! shouldExit())
            owner.install (sound, index);

        return jobHasFinished;
    }

    QBNoiseSampler& owner;
    const int index;
};

//==============================================================================
QBNoiseSampler::QBNoiseSampler (QBManager* owner, juce::uint8 chainLayerIndex)
    : QBProcessorBase (effectNoise),
      manager (owner),
      layerIndex (chainLayerIndex),
      master ((chainLayerIndex & 0x80) != 0),
      followedLayer (master || chainLayerIndex >= QBMidiManager::numLayers ? 0 : (int) chainLayerIndex),
      pool (qbr::ThreadPool::getShared()),
      synthesiser (std::make_unique<Engine>())
{
    synthesiser->setNoteStealingEnabled (true);
    voice = new QBNoiseVoice();
    synthesiser->addVoice (voice);
    retiredSounds.ensureStorageAllocated (4);

    setNoiseType (0);
    startTimer (loadRequestIntervalMs);

    if (manager != nullptr)
        manager->getMidiManager().addListener (this);

    listenToFollowedInstrument (true);
}

QBNoiseSampler::~QBNoiseSampler()
{
    listenToFollowedInstrument (false);

    if (manager != nullptr)
        manager->getMidiManager().removeListener (this);

    stopTimer();

    // Only this generator's jobs: the pool is shared by every instance in the process, and
    // other generators load under the same names.
    struct OwnJobs : public juce::ThreadPool::JobSelector
    {
        explicit OwnJobs (QBNoiseSampler& o) : owner (o) {}

        bool isJobSuitable (juce::ThreadPoolJob* job) override
        {
            auto* load = dynamic_cast<LoadJob*> (job);
            return load != nullptr && &load->owner == &owner && job->getJobName() == getJobName (load->index);
        }

        QBNoiseSampler& owner;
    };

    OwnJobs ownJobs (*this);

    while (! pool->removeAllJobs (true, 1000, &ownJobs))
    {
    }
}

juce::String QBNoiseSampler::getJobName (int index)
{
    return "LoadNoiseJob" + juce::String (index);
}

std::pair<const void*, size_t> QBNoiseSampler::getRecording (int index)
{
    jassert (juce::isPositiveAndBelow (index, numRecordings));
    const auto& [data, size] = recordings[(size_t) index];
    return { data, (size_t) size };
}

QBNoiseVoice& QBNoiseSampler::getVoice() noexcept               { return *voice; }
juce::Synthesiser& QBNoiseSampler::getSynthesiser() noexcept    { return *synthesiser; }

QBNoiseSound::Ptr QBNoiseSampler::getSound() const
{
    const juce::ScopedLock sl (synthesiser->getLock());
    return synthesiser->getNumSounds() > 0 ? dynamic_cast<QBNoiseSound*> (synthesiser->getSound (0).get()) : nullptr;
}

//==============================================================================
juce::MPEInstrument* QBNoiseSampler::getFollowedInstrument() const
{
    return manager != nullptr ? &manager->getMidiManager().getLayerInstrument (followedLayer) : nullptr;
}

void QBNoiseSampler::listenToFollowedInstrument (bool shouldListen)
{
    auto* instrument = getFollowedInstrument();

    if (instrument == nullptr)
        return;

    // The instrument calls its listeners on the audio thread, under its own lock and its layer
    // engine's note lock (a reset or an all-notes-off only under the latter). The generator
    // starts listening under both. It may outlive that engine (when an instance closes, the
    // chains go after the engines), so it stops under the instrument's lock alone; the MIDI
    // manager, which owns the instrument, outlives every chain.
    if (shouldListen)
    {
        const juce::ScopedLock notes (manager->getLayer (followedLayer).getSamplerEngine().getNoteLock());
        const juce::ScopedLock sl (InstrumentLock::of (*instrument));
        instrument->addListener (this);
    }
    else
    {
        const juce::ScopedLock sl (InstrumentLock::of (*instrument));
        instrument->removeListener (this);
    }
}

bool QBNoiseSampler::isFollowedLayerActive() const
{
    return manager != nullptr && manager->getLayer (followedLayer).isActive();
}

void QBNoiseSampler::noteAdded (juce::MPENote note)
{
    if (isFollowedLayerActive())
        synthesiser->noteOn (1, note.initialNote, 1.0f);
}

void QBNoiseSampler::noteReleased (juce::MPENote note)
{
    synthesiser->noteOff (1, note.initialNote, 0.0f, true);
}

void QBNoiseSampler::allNotesOffForLayer (juce::uint8 channel, juce::uint8 layer)
{
    // The master chain's 255 never matches a layer.
    if (layer == layerIndex)
        synthesiser->allNotesOff (channel, false);
}

//==============================================================================
void QBNoiseSampler::prepareToPlay (double sampleRate, int)
{
    synthesiser->setCurrentPlaybackSampleRate (sampleRate);
    prepared = sampleRate > 0.0;
}

void QBNoiseSampler::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! prepared)
        return;

    if (takeParameterChange())
        takeSettings();

    // While the followed layer is on, its instrument brings the notes.
    const auto& notes = isFollowedLayerActive() ? noMidi : midi;
    synthesiser->renderNextBlock (buffer, notes, 0, buffer.getNumSamples());
}

//==============================================================================
void QBNoiseSampler::setNoiseType (int index)
{
    if (! juce::isPositiveAndBelow (index, numRecordings))
        return;

    requestedRecording.store (index);

    if (juce::MessageManager::existsAndIsCurrentThread())
        startLoad();
    else
        loadRequested.store (true);
}

void QBNoiseSampler::timerCallback()
{
    if (loadRequested.exchange (false))
        startLoad();
}

void QBNoiseSampler::startLoad()
{
    const auto index = requestedRecording.load();

    if (index == loadedRecording.load())
        return;

    pool->addJob (new LoadJob (*this, index), true);
}

void QBNoiseSampler::install (QBNoiseSound::Ptr sound, int index)
{
    juce::ReferenceCountedArray<juce::SynthesiserSound> replaced;
    replaced.ensureStorageAllocated (4);

    {
        const juce::ScopedLock sl (synthesiser->getLock());

        // Only the last recording asked for lands.
        if (requestedRecording.load() != index)
            return;

        sound->setVolume (volume.load());
        sound->setTune (tune.load());
        synthesiser->replaceSounds (sound, replaced);
        loadedRecording.store (index);
    }

    // A voice still playing a replaced sound keeps it until its next note; it is freed here,
    // on a later load or with the generator, never by the audio thread.
    const juce::ScopedLock sl (retiredLock);
    retiredSounds.addArray (replaced);
    freeUnusedRetiredSounds();
}

void QBNoiseSampler::freeUnusedRetiredSounds()
{
    for (int i = retiredSounds.size(); --i >= 0;)
        if (retiredSounds.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            retiredSounds.remove (i);
}

//==============================================================================
void QBNoiseSampler::parameterValuesUpdated()
{
    takeSettings();
}

void QBNoiseSampler::takeSettings()
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();

    const auto noise = values.getWholeNumber (Id::noise, defaultNoiseType);
    const auto newTune = juce::jlimit (-tuneLimit, tuneLimit, values.getWholeNumber (Id::tune, defaultTune));
    const auto newVolume = (float) values.getNumber (Id::volume, defaultVolume);

    const juce::ADSR::Parameters envelope {
        (float) values.getNumber (Id::attack, defaultAttack) * longestAttackSeconds,
        (float) values.getNumber (Id::decay, defaultDecay) * decayRangeSeconds + shortestDecaySeconds,
        (float) values.getNumber (Id::sustain, defaultSustain),
        (float) values.getNumber (Id::release, defaultRelease) * releaseRangeSeconds + shortestReleaseSeconds
    };

    auto noiseChanged = false;

    {
        const juce::ScopedLock synthesiserLock (synthesiser->getLock());
        noiseChanged = noise != noiseType.exchange (noise);
        tune.store (newTune);
        volume.store (newVolume);

        for (int i = 0; i < synthesiser->getNumSounds(); ++i)
            if (auto* sound = dynamic_cast<QBNoiseSound*> (synthesiser->getSound (i).get()))
            {
                sound->setTune (newTune);
                sound->setVolume (newVolume);
            }

        voice->setEnvelope (envelope);
    }

    if (noiseChanged)
        setNoiseType (noise);
}
