/*
 * Turns a controller, aftertouch, wheel or slide value into settings of the master, the layers and
 * their effect slots. Four tables, changed under `lock`, tie target names to sources; an index
 * made from them lists, by source, the targets with the offset and scale to apply. A change to a
 * table raises `generation`, and a value takes the index only while the index carries that same
 * generation; otherwise it is looked up in the tables under the lock. Both ways set the targets in
 * the same order. The targets must be built before the first index, which points at them.
 */
#include "engine/performance/QBMidiMappingsManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBNoteLength.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
    // Not a target: a source mapped to this name moves the modulation wheel, and the wheel's own
    // assignments follow from there.
    const juce::String modulationWheelName ("MODULATION WHEEL");
    const juce::String masterVolumeName ("VOLUME MASTER");

    // The layer targets in the order they are applied.
    const std::array<const char*, 11> layerTargetNames {
        "VOLUME LAYER", "PAN LAYER", "TRANSPOSE LAYER", "FINE LAYER", "OCTAVE LAYER",
        "ATTACK LAYER", "DECAY LAYER", "SUSTAIN LAYER", "RELEASE LAYER",
        "ARP RATE LAYER", "ARP SWING LAYER"
    };

    // The conversions take the mapped value m, which runs from 0 to 1 unless a stored range
    // reaches further; none of these four limits it.
    float same (float m)                { return m; }
    float timeInMilliseconds (float m)  { return 0.1f + 999.9f * m; }
    // Left unrounded, unlike the arpeggiator rate of a layer: controller value 64 gives 21 x
    // 64/127, about 10.58.
    float noteLengthIndex (float m)     { return 21.0f * m; }
    float modulationRate (float m)      { return 0.1f + 98.9f * m; }

    // One row of the list below. The id is held by reference, so the id constants must outlive the
    // list, which addEffectTargets keeps in a static.
    struct MappableParameter
    {
        QBEffectType type;
        const juce::String& compositeId;
        float (*convert) (float);
    };

    /** Every mappable effect parameter, by effect, in the order values are applied. The filter's
        type, the limiter's gain compensation and the noise generator's recording are left out. */
    std::vector<MappableParameter> mappableParameters()
    {
        using namespace QBIds::Composite;

        // The row order counts: it numbers the targets, and so decides which parameter is set
        // first when one source drives several. The id texts count too, as they become part of the
        // names under which assignments are saved.
        return {
            { effectReverb,     reverbDryWet,        same },
            { effectEQ,         eqHighGain,          QBMidiMappingsManager::equaliserGainFor },
            { effectEQ,         eqFrequency1,        [] (float m) { return 6000.0f + 14000.0f * m; } },
            { effectEQ,         eqMidGain,           QBMidiMappingsManager::equaliserGainFor },
            { effectEQ,         eqFrequency2,        [] (float m) { return 600.0f + 5400.0f * m; } },
            { effectEQ,         eqLowGain,           QBMidiMappingsManager::equaliserGainFor },
            { effectEQ,         eqFrequency3,        [] (float m) { return 20.0f + 580.0f * m; } },
            { effectEQ,         eqDryWet,            same },
            { effectDelay,      delayTimeLeft,       timeInMilliseconds },
            { effectDelay,      delayTimeRight,      timeInMilliseconds },
            { effectDelay,      delayRateLeft,       noteLengthIndex },
            { effectDelay,      delayRateRight,      noteLengthIndex },
            { effectDelay,      delayFeedback,       same },
            { effectDelay,      delaySpread,         same },
            { effectDelay,      delaySync,           same },
            { effectDelay,      delayDryWet,         same },
            { effectFilter,     filterFrequency,     QBMidiMappingsManager::filterFrequencyFor },
            { effectFilter,     filterResonance,     [] (float m) { return 1.0f + 14.0f * m; } },
            { effectFilter,     filterDryWet,        same },
            { effectDistortion, distortionDrive,     same },
            { effectDistortion, distortionDryWet,    same },
            { effectChorus,     chorusRate,          modulationRate },
            { effectChorus,     chorusDepth,         same },
            { effectChorus,     chorusDryWet,        same },
            { effectPhaser,     phaserRate,          modulationRate },
            { effectPhaser,     phaserDepth,         same },
            { effectPhaser,     phaserFrequency,     [] (float m) { return 1.0f + 98.0f * m; } },
            { effectPhaser,     phaserFeedback,      [] (float m) { return 2.0f * m - 1.0f; } },
            { effectPhaser,     phaserMix,           same },
            { effectPhaser,     phaserDryWet,        same },
            { effectLoFi,       lofiNoise,           same },
            { effectLoFi,       lofiBit,             [] (float m) { return 1.0f + 32.0f * m; } },
            { effectLoFi,       lofiRate,            [] (float m) { return 1.0f + 3.0f * m; } },
            { effectLoFi,       lofiDryWet,          same },
            { effectCompressor, compressorThreshold, same },
            { effectCompressor, compressorRatio,     [] (float m) { return 1.0f + 19.0f * m; } },
            { effectCompressor, compressorAttack,    timeInMilliseconds },
            { effectCompressor, compressorRelease,   timeInMilliseconds },
            { effectCompressor, compressorDryWet,    same },
            { effectLimiter,    limiterThreshold,    same },
            { effectLimiter,    limiterRelease,      timeInMilliseconds },
            { effectLimiter,    limiterDryWet,       same },
            { effectNoise,      noiseVolume,         same },
            { effectNoise,      noiseTune,           [] (float m) { return -24.0f + 48.0f * m; } },
            { effectNoise,      noiseAttack,         same },
            { effectNoise,      noiseDecay,          same },
            { effectNoise,      noiseSustain,        same },
            { effectNoise,      noiseRelease,        same },
            { effectNoise,      noiseDryWet,         same },
        };
    }

    /** True when the first non-blank character is 1, t, T, y or Y. */
    bool readFlag (const juce::XmlElement& element, const juce::String& attribute)
    {
        // A missing attribute gives an empty text, whose first character reads as 0, so the flag
        // is false.
        const auto first = element.getStringAttribute (attribute).trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    /** A finite stored number, or the fallback. */
    float readNumber (const juce::XmlElement& element, const juce::String& attribute, float fallback)
    {
        // The fallback serves twice: for a missing attribute, and for a number that is infinite or
        // not a number once it is a float, which would otherwise spread into every value computed
        // from the range.
        const auto value = (float) element.getDoubleAttribute (attribute, fallback);
        return std::isfinite (value) ? value : fallback;
    }

    /** The vocabulary's own text of a parameter id, which the chains find without comparing
        texts; any other id as it is. */
    juce::String vocabularyText (const juce::String& parameterId)
    {
        const auto id = QBEffectParameterIds::find (parameterId);
        return id.has_value() ? QBEffectParameterIds::getText (*id) : parameterId;
    }

    /** Up to six significant digits, no trailing zeros. */
    juce::String numberText (float value)
    {
        // 32 characters are ample for "%g" of a float. Widening to double does not show: 0.1f is
        // written as "0.1", and a third as "0.333333", so a reloaded range can differ slightly
        // from the one saved.
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) value);
        return text;
    }
}

//==============================================================================
QBMidiMappingsManager::QBMidiMappingsManager (QBManager& owner)
    : manager (owner)
{
    // Slot numbers are passed to the chains unchanged, so both classes must count the same slots.
    static_assert (numSlots == QBAudioProcessorGraph::numSlots);
    buildNames();
    // Published before the timer starts, so that readers have an index from the beginning. It has
    // to follow buildNames(), because its entries are found through `targetsByName`.
    index.publish (makeIndex());
    indexTimer.startTimer (indexRefreshIntervalMs);
}

QBMidiMappingsManager::~QBMidiMappingsManager()
{
    // Stopped before the members go, so no timer callback meets a half-destroyed object.
    indexTimer.stopTimer();
}

void QBMidiMappingsManager::buildNames()
{
    // Numbered in the order a value's targets are set: the master volume, the master chain's
    // slots, then each layer's targets and its chain's slots.
    int order = 0;
    // Its chain is left as a new Target has it; setTarget() recognises the master volume by a
    // chain below zero.
    masterVolume.name = masterVolumeName;
    masterVolume.order = order++;
    addEffectTargets (0, order);

    for (int c = 1; c < numChains; ++c)
    {
        auto& names = chainNames[(size_t) c];

        for (size_t t = 0; t < layerTargetNames.size(); ++t)
        {
            auto& target = names.layerTargets[t];
            // Gives names such as "VOLUME LAYER 1" for chain 1, which is layer 0 of the manager.
            target.name = layerTargetNames[t] + (" " + juce::String (c));
            target.order = order++;
            target.chain = c;
            // The cast ties the enum to the table of names: LayerTarget's values have to follow
            // the order of layerTargetNames, or a name would drive another setting.
            target.layerTarget = (LayerTarget) t;
        }

        addEffectTargets (c, order);
    }

    // Every target is in place now: the pointers stay valid.
    targetsByName.emplace (masterVolume.name, &masterVolume);

    for (int c = 0; c < numChains; ++c)
    {
        const auto& names = chainNames[(size_t) c];

        if (c > 0)
            for (const auto& target : names.layerTargets)
                targetsByName.emplace (target.name, &target);

        for (const auto& slotTargets : names.effectTargets)
            for (const auto& typeTargets : slotTargets)
                for (const auto& target : typeTargets)
                    targetsByName.emplace (target.name, &target);
    }
}

// Adds a target for every mappable parameter in every slot, whichever effect is loaded there.
// Assignments can then name an effect that is not loaded at the moment, and loading another one
// needs no new index. The order number is passed by reference so that the count runs on from chain
// to chain.
void QBMidiMappingsManager::addEffectTargets (int chainIndex, int& order)
{
    static const auto parameters = mappableParameters();
    auto& names = chainNames[(size_t) chainIndex];
    // With the slot counted from 1, the third slot of the master chain ends in " Master (3)" and
    // that of the second layer in " 2 (3)".
    const auto suffix = chainIndex == 0 ? juce::String (" Master") : " " + juce::String (chainIndex);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        for (const auto& parameter : parameters)
        {
            Target target;
            target.name = parameter.compositeId + suffix + " (" + juce::String (slot + 1) + ")";
            target.order = order++;
            target.chain = chainIndex;
            target.slot = slot;
            target.effectType = parameter.type;
            // The parameter's own id is what follows the first space of the composite id; the part
            // before it is dropped.
            target.parameterId = vocabularyText (parameter.compositeId.fromFirstOccurrenceOf (" ", false, false));
            target.convert = parameter.convert;
            names.effectTargets[(size_t) slot][(size_t) parameter.type].push_back (std::move (target));
        }
    }
}

//==============================================================================
void QBMidiMappingsManager::processMidiMessage (const juce::MidiMessage& message)
{
    // Channel pressure is handled as one more source, and never completes a learn.
    if (message.isChannelPressure())
    {
        applyControllerValue (aftertouchSource, message.getChannelPressureValue(), false);
    }
    else if (message.isController())
    {
        // Read first without the lock, so that controllers arriving while nothing is being learned
        // do not take it here.
        if (learning.load())
        {
            const juce::ScopedLock sl (lock);

            // Asked again under the lock, since another thread may have cancelled or finished the
            // learn in between. With an empty name the learn stays pending and the controller is
            // only applied.
            if (learning.load() && learnName.isNotEmpty())
            {
                // Replaces the controller the name had before: a name has one controller at most,
                // while a controller may serve many names.
                controllerAssignments[learnName] = message.getControllerNumber();
                learning = false;
                tablesChanged();
            }
        }

        // Applied after the learn, so the message that was learned already moves its new target.
        // Off the message thread the index is out of date at that point, and the value goes
        // through the tables.
        applyControllerValue (message.getControllerNumber(), message.getControllerValue(), false);
    }
}

// `fromWheel` marks a value that comes from the modulation wheel itself. The wheel is then not set
// again, which would send the same value round in a circle.
void QBMidiMappingsManager::applyControllerValue (int source, int value, bool fromWheel)
{
    const qbr::PublishedSnapshot<Index>::Reader current (index);

    // An index of another generation may lack a new assignment or still hold a removed one, so it
    // is passed over rather than used for the time being. The reader keeps the snapshot in use
    // until this method returns.
    if (current.get() != nullptr && current->generation == generation.load() && isIndexed (source))
        applyThroughIndex (*current, source, value, fromWheel);
    else
        applyThroughTables (source, value, fromWheel);
}

// Applies a value without taking `lock` here: the work of finding names was done when the index
// was made.
void QBMidiMappingsManager::applyThroughIndex (const Index& current, int source, int value, bool fromWheel)
{
    const auto i = indexOf (source);

    // The wheel receives the value as it came in, 0 to 127; a range or inversion stored with the
    // assignment plays no part.
    if (! fromWheel && (source == modulationWheelSource || current.movesWheel[i]))
        manager.getMidiManager().setModulationWheel (value);

    // For example, an aftertouch range of 0.2 to 0.6 is indexed as offset 0.2 and scale 0.4: value
    // 0 gives 0.2, 64 about 0.40 and 127 gives 0.6. An inverted wheel has offset 1 and scale -1,
    // so 127 gives 0.
    const auto r = (float) value / 127.0f;

    for (const auto& indexed : current.targets[i])
    {
        const auto& target = *indexed.target;

        // The index holds the targets of all effect types for a slot; only those of the effect
        // loaded now are set. Without this test a value meant for one effect would reach whichever
        // effect had taken its slot.
        if (! target.isEffectParameter() || chainAt (target.chain).getSlotType (target.slot) == target.effectType)
            setTarget (target, indexed.offset + r * indexed.scale);
    }
}

// The way taken while the index is behind the tables. It must give the same result as
// applyThroughIndex(): the wheel first, then the targets by rising order number.
void QBMidiMappingsManager::applyThroughTables (int source, int value, bool fromWheel)
{
    if (! fromWheel && (source == modulationWheelSource || isMappedTo (modulationWheelName, source)))
        manager.getMidiManager().setModulationWheel (value);

    // One hold of the lock for every lookup (a message per lookup would cost more than the
    // block); the setters run after it is let go.
    Hits hits;

    {
        const juce::ScopedLock sl (lock);
        findTargets (source, value, hits);
    }

    // Each hit carries its own mapped value, so the tables may change from here on without
    // affecting this message.
    for (size_t i = 0; i < hits.count; ++i)
        setTarget (*hits.found[i].target, hits.found[i].m);
}

// Collects the targets a source drives, going through them in the order buildNames() numbered
// them. The caller holds `lock` throughout; mappedValue() takes it again, which a
// juce::CriticalSection allows on the same thread.
void QBMidiMappingsManager::findTargets (int source, int value, Hits& hits) const
{
    if (const auto m = mappedValue (masterVolume.name, source, value))
        hits.add ({ &masterVolume, *m });

    findEffectTargets (0, chainAt (0), source, value, hits);

    for (int i = 1; i < numChains; ++i)
    {
        for (const auto& target : chainNames[(size_t) i].layerTargets)
            if (const auto m = mappedValue (target.name, source, value))
                hits.add ({ &target, *m });

        findEffectTargets (i, chainAt (i), source, value, hits);
    }
}

// Asks only for the parameters of the effect loaded in each slot, which is this way's counterpart
// of the slot type test in applyThroughIndex().
void QBMidiMappingsManager::findEffectTargets (int chainIndex, QBAudioProcessorGraph& chain, int source, int value, Hits& hits) const
{
    const auto& names = chainNames[(size_t) chainIndex];

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = chain.getSlotType (slot);

        // The type is about to index an array, so a number outside the known types is skipped
        // along with an empty slot.
        if (type == effectEmpty || ! juce::isPositiveAndBelow (type, numEffectTypes))
            continue;

        for (const auto& target : names.effectTargets[(size_t) slot][(size_t) type])
            if (const auto m = mappedValue (target.name, source, value))
                hits.add ({ &target, *m });
    }
}

// Chain 0 is the master's and chain n belongs to layer n - 1, the same numbering the names use.
QBAudioProcessorGraph& QBMidiMappingsManager::chainAt (int chainIndex) const
{
    return chainIndex == 0 ? manager.getMaster().getEffectChain() : manager.getLayer (chainIndex - 1).getEffectChain();
}

// Sends a mapped value to its owner. Master volume and layer targets get m itself, as
// setLayerTarget() does its own scaling; an effect parameter is first converted to its own unit.
void QBMidiMappingsManager::setTarget (const Target& target, float m)
{
    if (target.chain < 0)
        manager.getMaster().setVolume (m, false);
    else if (! target.isEffectParameter())
        setLayerTarget (manager, target.chain - 1, target.layerTarget, m);
    else
        chainAt (target.chain).setParameterValue (target.slot, target.parameterId, target.convert (m), false, false);
}

// Scales m to the setting's range. Transpose, octave and the two arpeggiator settings are rounded
// to whole steps. Controller value 64 gives m = 0.504, which is transpose 0 (from 0.09), octave 2
// (from 2.02) and a pan just right of centre, at about 0.008.
void QBMidiMappingsManager::setLayerTarget (QBManager& manager, int layerIndex, LayerTarget target, float m)
{
    auto& layer = manager.getLayer (layerIndex);
    auto& engine = layer.getSamplerEngine();

    switch (target)
    {
        case LayerTarget::volume:     layer.setVolume (m, true, false); break;
        case LayerTarget::pan:        layer.setPan (-1.0f + 2.0f * m, true, false); break;
        case LayerTarget::transpose:  engine.setTranspose (roundedTarget (-12.0f + 24.0f * m), true, false); break;
        case LayerTarget::fine:       engine.setFine (-100.0f + 200.0f * m, true, false); break;
        case LayerTarget::octave:     engine.setOctave (roundedTarget (4.0f * m), true, false); break;
        case LayerTarget::attack:     engine.setAttack (m, true, false); break;
        case LayerTarget::decay:      engine.setDecay (m, true, false); break;
        case LayerTarget::sustain:    engine.setSustain (m, true, false); break;
        case LayerTarget::release:    engine.setRelease (m, true, false); break;
        // 21 at the top lands one past the table; the arpeggiator plays its last length then.
        case LayerTarget::arpRate:    layer.getArpEngine().setArpeggiatorNoteLength (QBNoteLengths::fromIndex (roundedTarget (21.0f * m)), true); break;
        case LayerTarget::arpSwing:   layer.getArpEngine().setSwing (roundedTarget (100.0f * m), true); break;
    }
}

// The value a source gives to a name, or nothing when the two are not tied. Aftertouch, slide and
// the wheel have a table each, and all other sources are looked up in the controller table.
std::optional<float> QBMidiMappingsManager::mappedValue (const juce::String& name, int source, int value) const
{
    const auto r = (float) value / 127.0f;
    const juce::ScopedLock sl (lock);

    // An entry can exist without being active, holding just a range; it then counts as not mapped.
    const auto ranged = [&] (const std::map<juce::String, RangeAssignment>& table) -> std::optional<float>
    {
        const auto entry = table.find (name);

        if (entry == table.end() || ! entry->second.active)
            return std::nullopt;

        return entry->second.rangeMin + r * (entry->second.rangeMax - entry->second.rangeMin);
    };

    if (source == aftertouchSource)
        return ranged (aftertouchAssignments);

    if (source == slideSource)
        return ranged (slideAssignments);

    // Returns from inside this branch in both cases, so the wheel's source never reaches the
    // controller table below. makeIndex() keeps to the same rule.
    if (source == modulationWheelSource)
    {
        const auto entry = wheelAssignments.find (name);

        if (entry == wheelAssignments.end() || ! entry->second.attached)
            return std::nullopt;

        return entry->second.inverted ? 1.0f - r : r;
    }

    const auto entry = controllerAssignments.find (name);

    if (entry == controllerAssignments.end() || entry->second != source)
        return std::nullopt;

    return r;
}

// The value passed does not matter, as only the presence of a result is used.
bool QBMidiMappingsManager::isMappedTo (const juce::String& name, int source) const
{
    return mappedValue (name, source, 0).has_value();
}

//==============================================================================
void QBMidiMappingsManager::tablesChanged()
{
    // Callers change a table and come here under one hold of `lock`, so whoever reads the
    // generation under that lock knows which state of the tables it belongs to. Raising it puts
    // the published index out of use at once.
    ++generation;

    // Building an index allocates and sorts, so other threads leave it to a later refresh on the
    // message thread; until then their values go through the tables.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refreshIndex();
}

// Brings the index up to the present tables. Several changes since the last call cost one rebuild,
// because only the latest generation is compared.
void QBMidiMappingsManager::refreshIndex()
{
    if (publishedGeneration != generation.load())
    {
        const juce::ScopedLock sl (lock);
        auto fresh = makeIndex();
        // Noted before the move below, which leaves `fresh` empty.
        publishedGeneration = fresh->generation;
        index.publish (std::move (fresh));
    }

    // Outside the condition, so that replaced indexes need not wait for the next change of the
    // tables to be freed.
    index.freeReplaced();
}

// Builds an index from the four tables. The lock is held from reading the generation to the last
// table, so the number stored matches the contents exactly.
std::unique_ptr<QBMidiMappingsManager::Index> QBMidiMappingsManager::makeIndex() const
{
    const juce::ScopedLock sl (lock);
    auto made = std::make_unique<Index>();
    made->generation = generation.load();

    // Controller 1 is the wheel's source: only the wheel table answers to it.
    for (const auto& [name, controller] : controllerAssignments)
        if (juce::isPositiveAndBelow (controller, 128) && controller != modulationWheelSource)
            addToIndex (*made, name, controller, 0.0f, 1.0f);

    // An inverted assignment becomes 1 - r by way of offset 1 and scale -1, so that applying it
    // needs no case of its own.
    for (const auto& [name, assignment] : wheelAssignments)
        if (assignment.attached)
            addToIndex (*made, name, modulationWheelSource, assignment.inverted ? 1.0f : 0.0f, assignment.inverted ? -1.0f : 1.0f);

    // Offset and width reproduce rangeMin + r x (rangeMax - rangeMin), as mappedValue() computes
    // it. Inactive entries are left out here and stay in their table.
    for (const auto& [name, assignment] : aftertouchAssignments)
        if (assignment.active)
            addToIndex (*made, name, aftertouchSource, assignment.rangeMin, assignment.rangeMax - assignment.rangeMin);

    for (const auto& [name, assignment] : slideAssignments)
        if (assignment.active)
            addToIndex (*made, name, slideSource, assignment.rangeMin, assignment.rangeMax - assignment.rangeMin);

    // The tables are sorted by name, while the values have to be set in the order of the targets,
    // as findTargets() does it. The order numbers are unique, so the result does not depend on the
    // sort being stable.
    for (auto& targets : made->targets)
        std::sort (targets.begin(), targets.end(), [] (const IndexedTarget& a, const IndexedTarget& b)
        {
            return a.target->order < b.target->order;
        });

    return made;
}

// Files one assignment under its source. The pointer stored refers to a target of this object, so
// an index must not outlive it.
void QBMidiMappingsManager::addToIndex (Index& made, const juce::String& name, int source, float offset, float scale) const
{
    if (name == modulationWheelName)
    {
        made.movesWheel[indexOf (source)] = true;
        return;
    }

    // A name no target answers to stays in the tables and reaches nothing.
    if (const auto found = targetsByName.find (name); found != targetsByName.end())
        made.targets[indexOf (source)].push_back ({ found->second, offset, scale });
}

// Tells what the published index holds, which may lag behind the tables; the names come in the
// order their targets are set.
juce::StringArray QBMidiMappingsManager::getIndexedNames (int source) const
{
    juce::StringArray names;
    const qbr::PublishedSnapshot<Index>::Reader current (index);

    if (current.get() != nullptr && isIndexed (source))
        for (const auto& indexed : current->targets[indexOf (source)])
            names.add (indexed.target->name);

    return names;
}

// The same comparison applyControllerValue() makes before it relies on the index.
bool QBMidiMappingsManager::isIndexUpToDate() const
{
    const qbr::PublishedSnapshot<Index>::Reader current (index);
    return current.get() != nullptr && current->generation == generation.load();
}

//==============================================================================
int QBMidiMappingsManager::roundedTarget (float value)
{
    return (int) std::nearbyint (value);   // the default rounding mode sends ties to even
}

// Maps 0..1 to 50..15001 on a curve that spends half the travel below 2000.
float QBMidiMappingsManager::filterFrequencyFor (float m)
{
    // Chosen so that m = 0.5 lands on 2000: the exponent 1 / skew is about 2.94, and 0.5 to that
    // power is 1950/14951, which gives 50 + 1950.
    static const double skew = std::log (0.5) / std::log (1950.0 / 14951.0);

    // Zero and below end here, as a negative base with a fractional exponent would give no number.
    // Above 1 the value is held at the top.
    if (m <= 0.0f)
        return 50.0f;

    return (float) (50.0 + 14951.0 * std::pow (std::min ((double) m, 1.0), 1.0 / skew));
}

// Maps 0..1 to a gain factor from -24 dB (about 0.063) to +6 dB (about 1.995). The steps are even
// in the factor, not in decibels: m = 0.5 gives about 1.03, close to unity.
float QBMidiMappingsManager::equaliserGainFor (float m)
{
    static const auto lowest = (float) std::pow (10.0, -24.0 / 20.0);
    static const auto highest = (float) std::pow (10.0, 6.0 / 20.0);
    return lowest + m * (highest - lowest);
}

//==============================================================================
void QBMidiMappingsManager::learnMidiAssignment (const juce::String& name)
{
    // Only one learn can be pending: a second call replaces the name of the first. Name and flag
    // change together under the lock, so processMidiMessage() cannot pair the flag with an older
    // name.
    const juce::ScopedLock sl (lock);
    learnName = name;
    learning = true;
}

void QBMidiMappingsManager::cancelMidiLearn()
{
    const juce::ScopedLock sl (lock);
    learning = false;
}

bool QBMidiMappingsManager::isLearning() const
{
    const juce::ScopedLock sl (lock);
    return learning;
}

juce::String QBMidiMappingsManager::getLearnName() const
{
    const juce::ScopedLock sl (lock);
    return learnName;
}

// Removes the learned controller only; wheel, aftertouch and slide assignments of the name stay. A
// pending learn is ended whichever name it was for.
void QBMidiMappingsManager::clearMidiAssignment (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    learning = false;

    if (controllerAssignments.erase (name) > 0)
        tablesChanged();
}

// Looks at learned controllers alone, so a name tied just to the wheel, aftertouch or slide gives
// false.
bool QBMidiMappingsManager::isMapped (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return controllerAssignments.count (name) > 0;
}

//==============================================================================
void QBMidiMappingsManager::attachToModWheel (const juce::String& name, bool inverted)
{
    // Attaching again replaces the entry, and with it the inversion set before.
    const juce::ScopedLock sl (lock);
    wheelAssignments[name] = { true, inverted };
    tablesChanged();
}

void QBMidiMappingsManager::detachFromModWheel (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (wheelAssignments.erase (name) > 0)
        tablesChanged();
}

bool QBMidiMappingsManager::isAttachedToModWheel (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    const auto entry = wheelAssignments.find (name);
    return entry != wheelAssignments.end() && entry->second.attached;
}

bool QBMidiMappingsManager::isModWheelInverted (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    const auto entry = wheelAssignments.find (name);
    return entry != wheelAssignments.end() && entry->second.inverted;
}

// Leaves the range of an existing entry alone, so a range set before the attachment takes effect
// with it. The caller holds the lock.
void QBMidiMappingsManager::attachRange (std::map<juce::String, RangeAssignment>& table, const juce::String& name)
{
    table[name].active = true;   // a new entry starts with the range 0..1
}

// Reports the range whether or not the entry is active, and the full 0..1 for a name without an
// entry.
std::pair<float, float> QBMidiMappingsManager::rangeOf (const std::map<juce::String, RangeAssignment>& table, const juce::String& name)
{
    const auto entry = table.find (name);
    return entry == table.end() ? std::pair (0.0f, 1.0f) : std::pair (entry->second.rangeMin, entry->second.rangeMax);
}

void QBMidiMappingsManager::attachToAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    attachRange (aftertouchAssignments, name);
    tablesChanged();
}

// The range goes with the entry: attaching the name again starts from 0..1.
void QBMidiMappingsManager::detachFromAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (aftertouchAssignments.erase (name) > 0)
        tablesChanged();
}

// Goes through mappedValue() so that the active flag counts; an entry that holds only a range is
// not attached.
bool QBMidiMappingsManager::isAttachedToAftertouch (const juce::String& name) const
{
    return isMappedTo (name, aftertouchSource);
}

std::pair<float, float> QBMidiMappingsManager::getAftertouchRange (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return rangeOf (aftertouchAssignments, name);
}

// Creates the entry if there is none, but does not attach it. The ends are stored as given,
// without limiting them to 0..1.
void QBMidiMappingsManager::setAftertouchRange (const juce::String& name, float rangeMin, float rangeMax)
{
    const juce::ScopedLock sl (lock);
    auto& entry = aftertouchAssignments[name];
    entry.rangeMin = rangeMin;
    entry.rangeMax = rangeMax;
    tablesChanged();
}

void QBMidiMappingsManager::attachToSlide (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    attachRange (slideAssignments, name);
    tablesChanged();
}

void QBMidiMappingsManager::detachFromSlide (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (slideAssignments.erase (name) > 0)
        tablesChanged();
}

bool QBMidiMappingsManager::isAttachedToSlide (const juce::String& name) const
{
    return isMappedTo (name, slideSource);
}

// As for aftertouch, the range is reported for an inactive entry too.
std::pair<float, float> QBMidiMappingsManager::getSlideRange (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return rangeOf (slideAssignments, name);
}

void QBMidiMappingsManager::setSlideRange (const juce::String& name, float rangeMin, float rangeMax)
{
    const juce::ScopedLock sl (lock);
    auto& entry = slideAssignments[name];
    entry.rangeMin = rangeMin;
    entry.rangeMax = rangeMax;
    tablesChanged();
}

template <typename Table>
bool QBMidiMappingsManager::renameIn (Table& table, const juce::String& from, const juce::String& to)
{
    // The new name's old entry goes first, since insert() would not replace it. It goes even when
    // `from` has no entry: afterwards `to` holds exactly what `from` held, which may be nothing.
    auto changed = table.erase (to) > 0;

    // Moves the map node under its new key, keeping the assignment with its range or inversion.
    if (auto entry = table.extract (from))
    {
        entry.key() = to;
        table.insert (std::move (entry));
        changed = true;
    }

    return changed;
}

void QBMidiMappingsManager::renameAssignments (const juce::String& from, const juce::String& to)
{
    // Without this, renameIn() would erase the entry as the target name before looking for it as
    // the source.
    if (from == to)
        return;

    const juce::ScopedLock sl (lock);
    auto changed = renameIn (controllerAssignments, from, to);
    // The call stands before `|| changed` so that it always runs; the other way round, a change in
    // one table would keep the later tables from being renamed.
    changed = renameIn (wheelAssignments, from, to) || changed;
    changed = renameIn (aftertouchAssignments, from, to) || changed;
    changed = renameIn (slideAssignments, from, to) || changed;

    if (changed)
        tablesChanged();
}

juce::StringArray QBMidiMappingsManager::getMappedNames() const
{
    const juce::ScopedLock sl (lock);
    // A name may stand in several tables; the set lists it once, in sorted order.
    std::set<juce::String> names;

    for (const auto& entry : controllerAssignments)   names.insert (entry.first);
    for (const auto& entry : wheelAssignments)        names.insert (entry.first);
    for (const auto& entry : aftertouchAssignments)   names.insert (entry.first);
    for (const auto& entry : slideAssignments)        names.insert (entry.first);

    juce::StringArray result;

    for (const auto& name : names)
        result.add (name);

    return result;
}

//==============================================================================
void QBMidiMappingsManager::saveToXml (juce::XmlElement* element, bool asPreset) const
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // A preset carries no learned controllers, which matches loadFromXml() ignoring them for a
    // preset.
    if (! asPreset)
    {
        auto* map = element->createNewChildElement ("Map");

        for (const auto& [name, controller] : controllerAssignments)
        {
            auto* entry = map->createNewChildElement ("M");
            entry->setAttribute ("name", name);
            entry->setAttribute ("cc", controller);
        }
    }

    auto* wheel = element->createNewChildElement ("ModWheel");

    for (const auto& [name, assignment] : wheelAssignments)
    {
        auto* entry = wheel->createNewChildElement ("A");
        entry->setAttribute ("name", name);
        entry->setAttribute ("active", assignment.attached ? "1" : "0");
        entry->setAttribute ("inverted", assignment.inverted ? "1" : "0");
    }

    saveRanges (*element, "Aftertouch", aftertouchAssignments);
    saveRanges (*element, "Timbre", slideAssignments);
}

// Writes inactive entries as well, so a range set without an attachment survives a save and load.
void QBMidiMappingsManager::saveRanges (juce::XmlElement& parent, const juce::String& tag,
                                        const std::map<juce::String, RangeAssignment>& table)
{
    auto* ranges = parent.createNewChildElement (tag);

    for (const auto& [name, assignment] : table)
    {
        auto* entry = ranges->createNewChildElement ("A");
        entry->setAttribute ("name", name);
        entry->setAttribute ("active", assignment.active ? "1" : "0");
        entry->setAttribute ("rangeMin", numberText (assignment.rangeMin));
        entry->setAttribute ("rangeMax", numberText (assignment.rangeMax));
    }
}

void QBMidiMappingsManager::loadFromXml (const juce::XmlElement* element, bool asPreset)
{
    // Without an element nothing changes. With one, the wheel, aftertouch and slide tables are
    // replaced, and are left empty when their child is absent.
    if (element == nullptr)
        return;

    // Held over the whole load, so a lookup through the tables sees the old assignments or the new
    // ones, never a mixture, and one rise of the generation at the end covers them all.
    const juce::ScopedLock sl (lock);

    // Learned controllers belong to the instrument, not to a sound: a preset leaves them, and a
    // state adds its own to them.
    if (auto* map = element->getChildByName ("Map"); map != nullptr && ! asPreset)
    {
        for (auto* entry : map->getChildIterator())
        {
            const auto name = entry->getStringAttribute ("name");
            const auto controller = entry->getIntAttribute ("cc", -1);

            // A missing or negative number is dropped. One above 127 stays in the table, but
            // makeIndex() leaves it out.
            if (name.isNotEmpty() && controller >= 0)
                controllerAssignments[name] = controller;
        }
    }

    // Only active entries are read back, each replacing an earlier one of the same name.
    wheelAssignments.clear();

    if (auto* wheel = element->getChildByName ("ModWheel"))
        for (auto* entry : wheel->getChildIterator())
            if (readFlag (*entry, "active"))
                wheelAssignments[entry->getStringAttribute ("name")] = { true, readFlag (*entry, "inverted") };

    loadRanges (element->getChildByName ("Aftertouch"), aftertouchAssignments);
    loadRanges (element->getChildByName ("Timbre"), slideAssignments);
    tablesChanged();
}

void QBMidiMappingsManager::loadRanges (const juce::XmlElement* element, std::map<juce::String, RangeAssignment>& table)
{
    // Comes before the null test, so a missing child clears the table too.
    table.clear();

    if (element == nullptr)
        return;

    for (auto* entry : element->getChildIterator())
    {
        const auto name = entry->getStringAttribute ("name");

        if (readFlag (*entry, "active"))
            attachRange (table, name);

        // A range read upside down collapses onto its minimum.
        auto& assignment = table[name];
        // An inactive entry is stored with its range as well. For example, 0.7 to 0.2 is read as
        // 0.7 to 0.7, a target that stays at 0.7 whatever the source sends.
        assignment.rangeMin = readNumber (*entry, "rangeMin", 0.0f);
        assignment.rangeMax = std::max (readNumber (*entry, "rangeMax", 1.0f), assignment.rangeMin);
    }
}
