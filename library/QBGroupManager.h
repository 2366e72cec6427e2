#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/sampler/streaming/QBSampleLocation.h"

#include <array>

class QBManager;
class QBLibraryManager;

/**
    The groups of sounds: saved sound lists that a layer can load by name, and each layer's
    current group. Message thread.
*/
class QBGroupManager
{
public:
    static constexpr int numLayers = 4;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void currentGroupChanged (juce::uint8 /*layerIndex*/) {}
        virtual void groupTouchedChanged (juce::uint8 /*layerIndex*/) {}
    };

    QBGroupManager (QBManager& manager, QBLibraryManager& library);

    /** Loads the named group into a layer; an empty name leaves the layer with no group and
        returns false. */
    bool loadGroupWithName (const juce::String& name, juce::uint8 layerIndex);

    void setGroupName (const juce::String& name, juce::uint8 layerIndex, bool touched);

    /** The sample a stored path names (either separator), resolved against the library's
        sample-library folder; an archived sample's path holds the archive's path, "/" and the
        entry name. An empty path, or a relative one that leads out of the folder, gives an
        empty location. Whether the file exists is the pool's to find out. */
    QBSampleLocation resolveSamplePath (const juce::String& storedPath) const;
    void setGroupTouched (juce::uint8 layerIndex);

    juce::String getGroupName (int layerIndex) const    { return groupNames[(size_t) layerIndex]; }
    bool isGroupTouched (int layerIndex) const          { return touched[(size_t) layerIndex]; }

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

private:
    QBManager& manager;
    QBLibraryManager& library;

    std::array<juce::String, numLayers> groupNames;
    std::array<bool, numLayers> touched {};

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBGroupManager)
};
