#pragma once

#include <juce_core/juce_core.h>

#include "core/QBEffectType.h"

#include <array>

/**
    The fixed texts that name effects, effect parameters, mappable controls, XML root elements and
    file kinds. Many of them end up in files, so their exact texts are part of those formats;
    consumers compare them by text and only ever join qualifiers to them.

    All are built once when the library loads, in the order declared here (every joined id after
    its parts), and are read-only afterwards, so any thread may read them. They live in one
    translation unit: don't read them from another file's static initialisers.
*/
namespace QBIds
{
    //==============================================================================================
    extern const juce::String productName;          // "Brindlex"
    extern const juce::String programVersion;       // "1.2.1", written as "pv"
    extern const juce::String stateFormatVersion;   // "1", written as "v"

    //==============================================================================================
    // Effects and the parameter ids each one reads from its slot element, declared per effect.

    extern const juce::String emptyEffect;   // "EMPTY": names type 0 in the editor's type list only
    extern const juce::String dryWet;        // "DRY_WET", shared by every effect

    namespace Reverb     { extern const juce::String id, presetSelected; }
    namespace Delay      { extern const juce::String id, timeLeft, syncRateLeft, rateLeft,
                                                     timeRight, syncRateRight, rateRight,
                                                     feedback, sync, spread; }
    namespace EQ         { extern const juce::String id, highGain, frequency1, midGain,
                                                     frequency2, lowGain, frequency3; }
    namespace Filter     { extern const juce::String id, frequency, resonance, type; }
    namespace Distortion { extern const juce::String id, drive; }
    namespace Chorus     { extern const juce::String id, depth, rate; }
    namespace Phaser     { extern const juce::String id, rate, depth, frequency, feedback, mix; }
    namespace LoFi       { extern const juce::String id, noise, bit, rate; }
    namespace Compressor { extern const juce::String id, threshold, ratio, attack, release; }
    namespace Limiter    { extern const juce::String id, threshold, release, compensateGain; }
    namespace Noise      { extern const juce::String id, volume, tune, attack, decay, sustain,
                                                     release, noise; }

    /** Effect ids indexed by QBEffectType, "EMPTY" to "NOISE". */
    extern const std::array<juce::String, numEffectTypes> effectIds;

    /** Per QBEffectType, the attributes the effect reads from its slot element, in its own order
        (the empty slot reads none). */
    extern const std::array<juce::StringArray, numEffectTypes> effectParameterIds;

    //==============================================================================================
    // Composite parameter ids: effect id, a blank, parameter id.

    namespace Composite
    {
        extern const juce::String reverbDryWet,
            delayTimeLeft, delayRateLeft, delayTimeRight, delayRateRight, delayFeedback,
            delaySpread, delaySync, delayDryWet,
            filterFrequency, filterResonance, filterType, filterDryWet,
            distortionDrive, distortionDryWet,
            chorusRate, chorusDepth, chorusDryWet,
            phaserRate, phaserDepth, phaserFrequency, phaserFeedback, phaserMix, phaserDryWet,
            lofiNoise, lofiBit, lofiRate, lofiDryWet,
            compressorThreshold, compressorRatio, compressorAttack, compressorRelease,
            compressorDryWet,
            limiterThreshold, limiterRelease, limiterCompensateGain, limiterDryWet,
            noiseVolume, noiseTune, noiseAttack, noiseDecay, noiseSustain, noiseRelease,
            noiseNoise, noiseDryWet,
            eqHighGain, eqMidGain, eqLowGain, eqFrequency1, eqFrequency2, eqFrequency3, eqDryWet;
    }

    constexpr int numCompositeIds = 52;
    constexpr int numModulationTargets = 49;

    /** All composite ids in declaration order. */
    extern const std::array<juce::String, numCompositeIds> compositeIds;

    /** The same ids in the order every effect slot registers them as host parameters: the limiter
        before the compressor, and each equaliser gain followed by its band's frequency. */
    extern const std::array<juce::String, numCompositeIds> hostParameterOrder;

    /** The composite ids that can be modulated or mapped to a controller, in declaration order:
        all but the filter type, the limiter's gain compensation and the noise generator's sample. */
    extern const std::array<juce::String, numModulationTargets> modulationTargets;

    bool isModulationTarget (const juce::String& compositeId);

    //==============================================================================================
    // Layer and master controls that can be modulated or mapped.

    extern const juce::String volumeMaster, panMaster, modulationWheel,
        volumeLayer, panLayer, transposeLayer, fineLayer, octaveLayer,
        attackLayer, decayLayer, sustainLayer, releaseLayer, arpRateLayer, arpSwingLayer;

    struct ControlTarget
    {
        juce::String name;
        bool perLayer;            // qualified with a layer number
        bool modulationTarget;
        bool controllerMapping;
    };

    extern const std::array<ControlTarget, 14> controlTargets;

    //==============================================================================================
    // Qualified names; layers and slots count from 1.

    /** "VOLUME LAYER 2" */
    juce::String layerControlName (const juce::String& control, int layerNumber);

    /** "DELAY FEEDBACK 3 (2)": the delay's feedback in slot 2 of layer 3. */
    juce::String layerEffectParameterName (const juce::String& compositeId, int layerNumber, int slotNumber);

    /** "REVERB DRY_WET Master (1)" */
    juce::String masterEffectParameterName (const juce::String& compositeId, int slotNumber);

    //==============================================================================================
    // Fixed levels, as linear gains.

    /** -13 dB, computed in single precision. */
    extern const float compressorThresholdDefault;

    /** 0 dB for the high, mid and low band gains, indexed by band. */
    extern const std::array<float, 3> eqGainDefaults;

    /** -24 dB to +6 dB. */
    extern const juce::Range<double> eqGainRange;

    //==============================================================================================
    // Root tags of the XML documents.

    extern const juce::String rootTagPrefix;     // "Quillbright.Brindlex"
    extern const juce::String stateTag, presetTag, groupTag, patternTag, presetLibraryTag, packTag;

    //==============================================================================================
    // File kinds.

    extern const juce::String packExtension;            // ".qvpack"
    extern const juce::String groupArchiveExtension;    // ".qvgroup"
    extern const juce::String groupExtension;           // ".qvgrp"
    extern const juce::String presetExtension;          // ".qvset"
    extern const juce::String patternExtension;         // ".qvpat"
    extern const juce::String sampleArchiveExtension;   // ".qvsample": a path containing it names an archive entry
    extern const juce::String sampleArchiveFileName;    // "samples.qvsample"

    //==============================================================================================
    // The sound library's file and folders: the file and the three folders sit in the presets
    // folder, "Imported Samples" in the sample library.

    extern const juce::String libraryFileName;              // "library.kvx"
    extern const juce::String libraryFormatVersion;         // "1", written as "v"
    extern const juce::String userPresetsFolderName;        // "User"
    extern const juce::String importedPresetsFolderName;    // "Imported"
    extern const juce::String imageCacheFolderName;         // "ImageCache"
    extern const juce::String importedSamplesFolderName;    // "Imported Samples"

    //==============================================================================================
    // Element tags of an effect chain.

    extern const juce::String effectsTag;              // "Effects"
    extern const juce::String modulationEffectsTag;    // "ModulationEffects"
}
