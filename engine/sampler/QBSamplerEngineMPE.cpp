#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"

namespace
{
    constexpr int previewNoteIdOffset = 128;
    constexpr int previewVelocity14Bit = 13106;   // 0.8 of full scale

    template <typename Container, typename Value>
    void appendIfRoom (Container& container, Value&& value)
    {
        // Held-note lists are reserved once; a key beyond that is ignored rather than allocated for.
        if (container.size() < container.capacity())
            container.push_back (std::forward<Value> (value));
    }
}

QBSamplerEngineMPE::QBSamplerEngineMPE (juce::MPEInstrument& mpeInstrument, QBManager* owner, QBLayer* owningLayer)
    : QBSamplerEngineBase (mpeInstrument, owner, owningLayer->getIndex()),
      layer (owningLayer)
{
    legatoNotes.reserve (maxHeldNotes);
    monoNotes.reserve (maxHeldNotes);

    manager->getMidiManager().addListener (this);
    updateEnvelope();
}

QBSamplerEngineMPE::~QBSamplerEngineMPE()
{
    manager->getMidiManager().removeListener (this);
}

//==============================================================================
void QBSamplerEngineMPE::noteAdded (juce::MPENote note)
{
    const auto key = note.initialNote & 127;
    auto& list = *sounds;

    stepRoundRobin (key);

    list.findSoundsForNote (note, false, scratch.played);

    if (scratch.played.empty())
        return;

    for (auto* sound : scratch.played)
        stepSampleLayer (*sound);

    if (manager->isSoundEditorVisible())
    {
        showPlayedSounds (note);

        if (list.selectNoteFromMidiActive.load())
            selectSoundPlayedFromMidi (note);
    }

    retriggerModulationEngines();

    switch (getVoiceMode())
    {
        case QBVoiceMode::Legato:
        {
            appendIfRoom (legatoNotes, key);

            if (legatoNotes.size() == 1)
            {
                fadeOutAllVoices();
                startNote (note);
            }
            else if (! setLegatoOffsets (key))
            {
                startNote (note);
            }

            break;
        }

        case QBVoiceMode::Mono:
        {
            const auto alreadyHeld = std::any_of (monoNotes.begin(), monoNotes.end(),
                                                  [&note] (const juce::MPENote& held) { return held.noteID == note.noteID; });

            if (! alreadyHeld)
                appendIfRoom (monoNotes, note);

            auto& glide = layer->getGlide();

            if (monoNotes.size() == 1)
                glide.setCurrentAndTargetValue ((float) key);
            else
                glide.setTargetValue ((float) key);

            fadeOutAllVoices();
            startNote (note);
            break;
        }

        case QBVoiceMode::Poly:
        default:
            startNote (note);
            break;
    }
}

void QBSamplerEngineMPE::noteReleased (juce::MPENote note)
{
    const auto key = note.initialNote & 127;

    // Only the light-up depends on the sounds found now. The held-note lists and the voices
    // always follow the release: the key's round-robin position may have moved, or the sound
    // may have been remapped, since the note started, and skipping would leave a voice stuck.
    sounds->findSoundsForNote (note, true, scratch.played);

    if (! scratch.played.empty() && manager->isSoundEditorVisible())
        sounds->lightUpSound (note, true);

    switch (getVoiceMode())
    {
        case QBVoiceMode::Legato:
        {
            legatoNotes.erase (std::remove (legatoNotes.begin(), legatoNotes.end(), key), legatoNotes.end());

            if (legatoNotes.empty())
                releaseAllVoices();
            else
                setLegatoOffsets (legatoNotes.back());

            break;
        }

        case QBVoiceMode::Mono:
        {
            const auto lastHeldId = monoNotes.empty() ? juce::uint16 (0) : monoNotes.back().noteID;
            const auto wasHolding = ! monoNotes.empty();

            for (auto i = monoNotes.size(); i-- > 0;)
                if (monoNotes[i].noteID == note.noteID)
                    monoNotes.erase (monoNotes.begin() + (std::ptrdiff_t) i);

            releaseVoicesForNote (note);

            if (monoNotes.empty())
            {
                releaseAllVoices();
                break;
            }

            const auto lastHeld = monoNotes.back();

            if (! wasHolding || lastHeld.noteID != lastHeldId)
                startNote (lastHeld);

            layer->getGlide().setTargetValue ((float) lastHeld.initialNote);
            break;
        }

        case QBVoiceMode::Poly:
        default:
            releaseVoicesForNote (note);
            break;
    }
}

bool QBSamplerEngineMPE::setLegatoOffsets (int key)
{
    const juce::ScopedLock sl (voicesLock);
    auto retuned = false;

    for (auto* voice : voices)
    {
        auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice);

        if (samplerVoice == nullptr || ! samplerVoice->isActive() || samplerVoice->getSound() == nullptr)
            continue;

        samplerVoice->getSound()->legatoOffset.store (key - (int) samplerVoice->getCurrentlyPlayingNote().initialNote);
        retuned = true;
    }

    return retuned;
}

void QBSamplerEngineMPE::showPlayedSounds (const juce::MPENote& note)
{
    auto& list = *sounds;
    list.lightUpSound (note, false);

    if (list.getRoundRobinLayerCount() != 1)
    {
        const auto position = (int) list.getRoundRobinPosition (note.initialNote & 127);
        list.getListeners().call (&QBSoundsManager::Listener::blinkRoundRobinLayer, position);
    }

    for (auto* sound : scratch.played)
        if (sound == list.getSelectedSound() && sound->getNumSampleLayers() > 1)
            list.getListeners().call (&QBSoundsManager::Listener::blinkSampleRoundRobinLayer, sound->currentSampleLayer.load());
}

void QBSamplerEngineMPE::selectSoundPlayedFromMidi (const juce::MPENote& note)
{
    auto& list = *sounds;
    auto* sound = list.findFirstSoundForNote (note);

    if (sound == nullptr)
        return;

    if (sound->getRoundRobinLayer() != list.getCurrentRoundRobinLayer())
        list.setCurrentRoundRobinLayer (sound->getRoundRobinLayer());

    list.setSelectSound (sound, false);
    list.getListeners().call ([] (QBSoundsManager::Listener& l) { l.soundsChanged(); });
}

void QBSamplerEngineMPE::retriggerModulationEngines()
{
    for (int i = 0; i < QBManager::numModulationEngines; ++i)
        manager->getModulationEngine (i).retrigger();
}

//==============================================================================
void QBSamplerEngineMPE::startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note)
{
    if (! layer->isActive())
        return;

    QBSamplerEngineBase::startVoice (voice, sound, note);
}

void QBSamplerEngineMPE::setVoiceMode (QBVoiceMode newMode)
{
    const juce::ScopedLock heldNotes (noteLock);
    const juce::ScopedLock sl (lock);

    voiceMode.store (newMode);
    legatoNotes.clear();   // keeps its storage
}

void QBSamplerEngineMPE::allNotesOffForLayer (juce::int8 layerIndexToRelease)
{
    if (layerIndexToRelease != (juce::int8) layerIndex)
        return;

    const juce::ScopedLock heldNotes (noteLock);
    legatoNotes.clear();
    monoNotes.clear();
}

void QBSamplerEngineMPE::resetToDefaults()
{
    {
        const juce::ScopedLock heldNotes (noteLock);
        const juce::ScopedLock sl (lock);

        voiceMode.store (QBVoiceMode::Poly);
        legatoNotes.clear();
        attack = 0.0f;
        decay = 0.2f;
        sustain = 1.0f;
        release = 0.0f;
    }

    updateEnvelope();
    QBSamplerEngineBase::resetToDefaults();
}

void QBSamplerEngineMPE::waitForLock()
{
    const juce::ScopedLock sl (lock);
}

//==============================================================================
void QBSamplerEngineMPE::setPreviewSelectedSound (bool on)
{
    if (on == previewActive.load())
        return;

    {
        const juce::ScopedLock heldNotes (noteLock);
        const juce::ScopedLock sl (lock);

        const auto editedLayer = juce::jlimit (0, QBManager::numLayers - 1, manager->getSoundEditorLayer());
        auto* sound = manager->getLayer (editedLayer).getSamplerEngine().getSounds().getSelectedSound();

        if (sound != nullptr)
        {
            previewActive.store (on);

            const auto root = juce::jlimit (0, 127, sound->getRootNote());
            juce::MPENote note (1, root, juce::MPEValue::from14BitInt (previewVelocity14Bit), juce::MPEValue::centreValue(),
                                juce::MPEValue::centreValue(), juce::MPEValue::centreValue(), juce::MPENote::keyDown);
            note.noteID = (juce::uint16) (previewNoteIdOffset + root);

            if (on)
            {
                if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (findFreeVoice (note, true)))
                {
                    sound->previewed.store (true);
                    startVoice (voice, sound, note);
                    voice->onPreviewEnded = [this, sound]
                    {
                        sound->previewed.store (false);
                        previewActive.store (false);
                        listeners.call ([] (Listener& l) { l.previewSelectedSoundChanged(); });
                    };
                }
            }
            else
            {
                releaseVoicesForNote (note);
                previewActive.store (false);
                sound->previewed.store (false);
            }
        }
    }

    listeners.call ([] (Listener& l) { l.previewSelectedSoundChanged(); });
}
