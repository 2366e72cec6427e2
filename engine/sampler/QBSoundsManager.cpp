#include "engine/sampler/QBSoundsManager.h"

#include "core/QBManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    int sevenBitVelocity (const juce::MPENote& note) noexcept
    {
        return note.noteOnVelocity.as14BitInt() >> 7;
    }
}

QBSoundsManager::QBSoundsManager (QBManager& owner, QBSamplerEngineBase& owningEngine)
    : manager (owner),
      engine (owningEngine),
      layerIndex (owningEngine.getLayerIndex())
{
    resetRoundRobinPositions();
}

QBSoundsManager::~QBSoundsManager()
{
    selectedSound.store (nullptr);
}

void QBSoundsManager::resetRoundRobinPositions() noexcept
{
    for (auto& position : roundRobinPositions)
        position.store (noPosition, std::memory_order_relaxed);
}

//==============================================================================
void QBSoundsManager::findSoundsForNote (const juce::MPENote& note, bool ignoreVelocity, std::vector<QBSamplerSound*>& result) const
{
    result.clear();

    const auto key = (int) note.initialNote;
    const auto position = (int) getRoundRobinPosition (key & 127);
    const auto velocity = sevenBitVelocity (note);

    for (auto* sound : sounds)
    {
        if (sound->coversKey (key)
            && sound->getRoundRobinLayer() == position
            && (ignoreVelocity || sound->coversVelocity (velocity))
            && result.size() < result.capacity())
        {
            result.push_back (sound);
        }
    }
}

QBSamplerSound* QBSoundsManager::findFirstSoundForNote (const juce::MPENote& note) const
{
    const auto key = (int) note.initialNote;
    const auto position = (int) getRoundRobinPosition (key & 127);
    const auto velocity = sevenBitVelocity (note);

    for (auto* sound : sounds)
        if (sound->coversKey (key) && sound->getRoundRobinLayer() == position && sound->coversVelocity (velocity))
            return sound;

    return nullptr;
}

void QBSoundsManager::lightUpSound (const juce::MPENote& note, bool released)
{
    if (! manager.isSoundEditorVisible())
        return;

    const auto key = (int) note.initialNote;
    const auto velocity = sevenBitVelocity (note);

    for (auto* sound : sounds)
    {
        if (sound->coversKey (key) && sound->coversVelocity (velocity))
        {
            const auto count = sound->litUpCount.load (std::memory_order_relaxed);
            sound->litUpCount.store (released ? juce::jmax (0, count - 1) : count + 1, std::memory_order_relaxed);
        }

        sound->litUp.store (sound->litUpCount.load (std::memory_order_relaxed) > 0, std::memory_order_relaxed);
    }

    listeners.call ([] (Listener& l) { l.soundLitUp(); });
}

//==============================================================================
void QBSoundsManager::publishSounds (juce::ReferenceCountedArray<QBSamplerSound>& newSounds)
{
    // Allocations happen here, outside the note lock.
    auto scratch = QBSamplerEngineBase::NoteScratch (newSounds.size());

    {
        const juce::ScopedLock heldNotes (engine.getNoteLock());

        engine.stopVoicesPlayingSoundsOutside (newSounds);

        if (auto* selected = selectedSound.load(); selected != nullptr && ! newSounds.contains (selected))
            selectedSound.store (nullptr);

        sounds.swapWith (newSounds);
        engine.swapNoteScratch (scratch);
    }
}

void QBSoundsManager::addSound (QBSamplerSound::Ptr sound)
{
    if (sound == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    auto newSounds = sounds;
    newSounds.add (sound);
    publishSounds (newSounds);
}

void QBSoundsManager::removeSound (QBSamplerSound* sound)
{
    const juce::ScopedLock sl (lock);

    if (! sounds.contains (sound))
        return;

    auto newSounds = sounds;
    newSounds.removeObject (sound);
    publishSounds (newSounds);
}

void QBSoundsManager::replaceSounds (juce::ReferenceCountedArray<QBSamplerSound> newSounds)
{
    const juce::ScopedLock sl (lock);
    publishSounds (newSounds);
}

void QBSoundsManager::clearSounds()
{
    const juce::ScopedLock sl (lock);

    stopPreview();
    selectedSound.store (nullptr);

    for (auto* sound : sounds)
        sound->selected.store (false);

    listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });

    rrLayers.store (1);
    currentRoundRobinLayer.store (0);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });

    juce::ReferenceCountedArray<QBSamplerSound> empty;
    publishSounds (empty);
    empty.clear();   // the old sounds go here, on the message thread

    manager.updateKeysWithSoundAttached();
    listeners.call ([this] (Listener& l) { l.soundsRemoved (false, layerIndex); });
}

//==============================================================================
void QBSoundsManager::addRoundRobinLayer()
{
    const auto count = rrLayers.load();

    if (count >= maxRoundRobinLayers)
        return;

    rrLayers.store (count + 1);

    if (count != currentRoundRobinLayer.load())
        unSelectAllSounds();

    currentRoundRobinLayer.store (count);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
    manager.getLibraryManager().getGroupManager().setGroupTouched (layerIndex);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
}

void QBSoundsManager::setCurrentRoundRobinLayer (int layer)
{
    if (layer != currentRoundRobinLayer.load())
        unSelectAllSounds();

    currentRoundRobinLayer.store (layer);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
}

//==============================================================================
void QBSoundsManager::stopPreview()
{
    const auto editedLayer = manager.getSoundEditorLayer();

    if (editedLayer >= 0 && editedLayer < QBManager::numLayers)
        manager.getLayer (editedLayer).getSamplerEngine().setPreviewSelectedSound (false);
}

void QBSoundsManager::setSelectSound (QBSamplerSound* sound, bool toggle)
{
    stopPreview();

    if (toggle)
    {
        selectedSound.store (nullptr);

        if (sound != nullptr)
        {
            const juce::ScopedLock sl (sound->lock);
            sound->selected.store (! sound->selected.load());
        }
    }
    else
    {
        selectedSound.store (sound);

        for (auto* s : sounds)
            s->selected.store (s == sound);
    }

    listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });
}

void QBSoundsManager::unSelectAllSounds()
{
    stopPreview();

    for (auto* sound : sounds)
    {
        const juce::ScopedLock sl (sound->lock);
        sound->selected.store (false);
    }

    selectedSound.store (nullptr);
    listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });
}
