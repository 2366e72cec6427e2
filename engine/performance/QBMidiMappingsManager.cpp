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

#include <cmath>
#include <cstdio>
#include <set>

namespace
{
    const juce::String modulationWheelName ("MODULATION WHEEL");
    const juce::String masterVolumeName ("VOLUME MASTER");

    // The layer targets in the order they are applied.
    const std::array<const char*, 11> layerTargetNames {
        "VOLUME LAYER", "PAN LAYER", "TRANSPOSE LAYER", "FINE LAYER", "OCTAVE LAYER",
        "ATTACK LAYER", "DECAY LAYER", "SUSTAIN LAYER", "RELEASE LAYER",
        "ARP RATE LAYER", "ARP SWING LAYER"
    };

    float same (float m)                { return m; }
    float timeInMilliseconds (float m)  { return 0.1f + 999.9f * m; }
    float noteLengthIndex (float m)     { return 21.0f * m; }
    float modulationRate (float m)      { return 0.1f + 98.9f * m; }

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
        const auto first = element.getStringAttribute (attribute).trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    /** A finite stored number, or the fallback. */
    float readNumber (const juce::XmlElement& element, const juce::String& attribute, float fallback)
    {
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
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) value);
        return text;
    }
}

//==============================================================================
QBMidiMappingsManager::QBMidiMappingsManager (QBManager& owner)
    : manager (owner)
{
    static_assert (numSlots == QBAudioProcessorGraph::numSlots);
    buildNames();
}

void QBMidiMappingsManager::buildNames()
{
    const auto parameters = mappableParameters();

    for (int c = 0; c < numChains; ++c)
    {
        auto& names = chainNames[(size_t) c];
        const auto suffix = c == 0 ? juce::String (" Master") : " " + juce::String (c);

        if (c > 0)
            for (size_t t = 0; t < layerTargetNames.size(); ++t)
                names.layerTargets[t] = layerTargetNames[t] + suffix;

        for (int slot = 0; slot < numSlots; ++slot)
            for (const auto& parameter : parameters)
                names.effectTargets[(size_t) slot][(size_t) parameter.type].push_back ({
                    parameter.compositeId + suffix + " (" + juce::String (slot + 1) + ")",
                    vocabularyText (parameter.compositeId.fromFirstOccurrenceOf (" ", false, false)),
                    parameter.convert });
    }
}

//==============================================================================
void QBMidiMappingsManager::processMidiMessage (const juce::MidiMessage& message)
{
    if (message.isChannelPressure())
    {
        applyControllerValue (aftertouchSource, message.getChannelPressureValue(), false);
    }
    else if (message.isController())
    {
        {
            const juce::ScopedLock sl (lock);

            if (learning && learnName.isNotEmpty())
            {
                controllerAssignments[learnName] = message.getControllerNumber();
                learning = false;
            }
        }

        applyControllerValue (message.getControllerNumber(), message.getControllerValue(), false);
    }
}

void QBMidiMappingsManager::applyControllerValue (int source, int value, bool fromWheel)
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

    for (size_t i = 0; i < hits.count; ++i)
        setTarget (hits.found[i]);
}

void QBMidiMappingsManager::findTargets (int source, int value, Hits& hits) const
{
    if (const auto m = mappedValue (masterVolumeName, source, value))
        hits.add ({ -1, -1, LayerTarget::volume, nullptr, *m });

    findEffectTargets (0, chainAt (0), source, value, hits);

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        const auto& names = chainNames[(size_t) i + 1];

        for (int t = 0; t < numLayerTargets; ++t)
            if (const auto m = mappedValue (names.layerTargets[(size_t) t], source, value))
                hits.add ({ i + 1, -1, (LayerTarget) t, nullptr, *m });

        findEffectTargets (i + 1, chainAt (i + 1), source, value, hits);
    }
}

void QBMidiMappingsManager::findEffectTargets (int chainIndex, QBAudioProcessorGraph& chain, int source, int value, Hits& hits) const
{
    const auto& names = chainNames[(size_t) chainIndex];

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = chain.getSlotType (slot);

        if (type == effectEmpty || ! juce::isPositiveAndBelow (type, numEffectTypes))
            continue;

        for (const auto& target : names.effectTargets[(size_t) slot][(size_t) type])
            if (const auto m = mappedValue (target.name, source, value))
                hits.add ({ chainIndex, slot, LayerTarget::volume, &target, *m });
    }
}

QBAudioProcessorGraph& QBMidiMappingsManager::chainAt (int chainIndex) const
{
    return chainIndex == 0 ? manager.getMaster().getEffectChain() : manager.getLayer (chainIndex - 1).getEffectChain();
}

void QBMidiMappingsManager::setTarget (const Hit& hit)
{
    if (hit.chain < 0)
        manager.getMaster().setVolume (hit.m, false);
    else if (hit.effect == nullptr)
        setLayerTarget (manager, hit.chain - 1, hit.layerTarget, hit.m);
    else
        chainAt (hit.chain).setParameterValue (hit.slot, hit.effect->parameterId, hit.effect->convert (hit.m), false, false);
}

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

std::optional<float> QBMidiMappingsManager::mappedValue (const juce::String& name, int source, int value) const
{
    const auto r = (float) value / 127.0f;
    const juce::ScopedLock sl (lock);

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

bool QBMidiMappingsManager::isMappedTo (const juce::String& name, int source) const
{
    return mappedValue (name, source, 0).has_value();
}

//==============================================================================
int QBMidiMappingsManager::roundedTarget (float value)
{
    return (int) std::nearbyint (value);   // the default rounding mode sends ties to even
}

float QBMidiMappingsManager::filterFrequencyFor (float m)
{
    static const double skew = std::log (0.5) / std::log (1950.0 / 14951.0);

    if (m <= 0.0f)
        return 50.0f;

    return (float) (50.0 + 14951.0 * std::pow (std::min ((double) m, 1.0), 1.0 / skew));
}

float QBMidiMappingsManager::equaliserGainFor (float m)
{
    static const auto lowest = (float) std::pow (10.0, -24.0 / 20.0);
    static const auto highest = (float) std::pow (10.0, 6.0 / 20.0);
    return lowest + m * (highest - lowest);
}

//==============================================================================
void QBMidiMappingsManager::learnMidiAssignment (const juce::String& name)
{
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

void QBMidiMappingsManager::clearMidiAssignment (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    controllerAssignments.erase (name);
    learning = false;
}

bool QBMidiMappingsManager::isMapped (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return controllerAssignments.count (name) > 0;
}

//==============================================================================
void QBMidiMappingsManager::attachToModWheel (const juce::String& name, bool inverted)
{
    const juce::ScopedLock sl (lock);
    wheelAssignments[name] = { true, inverted };
}

void QBMidiMappingsManager::detachFromModWheel (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    wheelAssignments.erase (name);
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

void QBMidiMappingsManager::attachRange (std::map<juce::String, RangeAssignment>& table, const juce::String& name)
{
    table[name].active = true;   // a new entry starts with the range 0..1
}

std::pair<float, float> QBMidiMappingsManager::rangeOf (const std::map<juce::String, RangeAssignment>& table, const juce::String& name)
{
    const auto entry = table.find (name);
    return entry == table.end() ? std::pair (0.0f, 1.0f) : std::pair (entry->second.rangeMin, entry->second.rangeMax);
}

void QBMidiMappingsManager::attachToAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    attachRange (aftertouchAssignments, name);
}

void QBMidiMappingsManager::detachFromAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    aftertouchAssignments.erase (name);
}

bool QBMidiMappingsManager::isAttachedToAftertouch (const juce::String& name) const
{
    return isMappedTo (name, aftertouchSource);
}

std::pair<float, float> QBMidiMappingsManager::getAftertouchRange (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return rangeOf (aftertouchAssignments, name);
}

void QBMidiMappingsManager::setAftertouchRange (const juce::String& name, float rangeMin, float rangeMax)
{
    const juce::ScopedLock sl (lock);
    auto& entry = aftertouchAssignments[name];
    entry.rangeMin = rangeMin;
    entry.rangeMax = rangeMax;
}

void QBMidiMappingsManager::attachToSlide (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    attachRange (slideAssignments, name);
}

void QBMidiMappingsManager::detachFromSlide (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    slideAssignments.erase (name);
}

bool QBMidiMappingsManager::isAttachedToSlide (const juce::String& name) const
{
    return isMappedTo (name, slideSource);
}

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
}

juce::StringArray QBMidiMappingsManager::getMappedNames() const
{
    const juce::ScopedLock sl (lock);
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
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // Learned controllers belong to the instrument, not to a sound: a preset leaves them, and a
    // state adds its own to them.
    if (auto* map = element->getChildByName ("Map"); map != nullptr && ! asPreset)
    {
        for (auto* entry : map->getChildIterator())
        {
            const auto name = entry->getStringAttribute ("name");
            const auto controller = entry->getIntAttribute ("cc", -1);

            if (name.isNotEmpty() && controller >= 0)
                controllerAssignments[name] = controller;
        }
    }

    wheelAssignments.clear();

    if (auto* wheel = element->getChildByName ("ModWheel"))
        for (auto* entry : wheel->getChildIterator())
            if (readFlag (*entry, "active"))
                wheelAssignments[entry->getStringAttribute ("name")] = { true, readFlag (*entry, "inverted") };

    loadRanges (element->getChildByName ("Aftertouch"), aftertouchAssignments);
    loadRanges (element->getChildByName ("Timbre"), slideAssignments);
}

void QBMidiMappingsManager::loadRanges (const juce::XmlElement* element, std::map<juce::String, RangeAssignment>& table)
{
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
        assignment.rangeMin = readNumber (*entry, "rangeMin", 0.0f);
        assignment.rangeMax = std::max (readNumber (*entry, "rangeMax", 1.0f), assignment.rangeMin);
    }
}
