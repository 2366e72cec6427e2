#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBParameterText.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBEffectFactory.h"
#include "engine/effects/QBEffectParameterRange.h"
#include "engine/effects/QBProcessorBase.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    const juce::Identifier& slotNumId()
    {
        static const juce::Identifier id ("SlotNum");
        return id;
    }

    const juce::Identifier& typeId()
    {
        static const juce::Identifier id ("type");
        return id;
    }

    /** The parameters the modulation engines may move, per effect type, in the order they are
        asked (the delay's sync, the filter type, the limiter's gain compensation and the noise
        sample never move). */
    const std::array<juce::StringArray, numEffectTypes>& modulatableParameterIds()
    {
        using namespace QBIds;

        static const std::array<juce::StringArray, numEffectTypes> ids {
            juce::StringArray {},
            juce::StringArray { dryWet },
            juce::StringArray { Delay::timeLeft, Delay::rateLeft, Delay::timeRight, Delay::rateRight,
                                Delay::feedback, Delay::spread, dryWet },
            juce::StringArray { EQ::highGain, EQ::midGain, EQ::lowGain, EQ::frequency1, EQ::frequency2,
                                EQ::frequency3, dryWet },
            juce::StringArray { Filter::frequency, Filter::resonance, dryWet },
            juce::StringArray { Distortion::drive, dryWet },
            juce::StringArray { Chorus::rate, Chorus::depth, dryWet },
            juce::StringArray { Phaser::rate, Phaser::depth, Phaser::frequency, Phaser::feedback, Phaser::mix, dryWet },
            juce::StringArray { LoFi::noise, LoFi::bit, LoFi::rate, dryWet },
            juce::StringArray { Compressor::threshold, Compressor::ratio, Compressor::attack, Compressor::release, dryWet },
            juce::StringArray { Limiter::threshold, Limiter::release, dryWet },
            juce::StringArray { Noise::volume, Noise::tune, Noise::attack, Noise::decay, Noise::sustain,
                                Noise::release, dryWet }
        };

        return ids;
    }

    /** A stored slot type as the chain keeps it: a number beyond 255 stays beyond the known
        types, so that it leaves the slot empty rather than wrapping onto an effect. */
    juce::uint8 toStoredType (int type) noexcept
    {
        return (juce::uint8) juce::jlimit (0, 255, type);
    }

    constexpr IOProcessor::IODeviceType ioDeviceTypes[] {
        IOProcessor::audioInputNode, IOProcessor::audioOutputNode,
        IOProcessor::midiInputNode, IOProcessor::midiOutputNode
    };
}

QBAudioProcessorGraph::QBAudioProcessorGraph (QBManager* owner, juce::int8 index)
    : manager (owner),
      layerIndex (index),
      graph (std::make_unique<juce::AudioProcessorGraph>())
{
    // A state loaded before the first prepare wires its slots for these defaults.
    configureProcessor (*graph);
    buildModulationTargets();

    // The parameter ids' identifiers are made here, never on the audio thread.
    QBEffectParameterIds::getIdentifier (QBEffectParameterId::dryWet);

    // Every slot starts as an emptied one: with its element, so that a new chain saves, loads
    // and restores from the undo history to exactly the slot XML it had.
    for (int slot = 0; slot < numSlots; ++slot)
        createSlotXml (effectEmpty, slot);

    pendingWritesTimer.startTimer (pendingWritesIntervalMs);
}

QBAudioProcessorGraph::~QBAudioProcessorGraph()
{
    pendingWritesTimer.stopTimer();
}

//==============================================================================
bool QBAudioProcessorGraph::canChangeNodesHere()
{
    // The framework graph itself creates the message manager on first use in the same way.
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

void QBAudioProcessorGraph::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    const juce::ScopedLock sl (lock);

    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    numChannels = newNumChannels;

    configureProcessor (*graph);
    graph->prepareToPlay (sampleRate, blockSize);

    if (canChangeNodesHere())
    {
        finishPreparation();
        return;
    }

    preparationPending = true;
    deferredRebuild.triggerAsyncUpdate();
}

void QBAudioProcessorGraph::finishPreparation()
{
    if (graph->getNodes().isEmpty())
        addIONodesWiredStraight();

    updateGraph();
    reapplyStoredSlots (true);
}

void QBAudioProcessorGraph::finishDeferredRebuild()
{
    const juce::ScopedLock sl (lock);

    if (std::exchange (preparationPending, false))
    {
        finishPreparation();
        return;
    }

    // A change made on another thread: the effects it brings take their stored values too.
    updateGraph();
    reapplyStoredSlots (false);
}

void QBAudioProcessorGraph::addIONodesWiredStraight()
{
    graph->clear (UpdateKind::async);
    ioNodes.fill (nullptr);

    for (int i = 0; i < numIONodes; ++i)
        ensureIONode ((IONode) i);

    connectAudio (*ioNodes[audioInputNode], *ioNodes[audioOutputNode]);
    connect (*ioNodes[midiInputNode], juce::AudioProcessorGraph::midiChannelIndex,
             *ioNodes[midiOutputNode], juce::AudioProcessorGraph::midiChannelIndex);

    wiredChannels = numChannels;
    publishTopology();
}

//==============================================================================
void QBAudioProcessorGraph::updateGraph()
{
    const juce::ScopedLock sl (lock);

    if (! canChangeNodesHere())
    {
        applyBypassFlags (slotNodes);
        deferredRebuild.triggerAsyncUpdate();
        notifyEffectsGraphChanged();
        return;
    }

    auto nodes = slotNodes;
    auto changed = wiredChannels != numChannels;

    for (int slot = 0; slot < numSlots; ++slot)
        changed = placeEffect (slot, nodes[(size_t) slot]) || changed;

    if (changed)
        rewire (nodes);

    applyBypassFlags (nodes);
    slotNodes = nodes;
    notifyEffectsGraphChanged();
}

bool QBAudioProcessorGraph::placeEffect (int slot, Node::Ptr& node)
{
    const auto type = (int) slotTypes[(size_t) slot];
    const auto wanted = QBEffectFactory::getIdentifier (type);

    // Keeping the node keeps its running state: a reverb tail carries on.
    if (node != nullptr && wanted.isNotEmpty() && node->getProcessor()->getName() == wanted)
        return false;

    if (node == nullptr && wanted.isEmpty())
        return false;

    if (node != nullptr)
        graph->removeNode (node->nodeID, UpdateKind::async);

    node = nullptr;

    if (auto effect = QBEffectFactory::create (type, manager, layerIndex))
    {
        // Before it first runs: from now on it runs on the slot's values (its defaults until the
        // slot's element is applied), and the effect it replaces stops taking them.
        effect->runOnParameterValues (slotParameters[(size_t) slot].getEffective());
        node = graph->addNode (std::move (effect), {}, UpdateKind::async);
    }

    freshNodes[(size_t) slot] = node != nullptr;
    return true;
}

void QBAudioProcessorGraph::rewire (const NodeList& nodes)
{
    // Every step only marks the topology as changed; the new render sequence is built once, at
    // the end, so no block ever runs a half-wired chain.
    for (const auto& connection : graph->getConnections())
        graph->removeConnection (connection, UpdateKind::async);

    std::vector<Node*> chain;

    for (const auto& node : nodes)
        if (node != nullptr)
            chain.push_back (node.get());

    for (auto* node : chain)
        configureProcessor (*node->getProcessor());

    const auto& input = *ensureIONode (audioInputNode);
    const auto& output = *ensureIONode (audioOutputNode);

    if (chain.empty())
    {
        connectAudio (input, output);
    }
    else
    {
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            connectAudio (*chain[k], *chain[k + 1]);

        connectAudio (input, *chain.front());
        connectAudio (*chain.back(), output);
    }

    // MIDI goes from the graph's input to its output only, never through an effect.
    connect (*ensureIONode (midiInputNode), juce::AudioProcessorGraph::midiChannelIndex,
             *ensureIONode (midiOutputNode), juce::AudioProcessorGraph::midiChannelIndex);

    // Not the I/O nodes': the graph sets their channels itself, and enabling their unused buses
    // would only have it switch them off again at every rebuild.
    for (auto* node : chain)
        node->getProcessor()->enableAllBuses();

    wiredChannels = numChannels;
    publishTopology();
}

void QBAudioProcessorGraph::configureProcessor (juce::AudioProcessor& processor) const
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    if (processor.getTotalNumInputChannels() != numChannels)
        processor.setChannelLayoutOfBus (true, 0, channelSet);

    if (processor.getTotalNumOutputChannels() != numChannels)
        processor.setChannelLayoutOfBus (false, 0, channelSet);

    for (const auto isInput : { true, false })
        for (int bus = 1; bus < processor.getBusCount (isInput); ++bus)
            processor.getBus (isInput, bus)->enable (false);

    // Unchanged values are not written again: a running node reads them on the audio thread.
    if (processor.getSampleRate() != sampleRate || processor.getBlockSize() != blockSize)
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
}

QBAudioProcessorGraph::Node::Ptr& QBAudioProcessorGraph::ensureIONode (IONode which)
{
    auto& node = ioNodes[(size_t) which];

    if (node == nullptr)
        node = graph->addNode (std::make_unique<IOProcessor> (ioDeviceTypes[which]), {}, UpdateKind::async);

    return node;
}

void QBAudioProcessorGraph::connect (const Node& source, int sourceChannel, const Node& destination, int destinationChannel)
{
    // A connection the graph refuses (a channel a node does not have) is left out.
    const juce::AudioProcessorGraph::Connection connection { { source.nodeID, sourceChannel },
                                                             { destination.nodeID, destinationChannel } };

    if (graph->canConnect (connection))
        graph->addConnection (connection, UpdateKind::async);
}

void QBAudioProcessorGraph::connectAudio (const Node& source, const Node& destination)
{
    for (int channel = 0; channel < numChannels; ++channel)
        connect (source, channel, destination, channel);
}

void QBAudioProcessorGraph::publishTopology()
{
    // Removes nothing here (every connection was checked when made); its synchronous update
    // builds and publishes the render sequence of the whole change at once.
    graph->removeIllegalConnections (UpdateKind::sync);
}

void QBAudioProcessorGraph::applyBypassFlags (const NodeList& nodes) const
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (const auto& node = nodes[(size_t) slot])
            node->setBypassed (slotBypassed[(size_t) slot] || ! active);
}

void QBAudioProcessorGraph::reapplyStoredSlots (bool atOnce)
{
    storePendingWrites();

    for (auto* slot : effects.getChildWithTagNameIterator ("S"))
        if (slot->hasAttribute (slotNumId()))
            applySlotElement (slot, true, atOnce);
}

void QBAudioProcessorGraph::notifyEffectsGraphChanged()
{
    listeners.call ([this] (Listener& l) { l.effectsGraphChanged (this); });
}

//==============================================================================
void QBAudioProcessorGraph::processBlock (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (numChannels != 1 || buffer.getNumChannels() < 2)
    {
        graph->processBlock (buffer, graphMidi);
        graphMidi.clear();
        return;
    }

    // A mono chain (a layer on a mono bus) plays what that bus would: the mono sum.
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int c = 1; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::add (channels[0], channels[c], numSamples);

    juce::FloatVectorOperations::multiply (channels[0], 1.0f / (float) buffer.getNumChannels(), numSamples);

    juce::AudioBuffer<float> mono (channels, 1, numSamples);
    graph->processBlock (mono, graphMidi);
    graphMidi.clear();

    for (int c = 1; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::copy (channels[c], channels[0], numSamples);
}

//==============================================================================
void QBAudioProcessorGraph::buildModulationTargets()
{
    const auto slotNames = [this] (int slot)
    {
        return layerPart() + " (" + juce::String (slot + 1) + ")";
    };

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto suffix = slotNames (slot);

        for (int type = 1; type < numEffectTypes; ++type)
            for (const auto& id : modulatableParameterIds()[(size_t) type])
                if (const auto parameter = QBEffectParameterIds::find (id))
                    modulationTargets[(size_t) slot][(size_t) type].push_back ({ *parameter,
                                                                                 QBModulationEngine::makeTargetKey (QBIds::effectIds[(size_t) type] + " " + id + suffix) });
    }
}

void QBAudioProcessorGraph::applyModulations()
{
    if (manager == nullptr)
        return;

    // Every value goes into its slot's fixed storage: no lock, nothing that could wait for a
    // slot change on the message thread. A slot changed meanwhile is written under its new
    // type's names at the next block.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = (int) slotTypes[(size_t) slot];

        if (type == effectEmpty || type >= numEffectTypes)
            continue;

        auto& parameters = slotParameters[(size_t) slot];

        for (int e = 0; e < QBManager::numModulationEngines; ++e)
        {
            const auto& engine = manager->getModulationEngine (e);

            if (! engine.hasModulations())
                continue;

            for (const auto& target : modulationTargets[(size_t) slot][(size_t) type])
            {
                const auto answer = engine.getModulationValueForParameter (target.key, false);

                if (! answer.notApplied && std::isfinite (answer.value))
                    parameters.writeModulated (target.parameterId, answer.value);
            }
        }
    }
}

//==============================================================================
void QBAudioProcessorGraph::setSelectedSlot (juce::uint8 slot, bool notifyGraphChanged)
{
    if (slot >= numSlots)
        return;

    const juce::ScopedLock sl (lock);
    selectedSlot = slot;
    listeners.call ([this, slot] (Listener& l) { l.selectedSlotChanged (this, slot); });

    if (notifyGraphChanged)
        notifyEffectsGraphChanged();
}

void QBAudioProcessorGraph::setActive (bool shouldBeActive)
{
    const juce::ScopedLock sl (lock);
    active = shouldBeActive;
    updateGraph();
}

void QBAudioProcessorGraph::setSlotBypassed (int slot, bool shouldBeBypassed)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (lock);
    slotBypassed[(size_t) slot] = shouldBeBypassed;
    updateGraph();
}

//==============================================================================
void QBAudioProcessorGraph::rebuildSlots (int slot, int effectType, bool rebuild)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (lock);
    storePendingWrites();
    const auto oldType = (int) slotTypes[(size_t) slot];
    slotTypes[(size_t) slot] = toStoredType (effectType);

    if ((int) slotTypes[(size_t) slot] != oldType)
        removeNamesOfEffect (oldType, slot);

    if (rebuild)
    {
        setSelectedSlot ((juce::uint8) slot, false);
        createSlotXml (slotTypes[(size_t) slot], slot);
        updateGraph();
        reapplyStoredSlots (false);
    }

    refreshSlotValues();
}

juce::String QBAudioProcessorGraph::layerPart() const
{
    return isMasterChain() ? juce::String (" Master") : " " + juce::String (layerIndex + 1);
}

bool QBAudioProcessorGraph::belongsToSlot (const juce::String& name, int effectType, int slot) const
{
    // A type outside the list names no effect: it removes nothing, as the empty slot does.
    if (! juce::isPositiveAndBelow (effectType, numEffectTypes) || ! name.startsWith (QBIds::effectIds[(size_t) effectType]))
        return false;

    if (! name.endsWith ("(" + juce::String (slot + 1) + ")"))
        return false;

    // The master's names end in "Master": no trailing number, which reads as 0 = -1 + 1.
    const auto rest = name.length() <= 4 ? juce::String() : name.dropLastCharacters (4);
    return rest.getTrailingIntValue() == layerIndex + 1;
}

void QBAudioProcessorGraph::removeNamesOfEffect (int effectType, int slot)
{
    if (manager == nullptr || effectType == effectEmpty)
        return;

    for (int e = 0; e < QBManager::numModulationEngines; ++e)
    {
        auto& engine = manager->getModulationEngine (e);

        for (const auto& [name, parameter] : engine.getModulationParamsList())
            if (belongsToSlot (name, effectType, slot))
                engine.removeModulationWithName (name);
    }

    auto& mappings = manager->getMidiManager().getMappingsManager();

    for (const auto& name : mappings.getMappedNames())
    {
        if (belongsToSlot (name, effectType, slot))
        {
            mappings.clearMidiAssignment (name);
            mappings.detachFromModWheel (name);
            mappings.detachFromAftertouch (name);
            mappings.detachFromSlide (name);
        }
    }
}

//==============================================================================
juce::XmlElement* QBAudioProcessorGraph::findSlotElement (const juce::XmlElement& xml, int slot) noexcept
{
    for (auto* child = xml.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->hasTagName ("S") && child->hasAttribute (slotNumId())
             && QBProcessorBase::readWholeNumber (*child, slotNumId(), 0) == slot)
            return child;

    return nullptr;
}

void QBAudioProcessorGraph::createSlotXml (int effectType, int slot)
{
    const juce::ScopedLock sl (lock);
    storePendingWrites();
    effects.removeChildElement (findSlotElement (effects, slot), true);

    auto* element = effects.createNewChildElement ("S");
    element->setAttribute (slotNumId(), slot);
    element->setAttribute (typeId(), effectType);
    refreshSlotValues();
}

void QBAudioProcessorGraph::removeSlotXml (int slot)
{
    const juce::ScopedLock sl (lock);
    storePendingWrites();
    effects.removeChildElement (findSlotElement (effects, slot), true);

    // The slot has no element now: the host reads nothing there and writes wait for a new one.
    // Its effect keeps running on the values it has.
    auto& parameters = slotParameters[(size_t) slot];
    QBEffectParameterValues running;

    for (int i = 0; i < QBEffectParameterIds::count; ++i)
        running.copyFrom (parameters.getEffective(), QBEffectParameterIds::atIndex (i));

    parameters.takeElement (nullptr);

    for (int i = 0; i < QBEffectParameterIds::count; ++i)
        parameters.getEffective().copyFrom (running, QBEffectParameterIds::atIndex (i));
}

juce::XmlElement* QBAudioProcessorGraph::appendSlotElement (const juce::XmlElement& source, int slot)
{
    // The caller keeps its own element; the copy carries the slot it now sits in.
    auto* copy = new juce::XmlElement (source);
    copy->setAttribute (slotNumId(), slot);
    effects.addChildElement (copy);
    return copy;
}

void QBAudioProcessorGraph::setEffectInSlot (const juce::XmlElement* slotElement, int slot, bool select)
{
    if (slotElement == nullptr || ! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (lock);
    storePendingWrites();
    effects.removeChildElement (findSlotElement (effects, slot), true);
    slotTypes[(size_t) slot] = toStoredType (QBProcessorBase::readWholeNumber (*slotElement, typeId(), effectEmpty));
    updateGraph();

    updateParameterForEffectNode (appendSlotElement (*slotElement, slot), false);

    if (select)
        setSelectedSlot ((juce::uint8) slot, true);

    refreshSlotValues();
}

void QBAudioProcessorGraph::updateParameterForEffectNode (const juce::XmlElement* slotElement, bool notify)
{
    applySlotElement (slotElement, notify, false);
}

void QBAudioProcessorGraph::applySlotElement (const juce::XmlElement* slotElement, bool notify, bool atOnce)
{
    if (slotElement == nullptr)
        return;

    const auto type = QBProcessorBase::readWholeNumber (*slotElement, typeId(), effectEmpty);

    if (type == effectEmpty)
        return;

    const auto slot = QBProcessorBase::readWholeNumber (*slotElement, slotNumId(), 0);

    if (! juce::isPositiveAndBelow (slot, numSlots) || slotNodes[(size_t) slot] == nullptr)
        return;

    if (auto* effect = dynamic_cast<QBProcessorBase*> (slotNodes[(size_t) slot]->getProcessor()))
    {
        if ((int) effect->getEffectType() == type)
        {
            // The effect now runs on the element's values alone.
            effect->updateParameters (*slotElement);
            slotParameters[(size_t) slot].forgetModulation();

            // A new effect's first values, like those of a load or a preparation, apply at once:
            // a glide from its defaults would be heard by a note that starts right away.
            if (std::exchange (freshNodes[(size_t) slot], false) || atOnce)
                effect->jumpToNewValues();
        }
    }

    if (notify)
        notifyEffectsGraphChanged();
}

void QBAudioProcessorGraph::refreshSlotValues()
{
    // Every slot's values as its element now holds them, with nothing modulated or waiting.
    for (int slot = 0; slot < numSlots; ++slot)
        slotParameters[(size_t) slot].takeElement (findSlotElement (effects, slot));
}

//==============================================================================
void QBAudioProcessorGraph::copyEffects (juce::XmlElement& destination) const
{
    const juce::ScopedLock sl (lock);
    const_cast<QBAudioProcessorGraph*> (this)->storePendingWrites();
    destination = effects;
}

std::unique_ptr<juce::XmlElement> QBAudioProcessorGraph::getSlotElement (int slot) const
{
    const juce::ScopedLock sl (lock);
    const_cast<QBAudioProcessorGraph*> (this)->storePendingWrites();
    auto* element = findSlotElement (effects, slot);
    return element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
}

std::unique_ptr<juce::XmlElement> QBAudioProcessorGraph::getModulatedSlotElement (int slot) const
{
    auto copy = getSlotElement (slot);

    if (copy == nullptr)
        return nullptr;

    const auto& parameters = slotParameters[(size_t) slot];
    const auto modulated = parameters.getModulatedIds();

    for (int i = 0; i < QBEffectParameterIds::count; ++i)
    {
        const auto id = QBEffectParameterIds::atIndex (i);

        if ((modulated & QBEffectSlotParameters::bitOf (id)) != 0)
            copy->setAttribute (QBEffectParameterIds::getIdentifier (id), parameters.getEffective().getNumber (id, 0.0));
    }

    return copy;
}

void QBAudioProcessorGraph::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    const_cast<QBAudioProcessorGraph*> (this)->storePendingWrites();
    element->setAttribute ("active", active ? 1 : 0);
    element->setAttribute ("slotSelected", (int) selectedSlot);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto prefix = "s" + juce::String (slot);
        element->setAttribute (prefix, slotBypassed[(size_t) slot] ? 1 : 0);
        element->setAttribute (prefix + "fx", (int) slotTypes[(size_t) slot]);
    }

    for (auto* child = effects.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        element->addChildElement (new juce::XmlElement (*child));
}

void QBAudioProcessorGraph::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    storePendingWrites();
    active = QBProcessorBase::readSwitch (*element, "active", active);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto prefix = "s" + juce::String (slot);
        slotBypassed[(size_t) slot] = QBProcessorBase::readSwitch (*element, prefix, slotBypassed[(size_t) slot]);
        slotTypes[(size_t) slot] = toStoredType (QBProcessorBase::readWholeNumber (*element, prefix + "fx", slotTypes[(size_t) slot]));
    }

    loadSlots (element, true);
}

void QBAudioProcessorGraph::emptySlotXml (int slot)
{
    // As `rebuildSlots` with type 0 does, but keeping every target and mapping: the types
    // already hold the effects being loaded, so its removal would take their modulations.
    slotTypes[(size_t) slot] = effectEmpty;
    setSelectedSlot ((juce::uint8) slot, false);
    createSlotXml (effectEmpty, slot);
}

void QBAudioProcessorGraph::loadSlots (const juce::XmlElement* element, bool valuesAtOnce)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    storePendingWrites();

    // The element may be this chain's own slot XML, which the steps below change.
    const juce::XmlElement stored (*element);
    effects = stored;
    effects.setTagName (QBIds::effectsTag);

    for (int slot = 0; slot < numSlots; ++slot)
        emptySlotXml (slot);

    const auto selected = QBProcessorBase::readWholeNumber (stored, "slotSelected", 0);

    for (auto* child = stored.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (! child->hasTagName ("S"))
            continue;

        const auto slot = QBProcessorBase::readWholeNumber (*child, slotNumId(), 0);

        if (! juce::isPositiveAndBelow (slot, numSlots))
            continue;

        effects.removeChildElement (findSlotElement (effects, slot), true);
        slotTypes[(size_t) slot] = toStoredType (QBProcessorBase::readWholeNumber (*child, typeId(), effectEmpty));
        appendSlotElement (*child, slot);

        if (slot == selected)
            setSelectedSlot ((juce::uint8) slot, true);
    }

    // One graph update for the whole load: a slot that keeps its effect keeps its node and its
    // running state (a delay's echoes carry on through an undo).
    updateGraph();
    reapplyStoredSlots (valuesAtOnce);
    refreshSlotValues();
}

//==============================================================================
void QBAudioProcessorGraph::setParameterValue (int slot, const juce::String& parameterId, float value, bool modulated, bool fromHost)
{
    // A value that is not a number would reach the effect as one and the saved state as text
    // no reader takes back; it is never stored.
    if (! std::isfinite (value) || ! juce::isPositiveAndBelow (slot, numSlots))
        return;

    if (const auto id = QBEffectParameterIds::find (parameterId))
        writeParameter (slot, *id, value, modulated, fromHost);
    else
        writeOtherAttribute (slot, parameterId, value, modulated);
}

void QBAudioProcessorGraph::writeParameter (int slot, QBEffectParameterId id, float value, bool modulated, bool fromHost)
{
    auto& parameters = slotParameters[(size_t) slot];

    if (modulated)
    {
        parameters.writeModulated (id, value);
        return;
    }

    // The noise generator's choice of recording is no host parameter's value; the lo-fi's
    // noise amount, which shares its id, is.
    const auto noiseRecording = id == QBEffectParameterId::noise && slotTypes[(size_t) slot] == effectNoise;
    const auto report = ! fromHost && ! noiseRecording && manager != nullptr
                         && ! QBProgramKind::isStandaloneProgram();

    if (! parameters.writeBase (id, value, report, writeStamps.fetch_add (1, std::memory_order_relaxed)))
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        writesPending.store (true, std::memory_order_release);
        return;
    }

    // The editor's own writes are stored and reported at once.
    const juce::ScopedLock sl (lock);
    storePendingWrites();
    notifyEffectsGraphChanged();
}

void QBAudioProcessorGraph::writeOtherAttribute (int slot, const juce::String& parameterId, float value, bool modulated)
{
    // An attribute no effect parameter lives in: no effect reads it and no host parameter shows
    // it, so only the element keeps it. Modulation never names one.
    if (modulated || parameterId.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    storePendingWrites();

    if (auto* element = findSlotElement (effects, slot))
    {
        element->setAttribute (parameterId, (double) value);
        notifyEffectsGraphChanged();
    }
}

void QBAudioProcessorGraph::handlePendingWrites()
{
    if (! writesPending.exchange (false, std::memory_order_acq_rel))
        return;

    // The editor's panels follow automation and controllers as they follow their own writes.
    const juce::ScopedLock sl (lock);
    storePendingWrites();
    notifyEffectsGraphChanged();
}

void QBAudioProcessorGraph::storePendingWrites()
{
    const juce::ScopedLock sl (lock);

    for (int slot = 0; slot < numSlots; ++slot)
        storePendingWritesOfSlot (slot);

    if (juce::MessageManager::existsAndIsCurrentThread())
        for (int slot = 0; slot < numSlots; ++slot)
            reportPendingWritesOfSlot (slot);
}

void QBAudioProcessorGraph::storePendingWritesOfSlot (int slot)
{
    auto* element = findSlotElement (effects, slot);

    struct Added { QBEffectParameterId id; float value; juce::uint64 stamp; };
    std::array<Added, QBEffectParameterIds::count> added;
    size_t numAdded = 0;

    auto& parameters = slotParameters[(size_t) slot];

    parameters.takePendingStores ([&] (QBEffectParameterId id, float value, juce::uint64 stamp)
    {
        if (element == nullptr)
            return;

        // The base holds what is stored, also after a write that raced with a new element.
        parameters.getBase().set (id, (double) value);

        const auto& name = QBEffectParameterIds::getIdentifier (id);

        if (element->hasAttribute (name))
            element->setAttribute (name, (double) value);
        else
            added[numAdded++] = { id, value, stamp };
    });

    // New attributes go after the others in the order they were first written, as they would
    // have had each write been stored at once.
    std::sort (added.begin(), added.begin() + (std::ptrdiff_t) numAdded,
               [] (const Added& a, const Added& b) { return a.stamp < b.stamp; });

    for (size_t i = 0; i < numAdded; ++i)
        element->setAttribute (QBEffectParameterIds::getIdentifier (added[i].id), (double) added[i].value);
}

void QBAudioProcessorGraph::reportPendingWritesOfSlot (int slot)
{
    slotParameters[(size_t) slot].takePendingReports ([this, slot] (QBEffectParameterId id, float value)
    {
        reportToHost (slot, id, value);
    });
}

void QBAudioProcessorGraph::reportToHost (int slot, QBEffectParameterId id, float value)
{
    if (manager == nullptr)
        return;

    const auto type = (int) slotTypes[(size_t) slot];
    const auto effectId = juce::isPositiveAndBelow (type, numEffectTypes) ? QBIds::effectIds[(size_t) type] : juce::String();
    const auto compositeId = effectId + " " + QBEffectParameterIds::getText (id);
    auto* parameter = getParameter (compositeId + layerPart() + " (" + juce::String (slot + 1) + ")");

    if (parameter == nullptr)
        return;

    const auto range = getEffectParameterRange (compositeId);
    const auto normalised = range.convertTo0to1 (value);

    // What the host is told comes back from it held within the range: a value beyond it is
    // stored as the nearer end, as the host parameter's own write would store it. A newer write
    // of the parameter is left alone.
    const auto limited = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));

    if (limited != value && slotParameters[(size_t) slot].getBase().getNumber (id, 0.0) == (double) value)
        writeParameter (slot, id, limited, false, true);

    manager->tellHostOfParameterValue (parameter, normalised);
}

//==============================================================================
QBExposedParameter* QBAudioProcessorGraph::createParameterGetter (const juce::String& compositeId, int slot, float plainDefault)
{
    const auto range = getEffectParameterRange (compositeId);
    const auto blank = compositeId.indexOfChar (' ');
    const auto parameterId = blank < 0 ? juce::String() : compositeId.substring (blank + 1);
    const auto effectId = blank < 0 ? compositeId : compositeId.substring (0, blank);
    const auto name = compositeId + layerPart() + " (" + juce::String (slot + 1) + ")";
    const auto id = QBEffectParameterIds::find (parameterId);

    // A value the slot's element lacks reads as what the parameter's effect runs on then (the
    // parameter's own default when that effect does not read it).
    const auto effectType = (int) std::distance (QBIds::effectIds.begin(), std::find (QBIds::effectIds.begin(), QBIds::effectIds.end(), effectId));
    const auto missing = (float) (id.has_value() ? QBEffectFactory::getDefaultValue (effectType, *id).value_or (plainDefault)
                                                 : plainDefault);

    // The slot's fixed storage holds the base values with every write: read without a lock.
    const auto readValue = [this, slot, id, range, missing]
    {
        const auto& parameters = slotParameters[(size_t) slot];

        if (! parameters.hasElement() || ! id.has_value())
            return 0.0f;

        const auto& base = parameters.getBase();
        const auto stored = base.has (*id) ? (float) base.getNumber (*id, 0.0) : missing;
        return range.convertTo0to1 (juce::jlimit (range.start, range.end, stored));
    };

    QBExposedParameter::Description description;
    description.name = name;
    description.numSteps = 101;
    description.isDiscrete = true;
    description.isMetaParameter = true;
    description.defaultValue = range.convertTo0to1 (juce::jlimit (range.start, range.end, plainDefault));
    description.setValue = [this, slot, parameterId, id, range] (float v)
    {
        const auto value = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v));

        if (! std::isfinite (value))
            return;

        if (id.has_value())
            writeParameter (slot, *id, value, false, true);
        else
            setParameterValue (slot, parameterId, value, false, true);
    };
    description.getValue = readValue;
    description.getText = [] (float v, int) { return juce::String (v, 1); };

    // The host shows the normalised value; typing one in sets it. Text that reads as no number
    // keeps the value.
    description.getValueForText = [readValue] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        return number.has_value() ? juce::jlimit (0.0f, 1.0f, (float) *number) : readValue();
    };

    auto* parameter = new QBExposedParameter (std::move (description));
    exposedParameters[name] = parameter;
    return parameter;
}

QBExposedParameter* QBAudioProcessorGraph::getParameter (const juce::String& name) const
{
    const auto found = exposedParameters.find (name);
    return found != exposedParameters.end() ? found->second : nullptr;
}
