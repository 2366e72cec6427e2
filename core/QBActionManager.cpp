#include "core/QBActionManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

static_assert (QBActionManager::numLayers == QBManager::numLayers);
static_assert (QBActionManager::numModulationEngines == QBManager::numModulationEngines);
static_assert (QBActionManager::numSlots == QBAudioProcessorGraph::numSlots);

namespace
{
    /** Empties an element that a slot reuses, so no recording carries anything of an earlier one. */
    void clearElement (juce::XmlElement& element)
    {
        element.removeAllAttributes();
        element.deleteAllChildElements();
    }
}

QBActionManager::QBActionManager (QBProcessor& owner, QBManager& engineOwner)
    : processor (owner),
      manager (engineOwner),
      states (std::make_unique<std::array<State, numSnapshots>>())
{
}

QBActionManager::~QBActionManager() = default;

//==============================================================================
void QBActionManager::beginAction()
{
    if (actionPending)
        return;

    actionPending = true;

    // Drop the steps redo could have returned to; writeIndex ends on the state now shown.
    while (undoDepth > 0)
    {
        (*states)[(size_t) writeIndex].valid = false;
        writeIndex = (juce::int8) wrap (writeIndex - 1);
        --undoDepth;
    }

    recordState();
}

void QBActionManager::commitAction()
{
    if (! actionPending)
        return;

    actionPending = false;
    writeIndex = (juce::int8) wrap (writeIndex + 1);
}

void QBActionManager::undo()
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    commitAction();

    const auto candidate = wrap (writeIndex - undoDepth - 1);

    if (! (*states)[(size_t) candidate].valid || undoDepth >= maxUndoSteps)
        return;

    // The first step back keeps the present state for redo.
    if (undoDepth == 0)
        recordState();

    ++undoDepth;
    restoreState (candidate);
}

void QBActionManager::redo()
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    commitAction();

    if (undoDepth <= 0)
        return;

    --undoDepth;
    restoreState (writeIndex - undoDepth);
}

bool QBActionManager::canUndo() const noexcept
{
    // A pending action is committed first, which makes its own recording the step back.
    if (actionPending)
        return true;

    return undoDepth < maxUndoSteps && (*states)[(size_t) wrap (writeIndex - undoDepth - 1)].valid;
}

bool QBActionManager::canRedo() const noexcept
{
    return ! actionPending && undoDepth > 0;
}

//==============================================================================
void QBActionManager::recordState()
{
    auto& state = (*states)[(size_t) writeIndex];

    for (int i = 0; i < numLayers; ++i)
        recordLayer (i, state.layers[(size_t) i]);

    for (int i = 0; i < numModulationEngines; ++i)
        recordModulationEngine (i, state.modulationEngines[(size_t) i]);

    auto& master = manager.getMaster();
    state.masterVolume = master.getVolume();
    state.masterPan = master.getPan();
    recordChain (master.getEffectChain(), state.masterChain);

    recordXYPad (state.xyPad);
    state.valid = true;
}

void QBActionManager::recordLayer (int layerIndex, LayerRecord& record)
{
    auto& layer = manager.getLayer (layerIndex);
    record.active = layer.isActive() ? 1 : 0;
    record.solo = layer.isSoloed() ? 1 : 0;
    record.link = layer.isLinked() ? 1 : 0;
    record.pan = layer.getPan();
    record.volume = layer.getVolume();

    auto& engine = layer.getSamplerEngine();
    record.voiceMode = (juce::uint8) engine.getVoiceMode();
    record.glide = engine.getGlideAmount();
    record.transpose = engine.getTranspose();
    record.fine = engine.getFine();
    record.octave = engine.getOctave();
    record.attack = engine.attack.load();
    record.decay = engine.decay.load();
    record.sustain = engine.sustain.load();
    record.release = engine.release.load();

    clearElement (record.chord);
    layer.getChordEngine().toXml (record.chord);

    clearElement (record.arp);
    layer.getArpEngine().toXml (record.arp, false);   // with its on/off state

    recordChain (layer.getEffectChain(), record.chain);

    clearElement (record.sounds);
    engine.saveSoundListToXml (record.sounds);
}

void QBActionManager::recordChain (QBAudioProcessorGraph& chain, ChainRecord& record)
{
    // Host automation and controller mappings change a chain under its lock from other threads.
    const juce::ScopedLock sl (chain.getLock());

    record.on = chain.isActive() ? 1 : 0;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        record.bypassed[(size_t) slot] = chain.isSlotBypassed (slot) ? 1 : 0;
        record.types[(size_t) slot] = (juce::uint8) chain.getSlotType (slot);
    }

    chain.copyEffects (record.effects);
    record.selectedSlot = (juce::uint8) chain.getSelectedSlot();
}

void QBActionManager::recordModulationEngine (int engineIndex, ModulationRecord& record)
{
    const auto& engine = manager.getModulationEngine (engineIndex);
    record.shape = (juce::uint8) engine.getSelectedShapeType();
    record.rate = engine.getFrequency();
    record.noteLength = (juce::uint8) engine.getLoopLengthRate();
    record.sync = engine.isSyncActive() ? 1 : 0;
    record.retrigger = engine.isRetriggerActive() ? 1 : 0;
    record.motion = (juce::uint8) engine.getMotion();
    record.numSteps = (juce::uint8) engine.getSequencerLengthStepsNumber();

    for (int step = 0; step < QBModulationEngine::numSequencerSteps; ++step)
        record.steps[(size_t) step] = engine.getSequencerStepValue (step);

    record.targets = engine.getModulationParamsList();
    record.bypassAll = engine.isBypassAllActive() ? 1 : 0;
    record.infinityOn = engine.isInfinityActive() ? 1 : 0;
    record.infinityCounter = (juce::uint8) engine.getInfinityCounter();
}

void QBActionManager::recordXYPad (XYPadRecord& record)
{
    const auto& pad = manager.getXYPad();
    record.active = pad.isActive() ? 1 : 0;
    record.angle = pad.getAngle();
    record.distance = pad.getDistance();
    record.movementActive = pad.isMovementActive() ? 1 : 0;
    record.movementSync = pad.isMovementSyncActive() ? 1 : 0;
    record.movementShape = (juce::uint8) pad.getMovementShape();
    record.movementFrequency = pad.getMovementFrequency();
    record.movementLoopLength = (juce::uint8) pad.getMovementLoopLength();
}

//==============================================================================
void QBActionManager::restoreState (int slot)
{
    const auto& state = (*states)[(size_t) wrap (slot)];

    // A slot never recorded holds no instrument to go back to.
    if (! state.valid)
        return;

    const juce::ScopedLock sl (processor.getCallbackLock());

    for (int i = 0; i < numLayers; ++i)
        restoreLayer (i, state.layers[(size_t) i]);

    for (int i = 0; i < numModulationEngines; ++i)
        restoreModulationEngine (i, state.modulationEngines[(size_t) i]);

    restoreMaster (state);
    restoreXYPad (state.xyPad);

    // The sounds may have changed under the sound editor and the mapped keys.
    const auto editedLayer = juce::jlimit (0, numLayers - 1, manager.getSoundEditorLayer());
    manager.getLayer (editedLayer).getSamplerEngine().setPreviewSelectedSound (false);
    manager.updateKeysWithSoundAttached();
}

void QBActionManager::restoreLayer (int layerIndex, const LayerRecord& record)
{
    // Every setter below does nothing for an unchanged value, which is what "if changed" asks.
    // Nothing is passed on to the linked layers: each of them is restored to its own recorded
    // value anyway, and a copy would overwrite a linked layer whose value differed when recorded.
    constexpr auto toLinkedLayers = false;
    auto& layer = manager.getLayer (layerIndex);
    layer.setActive (record.active != 0, false);
    layer.setSolo (record.solo != 0, false);
    layer.setLink (record.link != 0, false);
    layer.setPan (record.pan, toLinkedLayers, false);
    layer.setVolume (record.volume, toLinkedLayers, false);

    auto& engine = layer.getSamplerEngine();
    engine.setVoiceMode ((QBVoiceMode) juce::jmin ((int) record.voiceMode, (int) QBVoiceMode::Poly), toLinkedLayers, false);
    engine.setGlide (record.glide, toLinkedLayers, false);
    engine.setTranspose (record.transpose, toLinkedLayers, false);
    engine.setFine (record.fine, toLinkedLayers, false);
    engine.setOctave (record.octave, toLinkedLayers, false);
    engine.setAttack (record.attack, toLinkedLayers, false);
    engine.setDecay (record.decay, toLinkedLayers, false);
    engine.setSustain (record.sustain, toLinkedLayers, false);
    engine.setRelease (record.release, toLinkedLayers, false);

    layer.getChordEngine().loadFromXml (&record.chord);
    layer.getArpEngine().loadFromXml (&record.arp, false, toLinkedLayers);

    restoreChain (layer.getEffectChain(), record.chain);

    // Reading back an unchanged list would replace every sound with an equal new one and cut,
    // with a click, the notes that play them: an undo of another control must not do that.
    if (! soundListEquals (engine, record.sounds))
        engine.loadSoundListFromXml (record.sounds);
}

bool QBActionManager::soundListEquals (const QBSamplerEngineMPE& engine, const juce::XmlElement& stored)
{
    juce::XmlElement current (stored.getTagName());
    engine.saveSoundListToXml (current);
    return current.isEquivalentTo (&stored, false);
}

void QBActionManager::restoreChain (QBAudioProcessorGraph& chain, const ChainRecord& record)
{
    const juce::ScopedLock sl (chain.getLock());

    // A recorded type that differs from the slot's present one removes what named the present
    // effect; the slot elements then bring the recorded effects with their values.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        chain.setSlotBypassed (slot, record.bypassed[(size_t) slot] != 0);
        chain.rebuildSlots (slot, record.types[(size_t) slot], false);
    }

    chain.loadSlots (&record.effects);

    // The on switch comes after the slots and updates the graph, so the audio follows every
    // flag restored.
    chain.setActive (record.on != 0);
    chain.setSelectedSlot (record.selectedSlot, false);
}

void QBActionManager::restoreModulationEngine (int engineIndex, const ModulationRecord& record)
{
    // The standalone program has no host transport: its sync settings stay as they are.
    const auto inPlugin = ! QBProgramKind::isStandaloneProgram();
    auto& engine = manager.getModulationEngine (engineIndex);

    engine.setSelectedShapeType ((QBModulationShapeTypes) record.shape, false);

    if (inPlugin)
        engine.setSyncActive (record.sync != 0, false);

    engine.setFrequency (record.rate, false);

    if (inPlugin)
        engine.setLoopLengthRate ((QBLoopLength) record.noteLength, false);

    engine.setRetriggerActive (record.retrigger != 0, false);
    engine.setMotion ((QBModulationMotion) record.motion, false);
    engine.setSequencerLenghtStepsNumber (record.numSteps);
    engine.setBypassAllActive (record.bypassAll != 0);
    engine.setInfinityActive (record.infinityOn != 0, false);
    engine.setInfinityCounter (record.infinityCounter, false);

    if (record.targets.empty())
        engine.removeAllModulations();
    else
        engine.setModulationParamsList (record.targets);

    for (int step = 0; step < QBModulationEngine::numSequencerSteps; ++step)
        engine.setSequencerStepValue (step, record.steps[(size_t) step]);
}

void QBActionManager::restoreMaster (const State& state)
{
    auto& master = manager.getMaster();
    master.setVolume (state.masterVolume, false);
    master.setPan (state.masterPan, false);

    restoreChain (master.getEffectChain(), state.masterChain);
}

void QBActionManager::restoreXYPad (const XYPadRecord& record)
{
    auto& pad = manager.getXYPad();
    pad.setActive (record.active != 0);
    pad.setPosition (record.angle, record.distance);
    pad.setMovementActive (record.movementActive != 0);

    if (! QBProgramKind::isStandaloneProgram())
        pad.setMovementSyncActive (record.movementSync != 0);

    pad.setMovementShapeSelected ((QBMovementShapes) record.movementShape);
    pad.setMovementFrequency (record.movementFrequency);
    pad.setMovementLoopLengthRate ((QBLoopLength) record.movementLoopLength);
}
