#pragma once

#include <juce_core/juce_core.h>

/**
    The names of the instrument's 1130 host parameters in host order, written out from the
    published parameter list (kinds in order, each for layers or engines 1 to 4; then every effect
    slot of the master chain and of layers 1 to 4). Shared by the in-process tests and the VST3
    host tests, which see the parameters through a host.
*/
namespace HostParameterNames
{
    inline juce::StringArray expected()
    {
        juce::StringArray names;

        for (const auto* kind : { "VOLUME LAYER ", "ACTIVE LAYER", "SOLO LAYER", "PAN LAYER", "LINK LAYER",
                                  "VOICE MODE ", "GLIDE LAYER ", "TRANSPOSE LAYER ", "FINE LAYER ", "OCTAVE LAYER",
                                  "ATTACK LAYER ", "DECAY LAYER ", "SUSTAIN LAYER ", "RELEASE LAYER " })
            for (int n = 1; n <= 4; ++n)
                names.add (kind + juce::String (n));

        names.add ("VOLUME MASTER");
        names.add ("PAN MASTER");

        for (const auto* kind : { "SYNC MODULATION ", "RETRIGGER MODULATION ", "RATE MODULATION ", "NOTE LENGTH MODULATION ",
                                  "MOTION MODULATION ", "SHAPE MODULATION ", "INFINITY ACTIVE ", "INFINITY COUNTER " })
            for (int n = 1; n <= 4; ++n)
                names.add (kind + juce::String (n));

        const juce::StringArray slotIds {
            "REVERB DRY_WET",
            "DELAY TIME_LEFT", "DELAY RATE_LEFT", "DELAY TIME_RIGHT", "DELAY RATE_RIGHT", "DELAY FEEDBACK",
            "DELAY SPREAD", "DELAY SYNC", "DELAY DRY_WET",
            "FILTER FREQUENCY", "FILTER RESONANCE", "FILTER TYPE", "FILTER DRY_WET",
            "DISTORTION DRIVE", "DISTORTION DRY_WET",
            "CHORUS RATE", "CHORUS DEPTH", "CHORUS DRY_WET",
            "PHASER RATE", "PHASER DEPTH", "PHASER FREQUENCY", "PHASER FEEDBACK", "PHASER MIX", "PHASER DRY_WET",
            "LOFI NOISE", "LOFI BIT", "LOFI RATE", "LOFI DRY_WET",
            "LIMITER THRESHOLD", "LIMITER RELEASE", "LIMITER COMPENSATE_GAIN", "LIMITER DRY_WET",
            "COMPRESSOR THRESHOLD", "COMPRESSOR RATIO", "COMPRESSOR ATTACK", "COMPRESSOR RELEASE", "COMPRESSOR DRY_WET",
            "NOISE VOLUME", "NOISE TUNE", "NOISE ATTACK", "NOISE DECAY", "NOISE SUSTAIN", "NOISE RELEASE", "NOISE NOISE",
            "NOISE DRY_WET",
            "EQ HIGH_GAIN", "EQ FREQUENCY_1", "EQ MID_GAIN", "EQ FREQUENCY_2", "EQ LOW_GAIN", "EQ FREQUENCY_3", "EQ DRY_WET"
        };

        for (const auto* chain : { " Master", " 1", " 2", " 3", " 4" })
            for (int slot = 1; slot <= 4; ++slot)
                for (const auto& id : slotIds)
                    names.add (id + chain + " (" + juce::String (slot) + ")");

        return names;
    }

    /** A few landmarks, written out in full. */
    struct Landmark
    {
        int index;
        const char* name;
    };

    inline constexpr Landmark landmarks[] {
        { 0, "VOLUME LAYER 1" }, { 4, "ACTIVE LAYER1" }, { 12, "PAN LAYER1" }, { 20, "VOICE MODE 1" },
        { 31, "TRANSPOSE LAYER 4" }, { 36, "OCTAVE LAYER1" }, { 55, "RELEASE LAYER 4" },
        { 56, "VOLUME MASTER" }, { 57, "PAN MASTER" }, { 58, "SYNC MODULATION 1" }, { 89, "INFINITY COUNTER 4" },
        { 90, "REVERB DRY_WET Master (1)" }, { 297, "EQ DRY_WET Master (4)" }, { 298, "REVERB DRY_WET 1 (1)" },
        { 1129, "EQ DRY_WET 4 (4)" }
    };

    constexpr int count = 1130;
}
