/*
 * Pins the texts that identify effects, parameters, controls and files by comparing the QBIds
 * constants with literals written out here. A hand-kept list of 52 composite ids is the reference:
 * the composite table must equal it, the host order must be a rearrangement of it, and the
 * modulation targets must be that list without three entries. Further tests take the composites
 * apart again, build numbered names, and check gain constants and file texts. The tests share no
 * mutable data, so they can run in any order.
 */
#include "core/QBIdentifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// The slices in the host order test rely on this grouping: reverb to lo-fi fill indices 0 to 27,
// the compressor 28 to 32, the limiter 33 to 36, noise 37 to 44 and the equaliser 45 to 51. Adding
// or moving an id shifts those positions.
const std::vector<juce::String> compositeIdsAsDeclared {
    "REVERB DRY_WET", "DELAY TIME_LEFT", "DELAY RATE_LEFT", "DELAY TIME_RIGHT", "DELAY RATE_RIGHT",
    "DELAY FEEDBACK", "DELAY SPREAD", "DELAY SYNC", "DELAY DRY_WET", "FILTER FREQUENCY",
    "FILTER RESONANCE", "FILTER TYPE", "FILTER DRY_WET", "DISTORTION DRIVE", "DISTORTION DRY_WET",
    "CHORUS RATE", "CHORUS DEPTH", "CHORUS DRY_WET", "PHASER RATE", "PHASER DEPTH",
    "PHASER FREQUENCY", "PHASER FEEDBACK", "PHASER MIX", "PHASER DRY_WET", "LOFI NOISE", "LOFI BIT",
    "LOFI RATE", "LOFI DRY_WET", "COMPRESSOR THRESHOLD", "COMPRESSOR RATIO", "COMPRESSOR ATTACK",
    "COMPRESSOR RELEASE", "COMPRESSOR DRY_WET", "LIMITER THRESHOLD", "LIMITER RELEASE",
    "LIMITER COMPENSATE_GAIN", "LIMITER DRY_WET", "NOISE VOLUME", "NOISE TUNE", "NOISE ATTACK",
    "NOISE DECAY", "NOISE SUSTAIN", "NOISE RELEASE", "NOISE NOISE", "NOISE DRY_WET", "EQ HIGH_GAIN",
    "EQ MID_GAIN", "EQ LOW_GAIN", "EQ FREQUENCY_1", "EQ FREQUENCY_2", "EQ FREQUENCY_3", "EQ DRY_WET"
};

template <typename Container>
std::vector<juce::String> asVector (const Container& c)
{
    return { c.begin(), c.end() };
}

// Takes count ids from start on, so slice (ids, 33, 4) holds indices 33 to 36. There is no bounds
// check: start + count must not exceed ids.size().
std::vector<juce::String> slice (const std::vector<juce::String>& ids, size_t start, size_t count)
{
    return { ids.begin() + (std::ptrdiff_t) start, ids.begin() + (std::ptrdiff_t) (start + count) };
}

TEST (QBIdentifiers, CompositeIdsInDeclarationOrder)
{
    EXPECT_EQ (asVector (QBIds::compositeIds), compositeIdsAsDeclared);
}

TEST (QBIdentifiers, HostOrderSwapsLimiterAndCompressorAndInterleavesTheEqualiser)
{
    const auto host = asVector (QBIds::hostParameterOrder);
    const auto& declared = compositeIdsAsDeclared;

    // The four-iterator form is also false when the lengths differ. As an ASSERT it ends the test
    // before the slices below could reach past the end of a shorter host list.
    ASSERT_TRUE (std::is_permutation (host.begin(), host.end(), declared.begin(), declared.end()));

    // Reverb to lo-fi (28 ids) and the noise generator (8 ids) keep their places.
    EXPECT_EQ (slice (host, 0, 28), slice (declared, 0, 28));
    EXPECT_EQ (slice (host, 37, 8), slice (declared, 37, 8));

    EXPECT_EQ (slice (host, 28, 4), slice (declared, 33, 4));   // limiter first
    EXPECT_EQ (slice (host, 32, 5), slice (declared, 28, 5));   // then the compressor

    // The declaration lists the three gains first and then the three frequencies, while the host
    // order alternates them; dry/wet is last in both.
    EXPECT_EQ (slice (host, 45, 7), (std::vector<juce::String> {
        "EQ HIGH_GAIN", "EQ FREQUENCY_1", "EQ MID_GAIN", "EQ FREQUENCY_2",
        "EQ LOW_GAIN", "EQ FREQUENCY_3", "EQ DRY_WET" }));
}

TEST (QBIdentifiers, ModulationTargetsAreAllButThreeInDeclarationOrder)
{
    const juce::StringArray excluded { "FILTER TYPE", "LIMITER COMPENSATE_GAIN", "NOISE NOISE" };

    std::vector<juce::String> expected;
    // copy_if keeps the relative order, so the comparison below also fails when the right ids come
    // in a different sequence.
    std::copy_if (compositeIdsAsDeclared.begin(), compositeIdsAsDeclared.end(), std::back_inserter (expected),
                  [&] (const juce::String& id) { return ! excluded.contains (id); });

    // 52 declared ids less the 3 excluded. A misspelt exclusion would remove nothing and leave 50,
    // so this guards the expected list itself.
    ASSERT_EQ (expected.size(), 49u);
    EXPECT_EQ (asVector (QBIds::modulationTargets), expected);

    for (const auto& id : compositeIdsAsDeclared)
        EXPECT_EQ (QBIds::isModulationTarget (id), ! excluded.contains (id)) << id;
}

TEST (QBIdentifiers, EffectIdsByType)
{
    const std::pair<QBEffectType, const char*> cases[] {
        { effectEmpty, "EMPTY" },           { effectReverb, "REVERB" },   { effectDelay, "DELAY" },
        { effectEQ, "EQ" },                 { effectFilter, "FILTER" },   { effectDistortion, "DISTORTION" },
        { effectChorus, "CHORUS" },         { effectPhaser, "PHASER" },   { effectLoFi, "LOFI" },
        { effectCompressor, "COMPRESSOR" }, { effectLimiter, "LIMITER" }, { effectNoise, "NOISE" },
    };

    // The enum value is the array index, so reordering the enum or the table without the other
    // fails here.
    for (const auto& [type, id] : cases)
        EXPECT_EQ (QBIds::effectIds[type], id) << int (type);
}

TEST (QBIdentifiers, EveryCompositeIsAnEffectIdABlankAndAParameterOfThatEffect)
{
    for (const auto& composite : QBIds::compositeIds)
    {
        // "EQ HIGH_GAIN" splits into "EQ" and "HIGH_GAIN". The cut is at the first blank, so an
        // effect id must not contain one itself.
        const auto effect = composite.upToFirstOccurrenceOf (" ", false, false);
        const auto parameter = composite.fromFirstOccurrenceOf (" ", false, false);
        // For an unknown effect, find returns end(), which becomes the table's size here. The two
        // ASSERTs below therefore come before type is used as an index, and they also rule out the
        // empty effect.
        const auto type = std::find (QBIds::effectIds.begin(), QBIds::effectIds.end(), effect) - QBIds::effectIds.begin();

        ASSERT_GT (type, (std::ptrdiff_t) effectEmpty) << composite;
        ASSERT_LT (type, (std::ptrdiff_t) numEffectTypes) << composite;

        // Every effect has a dry/wet host parameter, even those that don't read one.
        EXPECT_TRUE (parameter == QBIds::dryWet || QBIds::effectParameterIds[(size_t) type].contains (parameter))
            << composite;
    }
}

TEST (QBIdentifiers, SameTextInTwoEffectsGivesDistinctComposites)
{
    EXPECT_EQ (QBIds::LoFi::noise, QBIds::Noise::noise);
    EXPECT_EQ (QBIds::Composite::lofiNoise, "LOFI NOISE");
    EXPECT_EQ (QBIds::Composite::noiseNoise, "NOISE NOISE");
    EXPECT_NE (QBIds::Composite::lofiNoise, QBIds::Composite::noiseNoise);
}

TEST (QBIdentifiers, ParameterIdsReadFromASlot)
{
    using QBIds::effectParameterIds;

    EXPECT_TRUE (effectParameterIds[effectEmpty].isEmpty());
    // DRY_WET is absent although "EQ DRY_WET" is a declared composite, which is why the composite
    // test above accepts dryWet separately.
    EXPECT_EQ (effectParameterIds[effectEQ], (juce::StringArray { "HIGH_GAIN", "FREQUENCY_1", "MID_GAIN",
                                                                  "FREQUENCY_2", "LOW_GAIN", "FREQUENCY_3" }));
    EXPECT_EQ (effectParameterIds[effectDelay], (juce::StringArray { "TIME_LEFT", "SYNC_RATE_LEFT", "RATE_LEFT",
                                                                     "TIME_RIGHT", "SYNC_RATE_RIGHT", "RATE_RIGHT",
                                                                     "FEEDBACK", "SYNC", "SPREAD", "DRY_WET" }));

    // Stored sync rates are only ever read, never joined into a host parameter.
    for (const auto& composite : QBIds::compositeIds)
        EXPECT_FALSE (composite.contains ("SYNC_RATE")) << composite;
}

TEST (QBIdentifiers, QualifiedNames)
{
    using namespace QBIds;

    // Numbers appear in the text exactly as passed, so a caller holding a zero-based index must
    // convert it first. The master form has the word Master where the layer form has its first
    // number.
    const std::pair<juce::String, const char*> cases[] {
        { layerControlName (volumeLayer, 2),                            "VOLUME LAYER 2" },
        { layerControlName (arpSwingLayer, 4),                          "ARP SWING LAYER 4" },
        { layerEffectParameterName (Composite::delayFeedback, 3, 2),    "DELAY FEEDBACK 3 (2)" },
        { layerEffectParameterName (Composite::eqDryWet, 4, 4),         "EQ DRY_WET 4 (4)" },
        { masterEffectParameterName (Composite::reverbDryWet, 1),       "REVERB DRY_WET Master (1)" },
    };

    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

TEST (QBIdentifiers, ControlTargets)
{
    juce::StringArray modulated, mapped, perLayer;

    // The flags are independent, so a control can land in several lists or miss one: PAN MASTER is
    // a modulation target without a controller mapping.
    for (const auto& target : QBIds::controlTargets)
    {
        if (target.modulationTarget)   modulated.add (target.name);
        if (target.controllerMapping)  mapped.add (target.name);
        if (target.perLayer)           perLayer.add (target.name);
    }

    // Exactly the controls the layers and the master look their modulation up under.
    EXPECT_EQ (modulated, (juce::StringArray { "VOLUME MASTER", "PAN MASTER", "VOLUME LAYER", "PAN LAYER",
                                               "TRANSPOSE LAYER", "FINE LAYER", "OCTAVE LAYER" }));
    EXPECT_FALSE (mapped.contains ("PAN MASTER"));
    EXPECT_EQ (mapped.size(), 13);
    EXPECT_TRUE (mapped.contains ("MODULATION WHEEL"));

    // These names stop at LAYER; layerControlName adds the number, as in "VOLUME LAYER 2".
    EXPECT_EQ (perLayer.size(), 11);
    for (const auto& name : perLayer)
        EXPECT_TRUE (name.endsWith (" LAYER")) << name;
}

TEST (QBIdentifiers, GainConstants)
{
    EXPECT_FLOAT_EQ (QBIds::compressorThresholdDefault, 0.2238721f);

    for (auto gain : QBIds::eqGainDefaults)
        EXPECT_EQ (gain, 1.0f);

    EXPECT_NEAR (QBIds::eqGainRange.getStart(), 0.0630957, 1.0e-7);
    EXPECT_NEAR (QBIds::eqGainRange.getEnd(), 1.9952623, 1.0e-7);
}

TEST (QBIdentifiers, FileTexts)
{
    using namespace QBIds;

    // The root tags and both version texts also turn up in saved elements, where the instrument
    // state tests expect the same literals, so a change here has to be made there too.
    const std::pair<juce::String, const char*> cases[] {
        { stateTag,               "Quillbright.Brindlex_State" },
        { presetTag,              "Quillbright.Brindlex_Preset" },
        { groupTag,               "Quillbright.Brindlex_Group" },
        { patternTag,             "Quillbright.Brindlex_Pattern" },
        { presetLibraryTag,       "Quillbright.Brindlex_PresetLibrary" },
        { packTag,                "Quillbright.Brindlex_Pack" },
        { packExtension,          ".qvpack" },
        { groupArchiveExtension,  ".qvgroup" },
        { groupExtension,         ".qvgrp" },
        { presetExtension,        ".qvset" },
        { patternExtension,       ".qvpat" },
        { sampleArchiveExtension, ".qvsample" },
        { sampleArchiveFileName,  "samples.qvsample" },
        { effectsTag,             "Effects" },
        { modulationEffectsTag,   "ModulationEffects" },
        { productName,            "Brindlex" },
        { programVersion,         "1.2.1" },
        { stateFormatVersion,     "1" },
    };

    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

} // namespace
