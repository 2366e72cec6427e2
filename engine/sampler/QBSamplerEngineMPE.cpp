/*
 * Adds the voice modes and the layer's settings to the base engine. A note-on steps the
 * round-robin position and the sample layers, then starts voices, retunes them or replaces them,
 * depending on the mode; a note-off works from lists of held notes. Setters share one path: store
 * the value, copy it into the sounds or the envelope, tell listeners, pass it to linked layers,
 * then report it to the host. The same setters serve host parameters, stored settings and the
 * reset, so these all have the same effects. Where several locks are needed the note lock comes
 * first, and listeners of setting changes are called after the locks taken here are released.
 */
#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBChoiceLists.h"
#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "core/QBParameterText.h"
#include "core/QBProgramKind.h"
#include "core/QBStoredBlock.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
    // Roots 0 to 127 give preview notes the identifiers 128 to 255.
    constexpr int previewNoteIdOffset = 128;
    constexpr int previewVelocity14Bit = 13106;   // 0.8 of full scale

    constexpr float fallbackEngineSampleRate = 44100.0f;
    constexpr float monoGlideFactor = 0.002f;   // Mono glide: floor (glide x 0.002 x rate) steps of one block each

    const juce::StringArray voiceModeNames { "Mono", "Legato", "Poly" };

    /** A stored value held within its range; NaN reads as 0 like a missing field. */
    float heldWithin (float value, float low, float high) noexcept
    {
        // NaN needs its own case because it fails every comparison and would pass through `jlimit`
        // unchanged. It would also never equal a stored value, so the setters' "unchanged" tests
        // would not stop it.
        return std::isnan (value) ? juce::jlimit (low, high, 0.0f) : juce::jlimit (low, high, value);
    }

    juce::String percentText (float v)
    {
        // Rounded to whole percent: 0.424 reads "42%".
        return juce::String (juce::roundToInt (v * 100.0f)) + "%";
    }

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
    // Reserved before the engine registers for MIDI events, since `appendIfRoom` adds nothing to a
    // list without storage.
    legatoNotes.reserve (maxHeldNotes);
    monoNotes.reserve (maxHeldNotes);

    manager->getMidiManager().addListener (this);
    // Converts the settings and hands the result to the voices, which the base constructor has
    // already made.
    updateEnvelope();
}

QBSamplerEngineMPE::~QBSamplerEngineMPE()
{
    // The manager would otherwise keep a pointer to a destroyed engine.
    manager->getMidiManager().removeListener (this);
}

//==============================================================================
void QBSamplerEngineMPE::noteAdded (juce::MPENote note)
{
    const auto key = note.initialNote & 127;
    auto& list = *sounds;

    // The step comes first so that the lookup below sees the new position.
    stepRoundRobin (key);

    list.findSoundsForNote (note, false, scratch.played);

    // A key that plays nothing leaves here and never enters the held-note lists, so it cannot
    // count as a held note in Legato or Mono. Its round-robin step stands.
    if (scratch.played.empty())
        return;

    // Sample layers move before any voice starts, so the voices started below find the new layer.
    for (auto* sound : scratch.played)
        stepSampleLayer (*sound);

    if (manager->isSoundEditorVisible())
    {
        showPlayedSounds (note);

        if (list.selectNoteFromMidiActive.load())
            selectSoundPlayedFromMidi (note);
    }

    // Runs ahead of the mode switch, so a legato note that only retunes voices restarts the
    // modulation as well.
    retriggerModulationEngines();

    switch (getVoiceMode())
    {
        // The first held key fades what still sounds and starts voices; later keys only bend those
        // voices. With 60 held, pressing 64 sets an offset of +4 and starts nothing.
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
                // No active voice was left to retune, for instance because the sample ended while
                // its key was still down, so the note starts normally.
                startNote (note);
            }

            break;
        }

        case QBVoiceMode::Mono:
        {
            // Notes are compared by identifier, so the same note arriving twice is held once and
            // one release clears it.
            const auto alreadyHeld = std::any_of (monoNotes.begin(), monoNotes.end(),
                                                  [&note] (const juce::MPENote& held) { return held.noteID == note.noteID; });

            if (! alreadyHeld)
                appendIfRoom (monoNotes, note);

            auto& glideNote = layer->getGlide();

            // The first note sets the glide position at once; a note played over a held one glides
            // there from wherever the position is now.
            if (monoNotes.size() == 1)
                glideNote.setCurrentAndTargetValue ((float) key);
            else
                glideNote.setTargetValue ((float) key);

            // The fade must come before the start, or it would catch the new voices too.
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
            // Removes every entry of the key, since a key pressed twice was added twice.
            legatoNotes.erase (std::remove (legatoNotes.begin(), legatoNotes.end(), key), legatoNotes.end());

            // While keys remain, the pitch returns to the one pressed last. With 60, 64 and 67
            // held and the voice started at 60, releasing 67 changes the offset from +7 to +4.
            if (legatoNotes.empty())
                releaseAllVoices();
            else
                setLegatoOffsets (legatoNotes.back());

            break;
        }

        case QBVoiceMode::Mono:
        {
            // Remembered before the removal, so the code below can tell whether the newest note,
            // the one sounding, was released.
            const auto lastHeldId = monoNotes.empty() ? juce::uint16 (0) : monoNotes.back().noteID;
            const auto wasHolding = ! monoNotes.empty();

            // Walks backwards so that erasing does not shift entries still to be visited. The test
            // comes before the decrement takes effect, which keeps the unsigned index from passing
            // below 0 inside the loop.
            for (auto i = monoNotes.size(); i-- > 0;)
                if (monoNotes[i].noteID == note.noteID)
                    monoNotes.erase (monoNotes.begin() + (std::ptrdiff_t) i);

            releaseVoicesForNote (note);

            if (monoNotes.empty())
            {
                // Catches voices that belong to other identifiers, so nothing sounds on once no
                // key is held.
                releaseAllVoices();
                break;
            }

            const auto lastHeld = monoNotes.back();

            // A note restarts only when the end of the list has changed. With 60 then 64 held,
            // releasing 64 starts 60 again, while releasing 60 leaves 64 playing undisturbed.
            if (! wasHolding || lastHeld.noteID != lastHeldId)
                startNote (lastHeld);

            layer->getGlide().setTargetValue ((float) lastHeld.initialNote);
            break;
        }

        case QBVoiceMode::Poly:
        default:
            // Only voices with this note's identifier are released; other notes on the same key go
            // on.
            releaseVoicesForNote (note);
            break;
    }
}

// Bends the active voices to `key` and returns false if there were none, which tells `noteAdded`
// to start the note instead. The offset counts from the key the voice started with, not from the
// last target: a voice begun at 60 gets +4 for 64 and 0 for 60.
bool QBSamplerEngineMPE::setLegatoOffsets (int key)
{
    const juce::ScopedLock sl (voicesLock);
    auto retuned = false;

    for (auto* voice : voices)
    {
        auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice);

        if (samplerVoice == nullptr || ! samplerVoice->isActive() || samplerVoice->getSound() == nullptr)
            continue;

        // The offset lives in the sound, so voices that play the same sound share it.
        samplerVoice->getSound()->legatoOffset.store (key - (int) samplerVoice->getCurrentlyPlayingNote().initialNote);
        retuned = true;
    }

    return retuned;
}

void QBSamplerEngineMPE::showPlayedSounds (const juce::MPENote& note)
{
    // Relies on `scratch.played` still holding the result of the note-on's lookup, so it has to
    // run before that list is filled again.
    auto& list = *sounds;
    list.lightUpSound (note, false);

    if (list.getRoundRobinLayerCount() != 1)
    {
        // Read after `stepRoundRobin`, so it is the position this note plays.
        const auto position = (int) list.getRoundRobinPosition (note.initialNote & 127);
        list.getListeners().call (&QBSoundsManager::Listener::blinkRoundRobinLayer, position);
    }

    // Only the selected sound blinks, and only if it has more than one sample layer to tell apart.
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

    // The list moves to the sound's round-robin layer first, so the selection that follows lies in
    // the current layer.
    if (sound->getRoundRobinLayer() != list.getCurrentRoundRobinLayer())
        list.setCurrentRoundRobinLayer (sound->getRoundRobinLayer());

    list.setSelectSound (sound, false);
    list.getListeners().call ([] (QBSoundsManager::Listener& l) { l.soundsChanged(); });
}

bool QBSamplerEngineMPE::hasSoundingVoice() const noexcept
{
    // The voices are made with the engine and never replaced, so the array needs no lock.
    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<const QBSamplerVoiceMPE*> (voice); samplerVoice != nullptr && samplerVoice->playing)
            return true;

    return false;
}

void QBSamplerEngineMPE::retriggerModulationEngines()
{
    // The modulation engines belong to the manager, not to this layer, so a note here restarts
    // them for the other layers as well.
    for (int i = 0; i < QBManager::numModulationEngines; ++i)
        manager->getModulationEngine (i).retrigger();
}

//==============================================================================
void QBSamplerEngineMPE::startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note)
{
    // An inactive layer starts no voice, and the voice the caller found is left untouched. The
    // held-note lists have already taken the note by then, so they stay correct if the layer is
    // switched on while keys are down.
    if (! layer->isActive())
        return;

    QBSamplerEngineBase::startVoice (voice, sound, note);
}

void QBSamplerEngineMPE::releaseNoteDirectly (const juce::MPENote& note)
{
    // `noteReleased` changes the held-note lists and expects the note lock. This is the
    // counterpart of `startNoteDirectly`.
    const juce::ScopedLock heldNotes (noteLock);
    noteReleased (note);
}

void QBSamplerEngineMPE::allNotesOffForLayer (juce::uint8, juce::uint8 layerIndexToRelease)
{
    // Each layer's engine listens to the same MIDI manager, so calls for other layers are dropped
    // here.
    if (layerIndexToRelease != layerIndex)
        return;

    const juce::ScopedLock heldNotes (noteLock);
    // Clearing keeps the reserved storage, which `appendIfRoom` needs to go on accepting notes.
    // Voices are not touched here.
    legatoNotes.clear();
    monoNotes.clear();
}

void QBSamplerEngineMPE::resetToDefaults()
{
    // Voices stop and the sound list empties first, so the setters below have no sounds to copy
    // values into.
    QBSamplerEngineBase::resetToDefaults();

    // In all these calls the first flag passes the value to linked layers and the second says it
    // did not come from the host, so the host is told. A setting already at its default returns
    // early and reports nothing.
    setVoiceMode (QBVoiceMode::Poly, true, false);
    setGlide (0.0f, true, false);
    setTranspose (0, true, false);
    setFine (0.0f, true, false);
    setOctave (defaultOctave, true, false);
    setAttack (0.0f, true, false);
    setDecay (defaultDecay, true, false);
    setSustain (1.0f, true, false);
    setRelease (0.0f, true, false);
}

void QBSamplerEngineMPE::waitForLock()
{
    // Taking the lock and dropping it again returns only once whoever held it has finished.
    const juce::ScopedLock sl (lock);
}

//==============================================================================
void QBSamplerEngineMPE::setPreviewSelectedSound (bool on)
{
    // Setting the current state again does nothing, so listeners are not called either.
    if (on == previewActive.load())
        return;

    {
        const juce::ScopedLock heldNotes (noteLock);
        const juce::ScopedLock sl (lock);

        const auto editedLayer = juce::jlimit (0, QBManager::numLayers - 1, manager->getSoundEditorLayer());
        // The sound comes from the layer open in the editor, but this engine's voices play it.
        auto* sound = manager->getLayer (editedLayer).getSamplerEngine().getSounds().getSelectedSound();

        // With no sound selected, switching on changes nothing, and the call at the end tells
        // listeners that the preview is still off.
        if (sound != nullptr)
        {
            previewActive.store (on);

            const auto root = juce::jlimit (0, 127, sound->getRootNote());
            juce::MPENote note (1, root, juce::MPEValue::from14BitInt (previewVelocity14Bit), juce::MPEValue::centreValue(),
                                juce::MPEValue::centreValue(), juce::MPEValue::centreValue(), juce::MPENote::keyDown);
            // Built from the root note both times, so switching off finds the voice that switching
            // on started: root 60 gives 188 in both cases.
            note.noteID = (juce::uint16) (previewNoteIdOffset + root);
            note.totalPitchbendInSemitones = 0.0;   // the framework's constructor leaves it unset, and voices tune by it

            if (on)
            {
                if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (findFreeVoice (note, true)))
                {
                    sound->previewed.store (true);
                    startVoice (voice, sound, note);
                    // Set while the note lock is held, so the audio thread cannot render the voice
                    // before the callback is in place. It undoes the state when the preview ends
                    // by itself. The sound is captured as a plain pointer and must outlive the
                    // callback.
                    voice->onPreviewEnded = [this, sound]
                    {
                        sound->previewed.store (false);
                        previewActive.store (false);
                        listeners.call ([] (Listener& l) { l.previewSelectedSoundChanged (false); });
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

    // Called after the locks are released, so a slow listener does not hold up the audio thread.
    // The flag is read once, so all listeners get the same value.
    listeners.call ([previewing = previewActive.load()] (Listener& l) { l.previewSelectedSoundChanged (previewing); });
}

//==============================================================================
template <typename Value>
void QBSamplerEngineMPE::followLinkAndReport (void (QBSamplerEngineMPE::*setter) (Value, bool, bool), Value value,
                                              bool propagateToLinkedLayers, bool fromHost,
                                              QBExposedParameter* parameter, float normalisedValue)
{
    // The other layers are set with propagation off, which stops linked layers from calling each
    // other without end. They are also told the value did not come from the host, so each reports
    // its own parameter even when this layer's change did.
    if (propagateToLinkedLayers && layer->isLinked())
        for (int i = 0; i < QBManager::numLayers; ++i)
            if (auto& other = manager->getLayer (i); &other != layer && other.isLinked())
                (other.getSamplerEngine().*setter) (value, false, false);

    // A value from the host is not sent back to it. The parameter is null until its getter has
    // run, and a standalone program has no host to tell. Linked layers have already followed by
    // this point.
    if (fromHost || parameter == nullptr || QBProgramKind::isStandaloneProgram())
        return;

    manager->setExposedParameterValue (parameter, normalisedValue);
}

void QBSamplerEngineMPE::setVoiceMode (QBVoiceMode newMode, bool propagateToLinkedLayers, bool fromHost)
{
    // An unchanged mode ends here, which also keeps it from fading voices for nothing. While the
    // sound list is in preview mode the change is ignored.
    if (newMode == getVoiceMode() || sounds->previewMode)
        return;

    {
        // The note handlers read the mode and the held keys together, so both change under the
        // note lock.
        const juce::ScopedLock heldNotes (noteLock);
        const juce::ScopedLock sl (lock);
        voiceMode.store (newMode);
        legatoNotes.clear();   // keeps its storage
    }

    // Voices started under the old mode fade out, because the new mode's bookkeeping does not
    // cover them.
    fadeOutAllVoices();
    copyIntoSounds (&QBSamplerSound::voiceMode, newMode);

    listeners.call ([this] (Listener& l) { l.voiceModeChanged (this, getVoiceMode()); });
    followLinkAndReport (&QBSamplerEngineMPE::setVoiceMode, newMode, propagateToLinkedLayers, fromHost, voiceModeParameter,
                         QBParameterText::choiceCentre ((int) newMode, voiceModeStep));
}

void QBSamplerEngineMPE::setGlide (float newGlide, bool propagateToLinkedLayers, bool fromHost)
{
    // The comparison is exact, so a change of any size goes through and only the identical value
    // is dropped.
    if (newGlide == getGlideAmount() || sounds->previewMode)
        return;

    {
        const juce::ScopedLock sl (lock);
        glide.store (newGlide);
    }

    {
        // The layer advances its glide note on the audio thread under the note lock. The length is
        // computed only here, with the rate of this moment.
        const auto rate = getSampleRate() > 0.0 ? (float) getSampleRate() : fallbackEngineSampleRate;
        const juce::ScopedLock heldNotes (noteLock);
        // At 44100 Hz a full glide gives floor (1 x 0.002 x 44100) = 88 steps, and a glide of 0.01
        // gives floor (0.88) = 0. A later rate change does not alter the count until the glide is
        // set again.
        layer->getGlide().reset ((int) std::floor (newGlide * monoGlideFactor * rate));
    }

    copyIntoSounds (&QBSamplerSound::glide, (double) newGlide);
    // Voices already sounding are asked to work out their pitch again, now that the sounds hold
    // the new glide.
    updateVoicePitches();

    listeners.call ([this] (Listener& l) { l.glideChanged (this, getGlideAmount()); });
    followLinkAndReport (&QBSamplerEngineMPE::setGlide, newGlide, propagateToLinkedLayers, fromHost, glideParameter, newGlide);
}

void QBSamplerEngineMPE::setTranspose (int semitones, bool propagateToLinkedLayers, bool fromHost)
{
    if (semitones == getTranspose())
        return;

    {
        const juce::ScopedLock sl (lock);
        transpose.store (semitones);
    }

    copyIntoSounds (&QBSamplerSound::transpose, semitones);

    listeners.call ([this] (Listener& l) { l.transposeChanged (this, getTranspose()); });
    // Maps -12 to 12 onto 0 to 1, the inverse of the parameter's own conversion: 0 semitones is
    // 0.5 and 6 is 18 / 24 = 0.75.
    followLinkAndReport (&QBSamplerEngineMPE::setTranspose, semitones, propagateToLinkedLayers, fromHost, transposeParameter,
                         (float) (semitones + 12) / 24.0f);
}

void QBSamplerEngineMPE::setFine (float cents, bool propagateToLinkedLayers, bool fromHost)
{
    if (cents == getFine())
        return;

    {
        const juce::ScopedLock sl (lock);
        fine.store (cents);
    }

    copyIntoSounds (&QBSamplerSound::fine, cents);

    listeners.call ([this] (Listener& l) { l.fineChanged (this, getFine()); });
    // Maps -100 to 100 cents onto 0 to 1: 25 cents is 125 / 200 = 0.625.
    followLinkAndReport (&QBSamplerEngineMPE::setFine, cents, propagateToLinkedLayers, fromHost, fineParameter,
                         (cents + 100.0f) / 200.0f);
}

void QBSamplerEngineMPE::setOctave (int octaveIndex, bool propagateToLinkedLayers, bool fromHost)
{
    if (octaveIndex == getOctave())
        return;

    {
        const juce::ScopedLock sl (lock);
        octave.store (octaveIndex);
    }

    // The sounds get the value before listeners hear of it, so a listener that reads a sound sees
    // the new octave.
    copyIntoSounds (&QBSamplerSound::octaveIndex, octaveIndex);

    listeners.call ([this] (Listener& l) { l.octaveChanged (this, getOctave()); });
    // The band's centre, not index / 5: the host maps it back by truncation, and 3 / 5 / 0.2
    // truncates to 2 in single precision.
    followLinkAndReport (&QBSamplerEngineMPE::setOctave, octaveIndex, propagateToLinkedLayers, fromHost, octaveParameter,
                         QBParameterText::choiceCentre (octaveIndex, octaveStep));
}

// The common part of the four envelope setters. False means the value was already set, and the
// caller then skips listeners, linked layers and host alike.
bool QBSamplerEngineMPE::storeEnvelopeSetting (std::atomic<float>& setting, float value)
{
    if (value == setting.load())
        return false;

    {
        const juce::ScopedLock sl (lock);
        setting.store (value);
    }

    // Recalculates all four stages from the stored settings and copies them into every voice, so
    // sounding notes change as well.
    updateEnvelope();
    return true;
}

void QBSamplerEngineMPE::setAttack (float value, bool propagateToLinkedLayers, bool fromHost)
{
    if (! storeEnvelopeSetting (attack, value))
        return;

    listeners.call ([this] (Listener& l) { l.attackChanged (this, attack.load()); });
    // Envelope settings already run from 0 to 1, so the value doubles as the normalised one for
    // the host. The other three setters do the same.
    followLinkAndReport (&QBSamplerEngineMPE::setAttack, value, propagateToLinkedLayers, fromHost, attackParameter, value);
}

void QBSamplerEngineMPE::setDecay (float value, bool propagateToLinkedLayers, bool fromHost)
{
    // The stored value stays the 0 to 1 setting; only the envelope made from it is in seconds.
    if (! storeEnvelopeSetting (decay, value))
        return;

    listeners.call ([this] (Listener& l) { l.decayChanged (this, decay.load()); });
    followLinkAndReport (&QBSamplerEngineMPE::setDecay, value, propagateToLinkedLayers, fromHost, decayParameter, value);
}

void QBSamplerEngineMPE::setSustain (float value, bool propagateToLinkedLayers, bool fromHost)
{
    // Sustain is a level rather than a time, so the value reaches the voices without conversion.
    if (! storeEnvelopeSetting (sustain, value))
        return;

    listeners.call ([this] (Listener& l) { l.sustainChanged (this, sustain.load()); });
    followLinkAndReport (&QBSamplerEngineMPE::setSustain, value, propagateToLinkedLayers, fromHost, sustainParameter, value);
}

void QBSamplerEngineMPE::setRelease (float value, bool propagateToLinkedLayers, bool fromHost)
{
    // A release of 0 still gives the voices a 10 ms fade after the conversion in `updateEnvelope`.
    if (! storeEnvelopeSetting (release, value))
        return;

    listeners.call ([this] (Listener& l) { l.releaseChanged (this, release.load()); });
    followLinkAndReport (&QBSamplerEngineMPE::setRelease, value, propagateToLinkedLayers, fromHost, releaseParameter, value);
}

void QBSamplerEngineMPE::applySettingsToSounds()
{
    // A setter reaches only the sounds in the list at that moment, so sounds that join later need
    // this full pass. The preview-mode test of `setGlide` and `setVoiceMode` does not apply here,
    // since the values are copied directly.
    copyIntoSounds (&QBSamplerSound::glide, (double) getGlideAmount());
    copyIntoSounds (&QBSamplerSound::transpose, getTranspose());
    copyIntoSounds (&QBSamplerSound::fine, getFine());
    copyIntoSounds (&QBSamplerSound::octaveIndex, getOctave());
    copyIntoSounds (&QBSamplerSound::voiceMode, getVoiceMode());
    updateEnvelope();
    // Adds stretchers if the list now holds a repitching sound.
    QBSamplerEngineBase::applySettingsToSounds();
}

template <typename Field, typename Value>
void QBSamplerEngineMPE::copyIntoSounds (std::atomic<Field> QBSamplerSound::* field, Value value)
{
    // Host automation calls the setters on the audio thread, so the walk takes the note lock
    // (under which the list is swapped) rather than the list's own lock, which the message thread
    // holds while it opens sample files.
    const juce::ScopedLock heldNotes (noteLock);

    for (auto* sound : sounds->getSounds())
    {
        // A sound that already has the value is passed over without taking its lock. The cast
        // makes the comparison in the field's own type.
        if ((sound->*field).load() == (Field) value)
            continue;

        // Taken inside the note lock, so code that holds a sound's lock must not wait for the note
        // lock.
        const juce::ScopedLock sl (sound->lock);
        (sound->*field).store ((Field) value);
    }
}

void QBSamplerEngineMPE::updateVoicePitches()
{
    // The note lock keeps the voices' sounds from being swapped during the walk. Voices are asked
    // whether or not they are active.
    const juce::ScopedLock heldNotes (noteLock);
    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
        if (auto* samplerVoice = dynamic_cast<QBSamplerVoiceMPE*> (voice))
            samplerVoice->updatePitch();
}

//==============================================================================
void QBSamplerEngineMPE::setKeyboardRangeMin (int key)
{
    {
        const juce::ScopedLock sl (lock);
        keyboardRangeMin.store (key);

        // A minimum above the maximum pushes the maximum along, so the range never turns inside
        // out: 36 to 60 with a new minimum of 72 becomes 72 to 72.
        if (keyboardRangeMax.load() < key)
            keyboardRangeMax.store (key);
    }

    listeners.call ([this] (Listener& l) { l.keyboardRangeChanged (this); });
}

void QBSamplerEngineMPE::setKeyboardRangeMax (int key)
{
    {
        const juce::ScopedLock sl (lock);
        keyboardRangeMax.store (key);

        // The mirror case: 36 to 60 with a new maximum of 24 becomes 24 to 24.
        if (key < keyboardRangeMin.load())
            keyboardRangeMin.store (key);
    }

    listeners.call ([this] (Listener& l) { l.keyboardRangeChanged (this); });
}

//==============================================================================
juce::MemoryBlock QBSamplerEngineMPE::getSettingsBlock() const
{
    // The layout is the voice mode in byte 0, then eight 4-byte fields from offset 1, the last
    // filling bytes 29 to 32. `applySettingsBlock` reads the same offsets, so moving a field
    // changes the meaning of settings already saved.
    juce::uint8 bytes[settingsBlockSize] {};
    bytes[0] = (juce::uint8) getVoiceMode();

    const auto put = [&bytes] (int offset, juce::uint32 bits)
    {
        // Stored little-endian on every machine. The copy goes through `memcpy` because offsets
        // such as 1 and 5 are not aligned for a 32-bit access.
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + offset, &bits, 4);
    };

    put (1, std::bit_cast<juce::uint32> (getGlideAmount()));
    // The cast keeps the bit pattern of negative numbers, so -5 comes back as -5 when read as a
    // signed value.
    put (5, (juce::uint32) getTranspose());
    put (9, std::bit_cast<juce::uint32> (getFine()));
    put (13, (juce::uint32) getOctave());
    put (17, std::bit_cast<juce::uint32> (attack.load()));
    put (21, std::bit_cast<juce::uint32> (decay.load()));
    put (25, std::bit_cast<juce::uint32> (sustain.load()));
    put (29, std::bit_cast<juce::uint32> (release.load()));

    return { bytes, sizeof (bytes) };
}

void QBSamplerEngineMPE::applySettingsBlock (const juce::MemoryBlock& block)
{
    // A field that a short block does not fully contain reads as 0: only whole fields are copied
    // (the voice mode's byte, then 4-byte fields from offset 1).
    const auto available = juce::jmin (block.getSize(), (size_t) settingsBlockSize);
    // The integer division drops a partial field: 12 bytes give 1 + 11 / 4 * 4 = 9, so the mode,
    // glide and transpose are read and the last 3 bytes are ignored.
    const auto wholeFields = available < 1 ? (size_t) 0 : 1 + (available - 1) / 4 * 4;
    juce::uint8 bytes[settingsBlockSize] {};

    if (wholeFields > 0)    // an empty block's data is null, which memcpy may not be given
        std::memcpy (bytes, block.getData(), wholeFields);

    const auto intAt = [&bytes] (int offset) { return (juce::int32) juce::ByteOrder::littleEndianInt (bytes + offset); };
    const auto floatAt = [&bytes] (int offset) { return std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes + offset)); };

    // A mode byte above 2 is read as Poly. Every field goes through its setter, so sounds,
    // listeners, linked layers and the host follow as if the user had made the change.
    setVoiceMode ((QBVoiceMode) juce::jmin ((int) bytes[0], (int) QBVoiceMode::Poly), true, false);
    setGlide (heldWithin (floatAt (1), 0.0f, 1.0f), true, false);
    setTranspose (juce::jlimit (-12, 12, intAt (5)), true, false);
    setFine (heldWithin (floatAt (9), -100.0f, 100.0f), true, false);
    // Limited because the octave is an index. A missing field gives index 0, the lowest choice,
    // not the default octave.
    setOctave (juce::jlimit (0, numOctaves - 1, intAt (13)), true, false);
    setAttack (heldWithin (floatAt (17), 0.0f, 1.0f), true, false);
    setDecay (heldWithin (floatAt (21), 0.0f, 1.0f), true, false);
    setSustain (heldWithin (floatAt (25), 0.0f, 1.0f), true, false);
    setRelease (heldWithin (floatAt (29), 0.0f, 1.0f), true, false);
}

void QBSamplerEngineMPE::saveToXml (juce::XmlElement& layerElement) const
{
    layerElement.setAttribute ("settings", QBStoredBlock::encode (getSettingsBlock()));

    // Sounds of a named group that nobody changed are represented by the group's name alone.
    const auto& groups = manager->getLibraryManager().getGroupManager();

    // An empty list writes no "Sounds" element, so loading it goes by the group name instead.
    if (sounds->getNumSounds() > 0 && (groups.getGroupName (layerIndex).isEmpty() || groups.isGroupTouched (layerIndex)))
        sounds->saveToXml (layerElement.createNewChildElement ("Sounds"));
}

void QBSamplerEngineMPE::loadFromXml (const juce::XmlElement& layerElement, const juce::String& groupName)
{
    juce::MemoryBlock block;

    // Settings that do not decode are skipped and the layer keeps those it has; the sounds still
    // load.
    if (QBStoredBlock::decode (layerElement.getStringAttribute ("settings"), block))
        applySettingsBlock (block);

    auto& groups = manager->getLibraryManager().getGroupManager();

    // Sounds stored in the element take precedence: they are loaded as they stand, and the group
    // contributes only its name.
    if (auto* soundsElement = layerElement.getChildByName ("Sounds"))
    {
        sounds->loadFromXml (soundsElement, {});
        groups.setGroupName (groupName, layerIndex, true);
        return;
    }

    // A layer whose group cannot be loaded, or that names none, ends as an empty list that has
    // finished loading, so whoever waits for the layers to load hears of it.
    if (! groups.loadGroupWithName (groupName, layerIndex))
    {
        sounds->clearSounds();
        sounds->allSoundsLoaded();
    }
}

void QBSamplerEngineMPE::saveSoundListToXml (juce::XmlElement& listElement) const
{
    // Only the sounds are written, without the layer's settings or its group name.
    sounds->saveToXml (&listElement);
}

void QBSamplerEngineMPE::loadSoundListFromXml (const juce::XmlElement& listElement)
{
    // Replaces the sounds while the layer's own settings and group name stay as they are here.
    sounds->loadFromXml (&listElement, {});
}

//==============================================================================
QBExposedParameter* QBSamplerEngineMPE::makePercentParameter (const juce::String& name, float defaultValue,
                                                              void (QBSamplerEngineMPE::*setter) (float, bool, bool),
                                                              const std::atomic<float>& setting)
{
    QBExposedParameter::Description description;
    description.name = name + " " + juce::String (layerIndex + 1);
    // 101 steps put one step on each whole percent from 0 to 100.
    description.numSteps = 101;
    description.defaultValue = defaultValue;
    // The last flag marks the value as coming from the host, so the setter does not report it
    // back. The callbacks capture this engine and one of its fields, so the engine must outlive
    // the parameter.
    description.setValue = [this, setter] (float v) { (this->*setter) (v, true, true); };
    description.getValue = [&setting] { return setting.load(); };
    description.getText = [] (float v, int) { return percentText (v); };
    description.getValueForText = [&setting] (const juce::String& text)
    {
        // A typed 42 becomes 0.42 and 150 is held at 1. Text without a number gives the current
        // setting, so a typing mistake changes nothing.
        const auto number = QBParameterText::readNumber (text);
        return number.has_value() ? juce::jlimit (0.0f, 1.0f, (float) (*number / 100.0)) : setting.load();
    };
    return new QBExposedParameter (std::move (description));
}

QBExposedParameter* QBSamplerEngineMPE::getVoiceModeParameter()
{
    QBExposedParameter::Description description;
    description.name = "VOICE MODE " + juce::String (layerIndex + 1);
    description.numSteps = 3;
    // The mode is represented by the middle of its band, so a small rounding error on the host's
    // side still maps back to the same mode.
    description.defaultValue = QBParameterText::choiceCentre ((int) QBVoiceMode::Poly, voiceModeStep);
    description.setValue = [this] (float v)
    {
        setVoiceMode ((QBVoiceMode) QBParameterText::choiceIndex (v, voiceModeStep, 3), true, true);
    };
    description.getValue = [this] { return QBParameterText::choiceCentre ((int) getVoiceMode(), voiceModeStep); };
    description.getText = [] (float v, int) { return voiceModeNames[QBParameterText::choiceIndex (v, voiceModeStep, 3)]; };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto index = QBParameterText::readChoice (text, voiceModeNames);
        // Text that matches no mode name keeps the current mode.
        return QBParameterText::choiceCentre (index.value_or ((int) getVoiceMode()), voiceModeStep);
    };
    // Remembered because `setVoiceMode` reports through this pointer; before this call it tells
    // the host nothing. A second call would make another parameter and report to that one only.
    voiceModeParameter = new QBExposedParameter (std::move (description));
    return voiceModeParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getGlideParameter()
{
    // The setter and the field it writes are passed as a pair, so the parameter reads back what it
    // has set.
    glideParameter = makePercentParameter ("GLIDE LAYER", 0.0f, &QBSamplerEngineMPE::setGlide, glide);
    return glideParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getTransposeParameter()
{
    QBExposedParameter::Description description;
    description.name = "TRANSPOSE LAYER " + juce::String (layerIndex + 1);
    // 25 steps, one for each semitone from -12 to 12.
    description.numSteps = 25;
    description.defaultValue = 0.5f;
    // Rounded to the nearest semitone: 0.75 gives -12 + 18 = 6.
    description.setValue = [this] (float v) { setTranspose (juce::roundToInt (-12.0f + 24.0f * v), true, true); };
    description.getValue = [this] { return (float) (getTranspose() + 12) / 24.0f; };
    description.getText = [] (float v, int) { return juce::String (juce::roundToInt (-12.0f + 24.0f * v)); };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        // A typed 30 is held at 12. A fraction survives here and is rounded on the way in: 3.4
        // becomes 15.4 / 24, which `setValue` turns into 3.
        const auto semitones = number.has_value() ? juce::jlimit (-12.0, 12.0, *number) : (double) getTranspose();
        return (float) (semitones + 12.0) / 24.0f;
    };
    transposeParameter = new QBExposedParameter (std::move (description));
    return transposeParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getFineParameter()
{
    QBExposedParameter::Description description;
    description.name = "FINE LAYER " + juce::String (layerIndex + 1);
    // 101 steps over 200 cents make one step 2 cents wide.
    description.numSteps = 101;
    description.defaultValue = 0.5f;
    description.setValue = [this] (float v)
    {
        // The value this engine reported comes back when the editor moves the parameter; mapping
        // it again could land a rounding step away and copy that to the linked layers.
        if (v != (getFine() + 100.0f) / 200.0f)
            setFine (-100.0f + 200.0f * v, true, true);
    };
    // Must stay the same expression as in `setValue` above, which compares for exact equality.
    description.getValue = [this] { return (getFine() + 100.0f) / 200.0f; };
    description.getText = [] (float v, int) { return juce::String (juce::roundToInt (-100.0f + 200.0f * v)); };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        // Not rounded, so a typed 12.5 becomes 112.5 / 200 = 0.5625 and is set as 12.5 cents; only
        // the displayed text shows whole cents.
        const auto cents = number.has_value() ? (float) juce::jlimit (-100.0, 100.0, *number) : getFine();
        return (cents + 100.0f) / 200.0f;
    };
    fineParameter = new QBExposedParameter (std::move (description));
    return fineParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getOctaveParameter()
{
    QBExposedParameter::Description description;
    description.name = "OCTAVE LAYER" + juce::String (layerIndex + 1);
    description.numSteps = numOctaves;
    description.defaultValue = QBParameterText::choiceCentre (defaultOctave, octaveStep);
    // The index is found by band, so any value inside an octave's band selects that octave.
    description.setValue = [this] (float v) { setOctave (QBParameterText::choiceIndex (v, octaveStep, numOctaves), true, true); };
    description.getValue = [this] { return QBParameterText::choiceCentre (getOctave(), octaveStep); };
    description.getText = [] (float v, int) { return QBChoiceLists::transposeStepNames[QBParameterText::choiceIndex (v, octaveStep, numOctaves)]; };
    description.getValueForText = [this] (const juce::String& text)
    {
        // A leading plus sign is removed before the lookup, so "+1" and "1" are read alike.
        // Unknown text keeps the current octave.
        const auto index = QBParameterText::readChoice (text.trim().trimCharactersAtStart ("+"), QBChoiceLists::transposeStepNames);
        return QBParameterText::choiceCentre (index.value_or (getOctave()), octaveStep);
    };
    octaveParameter = new QBExposedParameter (std::move (description));
    return octaveParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getAttackParameter()
{
    // The default of 0 matches `resetToDefaults`, as do the defaults of the three parameters
    // below; change them together, or the host's reset and the layer's would disagree.
    attackParameter = makePercentParameter ("ATTACK LAYER", 0.0f, &QBSamplerEngineMPE::setAttack, attack);
    return attackParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getDecayParameter()
{
    // Shown as a percentage of the setting's range, not as a time.
    decayParameter = makePercentParameter ("DECAY LAYER", defaultDecay, &QBSamplerEngineMPE::setDecay, decay);
    return decayParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getSustainParameter()
{
    // Full level by default, so a held note stays at its peak after the decay stage.
    sustainParameter = makePercentParameter ("SUSTAIN LAYER", 1.0f, &QBSamplerEngineMPE::setSustain, sustain);
    return sustainParameter;
}

QBExposedParameter* QBSamplerEngineMPE::getReleaseParameter()
{
    // At 100% the voices get a release of 19.99 + 0.01 = 20 s.
    releaseParameter = makePercentParameter ("RELEASE LAYER", 0.0f, &QBSamplerEngineMPE::setRelease, release);
    return releaseParameter;
}
