#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class QBManager;

/**
    The arpeggiator pattern library: which layer's arpeggiator the arpeggiator page shows (the
    current engine, whose changes the page hears) and, per layer, the name of the pattern its
    arpeggiator was last loaded from. Message thread, and the thread that saves or loads the
    instrument state; the arpeggiators read the current engine from any thread.
*/
class QBArpsManager
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void loadedPatternChanged() {}
    };

    static constexpr int numLayers = 4;

    explicit QBArpsManager (QBManager& manager);

    /** The layer (0..3) whose arpeggiator the page shows and loads into. */
    int getCurrentArpEngine() const noexcept                { return currentArpEngine.load (std::memory_order_relaxed); }

    const juce::String& getLoadedPattern (int layer) const  { return loadedPatterns[(size_t) layer]; }

    /** No pattern is loaded into the layer's arpeggiator any more (its reset to defaults); the
        listeners hear of it when the layer is the current one. */
    void resetLoadedPattern (juce::uint8 layer);

    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    QBManager& manager;
    std::array<juce::String, numLayers> loadedPatterns;
    std::atomic<int> currentArpEngine { 0 };
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBArpsManager)
};
