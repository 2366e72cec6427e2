/*
 * Owns the sounds of one layer and carries out loading, removal, selection, editing and storing. A
 * change to the list builds a new array under the list lock, and publishSounds swaps it in under
 * the engine's note lock, so the audio side sees the old list or the new one and nothing in
 * between. The setters write into the sounds and then tell the listeners. Selection lives in two
 * places, a flag in each sound and the selectedSound pointer, and the two are kept in step here.
 * The list lock is taken before the note lock, and that order must hold to avoid a deadlock.
 */
#include "engine/sampler/QBSoundsManager.h"

#include "core/QBManager.h"
#include "core/QBStoredPath.h"
#include "core/qbr/ThreadPool.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <limits>

namespace
{
    constexpr float largestLoopCrossfade = 0.5f;
    // The same limits the settings block is read with, so a speed set here comes back unchanged
    // after storing.
    constexpr double slowestSpeedFactor = 0.25, fastestSpeedFactor = 4.0;

    // Drops the low seven of the 14 bits to reach the 0 to 127 scale of the velocity ranges: 8192
    // becomes 64 and 16383 becomes 127.
    int sevenBitVelocity (const juce::MPENote& note) noexcept
    {
        return note.noteOnVelocity.as14BitInt() >> 7;
    }

    // The counter is shared by the whole process and atomic, so lists made on different threads
    // still get different names. The destructor relies on that when it picks its own jobs out of
    // the shared pool by name.
    juce::String makeJobName()
    {
        static std::atomic<int> lists { 0 };
        return "sound-list-" + juce::String (++lists);
    }

    // Load and store are two steps, so the callers here hold the sound's lock to keep other
    // writers that take it from coming in between.
    template <typename Value>
    void storeIfDifferent (std::atomic<Value>& field, Value value)
    {
        if (field.load() != value)
            field.store (value);
    }

    /** A stored integer read like the C library's atoi: leading white space, a sign, then the
        digits up to the first other character; none reads as 0. Held within 32 bits. */
    int readInteger (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const auto negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        juce::int64 value = 0;

        // The value sticks at 2147483648, one past the largest int. The multiplication therefore
        // cannot overflow 64 bits however many digits follow, and a negative number can still
        // reach the smallest int.
        for (; p.isDigit(); ++p)
            value = juce::jmin ((juce::int64) std::numeric_limits<int>::max() + 1, value * 10 + (*p - '0'));

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                                   negative ? -value : value);
    }

    /** The number at the end of an attribute name ("f12" gives 12, "f" gives 0). */
    int trailingIndex (const juce::String& name)
    {
        auto start = name.length();

        while (start > 0 && juce::CharacterFunctions::isDigit (name[start - 1]))
            --start;

        return readInteger (name.substring (start));
    }

    /** The path text of a sample as the list stores it. */
    juce::String storedPathOf (const QBSampleLocation& location, const juce::File& libraryFolder)
    {
        const auto stored = QBStoredPath::toStoredInFolder (location.file, libraryFolder);
        // Archive path and entry name become one string with a slash between them, and loadFromXml
        // passes that whole text to resolveSamplePath.
        return location.isArchived() ? stored + "/" + location.entryName : stored;
    }

    /** The file name, with extension, of a sample layer: an archived one is named by its entry. */
    juce::String sampleFileName (const QBSampleLocation& location)
    {
        // An entry name without a slash is returned whole.
        if (location.isArchived())
            return location.entryName.fromLastOccurrenceOf ("/", false, false);

        return location.file.getFileName();
    }
}

// Checks the loaded layers one by one, and a single one that is too long refuses the sound. A
// layer with no valid rate is refused before the division. 441000 frames at 44100 Hz count as 10
// seconds, and a length of exactly longestRepitchedSeconds still fits. A sound with no loaded
// layer passes.
bool QBSoundsManager::fitsRepitching (const QBSamplerSound& sound)
{
    for (int i = 0; i < sound.getNumLoadedSampleLayers(); ++i)
    {
        const auto& layer = sound.getSampleLayer (i);

        if (layer.getSampleRate() <= 0.0
            || (double) layer.getLengthInFrames() / layer.getSampleRate() > longestRepitchedSeconds)
            return false;
    }

    return true;
}

QBSoundsManager::QBSoundsManager (QBManager& owner, QBSamplerEngineBase& owningEngine)
    : manager (owner),
      engine (owningEngine),
      formatManager (owner.getFormatManager()),
      layerIndex (owningEngine.getLayerIndex()),
      jobName (makeJobName())
{
    resetRoundRobinPositions();
    sampleFileWildcard = formatManager.getWildcardForAllFormats();
}

// The order matters: first popup answers and the pending update are cut off, then the jobs are
// removed, and the sounds go last, since all of those may still reach for them.
QBSoundsManager::~QBSoundsManager()
{
    *aliveToken = false;
    cancelPendingUpdate();

    // Only this list's own jobs: the pool is shared by every instance in the process.
    qbr::ThreadPool::JobSelectorByName ownJobs (jobName);
    manager.getThreadPool().removeAllJobs (true, jobShutdownWaitMs, &ownJobs);

    // A sound kept alive elsewhere must not keep a thumbnail whose cache goes with this list.
    for (auto* sound : sounds)
        sound->releaseThumbnail();

    // This is a plain pointer that keeps nothing alive, so it is cleared before the list lets go
    // of its sounds.
    selectedSound.store (nullptr);
    sounds.clear();
}

// Relaxed order is enough because a position stands alone and announces no other data.
void QBSoundsManager::resetRoundRobinPositions() noexcept
{
    for (auto& position : roundRobinPositions)
        position.store (noPosition, std::memory_order_relaxed);
}

//==============================================================================
void QBSoundsManager::findSoundsForNote (const juce::MPENote& note, bool ignoreVelocity, std::vector<QBSamplerSound*>& result) const
{
    // Clearing keeps the capacity, and the capacity is the limit for the search below.
    result.clear();

    const auto key = (int) note.initialNote;
    // The mask keeps the index within the 128 keys.
    const auto position = (int) getRoundRobinPosition (key & 127);
    const auto velocity = sevenBitVelocity (note);

    for (auto* sound : sounds)
    {
        // The result is filled only as far as the capacity it came with, so push_back cannot
        // allocate while a note starts. With room for 8 and 10 matching sounds, the last 2 in list
        // order are left out. publishSounds makes the engine's scratch for the size of the new
        // list for this reason.
        if (sound->coversKey (key)
            && sound->getRoundRobinLayer() == position
            && (ignoreVelocity || sound->coversVelocity (velocity))
            && result.size() < result.capacity())
        {
            result.push_back (sound);
        }
    }
}

// Returns the first match in list order, or nullptr if no sound fits the key, its round robin
// position and the velocity. Unlike findSoundsForNote, it cannot be told to ignore the velocity.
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

// Counts held notes per sound instead of setting a flag, so a sound with two held notes stays lit
// until both are released. Nothing is counted while the editor is hidden, so a release may arrive
// whose press was missed; the floor of 0 keeps such a release from making the count negative. The
// round robin layer plays no part here.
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

        // Done for sounds outside the note's range too, so the flag follows the count whatever
        // happened before.
        sound->litUp.store (sound->litUpCount.load (std::memory_order_relaxed) > 0, std::memory_order_relaxed);
    }

    listeners.call ([] (Listener& l) { l.soundLitUp(); });
}

//==============================================================================
void QBSoundsManager::publishSounds (juce::ReferenceCountedArray<QBSamplerSound>& newSounds,
                                     const std::function<void()>& whileLocked)
{
    // Allocations happen here, outside the note lock.
    auto scratch = QBSamplerEngineBase::NoteScratch (newSounds.size());

    {
        // The callers already hold the list lock, and the note lock nests inside it.
        const juce::ScopedLock heldNotes (engine.getNoteLock());

        // Voices on sounds that are about to leave are stopped while the old list still holds
        // those sounds.
        engine.stopVoicesPlayingSoundsOutside (newSounds);

        if (auto* selected = selectedSound.load(); selected != nullptr && ! newSounds.contains (selected))
            selectedSound.store (nullptr);

        // After the swap newSounds holds the former list. The caller lets it go once the note lock
        // is free, so a sound that is dropped is not destroyed while the audio thread waits.
        sounds.swapWith (newSounds);
        engine.swapNoteScratch (scratch);

        // The callback finds the new list in place. removeRoundRobinLayer uses this to renumber
        // its sounds in the same step as the swap.
        if (whileLocked)
            whileLocked();
    }
}

void QBSoundsManager::addSound (QBSamplerSound::Ptr sound)
{
    if (sound == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    // Copying the array adds a reference per sound and copies no sample data. Notes go on reading
    // the old array until publishSounds swaps the two.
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

// The array comes by value, so after the swap the former list sits in this parameter and is
// released on the way out, after the note lock.
void QBSoundsManager::replaceSounds (juce::ReferenceCountedArray<QBSamplerSound> newSounds)
{
    const juce::ScopedLock sl (lock);
    publishSounds (newSounds);
}

//==============================================================================
void QBSoundsManager::applySettings (QBSamplerSound& sound, const QBSoundSettings& s) const
{
    sound.setStartPosition (s.start);
    sound.setEndPosition (s.end);
    // The switch goes before the loop points, because it decides whether they mean fractions or
    // beats. The stored points are written last and so stand as they are.
    sound.setLoopPositionSync (s.loopPositionSync != 0);
    sound.setLoopStart (s.loopStart);
    sound.setLoopEnd (s.loopEnd);

    {
        const juce::ScopedLock sl (sound.lock);
        storeIfDifferent (sound.fadeIn, s.fadeIn);
        storeIfDifferent (sound.fadeOut, s.fadeOut);
        storeIfDifferent (sound.loop, s.loop != 0);
        storeIfDifferent (sound.pingPong, s.pingPong != 0);
        storeIfDifferent (sound.loopCrossfade, juce::jlimit (0.0f, largestLoopCrossfade, s.loopCrossfade));
        storeIfDifferent (sound.reverse, s.reverse != 0);
        storeIfDifferent (sound.volume, s.volume);
        storeIfDifferent (sound.pan, s.pan);
        storeIfDifferent (sound.tune, s.tune);
    }

    sound.setRootNote (s.rootNote);
    sound.setKeyRange (s.keyRangeLow, s.keyRangeHigh);
    applyVelocityRule (sound, s.velocityRangeLow, s.velocityRangeHigh);

    const juce::ScopedLock sl (sound.lock);

    // Mode 1 is dropped without a message for a sound that does not fit it, and the sound keeps
    // the mode it had. This check reads the loaded layers, so they must be in place before the
    // settings are applied.
    if (s.repitchMode != 1 || QBSoundsManager::fitsRepitching (sound))
        storeIfDifferent (sound.repitchMode, s.repitchMode);

    storeIfDifferent (sound.formantMode, s.formantMode);
    storeIfDifferent (sound.tempoSync, s.tempoSync != 0);
    storeIfDifferent (sound.speedFactor, juce::jlimit (slowestSpeedFactor, fastestSpeedFactor, s.speedFactor));
}

// Limits each requested end against the opposite end the sound has now, keeping
// minimumVelocitySpan between them, and not against the other requested end. A low below 0 becomes
// 0 and a high above maxVelocity is held there. A high that comes too close to the present low is
// raised to that low plus the span.
void QBSoundsManager::applyVelocityRule (QBSamplerSound& sound, int requestedLow, int requestedHigh)
{
    const juce::ScopedLock sl (sound.lock);
    const auto low = sound.getVelocityRangeLow();
    const auto high = sound.getVelocityRangeHigh();

    auto newLow = requestedLow < 0 ? 0 : juce::jmin (requestedLow, high - minimumVelocitySpan);
    auto newHigh = requestedHigh >= low + minimumVelocitySpan ? juce::jmin (requestedHigh, maxVelocity) : low + minimumVelocitySpan;

    // The ends were limited apart from each other and may have crossed. With a present range of 0
    // to 127 and a span of no more than 37, a request for 90 to 60 passes both limits, and the low
    // end then drops to 60.
    if (newHigh < newLow)
        newLow = newHigh;

    sound.setVelocityRange (newLow, newHigh);
}

// Gets a handle for all the files before it makes the sound, so one missing file refuses the whole
// sound with nullptr. The result is not in the list yet: the caller publishes it with
// appendSounds. detectedTempo is raised by an entry without a tempo and is not lowered here, so
// loadFromXml can gather it over many sounds with one variable.
QBSamplerSound::Ptr QBSoundsManager::buildSound (const QBSoundSettings& settings, int sampleRoundRobinMode, int roundRobinLayer,
                                                 bool readLoopFromMetadata, bool& detectedTempo)
{
    auto& pool = manager.getSoundFilePool();
    std::vector<QBSamplerSound::SampleLayerInput> inputs;
    juce::StringArray missing;

    for (const auto& entry : settings.entries)
    {
        if (auto handle = pool.getOrCreate (entry.location, layerIndex))
        {
            detectedTempo = detectedTempo || entry.tempo <= 0;
            inputs.push_back ({ entry.location, std::move (handle), entry.tempo });
        }
        else
        {
            missing.add (entry.location.getPathText());
        }
    }

    // Handles already obtained go back to the pool before the missing paths are reported. Settings
    // with no entries end up here as well, but then there is no path to report.
    if (! missing.isEmpty() || inputs.empty())
    {
        for (auto& input : inputs)
            pool.release (std::move (input.handle));

        for (const auto& path : missing)
            reportMissingFile (path);

        return nullptr;
    }

    auto sound = QBSamplerSound::create (pool, std::move (inputs), juce::jlimit (0, QBSamplerSound::maxKey, settings.mappedNote), layerIndex);

    if (sound == nullptr)
        return nullptr;

    // A preview list makes no thumbnails, and both refreshThumbnail and handleAsyncUpdate pass
    // over a sound that has none.
    if (! previewMode)
        sound->makeThumbnail (formatManager, getThumbnailCache());

    // Settled before the audio thread can see the sound.
    applySettings (*sound, settings);
    sound->setSampleLayerOrder (sampleRoundRobinMode);
    sound->setRoundRobinLayer (roundRobinLayer);

    // Comes after applySettings, otherwise the settings would overwrite the loop found in the
    // file.
    if (readLoopFromMetadata)
        sound->readLoopFromMetadata();

    return sound;
}

// Publishes all the new sounds in one swap and makes the last of them the sole selection. The
// caller must hold the list lock, and an empty array changes neither the list nor the selection.
void QBSoundsManager::appendSounds (const juce::ReferenceCountedArray<QBSamplerSound>& built)
{
    if (built.isEmpty())
        return;

    auto newSounds = sounds;
    newSounds.addArray (built);
    publishSounds (newSounds);

    stopPreview();
    auto* newest = built.getLast().get();
    selectedSound.store (newest);

    for (auto* sound : sounds)
        sound->selected.store (sound == newest);

    // Thumbnails follow later on the message thread, in handleAsyncUpdate. Several triggers before
    // it runs are folded into one call.
    triggerAsyncUpdate();
}

// Builds one sound, appends it and makes it the selection. The list owns the sound, so the
// returned pointer keeps nothing alive; it is nullptr if the sound was refused. The group is
// marked before the build, so that happens for a refused sound too.
QBSamplerSound* QBSoundsManager::loadSoundFromFile (const QBSoundSettings& settings, int sampleRoundRobinMode, int roundRobinLayer,
                                                    bool readLoopFromMetadata, bool touchGroup, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (touchGroup)
        markGroupTouched();

    auto detectedTempo = false;
    auto sound = buildSound (settings, sampleRoundRobinMode, roundRobinLayer, readLoopFromMetadata, detectedTempo);

    if (sound != nullptr)
    {
        juce::ReferenceCountedArray<QBSamplerSound> built;
        built.add (sound);
        appendSounds (built);

        listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });

        if (detectedTempo)
            listeners.call ([] (Listener& l) { l.blinkBPMSelector(); });
    }

    // Independent of the outcome, so a caller that loads several sounds can ask for this on the
    // last one alone and still be sure of it.
    if (notify)
        notifyAllSoundsLoaded();

    return sound.get();
}

void QBSoundsManager::notifyAllSoundsLoaded()
{
    // Read when the listeners hear of it, under the lock: a load on another thread (a host
    // restoring its state) may be replacing the list at that moment. No reference is kept: a
    // sound must only ever go where the list's lock is held, never on its own on the message
    // thread.
    listeners.call ([this] (Listener& l)
    {
        QBSamplerSound* last = nullptr;

        {
            const juce::ScopedLock sl (lock);
            last = sounds.getLast().get();
        }

        l.allSoundsLoaded (last);
    });
}

// Finishes a load. loadFromXml calls it when it was given no completion, so a completion takes
// over this work as well. A preview list runs its callback, while a normal one selects its last
// sound and updates the keys. Listeners receive nullptr here, where notifyAllSoundsLoaded gives
// them the last sound.
void QBSoundsManager::allSoundsLoaded()
{
    engine.applySettingsToSounds();

    if (previewMode)
    {
        if (onAllSoundsLoaded)
            onAllSoundsLoaded();
    }
    else if (! sounds.isEmpty())
    {
        setSelectSound (sounds.getLast().get(), false);
        manager.updateKeysWithSoundAttached();
    }

    listeners.call ([] (Listener& l) { l.allSoundsLoaded (nullptr); });
}

// Copies by way of the settings record and loadSoundFromFile, so a copy gets file handles of its
// own from the pool. Each load moves the selection to the newest copy, which is why the originals
// are collected first and the selection is put right at the end.
void QBSoundsManager::duplicateSelectedSounds()
{
    const auto originals = getSelectedSounds();
    std::vector<QBSamplerSound*> copies;

    for (size_t i = 0; i < originals.size(); ++i)
    {
        QBSoundSettings settings;
        originals[i]->getSettings (settings);

        // Only the last round announces the list as loaded.
        if (auto* copy = loadSoundFromFile (settings, originals[i]->getSampleLayerOrder(), originals[i]->getRoundRobinLayer(),
                                            false, false, i + 1 == originals.size()))
            copies.push_back (copy);
    }

    if (copies.size() == 1)
    {
        setSelectSound (copies.front(), false);
        return;
    }

    if (copies.empty())
        return;

    // The last load left the newest copy flagged. Without this pass the toggling below would
    // switch that copy off while it switches the others on.
    for (auto* sound : sounds)
    {
        const juce::ScopedLock sl (sound->lock);
        sound->selected.store (false);
    }

    for (auto* copy : copies)
        setSelectSound (copy, true);
}

//==============================================================================
void QBSoundsManager::clearSoundsInto (juce::ReferenceCountedArray<QBSamplerSound>& retired)
{
    stopPreview();
    // The selection is dropped and announced while the sounds are still alive, so listeners can
    // let go of the pointer in time.
    selectedSound.store (nullptr);

    for (auto* sound : sounds)
        sound->selected.store (false);

    listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });

    rrLayers.store (1);
    currentRoundRobinLayer.store (0);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });

    juce::ReferenceCountedArray<QBSamplerSound> empty;
    // After the call this array holds the former list, whose references move on to retired. The
    // caller thereby decides when the sounds go: clearSounds drops them at once, loadFromXml after
    // the new ones are built.
    publishSounds (empty);
    retired.addArray (empty);
}

void QBSoundsManager::clearSounds()
{
    const juce::ScopedLock sl (lock);

    {
        juce::ReferenceCountedArray<QBSamplerSound> retired;
        clearSoundsInto (retired);
        // The old sounds go here, on the message thread, last one first.
        while (! retired.isEmpty())
            retired.removeLast();
    }

    // Comes after the old sounds are gone, so files that they alone used can count as unused.
    manager.getSoundFilePool().purgeUnusedResources();
    manager.updateKeysWithSoundAttached();
    listeners.call ([this] (Listener& l) { l.soundsRemoved (false, layerIndex); });
}

// n counts the sounds of the current round robin layer, not places in the whole list. If the
// sounds lie in layers 0, 1, 0, 0 and layer 0 is current, n = 1 removes the one at list index 2.
// An n past the last of them removes nothing, but the listeners are told all the same.
void QBSoundsManager::removeSound (int n)
{
    const juce::ScopedLock sl (lock);

    auto newSounds = sounds;
    auto found = 0;

    for (int i = 0; i < newSounds.size(); ++i)
    {
        if (newSounds.getObjectPointerUnchecked (i)->getRoundRobinLayer() != getCurrentRoundRobinLayer())
            continue;

        if (found++ == n)
        {
            newSounds.remove (i);
            publishSounds (newSounds);
            break;
        }
    }

    listeners.call ([this] (Listener& l) { l.soundsRemoved (true, layerIndex); });
    manager.updateKeysWithSoundAttached();
}

// Gathers the flagged sounds and their file names, last one first, and asks the user. Nothing is
// removed until the answer arrives, so the callback has to cope with whatever happened to the list
// in between.
void QBSoundsManager::removeSelectedSounds()
{
    if (sounds.isEmpty())
        return;

    // The sounds themselves, not their places: the list may change before the answer comes.
    auto chosen = std::make_shared<juce::Array<juce::WeakReference<QBSamplerSound>>>();
    juce::String names;

    for (auto* const* entry = sounds.end(); entry != sounds.begin();)
    {
        auto* sound = *--entry;

        if (! sound->selected.load())
            continue;

        chosen->add (sound);

        if (sound->getNumLoadedSampleLayers() > 0)
        {
            const auto shown = juce::jlimit (0, sound->getNumLoadedSampleLayers() - 1, sound->selectedSampleLayer.load());
            names << sampleFileName (sound->getSampleLayer (shown).getLocation());
        }

        names << "\n";
    }

    if (chosen->isEmpty())
        return;

    // The answer may come after this list is gone, so the token is checked before a member is
    // touched. A chosen sound that was deleted meanwhile gives nullptr through its weak reference,
    // and one that merely left the list is not found by removeObject.
    manager.getPopupController().addPopupMessage (QBPopupType::confirmDeleteSounds, names,
        [this, alive = std::weak_ptr<bool> (aliveToken), chosen] (int result)
        {
            const auto isAlive = alive.lock();

            if (isAlive == nullptr || ! *isAlive || result != QBPopupController::resultYes)
                return;

            // The selection goes first, so it cannot point at a sound that the next step drops.
            setSelectSound (nullptr, false);

            {
                const juce::ScopedLock sl (lock);
                auto newSounds = sounds;

                for (auto& sound : *chosen)
                    if (auto* stillThere = sound.get())
                        newSounds.removeObject (stillThere);

                publishSounds (newSounds);
            }

            listeners.call ([this] (Listener& l) { l.soundsRemoved (false, layerIndex); });
            manager.updateKeysWithSoundAttached();
        });
}

//==============================================================================
void QBSoundsManager::stopPreview()
{
    // The preview belongs to the layer shown in the sound editor, which need not be the one this
    // list serves. A number outside the layers means there is nothing to stop.
    const auto editedLayer = manager.getSoundEditorLayer();

    if (editedLayer >= 0 && editedLayer < QBManager::numLayers)
        manager.getLayer (editedLayer).getSamplerEngine().setPreviewSelectedSound (false);
}

void QBSoundsManager::markGroupTouched()
{
    manager.getLibraryManager().getGroupManager().setGroupTouched (layerIndex);
}

void QBSoundsManager::reportMissingFile (const juce::String& path)
{
    manager.getPopupController().addPopupMessage (QBPopupType::samplesMissing, path);
}

// A plain choice makes the sound both selectedSound and the one flagged sound, and nullptr clears
// everything. A toggle flips the flag of that sound alone and empties selectedSound, so a
// selection of several sounds is found through the flags, with getSelectedSounds.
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

        triggerAsyncUpdate();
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

// Gives plain pointers in list order. They hold no reference, so a caller that goes on to remove
// sounds must keep its own, as setSoundAcrossKeyboard does.
std::vector<QBSamplerSound*> QBSoundsManager::getSelectedSounds() const
{
    std::vector<QBSamplerSound*> selected;

    for (auto* sound : sounds)
        if (sound->selected.load())
            selected.push_back (sound);

    return selected;
}

int QBSoundsManager::getNumSelectedSounds() const
{
    return (int) getSelectedSounds().size();
}

// Works only with exactly one selected sound. It removes the other sounds of the current round
// robin layer, then spreads the remaining one over the keys; sounds in other layers stay.
void QBSoundsManager::setSoundAcrossKeyboard()
{
    const auto selected = getSelectedSounds();

    if (sounds.isEmpty() || selected.size() != 1)
        return;

    // The one selected sound, whether chosen plainly or by toggling.
    QBSamplerSound::Ptr kept = selected.front();

    stopPreview();
    listeners.call ([this] (Listener& l) { l.soundsRemoved (false, layerIndex); });

    std::vector<QBSamplerSound*> inLayer;

    for (auto* sound : sounds)
        if (sound->getRoundRobinLayer() == getCurrentRoundRobinLayer())
            inLayer.push_back (sound);

    // Goes from the back because removeSound takes a place within the layer. Removing place 3
    // leaves places 0 to 2 where they were, while going forwards would shift the ones still to
    // come.
    if (inLayer.size() >= 2)
        for (auto i = (int) inLayer.size(); --i >= 0;)
            if (inLayer[(size_t) i] != kept.get())
                removeSound (i);

    kept->setRootNote (keyboardCentre);
    kept->setKeyRange (0, QBSamplerSound::maxKey);

    listeners.call ([this] (Listener& l) { l.soundMappedAcrossKeyboard (getSelectedSound()); });
    listeners.call ([this] (Listener& l) { l.soundSettingsChanged (getSelectedSound()); });
    manager.updateKeysWithSoundAttached();
}

//==============================================================================
std::unique_ptr<QBSoundFileHandle> QBSoundsManager::rebuildSampleLayers (QBSamplerSound& sound, std::optional<QBSampleLayer> added,
                                                                        int removedIndex)
{
    // Serves adding and removing alike: an index of -1 matches no layer, and an empty optional
    // adds none. The handle of a removed layer is returned so that it can be released after the
    // note lock.
    const auto count = sound.getNumLoadedSampleLayers();
    std::vector<QBSampleLayer> layers;
    layers.reserve ((size_t) count + 1);   // nothing below allocates inside the note lock

    // The list without this sound. Stopping the voices on sounds outside it stops those that play
    // this one, whose layers are about to move.
    auto kept = sounds;
    kept.removeObject (&sound);
    std::unique_ptr<QBSoundFileHandle> removed;

    {
        const juce::ScopedLock heldNotes (engine.getNoteLock());
        engine.stopVoicesPlayingSoundsOutside (kept);

        // The layers are moved out and put back with the swap below. In between the sound holds
        // emptied layers, so the note lock has to cover the whole stretch.
        for (int i = 0; i < count; ++i)
        {
            if (i == removedIndex)
                removed = sound.getSampleLayer (i).takeHandle();
            else
                layers.push_back (std::move (sound.getSampleLayer (i)));
        }

        if (added.has_value())
            layers.push_back (std::move (*added));

        // The emptied former layers end up in the local vector, which is freed after the note
        // lock.
        sound.swapSampleLayers (layers);
    }

    // No layer has the number -1, so the next refresh takes the thumbnail for outdated.
    sound.thumbnailLayer = -1;   // the layers' places may have moved
    return removed;
}

// Adds a file to the selected sound and shows it. The file is looked up and opened before a lock
// is taken, so a slow disk does not hold up the list or the notes.
void QBSoundsManager::addSampleLayer (const QBSampleLocation& location)
{
    auto* sound = getSelectedSound();

    if (sound == nullptr)
        return;

    auto& pool = manager.getSoundFilePool();
    const auto exists = location.file != juce::File() && location.file.existsAsFile();
    auto handle = exists ? pool.getOrCreate (location, layerIndex) : nullptr;

    if (handle == nullptr)
    {
        // A layer without an open file would be read by the thumbnail, the preload and the
        // voices: it is refused like a sound with a missing file.
        reportMissingFile (location.getPathText());
        return;
    }

    {
        const juce::ScopedLock sl (lock);

        // The tempo of 0 stands for one still to be detected, which is also why the tempo selector
        // blinks afterwards. The new layer goes to the end, so the count less one is its index.
        rebuildSampleLayers (*sound, QBSampleLayer::create (location, std::move (handle), 0), -1);
        sound->selectedSampleLayer.store (sound->getNumLoadedSampleLayers() - 1);
        sound->updatePreloadRegions();
    }

    listeners.call ([] (Listener& l) { l.soundsChanged(); });
    triggerAsyncUpdate();
    listeners.call ([] (Listener& l) { l.blinkBPMSelector(); });
}

// A sound keeps at least one layer, so the request is ignored when fewer than two are loaded.
void QBSoundsManager::removeSampleLayer (int index)
{
    auto* sound = getSelectedSound();

    if (sound == nullptr || sound->getNumLoadedSampleLayers() < 2)
        return;

    if (juce::isPositiveAndBelow (index, sound->getNumLoadedSampleLayers()))
    {
        const juce::ScopedLock sl (lock);
        const auto selected = sound->selectedSampleLayer.load();
        const auto last = sound->getNumLoadedSampleLayers() - 1;

        auto released = rebuildSampleLayers (*sound, std::nullopt, index);

        // Keeps the selection on its layer when an earlier one goes: of layers 0 to 3 with 2
        // selected, removing 0 gives 1 and removing 3 leaves 2. A selected last layer steps from 3
        // to 2 whichever one is removed, so the index stays within the new count.
        if (index < selected || selected == last)
            sound->selectedSampleLayer.store (juce::jmax (0, selected - 1));

        manager.getSoundFilePool().release (std::move (released));
    }

    listeners.call ([] (Listener& l) { l.soundsChanged(); });
    triggerAsyncUpdate();
}

void QBSoundsManager::setCurrentSampleLayer (int index)
{
    auto* sound = getSelectedSound();

    if (sound == nullptr)
        return;

    if (juce::isPositiveAndBelow (index, sound->getNumLoadedSampleLayers()))
    {
        sound->selectedSampleLayer.store (index);

        // Done at once for a sound that has a thumbnail, so the update triggered below finds it
        // current and does not read the file again.
        if (sound->thumbnailLayer != index)
            refreshThumbnail (*sound);
    }

    listeners.call ([] (Listener& l) { l.soundsChanged(); });
    triggerAsyncUpdate();
}

//==============================================================================
void QBSoundsManager::addRoundRobinLayer()
{
    // Layers are numbered from 0, so the old count is also the index of the new layer: with 3
    // layers present, the new one is number 3 and becomes current.
    const auto count = rrLayers.load();

    if (count >= maxRoundRobinLayers)
        return;

    rrLayers.store (count + 1);

    if (count != currentRoundRobinLayer.load())
        unSelectAllSounds();

    currentRoundRobinLayer.store (count);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
    markGroupTouched();
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
}

// The selection is dropped on a change of layer, since the selected sounds may lie in the layer
// that is being left.
void QBSoundsManager::setCurrentRoundRobinLayer (int layer)
{
    if (layer != currentRoundRobinLayer.load())
        unSelectAllSounds();

    currentRoundRobinLayer.store (layer);
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
}

// Drops the layer with its sounds and closes the gap in the numbering. The last remaining layer
// cannot be removed, and an index outside the count is ignored.
void QBSoundsManager::removeRoundRobinLayer (int layer)
{
    const juce::ScopedLock sl (lock);
    const auto count = rrLayers.load();

    if (count <= 1 || ! juce::isPositiveAndBelow (layer, count))
        return;

    unSelectAllSounds();

    juce::ReferenceCountedArray<QBSamplerSound> kept;

    for (auto* sound : sounds)
        if (sound->getRoundRobinLayer() != layer)
            kept.add (sound);

    // The kept sounds move down inside the note lock, so no note sees half of the change.
    publishSounds (kept, [this, layer]
    {
        // The list is already the new one here. Of layers 0 to 3 with 1 removed, the sounds of 2
        // and 3 move to 1 and 2.
        for (auto* sound : sounds)
            if (const auto own = sound->getRoundRobinLayer(); own > layer)
                sound->setRoundRobinLayer (own - 1);
    });

    const auto current = currentRoundRobinLayer.load();

    // The same rule as in removeSampleLayer: of 4 layers, a current 3 becomes 2 whichever goes,
    // and a current 0 stays when 2 is removed.
    if (layer < current || current == count - 1)
        currentRoundRobinLayer.store (juce::jmax (0, current - 1));

    // Lowered last, when neither a sound kept in range nor the current layer uses the top number
    // any more.
    rrLayers.store (count - 1);
    kept.clear();   // the dropped sounds go here, on the message thread

    markGroupTouched();
    listeners.call ([] (Listener& l) { l.soundsChanged(); });
}

//==============================================================================
void QBSoundsManager::sendSettingsChanged()
{
    listeners.call ([this] (Listener& l) { l.soundSettingsChanged (getSelectedSound()); });
}

void QBSoundsManager::sendRangeChanged()
{
    listeners.call ([this] (Listener& l) { l.soundRangeChanged (getSelectedSound()); });
    manager.updateKeysWithSoundAttached();
}

// Gives the loop value in the unit the sound uses: the fraction itself without position sync,
// otherwise whole beats divided by 100. For 441000 frames at 44100 Hz and a tempo of 120, a beat
// has 22050 frames, so a fraction of 0.5 falls on beat 10 and gives 0.1. Length, rate and tempo
// are those of the sample layer selected in the sound.
float QBSoundsManager::toLoopValue (const QBSamplerSound& sound, float fraction)
{
    if (! sound.getLoopPositionSync() || sound.getNumLoadedSampleLayers() == 0)
        return fraction;

    const auto& layer = sound.getSampleLayer (juce::jlimit (0, sound.getNumLoadedSampleLayers() - 1, sound.selectedSampleLayer.load()));
    const auto length = (float) (juce::int32) layer.getLengthInFrames();
    const auto framesPerBeat = (int) (layer.getSampleRate() * 60.0 / (double) layer.getTempo());

    if (framesPerBeat <= 0)
        return fraction;

    return (float) juce::roundToInt (length * fraction / (float) framesPerBeat) / 100.0f;   // whole beats / 100
}

// The setters from here on share one pattern: an empty list ends the call, forEditedSounds applies
// the change, and sendSettingsChanged tells the listeners. Fields without a setter of their own
// are written under the sound's lock.
void QBSoundsManager::setStartSoundPosition (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s) { s.setStartPosition (fraction); });
    sendSettingsChanged();
}

void QBSoundsManager::setEndSoundPosition (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s) { s.setEndPosition (fraction); });
    sendSettingsChanged();
}

// Takes the value in the sound's own unit, either a fraction or beats over 100, and passes it on
// unconverted. setStartLoopPositionRel is the one that takes a fraction in both cases.
void QBSoundsManager::setStartLoopPosition (float value)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([value] (QBSamplerSound& s) { s.setLoopStart (value); });
    sendSettingsChanged();
}

void QBSoundsManager::setEndLoopPosition (float value)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([value] (QBSamplerSound& s) { s.setLoopEnd (value); });
    sendSettingsChanged();
}

// The conversion runs per sound because it depends on that sound's length, rate, tempo and sync
// switch. One fraction can therefore land on a different beat in each of the edited sounds.
void QBSoundsManager::setStartLoopPositionRel (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s) { s.setLoopStart (toLoopValue (s, fraction)); });
    sendSettingsChanged();
}

void QBSoundsManager::setEndLoopPositionRel (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s) { s.setLoopEnd (toLoopValue (s, fraction)); });
    sendSettingsChanged();
}

void QBSoundsManager::setLoopPositionSync (bool on)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([on] (QBSamplerSound& s) { s.setLoopPositionSync (on); });
    sendSettingsChanged();
}

void QBSoundsManager::setLoopActive (bool on)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([on] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.loop, on); });
    engine.waitForLock();   // in place before the next block starts
    sendSettingsChanged();
}

void QBSoundsManager::setPingPongActive (bool on)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([on] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.pingPong, on); });
    engine.waitForLock();
    sendSettingsChanged();
}

void QBSoundsManager::setReverseActive (bool on)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([on] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.reverse, on); });
    engine.waitForLock();
    sendSettingsChanged();
}

void QBSoundsManager::setFadeIn (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s)
    {
        const juce::ScopedLock sl (s.lock);
        storeIfDifferent (s.fadeIn, fraction);

        // The two fades share the length of the sample and may not overlap, and the one being set
        // wins. A fade-in of 0.75 with a fade-out of 0.5 cuts the fade-out to 0.25.
        if (fraction > 1.0f - s.fadeOut.load())
            storeIfDifferent (s.fadeOut, 1.0f - fraction);
    });
    sendSettingsChanged();
}

void QBSoundsManager::setFadeOut (float fraction)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([fraction] (QBSamplerSound& s)
    {
        const juce::ScopedLock sl (s.lock);
        storeIfDifferent (s.fadeOut, fraction);

        // The mirror of setFadeIn: a fade-out of 0.75 with a fade-in of 0.5 cuts the fade-in to
        // 0.25.
        if (fraction > 1.0f - s.fadeIn.load())
            storeIfDifferent (s.fadeIn, 1.0f - fraction);
    });
    sendSettingsChanged();
}

void QBSoundsManager::setLoopCrossfade (float fraction)
{
    if (sounds.isEmpty())
        return;

    // A request for 0.8 is stored as 0.5, the same limit that applySettings puts on stored values.
    const auto held = juce::jlimit (0.0f, largestLoopCrossfade, fraction);
    forEditedSounds ([held] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.loopCrossfade, held); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundVolume (int percent)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([percent] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.volume, percent); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundPan (float pan)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([pan] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.pan, pan); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundTune (int semitones)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([semitones] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.tune, semitones); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundRootNote (int key)
{
    if (sounds.isEmpty())
        return;

    stopPreview();
    forEditedSounds ([key] (QBSamplerSound& s) { s.setRootNote (key); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundBPM (int bpm)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([bpm] (QBSamplerSound& s)
    {
        const juce::ScopedLock sl (s.lock);

        // The tempo belongs to a sample layer and not to the sound, so just the layer selected in
        // each edited sound changes. The index is limited to the loaded layers before it is used.
        if (s.getNumLoadedSampleLayers() > 0)
            s.getSampleLayer (juce::jlimit (0, s.getNumLoadedSampleLayers() - 1, s.selectedSampleLayer.load())).setTempo (bpm);
    });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundRepitchMode (int mode)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([mode] (QBSamplerSound& s)
    {
        const juce::ScopedLock sl (s.lock);

        // Decided sound by sound: those too long for mode 1 keep their mode, so an edited group
        // can end up with both modes.
        if (mode != 1 || QBSoundsManager::fitsRepitching (s))
            storeIfDifferent (s.repitchMode, (juce::uint8) mode);
    });

    // The first repitching sound of the list needs the voices' stretchers, which are made
    // only once the list holds one.
    if (mode == 1)
        engine.prepareBackends();

    sendSettingsChanged();
}

void QBSoundsManager::setSoundFormantMode (int mode)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([mode] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.formantMode, (juce::uint8) mode); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundTempoSync (bool on)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([on] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.tempoSync, on); });
    sendSettingsChanged();
}

void QBSoundsManager::setSoundSpeedFactor (double factor)
{
    if (sounds.isEmpty())
        return;

    // A factor of 8 is held at 4 and one of 0.1 at 0.25.
    const auto held = juce::jlimit (slowestSpeedFactor, fastestSpeedFactor, factor);
    forEditedSounds ([held] (QBSamplerSound& s) { const juce::ScopedLock sl (s.lock); storeIfDifferent (s.speedFactor, held); });
}

// Puts playback settings back to plain values but leaves the mapping alone: root note, key range,
// velocity range, zoom and tempos stay. The repitch mode becomes 0, although a fresh settings
// record holds 1; mode 0 has no length limit, so no check is needed.
void QBSoundsManager::resetSoundToDefault()
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([] (QBSamplerSound& s)
    {
        // Held over the whole reset, so a writer that takes the same lock cannot mix its value in
        // halfway. The lock is re-entrant, so a setter called below may take it again.
        const juce::ScopedLock sl (s.lock);
        storeIfDifferent (s.repitchMode, (juce::uint8) 0);
        storeIfDifferent (s.formantMode, (juce::uint8) 0);
        storeIfDifferent (s.tempoSync, false);
        storeIfDifferent (s.speedFactor, 1.0);
        storeIfDifferent (s.loop, false);
        storeIfDifferent (s.pingPong, false);

        // Through the setters, so the loop goes back to fractions and the preload follows.
        s.setLoopPositionSync (false);
        s.setStartPosition (0.0f);
        s.setEndPosition (1.0f);
        s.setLoopStart (0.0f);
        s.setLoopEnd (1.0f);

        storeIfDifferent (s.reverse, false);
        storeIfDifferent (s.volume, 100);
        storeIfDifferent (s.pan, 0.0f);
        storeIfDifferent (s.tune, 0);
        storeIfDifferent (s.fadeIn, 0.0f);
        storeIfDifferent (s.fadeOut, 0.0f);
        storeIfDifferent (s.loopCrossfade, 0.0f);
    });
    sendSettingsChanged();
}

// Works on the flagged sounds themselves and announces each one separately, so the listeners learn
// of all the changed ranges and not just that of selectedSound.
void QBSoundsManager::setSoundRangeMin (int key)
{
    const auto selected = getSelectedSounds();

    if (selected.empty())
        return;

    stopPreview();

    for (auto* sound : selected)
    {
        // A new low end above the present high end takes the high end along, so the two cannot
        // cross.
        sound->setKeyRange (key, juce::jmax (key, sound->getKeyRangeHigh()));
        listeners.call ([sound] (Listener& l) { l.soundRangeChanged (sound); });
    }

    manager.updateKeysWithSoundAttached();
}

void QBSoundsManager::setSoundRangeMax (int key)
{
    const auto selected = getSelectedSounds();

    if (selected.empty())
        return;

    stopPreview();

    for (auto* sound : selected)
    {
        // The mirror of setSoundRangeMin: a new high end below the present low end pulls the low
        // end down with it.
        sound->setKeyRange (juce::jmin (key, sound->getKeyRangeLow()), key);
        listeners.call ([sound] (Listener& l) { l.soundRangeChanged (sound); });
    }

    manager.updateKeysWithSoundAttached();
}

void QBSoundsManager::setMappedNoteRangeForSelectedSound (int low, int high)
{
    auto* sound = getSelectedSound();

    if (sounds.isEmpty() || sound == nullptr)
        return;

    stopPreview();
    // A high end below the low end is raised to it.
    sound->setKeyRange (low, juce::jmax (low, high));
    sendRangeChanged();
}

void QBSoundsManager::setMappedVelocityMin (int velocity)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([velocity] (QBSamplerSound& s)
    {
        const auto high = s.getVelocityRangeHigh();

        // A low end that would come within minimumVelocitySpan of the high end, or exactly that
        // near, is ignored for this sound. The high end passed on is the present one, so it stays
        // put.
        if (velocity < high - minimumVelocitySpan)
            applyVelocityRule (s, velocity, juce::jmax (velocity, high));
    });
    sendRangeChanged();
}

void QBSoundsManager::setMappedVelocityMax (int velocity)
{
    if (sounds.isEmpty())
        return;

    forEditedSounds ([velocity] (QBSamplerSound& s)
    {
        const auto low = s.getVelocityRangeLow();

        // The same test from the other side: the new high end must lie more than the span above
        // the low end, which is passed on unchanged.
        if (velocity > low + minimumVelocitySpan)
            applyVelocityRule (s, juce::jmin (velocity, low), velocity);
    });
    sendRangeChanged();
}

// Listeners are handed nullptr for the time of the move, but the selection itself is untouched, so
// moveSounds still finds the flagged sounds.
void QBSoundsManager::startMovingSounds()
{
    if (sounds.isEmpty())
        return;

    stopPreview();
    listeners.call ([] (Listener& l) { l.selectedSoundChanged (nullptr); });
}

// Shifts the selected sounds together. Both shifts are subtracted, so positive values move towards
// lower keys and velocities. The keys move for the whole selection or not at all, while the
// velocities go as far as the edge allows. The visible keyboard then follows.
void QBSoundsManager::moveSounds (int keyShift, int velocityShift)
{
    const auto selected = getSelectedSounds();

    if (selected.empty())
        return;

    // The keyboard on view is that of the edited layer. The index is limited because the editor's
    // layer number may lie outside the layers.
    auto& keyboard = manager.getLayer (juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer())).getSamplerEngine();

    // The bounds start inside out, so the first sound replaces them and the loop ends with the
    // outline of the selection.
    auto keyLow = QBSamplerSound::maxKey + 1, keyHigh = 0, velocityLow = maxVelocity, velocityHigh = 0;

    for (auto* sound : selected)
    {
        keyLow = juce::jmin (keyLow, sound->getKeyRangeLow());
        keyHigh = juce::jmax (keyHigh, sound->getKeyRangeHigh());
        velocityLow = juce::jmin (velocityLow, sound->getVelocityRangeLow());
        velocityHigh = juce::jmax (velocityHigh, sound->getVelocityRangeHigh());
    }

    // Widened only when the selection sticks out on both sides. If it sticks out on one side, the
    // scrolling at the end deals with it.
    if (keyLow < keyboard.getKeyboardRangeMin() && keyboard.getKeyboardRangeMax() < keyHigh)
    {
        keyboard.setKeyboardRangeMin (keyLow);
        keyboard.setKeyboardRangeMax (keyHigh);
    }

    // The velocities move as one block that rests on 0 or 127 rather than squeezing.
    const auto span = velocityHigh - velocityLow;
    auto newVelocityHigh = juce::jmin (velocityHigh - velocityShift, maxVelocity);
    auto newVelocityLow = juce::jmax (velocityLow - velocityShift, 0);

    // Velocities 10 to 50 shifted by 20 are cut to 0 to 30, so the top is put back to 40 to keep
    // the span of 40. Velocities 90 to 120 shifted by -20 are cut to 110 to 127, so the bottom is
    // put at 97 to keep the span of 30.
    if (newVelocityHigh - newVelocityLow != span)
    {
        if (velocityLow - velocityShift <= 0)
            newVelocityHigh = span;
        else if (velocityHigh - velocityShift > maxVelocity - 1)
            newVelocityLow = maxVelocity - span;
    }

    // One sound at the edge holds back the whole selection, which keeps the distances between the
    // sounds. The loop has to finish before the first sound is moved.
    auto canMoveDown = true, canMoveUp = true;

    for (auto* sound : selected)
    {
        canMoveDown = canMoveDown && sound->getKeyRangeLow() - keyShift >= 0;
        canMoveUp = canMoveUp && sound->getKeyRangeHigh() - keyShift < QBSamplerSound::maxKey + 1;
    }

    const auto keysMove = (keyShift > 0 && canMoveDown) || (keyShift < 0 && canMoveUp);
    auto movedLow = QBSamplerSound::maxKey + 1, movedHigh = 0;

    for (auto* sound : selected)
    {
        if (keysMove)
        {
            sound->setKeyRange (sound->getKeyRangeLow() - keyShift, sound->getKeyRangeHigh() - keyShift);
            sound->setRootNote (sound->getRootNote() - keyShift);
        }

        // The change of the whole block is added to each sound's own range. If the block went from
        // 10 to 50 down to 0 to 40, every sound moves by -10. The high end is kept from falling
        // below the low one before the velocity rule sees them.
        const auto requestedLow = sound->getVelocityRangeLow() + (newVelocityLow - velocityLow);
        const auto requestedHigh = juce::jmax (juce::jlimit (0, maxVelocity, requestedLow),
                                               juce::jlimit (0, maxVelocity, sound->getVelocityRangeHigh() + (newVelocityHigh - velocityHigh)));
        applyVelocityRule (*sound, requestedLow, requestedHigh);

        movedLow = juce::jmin (movedLow, sound->getKeyRangeLow());
        movedHigh = juce::jmax (movedHigh, sound->getKeyRangeHigh());
    }

    // The visible keyboard follows the moved sounds and keeps its width.
    const auto shownLow = keyboard.getKeyboardRangeMin();
    const auto shownHigh = keyboard.getKeyboardRangeMax();
    const auto width = shownHigh - shownLow;

    // With keys 36 to 96 on view and a sound moved down to 30, the view becomes 30 to 90. The low
    // side is looked at first, so a selection that sticks out on both sides follows its low end.
    if (movedLow < shownLow && canMoveDown)
    {
        keyboard.setKeyboardRangeMin (movedLow);
        keyboard.setKeyboardRangeMax (movedLow + width);
    }
    else if (shownHigh < movedHigh && canMoveUp)
    {
        keyboard.setKeyboardRangeMin (movedHigh - width);
        keyboard.setKeyboardRangeMax (movedHigh);
    }

    listeners.call ([this] (Listener& l) { l.soundRangeChanged (getSelectedSound()); });
    sendSettingsChanged();
    manager.updateKeysWithSoundAttached();
}

void QBSoundsManager::setZoomLeft (float fraction)
{
    auto* sound = getSelectedSound();

    if (sounds.isEmpty() || sound == nullptr)
        return;

    {
        const juce::ScopedLock sl (sound->lock);
        storeIfDifferent (sound->zoomLeft, fraction);
    }

    sendSettingsChanged();
}

void QBSoundsManager::setZoomRight (float fraction)
{
    auto* sound = getSelectedSound();

    if (sounds.isEmpty() || sound == nullptr)
        return;

    {
        const juce::ScopedLock sl (sound->lock);
        storeIfDifferent (sound->zoomRight, fraction);
    }

    sendSettingsChanged();
}

void QBSoundsManager::setApplyToGroup (bool on)
{
    const juce::ScopedLock sl (lock);

    // Setting the present value again ends here, so listeners hear of real changes alone and one
    // that sets the switch back to the same value starts no new round.
    if (on == applyToGroup.load())
        return;

    applyToGroup.store (on);
    listeners.call ([this] (Listener& l) { l.applyToGroupChanged (this, applyToGroup.load()); });
}

void QBSoundsManager::setSelectNoteFromMidiActive (bool on)
{
    const juce::ScopedLock sl (lock);

    if (on == selectNoteFromMidiActive.load())
        return;

    selectNoteFromMidiActive.store (on);
    sendSettingsChanged();
}

void QBSoundsManager::setSampleRoundRobinMode (int mode)
{
    if (auto* sound = getSelectedSound())
        sound->setSampleLayerOrder (mode);
}

//==============================================================================
void QBSoundsManager::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    element->setAttribute ("rrLayers", getRoundRobinLayerCount());
    element->setAttribute ("rrMode", getRoundRobinMode());

    const auto& libraryFolder = manager.getLibraryManager().getSampleLibraryFolder();

    for (auto* sound : sounds)
    {
        // A sound with two files gets f0, bpm0, rrMode, f1, bpm1 and rrLayer, and its other
        // settings follow as the text of the element. loadFromXml pairs a file with its tempo by
        // the number in the name.
        auto* child = element->createNewChildElement ("S");

        // "rrMode" is made after bpm0 and only rewritten after that, so it stands third.
        for (int i = 0; i < sound->getNumLoadedSampleLayers(); ++i)
        {
            const auto& layer = sound->getSampleLayer (i);
            child->setAttribute ("f" + juce::String (i), storedPathOf (layer.getLocation(), libraryFolder));
            child->setAttribute ("bpm" + juce::String (i), layer.getTempo());
            child->setAttribute ("rrMode", sound->getSampleLayerOrder());
        }

        child->setAttribute ("rrLayer", sound->getRoundRobinLayer());
        child->addTextElement (sound->settingsToBase64());
    }
}

// Replaces the whole list with the stored one: it clears, reads the layer count and mode, builds
// the sounds, publishes them together and then lets the old ones go. The list lock is held to the
// end, the completion included. A null element changes nothing, and the completion does not run.
void QBSoundsManager::loadFromXml (const juce::XmlElement* element, std::function<void()> completion)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // The old sounds stay alive until the new ones hold their files, so a file that both use
    // is shared, not opened and checked again.
    juce::ReferenceCountedArray<QBSamplerSound> retired;
    clearSoundsInto (retired);
    manager.updateKeysWithSoundAttached();
    listeners.call ([this] (Listener& l) { l.soundsRemoved (false, layerIndex); });

    // A count of 0 or less would leave no layer to play and divide by zero in the random modes.
    rrLayers.store (juce::jlimit (1, maxRoundRobinLayers, element->hasAttribute ("rrLayers") ? readInteger (element->getStringAttribute ("rrLayers")) : 1));
    currentRoundRobinLayer.store (0);
    // A mode outside the three known ones would never move a key's position: the layer would be silent.
    rrMode.store (juce::jlimit ((int) QBRoundRobinMode::sequential, (int) QBRoundRobinMode::random,
                                readInteger (element->getStringAttribute ("rrMode"))));
    // Comes after the new count and mode, so no key keeps a position from the old list that the
    // new one may not have.
    resetRoundRobinPositions();

    const auto& groups = manager.getLibraryManager().getGroupManager();
    juce::ReferenceCountedArray<QBSamplerSound> built;
    auto detectedTempo = false;
    auto anySound = false;

    for (auto* child : element->getChildWithTagNameIterator ("S"))
    {
        anySound = true;

        QBSoundSettings settings;
        auto sampleOrder = 0, roundRobinLayer = 0;
        std::vector<std::pair<int, juce::String>> files;

        // Goes through the attributes by prefix instead of asking for f0, f1 and so on, so files
        // with gaps in their numbers are found too.
        for (int i = 0; i < child->getNumAttributes(); ++i)
        {
            const auto name = child->getAttributeName (i);

            if (name == "rrMode")
                sampleOrder = readInteger (child->getAttributeValue (i));
            else if (name == "rrLayer")
                roundRobinLayer = readInteger (child->getAttributeValue (i));
            else if (name.startsWithChar ('f'))
                files.emplace_back (trailingIndex (name), child->getAttributeValue (i));
        }

        // Sorted by number and not by text, so f10 comes after f9. Equal numbers, as with f and
        // f0, keep the order in which they were stored.
        std::stable_sort (files.begin(), files.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        auto refused = false;

        // Carries on after a path that cannot be resolved, so the user hears of all such files of
        // the sound at once. The sound is skipped further down.
        for (const auto& [index, path] : files)
        {
            const auto location = groups.resolveSamplePath (path);

            if (location.file == juce::File())
            {
                reportMissingFile (path);
                refused = true;
                continue;
            }

            // The tempo is looked up under the file's own number, not its place in the list. A
            // missing one reads as 0, which asks for detection.
            settings.entries.push_back ({ location, readInteger (child->getStringAttribute ("bpm" + juce::String (index))) });
        }

        QBSamplerSound::settingsFromBase64 (child->getAllSubText().trim(), settings);

        if (refused)
            continue;

        // A preview keeps just the sounds that cover keyboardCentre, and the others are passed
        // over before their files are opened. The high end is exclusive, so a range that ends at
        // keyboardCentre does not count.
        if (previewMode && ! (settings.keyRangeLow <= keyboardCentre && settings.keyRangeHigh > keyboardCentre))
            continue;

        // A sound stored for layer 5 in a list of 2 layers goes to layer 1, where it can still be
        // reached.
        const auto layer = juce::jlimit (0, rrLayers.load() - 1, roundRobinLayer);

        if (auto sound = buildSound (settings, sampleOrder, layer, false, detectedTempo))
            built.add (sound);
    }

    // One swap for the whole list: the audio thread waits once, not once per sound.
    appendSounds (built);

    if (! built.isEmpty())
    {
        listeners.call ([this] (Listener& l) { l.selectedSoundChanged (getSelectedSound()); });

        if (detectedTempo)
            listeners.call ([] (Listener& l) { l.blinkBPMSelector(); });
    }

    // Follows the stored elements and not the sounds built, so listeners are told of the end of
    // the load even if all the sounds were refused.
    if (anySound)
        notifyAllSoundsLoaded();

    // The new sounds hold their files by now, so the purge that follows can drop what the old ones
    // alone had used.
    retired.clear();
    manager.getSoundFilePool().purgeUnusedResources();

    if (completion)
        completion();
    else
        allSoundsLoaded();
}

//==============================================================================
juce::AudioThumbnailCache& QBSoundsManager::getThumbnailCache()
{
    // Made on first use, so a list that asks for no thumbnail, such as a preview, has no cache.
    if (thumbnailCache == nullptr)
        thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (maxThumbnails);

    return *thumbnailCache;
}

void QBSoundsManager::refreshThumbnail (QBSamplerSound& sound)
{
    auto* thumbnail = sound.getThumbnail();
    const auto shown = sound.selectedSampleLayer.load();

    if (thumbnail == nullptr || ! juce::isPositiveAndBelow (shown, sound.getNumLoadedSampleLayers()))
        return;

    // Records which layer the thumbnail stands for. handleAsyncUpdate and setCurrentSampleLayer
    // compare it with the selected layer to decide whether a refresh is due. The thumbnail takes
    // ownership of the reader it is given below, hence the release.
    sound.thumbnailLayer = shown;
    const auto& layer = sound.getSampleLayer (shown);

    // The file's id as hash: a file shown before comes back from the cache without a re-read.
    thumbnail->setReader (manager.getSoundFilePool().createThumbnailReader (layer.getLocation(), layerIndex).release(),
                          layer.getHandle().getFileId());
}

// Brings thumbnails up to date on the message thread after the selected sample layer or the layers
// themselves have changed. A sound whose thumbnail already shows the selected layer costs one
// comparison. The lock keeps a load on another thread from swapping the list during the loop.
void QBSoundsManager::handleAsyncUpdate()
{
    const juce::ScopedLock sl (lock);

    for (auto* sound : sounds)
        if (sound->getThumbnail() != nullptr && sound->selectedSampleLayer.load() != sound->thumbnailLayer)
            refreshThumbnail (*sound);
}

void QBSoundsManager::updatePreloadRegions()
{
    // Keeps the list from being swapped while the loop runs over it.
    const juce::ScopedLock sl (lock);

    for (auto* sound : sounds)
        sound->updatePreloadRegions();
}
