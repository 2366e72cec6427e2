#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/** The value range of a modulatable parameter and the value a reader uses while no engine
    modulates it. */
struct ModulationRange
{
    juce::Range<float> range;
    float defaultValue = 0.0f;
};

/**
    The fixed table of every parameter a modulation engine can move, by its target name: master
    volume and pan, the layers' volume, pan and pitch (in cents), and the 49 modulatable effect
    parameters of every slot of the master's and the layers' chains. It is the modulation
    engines' own table: its defaults are what a reader gets for a parameter no engine moves, and
    in three places they differ from the host parameters' (the distortion's drive, the lo-fi's
    mix and the compressor's lowest threshold).

    One table serves every engine of the process; it is built on first use and never changed,
    so any thread may read it.
*/
class QBModulationRanges
{
public:
    static constexpr int numEntries = 2 + 4 * 5 + 5 * 4 * 49;   // master, layers, effect slots
    static constexpr int notFound = -1;

    static const QBModulationRanges& getInstance();

    /** The entry of a name (exact text), or `notFound`. Allocates nothing. */
    int indexOf (const juce::String& name) const noexcept;

    const juce::String& getName (int index) const               { return names[(size_t) index]; }
    const ModulationRange& getRange (int index) const           { return ranges[(size_t) index]; }

    /** The range of a name; a name outside the table reads as 0, 0 with default 0. */
    ModulationRange find (const juce::String& name) const noexcept;

    /** The entries whose names occur somewhere in `text`, in table order. */
    std::vector<int> findNamesContainedIn (const juce::String& text) const;

private:
    QBModulationRanges();
    void add (const juce::String& name, float minimum, float maximum, float defaultValue);

    std::vector<juce::String> names;
    std::vector<std::string> utf8Names;   // the same names' bytes, never moved once stored
    std::vector<ModulationRange> ranges;
    std::unordered_map<std::string_view, int> indexByName;   // views of `utf8Names`

    JUCE_DECLARE_NON_COPYABLE (QBModulationRanges)
};
