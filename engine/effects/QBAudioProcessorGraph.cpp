#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBParameterText.h"
#include "engine/effects/QBEffectFactory.h"
#include "engine/effects/QBProcessorBase.h"

namespace
{
    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    /** The range of a composite id. Every parameter runs 0 to 1 until the effects bring their
        own ranges; the registration, names and order do not depend on it. */
    juce::NormalisableRange<float> rangeFor (const juce::String&)
    {
        return { 0.0f, 1.0f };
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
}

QBAudioProcessorGraph::~QBAudioProcessorGraph() = default;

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
    reapplyStoredSlots();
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
    reapplyStoredSlots();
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

    node = wanted.isNotEmpty() ? graph->addNode (QBEffectFactory::create (type, manager, layerIndex), {}, UpdateKind::async)
                               : nullptr;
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

void QBAudioProcessorGraph::reapplyStoredSlots()
{
    for (auto* slot : effects.getChildWithTagNameIterator ("S"))
        if (slot->hasAttribute ("SlotNum"))
            updateParameterForEffectNode (slot, true);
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

void QBAudioProcessorGraph::applyModulations()
{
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

void QBAudioProcessorGraph::rebuildSlots (int slot, int effectType, bool rebuild)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (lock);
    slotTypes[(size_t) slot] = toStoredType (effectType);

    if (rebuild)
    {
        setSelectedSlot ((juce::uint8) slot, false);
        updateGraph();
        reapplyStoredSlots();
    }

    refreshModulatedCopy();
}

void QBAudioProcessorGraph::updateParameterForEffectNode (const juce::XmlElement* slotElement, bool notify)
{
    if (slotElement == nullptr)
        return;

    const auto type = QBProcessorBase::readWholeNumber (*slotElement, "type", effectEmpty);

    if (type == effectEmpty)
        return;

    const auto slot = QBProcessorBase::readWholeNumber (*slotElement, "SlotNum", 0);

    if (! juce::isPositiveAndBelow (slot, numSlots) || slotNodes[(size_t) slot] == nullptr)
        return;

    if (auto* effect = dynamic_cast<QBProcessorBase*> (slotNodes[(size_t) slot]->getProcessor()))
        if ((int) effect->getEffectType() == type)
            effect->updateParameters (*slotElement);

    if (notify)
        notifyEffectsGraphChanged();
}

void QBAudioProcessorGraph::refreshModulatedCopy()
{
    modulationEffects = effects;
    modulationEffects.setTagName ("ModulationEffects");
}

//==============================================================================
void QBAudioProcessorGraph::copyEffects (juce::XmlElement& destination) const
{
    const juce::ScopedLock sl (lock);
    destination = effects;
}

void QBAudioProcessorGraph::loadSlotsFromXml (const juce::XmlElement& newEffects)
{
    const juce::ScopedLock sl (lock);
    effects = newEffects;
    effects.setTagName ("Effects");
    slotTypes.fill (effectEmpty);

    for (auto* slotElement : newEffects.getChildWithTagNameIterator ("S"))
    {
        const auto slot = QBProcessorBase::readWholeNumber (*slotElement, "SlotNum", -1);

        if (juce::isPositiveAndBelow (slot, numSlots))
            slotTypes[(size_t) slot] = toStoredType (QBProcessorBase::readWholeNumber (*slotElement, "type", effectEmpty));
    }

    updateGraph();
    reapplyStoredSlots();
    refreshModulatedCopy();
}

void QBAudioProcessorGraph::saveToXml (juce::XmlElement& element) const
{
    const juce::ScopedLock sl (lock);
    auto* fx = element.createNewChildElement ("fx");

    for (int slot = 0; slot < numSlots; ++slot)
        fx->createNewChildElement ("s")->setAttribute ("type", (int) slotTypes[(size_t) slot]);

    element.setAttribute ("slotSelected", (int) selectedSlot);
}

void QBAudioProcessorGraph::loadFromXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    selectedSlot = (juce::uint8) juce::jlimit (0, numSlots - 1, element.getIntAttribute ("slotSelected", selectedSlot));
}

//==============================================================================
QBExposedParameter* QBAudioProcessorGraph::createParameterGetter (const juce::String& compositeId, int slot, float plainDefault)
{
    const auto range = rangeFor (compositeId);
    const auto defaultValue = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, plainDefault)));
    const auto blank = compositeId.indexOfChar (' ');
    const auto parameterId = blank < 0 ? juce::String() : compositeId.substring (blank + 1);
    const auto name = isMasterChain() ? QBIds::masterEffectParameterName (compositeId, slot + 1)
                                      : QBIds::layerEffectParameterName (compositeId, layerIndex + 1, slot + 1);

    // Created once per slot and id at registration; the map never moves its values.
    auto& value = parameterValues[(size_t) slot].try_emplace (parameterId, defaultValue).first->second;

    QBExposedParameter::Description description;
    description.name = name;
    description.numSteps = 101;
    description.defaultValue = defaultValue;
    description.setValue = [&value] (float v) { value.store (juce::jlimit (0.0f, 1.0f, v)); };
    description.getValue = [&value] { return value.load(); };
    description.getText = [range] (float v, int) { return juce::String (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)), 2); };
    description.getValueForText = [range, &value] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        return number.has_value() ? range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) *number)) : value.load();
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

float QBAudioProcessorGraph::getSlotParameterValue (int slot, const juce::String& compositeId) const
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return 0.0f;

    const auto blank = compositeId.indexOfChar (' ');
    const auto& values = parameterValues[(size_t) slot];
    const auto found = values.find (blank < 0 ? juce::String() : compositeId.substring (blank + 1));
    return found != values.end() ? found->second.load() : 0.0f;
}
