/*
 * Builds the texts and levels that name effects, parameters, controls, documents and files. Plain
 * ids come first; the per-effect tables and the composite ids are assembled from them, two
 * 52-entry tables list the composites in different orders, and the modulation targets are filtered
 * out of the first of these. The name functions at run time append layer and slot numbers to such
 * a text.
 */
#include "core/QBIdentifiers.h"

#include <algorithm>
#include <cmath>

// Everything here is defined in the header's order: within this file the constants are built
// top to bottom, so every joined id finds its parts already built.

namespace QBIds
{

namespace
{
    juce::String join (const juce::String& effectId, const juce::String& parameterId)
    {
        // The blank separates the two parts, while words inside a part are tied by underscores:
        // "DELAY" and "TIME_LEFT" give "DELAY TIME_LEFT".
        return effectId + " " + parameterId;
    }

    template <typename Float>
    Float decibelsToGain (Float decibels)
    {
        // Amplitude gain is 10^(dB / 20), written as a multiplication by 0.05. For -24 dB the
        // exponent is -1.2 and the gain about 0.063. The argument's type picks the precision, so a
        // float literal is computed in float and a double literal in double.
        return std::pow (Float (10), decibels * Float (0.05));
    }
}

//==================================================================================================
const juce::String productName        { BRINDLEX_PRODUCT_NAME };
const juce::String programVersion     { BRINDLEX_VERSION_STRING };
// Separate from libraryFormatVersion, which has the same text today; the two can be raised
// independently.
const juce::String stateFormatVersion { "1" };

//==================================================================================================
const juce::String emptyEffect { "EMPTY" };
// Stands outside the effect namespaces because several rows of effectParameterIds and each
// effect's composite ids reuse it.
const juce::String dryWet      { "DRY_WET" };

namespace Reverb
{
    // PRESET_SELECTED appears in the reverb's attribute row but has no composite id, so it is
    // neither in the host order nor a modulation target.
    const juce::String id { "REVERB" }, presetSelected { "PRESET_SELECTED" };
}

namespace Delay
{
    // Left and right have separate time, sync rate and rate ids, while feedback, sync and spread
    // are single. The two SYNC_RATE ids have no composite counterpart.
    const juce::String id { "DELAY" }, timeLeft { "TIME_LEFT" }, syncRateLeft { "SYNC_RATE_LEFT" },
        rateLeft { "RATE_LEFT" }, timeRight { "TIME_RIGHT" }, syncRateRight { "SYNC_RATE_RIGHT" },
        rateRight { "RATE_RIGHT" }, feedback { "FEEDBACK" }, sync { "SYNC" }, spread { "SPREAD" };
}

namespace EQ
{
    // Frequencies are numbered from the top band down: 1 goes with the high gain, 2 with the mid
    // and 3 with the low, as the pairing in hostParameterOrder shows.
    const juce::String id { "EQ" }, highGain { "HIGH_GAIN" }, frequency1 { "FREQUENCY_1" },
        midGain { "MID_GAIN" }, frequency2 { "FREQUENCY_2" }, lowGain { "LOW_GAIN" },
        frequency3 { "FREQUENCY_3" };
}

namespace Filter
{
    // Parameter ids are unique only within their effect: FREQUENCY is also a phaser id. Code that
    // handles several effects at once needs the composite form to tell them apart.
    const juce::String id { "FILTER" }, frequency { "FREQUENCY" }, resonance { "RESONANCE" }, type { "TYPE" };
}

namespace Distortion
{
    const juce::String id { "DISTORTION" }, drive { "DRIVE" };
}

namespace Chorus
{
    const juce::String id { "CHORUS" }, depth { "DEPTH" }, rate { "RATE" };
}

namespace Phaser
{
    // MIX and DRY_WET are two separate phaser parameters; the phaser's row and its composite ids
    // contain both.
    const juce::String id { "PHASER" }, rate { "RATE" }, depth { "DEPTH" }, frequency { "FREQUENCY" },
        feedback { "FEEDBACK" }, mix { "MIX" };
}

namespace LoFi
{
    const juce::String id { "LOFI" }, noise { "NOISE" }, bit { "BIT" }, rate { "RATE" };
}

namespace Compressor
{
    const juce::String id { "COMPRESSOR" }, threshold { "THRESHOLD" }, ratio { "RATIO" },
        attack { "ATTACK" }, release { "RELEASE" };
}

namespace Limiter
{
    const juce::String id { "LIMITER" }, threshold { "THRESHOLD" }, release { "RELEASE" },
        compensateGain { "COMPENSATE_GAIN" };
}

namespace Noise
{
    // The effect and one of its parameters share the text "NOISE", so that parameter's composite
    // id is "NOISE NOISE". The lo-fi effect has a NOISE parameter as well, which becomes "LOFI
    // NOISE".
    const juce::String id { "NOISE" }, volume { "VOLUME" }, tune { "TUNE" }, attack { "ATTACK" },
        decay { "DECAY" }, sustain { "SUSTAIN" }, release { "RELEASE" }, noise { "NOISE" };
}

// The position must equal the QBEffectType value: effectDelay is 2 and entry 2 is "DELAY". A new
// type needs its enum value, numEffectTypes and both per-type tables changed together, because a
// missing trailing entry still compiles and leaves an empty string.
const std::array<juce::String, numEffectTypes> effectIds {
    emptyEffect, Reverb::id, Delay::id, EQ::id, Filter::id, Distortion::id,
    Chorus::id, Phaser::id, LoFi::id, Compressor::id, Limiter::id, Noise::id
};

// The empty first row keeps the later rows aligned with the enum. The rows are not the composite
// ids split up: the EQ, filter, limiter and noise rows leave out dryWet although a composite such
// as "FILTER DRY_WET" exists, and the chorus row puts depth before rate where compositeIds does
// the reverse.
const std::array<juce::StringArray, numEffectTypes> effectParameterIds {
    juce::StringArray {},
    juce::StringArray { Reverb::presetSelected, dryWet },
    juce::StringArray { Delay::timeLeft, Delay::syncRateLeft, Delay::rateLeft, Delay::timeRight,
                        Delay::syncRateRight, Delay::rateRight, Delay::feedback, Delay::sync,
                        Delay::spread, dryWet },
    juce::StringArray { EQ::highGain, EQ::frequency1, EQ::midGain, EQ::frequency2, EQ::lowGain, EQ::frequency3 },
    juce::StringArray { Filter::frequency, Filter::resonance, Filter::type },
    juce::StringArray { Distortion::drive, dryWet },
    juce::StringArray { Chorus::depth, Chorus::rate, dryWet },
    juce::StringArray { Phaser::rate, Phaser::depth, Phaser::frequency, Phaser::feedback, Phaser::mix, dryWet },
    juce::StringArray { LoFi::noise, LoFi::bit, LoFi::rate, dryWet },
    juce::StringArray { Compressor::threshold, Compressor::ratio, Compressor::attack, Compressor::release, dryWet },
    juce::StringArray { Limiter::threshold, Limiter::release, Limiter::compensateGain },
    juce::StringArray { Noise::volume, Noise::tune, Noise::attack, Noise::decay, Noise::sustain,
                        Noise::release, Noise::noise }
};

//==================================================================================================
namespace Composite
{
    // Declarators in one declaration are initialised from left to right, and each join copies
    // texts built above, so the effect namespaces have to stay ahead of this block.
    const juce::String
        reverbDryWet          = join (Reverb::id, dryWet),
        delayTimeLeft         = join (Delay::id, Delay::timeLeft),
        delayRateLeft         = join (Delay::id, Delay::rateLeft),
        delayTimeRight        = join (Delay::id, Delay::timeRight),
        delayRateRight        = join (Delay::id, Delay::rateRight),
        delayFeedback         = join (Delay::id, Delay::feedback),
        delaySpread           = join (Delay::id, Delay::spread),
        delaySync             = join (Delay::id, Delay::sync),
        delayDryWet           = join (Delay::id, dryWet),
        filterFrequency       = join (Filter::id, Filter::frequency),
        filterResonance       = join (Filter::id, Filter::resonance),
        filterType            = join (Filter::id, Filter::type),
        filterDryWet          = join (Filter::id, dryWet),
        distortionDrive       = join (Distortion::id, Distortion::drive),
        distortionDryWet      = join (Distortion::id, dryWet),
        chorusRate            = join (Chorus::id, Chorus::rate),
        chorusDepth           = join (Chorus::id, Chorus::depth),
        chorusDryWet          = join (Chorus::id, dryWet),
        phaserRate            = join (Phaser::id, Phaser::rate),
        phaserDepth           = join (Phaser::id, Phaser::depth),
        phaserFrequency       = join (Phaser::id, Phaser::frequency),
        phaserFeedback        = join (Phaser::id, Phaser::feedback),
        phaserMix             = join (Phaser::id, Phaser::mix),
        phaserDryWet          = join (Phaser::id, dryWet),
        lofiNoise             = join (LoFi::id, LoFi::noise),
        lofiBit               = join (LoFi::id, LoFi::bit),
        lofiRate              = join (LoFi::id, LoFi::rate),
        lofiDryWet            = join (LoFi::id, dryWet),
        compressorThreshold   = join (Compressor::id, Compressor::threshold),
        compressorRatio       = join (Compressor::id, Compressor::ratio),
        compressorAttack      = join (Compressor::id, Compressor::attack),
        compressorRelease     = join (Compressor::id, Compressor::release),
        compressorDryWet      = join (Compressor::id, dryWet),
        limiterThreshold      = join (Limiter::id, Limiter::threshold),
        limiterRelease        = join (Limiter::id, Limiter::release),
        limiterCompensateGain = join (Limiter::id, Limiter::compensateGain),
        limiterDryWet         = join (Limiter::id, dryWet),
        noiseVolume           = join (Noise::id, Noise::volume),
        noiseTune             = join (Noise::id, Noise::tune),
        noiseAttack           = join (Noise::id, Noise::attack),
        noiseDecay            = join (Noise::id, Noise::decay),
        noiseSustain          = join (Noise::id, Noise::sustain),
        noiseRelease          = join (Noise::id, Noise::release),
        noiseNoise            = join (Noise::id, Noise::noise),
        noiseDryWet           = join (Noise::id, dryWet),
        eqHighGain            = join (EQ::id, EQ::highGain),
        eqMidGain             = join (EQ::id, EQ::midGain),
        eqLowGain             = join (EQ::id, EQ::lowGain),
        eqFrequency1          = join (EQ::id, EQ::frequency1),
        eqFrequency2          = join (EQ::id, EQ::frequency2),
        eqFrequency3          = join (EQ::id, EQ::frequency3),
        eqDryWet              = join (EQ::id, dryWet);
}

using namespace Composite;

// The position matters, because collectModulationTargets keeps this order: inserting an id shifts
// the ones after it here and in modulationTargets. The length must match numCompositeIds; too many
// entries fail to compile, but too few leave empty strings at the end.
const std::array<juce::String, numCompositeIds> compositeIds {
    reverbDryWet,
    delayTimeLeft, delayRateLeft, delayTimeRight, delayRateRight, delayFeedback, delaySpread,
    delaySync, delayDryWet,
    filterFrequency, filterResonance, filterType, filterDryWet,
    distortionDrive, distortionDryWet,
    chorusRate, chorusDepth, chorusDryWet,
    phaserRate, phaserDepth, phaserFrequency, phaserFeedback, phaserMix, phaserDryWet,
    lofiNoise, lofiBit, lofiRate, lofiDryWet,
    compressorThreshold, compressorRatio, compressorAttack, compressorRelease, compressorDryWet,
    limiterThreshold, limiterRelease, limiterCompensateGain, limiterDryWet,
    noiseVolume, noiseTune, noiseAttack, noiseDecay, noiseSustain, noiseRelease, noiseNoise, noiseDryWet,
    eqHighGain, eqMidGain, eqLowGain, eqFrequency1, eqFrequency2, eqFrequency3, eqDryWet
};

// Has to stay a permutation of compositeIds, which the compiler doesn't check. An index into one
// table is not valid for the other: the first 28 entries agree, then limiterThreshold is at 28
// here and at 33 there, and eqMidGain is at 47 here and at 46 there.
const std::array<juce::String, numCompositeIds> hostParameterOrder {
    reverbDryWet,
    delayTimeLeft, delayRateLeft, delayTimeRight, delayRateRight, delayFeedback, delaySpread,
    delaySync, delayDryWet,
    filterFrequency, filterResonance, filterType, filterDryWet,
    distortionDrive, distortionDryWet,
    chorusRate, chorusDepth, chorusDryWet,
    phaserRate, phaserDepth, phaserFrequency, phaserFeedback, phaserMix, phaserDryWet,
    lofiNoise, lofiBit, lofiRate, lofiDryWet,
    limiterThreshold, limiterRelease, limiterCompensateGain, limiterDryWet,
    compressorThreshold, compressorRatio, compressorAttack, compressorRelease, compressorDryWet,
    noiseVolume, noiseTune, noiseAttack, noiseDecay, noiseSustain, noiseRelease, noiseNoise, noiseDryWet,
    eqHighGain, eqFrequency1, eqMidGain, eqFrequency2, eqLowGain, eqFrequency3, eqDryWet
};

namespace
{
    // Switches and sample choices: a modulation sweep or a controller would only flip them.
    bool isExcludedFromModulation (const juce::String& compositeId)
    {
        // These three exclusions account for the difference between 52 composite ids and 49
        // modulation targets, so adding or removing one means changing numModulationTargets as
        // well.
        return compositeId == filterType || compositeId == limiterCompensateGain || compositeId == noiseNoise;
    }

    // Wrapped in a function so that the table can be filled by an algorithm and still be a
    // constant.
    std::array<juce::String, numModulationTargets> collectModulationTargets()
    {
        // The size is fixed before filtering. If more ids passed the filter than fit, copy_if
        // would write past the end; if fewer did, the empty strings left over would make
        // isModulationTarget accept an empty text.
        std::array<juce::String, numModulationTargets> targets;
        // Keeps the relative order and closes the gaps: filterType is entry 11 of compositeIds, so
        // filterDryWet moves from 12 to 11 in the result.
        std::copy_if (compositeIds.begin(), compositeIds.end(), targets.begin(),
                      [] (const juce::String& id) { return ! isExcludedFromModulation (id); });
        return targets;
    }
}

// Runs during static initialisation and reads compositeIds along with the three excluded ids, so
// it must stay below them.
const std::array<juce::String, numModulationTargets> modulationTargets = collectModulationTargets();

// Expects a bare composite id, compared exactly and with case: "DELAY FEEDBACK" matches, "DELAY
// FEEDBACK 3 (2)" does not. Layer and master controls such as "VOLUME LAYER" aren't found here
// either; their answer is the modulation flag in controlTargets.
bool isModulationTarget (const juce::String& compositeId)
{
    return std::find (modulationTargets.begin(), modulationTargets.end(), compositeId) != modulationTargets.end();
}

//==================================================================================================
const juce::String
    volumeMaster    { "VOLUME MASTER" },
    panMaster       { "PAN MASTER" },
    modulationWheel { "MODULATION WHEEL" },
    volumeLayer     { "VOLUME LAYER" },
    panLayer        { "PAN LAYER" },
    transposeLayer  { "TRANSPOSE LAYER" },
    fineLayer       { "FINE LAYER" },
    octaveLayer     { "OCTAVE LAYER" },
    attackLayer     { "ATTACK LAYER" },
    decayLayer      { "DECAY LAYER" },
    sustainLayer    { "SUSTAIN LAYER" },
    releaseLayer    { "RELEASE LAYER" },
    arpRateLayer    { "ARP RATE LAYER" },
    arpSwingLayer   { "ARP SWING LAYER" };

// The flags are positional, so two swapped values would still compile. Modulation and mapping are
// independent: the master pan can be modulated but not mapped, while the modulation wheel and the
// envelope and arpeggiator controls can be mapped but not modulated. The names are copied from the
// constants above, which therefore have to come first.
const std::array<ControlTarget, 14> controlTargets { {
    //  name             perLayer  modulation  mapping
    { volumeMaster,     false,    true,       true  },
    { panMaster,        false,    true,       false },
    { modulationWheel,  false,    false,      true  },
    { volumeLayer,      true,     true,       true  },
    { panLayer,         true,     true,       true  },
    { transposeLayer,   true,     true,       true  },
    { fineLayer,        true,     true,       true  },
    { octaveLayer,      true,     true,       true  },
    { attackLayer,      true,     false,      true  },
    { decayLayer,       true,     false,      true  },
    { sustainLayer,     true,     false,      true  },
    { releaseLayer,     true,     false,      true  },
    { arpRateLayer,     true,     false,      true  },
    { arpSwingLayer,    true,     false,      true  },
} };

//==================================================================================================
juce::String layerControlName (const juce::String& control, int layerNumber)
{
    // The assertion acts in debug builds only. In a release build an out-of-range number is still
    // formatted, so a zero-based layer 0 would give "VOLUME LAYER 0"; callers have to add the 1
    // themselves.
    jassert (layerNumber >= 1 && layerNumber <= 4);
    return control + " " + juce::String (layerNumber);
}

// The layer number stands bare and the slot number in brackets, which keeps the two apart.
// Swapping the arguments passes both assertions, since both ranges are 1 to 4, and names a
// different parameter.
juce::String layerEffectParameterName (const juce::String& compositeId, int layerNumber, int slotNumber)
{
    jassert (layerNumber >= 1 && layerNumber <= 4);
    jassert (slotNumber >= 1 && slotNumber <= 4);
    return compositeId + " " + juce::String (layerNumber) + " (" + juce::String (slotNumber) + ")";
}

// The word "Master" takes the place of the layer number, so a master slot's name can't coincide
// with a layer slot's name for the same id and slot.
juce::String masterEffectParameterName (const juce::String& compositeId, int slotNumber)
{
    jassert (slotNumber >= 1 && slotNumber <= 4);
    return compositeId + " Master (" + juce::String (slotNumber) + ")";
}

//==================================================================================================
const float compressorThresholdDefault = decibelsToGain (-13.0f);

// 0 dB is 10^0, a gain of 1.0, which leaves a band's level unchanged.
const std::array<float, 3> eqGainDefaults { decibelsToGain (0.0f), decibelsToGain (0.0f), decibelsToGain (0.0f) };

// The ends are linear gains of about 0.063 and 1.995, not decibels. A linear position in the range
// is therefore not linear in dB: 0 dB, a gain of 1.0, sits at (1.0 - 0.063) / (1.995 - 0.063), or
// about 0.485.
const juce::Range<double> eqGainRange = juce::Range<double>::between (decibelsToGain (-24.0), decibelsToGain (6.0));

//==================================================================================================
const juce::String rootTagPrefix    { "Quillbright.Brindlex" };
// The prefix has to be built before the tags joined to it. This one becomes
// "Quillbright.Brindlex_State", and changing the prefix renames the root element of each document
// kind at once.
const juce::String stateTag         = rootTagPrefix + "_State";
const juce::String presetTag        = rootTagPrefix + "_Preset";
const juce::String groupTag         = rootTagPrefix + "_Group";
const juce::String patternTag       = rootTagPrefix + "_Pattern";
const juce::String presetLibraryTag = rootTagPrefix + "_PresetLibrary";
const juce::String packTag          = rootTagPrefix + "_Pack";

//==================================================================================================
const juce::String packExtension          { ".qvpack" };
const juce::String groupArchiveExtension  { ".qvgroup" };
// Differs from the group archive's ".qvgroup" by its ending; the two are separate file kinds and
// neither text contains the other.
const juce::String groupExtension         { ".qvgrp" };
const juce::String presetExtension        { ".qvset" };
const juce::String patternExtension       { ".qvpat" };
const juce::String sampleArchiveExtension { ".qvsample" };
// Derived from the extension above, so a path ending in this file name also contains
// sampleArchiveExtension.
const juce::String sampleArchiveFileName  = "samples" + sampleArchiveExtension;

//==================================================================================================
const juce::String libraryFileName           { "library.kvx" };
// Versions the library file on its own, apart from stateFormatVersion.
const juce::String libraryFormatVersion      { "1" };
const juce::String userPresetsFolderName     { "User" };
const juce::String importedPresetsFolderName { "Imported" };
const juce::String imageCacheFolderName      { "ImageCache" };
// Contains a blank, unlike "ImageCache", and begins with the whole of "Imported", so folder names
// need a full comparison and not a prefix test.
const juce::String importedSamplesFolderName { "Imported Samples" };

//==================================================================================================
const juce::String effectsTag           { "Effects" };
// Ends with the text of effectsTag, so the two chains are told apart only by comparing the whole
// tag.
const juce::String modulationEffectsTag { "ModulationEffects" };

} // namespace QBIds
