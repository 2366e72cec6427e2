#pragma once

#include "engine/performance/QBModulationEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

class QBProcessor;
class QBManager;
class QBAudioProcessorGraph;
class QBSamplerEngineMPE;

/**
    The undo history: a ring of 40 snapshots of the sound-shaping settings (the four layers with
    their sampler settings, chord generator, arpeggiator, effect chain and sound list; the four
    modulation engines; the master with its chain; the XY pad's switch, position and movement).
    Nothing else is recorded: MIDI settings, mappings, pitch-bend depths, keyboard ranges, the
    pattern library, group names and the editor's page and size stay as they are on undo.

    An editor control calls `beginAction` before it changes an engine and `commitAction` after.
    The slot at `writeIndex` is the one the next recording fills; `undoDepth` counts the steps
    currently undone. One slot always holds the present state once something is undone, so at
    most 39 steps go back.

    Threads: message thread only. Beginning, recording and committing take no lock of their own
    and read each value from its engine (a chain's values under the chain's lock, so a copy is
    never half old, half new). Undo and redo hold the processor's callback lock for the whole
    step, so no block renders while a snapshot is applied; the setters they call take their
    owners' locks inside it. The snapshots and their XML elements are made once, with the manager.
*/
class QBActionManager
{
public:
    static constexpr int numSnapshots = 40;
    static constexpr int maxUndoSteps = numSnapshots - 1;
    static constexpr int numLayers = 4;
    static constexpr int numModulationEngines = 4;
    static constexpr int numSlots = 4;

    /** An effect chain's switches, slot types, selected slot and slot settings. */
    struct ChainRecord
    {
        juce::uint8 on = 1;
        std::array<juce::uint8, numSlots> bypassed {};
        std::array<juce::uint8, numSlots> types {};
        juce::XmlElement effects { "Effects" };
        juce::uint8 selectedSlot = 0;
    };

    struct LayerRecord
    {
        juce::uint8 active = 1, solo = 0, link = 0;
        float pan = 0.0f, volume = 0.0f;
        juce::uint8 voiceMode = 0;
        float glide = 0.0f;
        juce::int32 transpose = 0;
        float fine = 0.0f;
        juce::int32 octave = 0;
        float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
        juce::XmlElement chord { "Chord" };
        juce::XmlElement arp { "Arp" };
        juce::XmlElement sounds { "SoundUndoTAG" };
        ChainRecord chain;
    };

    struct ModulationRecord
    {
        juce::uint8 shape = 0;
        float rate = QBModulationEngine::defaultFrequency;
        juce::uint8 noteLength = 0;
        juce::uint8 sync = 0, retrigger = 0, motion = 0;
        juce::uint8 numSteps = 0;
        std::array<float, QBModulationEngine::numSequencerSteps> steps {};
        QBModulationEngine::ParameterList targets;
        juce::uint8 bypassAll = 0, infinityOn = 0, infinityCounter = 0;
    };

    struct XYPadRecord
    {
        juce::uint8 active = 0;
        float angle = 0.0f, distance = 0.0f;
        juce::uint8 movementActive = 0, movementSync = 0, movementShape = 0;
        float movementFrequency = 0.0f;
        juce::uint8 movementLoopLength = 0;
    };

    /** One snapshot. */
    struct State
    {
        bool valid = false;
        float masterVolume = 0.0f, masterPan = 0.0f;
        ChainRecord masterChain;
        std::array<LayerRecord, numLayers> layers;
        std::array<ModulationRecord, numModulationEngines> modulationEngines;
        XYPadRecord xyPad;
    };

    QBActionManager (QBProcessor& processor, QBManager& manager);
    ~QBActionManager();

    /** Starts an undoable action: drops the steps redo could return to and records the present
        state. A second call before the commit does nothing. */
    void beginAction();

    /** Ends the pending action; nothing happens when none is pending. */
    void commitAction();

    /** Writes the present state into the slot at `writeIndex` and marks it valid. */
    void recordState();

    /** One step back or forward, under the callback lock; nothing happens without a step.
        A pending action is committed first. */
    void undo();
    void redo();

    /** Applies the snapshot of one slot (0 to 39) to the engines. */
    void restoreState (int slot);

    /** Whether `undo` or `redo` would do something (for the editor's buttons). */
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    bool isActionPending() const noexcept           { return actionPending; }
    int getUndoDepth() const noexcept               { return undoDepth; }
    int getWriteIndex() const noexcept              { return writeIndex; }

private:
    static int wrap (int slot) noexcept             { return ((slot % numSnapshots) + numSnapshots) % numSnapshots; }

    void recordLayer (int layerIndex, LayerRecord& record);
    void recordModulationEngine (int engineIndex, ModulationRecord& record);
    void recordXYPad (XYPadRecord& record);
    static void recordChain (QBAudioProcessorGraph& chain, ChainRecord& record);

    void restoreLayer (int layerIndex, const LayerRecord& record);
    static bool soundListEquals (const QBSamplerEngineMPE& engine, const juce::XmlElement& stored);
    void restoreModulationEngine (int engineIndex, const ModulationRecord& record);
    void restoreMaster (const State& state);
    void restoreXYPad (const XYPadRecord& record);
    static void restoreChain (QBAudioProcessorGraph& chain, const ChainRecord& record);

    QBProcessor& processor;
    QBManager& manager;
    std::unique_ptr<std::array<State, numSnapshots>> states;
    juce::int8 writeIndex = 0;
    juce::int8 undoDepth = 0;
    bool actionPending = false;

    JUCE_DECLARE_NON_COPYABLE (QBActionManager)
};
