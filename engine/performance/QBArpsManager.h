#pragma once

#include "core/QBDataFolders.h"
#include "core/qbr/ListenerList.h"
#include "engine/performance/QBArpPatternEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace juce { class Component; }
class QBManager;

/** Which layer's arpeggiator (0..3) the arpeggiator page shows. */
enum class QBArpEnginesPanels : juce::uint8 { layer1 = 0, layer2, layer3, layer4 };

/** Which lane of the step sequencer the arpeggiator page shows. */
enum class QBArpSequencerType : juce::uint8 { volume = 0, octave, pan, density };

/**
    The arpeggiator pattern library of one instrument, and the state its arpeggiator page shares.

    Owns the pattern list (the twenty factory patterns embedded in the program, then the user's
    ".qvpat" files of the Patterns folder), the name of the pattern each layer's arpeggiator was
    last loaded from or saved as, the page state (current engine and lane, the save panel and the
    list overlay) and the copy-and-paste clipboard. Loads and saves act on the arpeggiator of the
    current engine.

    Threads: every operation runs on the message thread, except `saveToXml` and `loadFromXml`,
    which run where the instrument state is saved or loaded; the two never overlap. The
    arpeggiators read the current engine from any thread, so it is an atomic. The loaded
    pattern names, which a state load writes while the editor reads them, are copied in and out
    under `loadedPatternsLock`. Listener calls from other threads are queued to the message
    thread.

    User files: a typed name only ever names a file directly inside the Patterns folder; names
    that could reach elsewhere or that the file system would change are refused. A file replaces
    its predecessor only once it is written whole, and only regular files are ever deleted.
*/
class QBArpsManager
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void patternCopied (bool) {}
        virtual void showSaveArpPanelChanged (bool) {}
        virtual void currentArpEnginePanelChanged (QBArpEnginesPanels) {}
        virtual void currentSequencerTypeChanged (QBArpSequencerType) {}
        virtual void showPatternsPopupChanged (bool, juce::Component*) {}
        virtual void loadedPatternChanged() {}
        virtual void patternsListChanged() {}
    };

    static constexpr int numLayers = 4;
    static constexpr int numFactoryPatterns = 20;

    /** A user pattern file larger than this is taken as damaged and not read. */
    static constexpr juce::int64 maxPatternFileSize = 1024 * 1024;

    /** Lists the patterns at once. */
    explicit QBArpsManager (QBManager& manager,
                            const juce::File& patternsFolder = getUserDocumentsFolders().patternsFolder);

    //==============================================================================
    // The list.

    /** Lists the factory patterns and the pattern files found now. Sends nothing. */
    void refreshPatternList();

    const std::vector<QBArpPatternEntry>& getPatterns() const noexcept  { return patterns; }
    const juce::File& getPatternsFolder() const noexcept                { return patternsFolder; }

    /** The factory patterns, in list order: {name, embedded resource name}. */
    static const std::array<std::pair<const char*, const char*>, numFactoryPatterns>& getFactoryPatterns();

    /** Whether `name` may name a user pattern file: not empty, no separator, "..", leading ".",
        or control character, and nothing the file system would have to change. */
    static bool isAcceptableName (const juce::String& name);

    //==============================================================================
    // Patterns and the current engine's arpeggiator.

    /** Loads the first pattern of exactly this name into the current engine's arpeggiator (and
        its linked layers). A pattern that cannot be read is reported, and its entries leave the
        list until it is rebuilt. */
    bool loadPattern (const juce::String& name);

    /** Loads the next (+1) or previous (-1) pattern of the list, wrapping at both ends. */
    void stepPattern (juce::int8 direction);

    /** Saves the current engine's arpeggiator as a user pattern, replacing one of that name.
        False for a factory name, a name `isAcceptableName` refuses, or a failed write. */
    bool savePattern (const juce::String& name);

    /** Deletes a user pattern file and its entries; factory names and refused names do nothing. */
    void removePattern (const juce::String& name);

    /** Copies the current engine's pattern to the clipboard. */
    void copyCurrentArpPattern();

    /** The clipboard ("Pattern"), or null before the first copy. The page pastes from it. */
    const juce::XmlElement* getCopiedPattern() const noexcept           { return copiedPattern.get(); }

    /** The pattern last loaded into (or saved from) the layer's arpeggiator; empty for none. */
    juce::String getLoadedPattern (int layer) const;

    /** No pattern is loaded into the layer's arpeggiator any more (its reset to defaults). */
    void resetLoadedPattern (juce::uint8 layer);

    //==============================================================================
    // The page state.

    /** The layer (0..3) whose arpeggiator the page shows and loads into. */
    int getCurrentArpEngine() const noexcept            { return currentArpEngine.load (std::memory_order_relaxed); }
    QBArpSequencerType getCurrentSequencerType() const noexcept { return currentSequencerType; }
    bool isSaveArpPanelShown() const noexcept           { return showSaveArpPanel.load(); }
    bool isPatternsPopupShown() const noexcept          { return showPatternsPopup; }

    void setCurrentArpEnginePanel (QBArpEnginesPanels panel);
    void setCurrentSequencerType (QBArpSequencerType type);
    void setShowSaveArpPanel (bool shouldShow);

    /** Opening rebuilds the list first; `anchor` is what the overlay opens beside. */
    void setShowPatternsPopup (bool shouldShow, juce::Component* anchor);

    //==============================================================================
    /** "ArpsManager": the current engine (not in presets) and the four loaded names. */
    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

private:
    /** Inserts in list order unless its group holds a name comparing equal; false then. */
    bool insertEntry (QBArpPatternEntry entry);
    const QBArpPatternEntry* findEntry (const juce::String& name) const;
    static bool isFactoryName (const juce::String& name);
    void removeEntries (const juce::String& name);

    /** The user file of that name, or none when the name could reach outside the folder. */
    std::optional<juce::File> userFileFor (const juce::String& name) const;
    std::unique_ptr<juce::XmlElement> readPattern (const QBArpPatternEntry& entry) const;

    void storeCurrentArpEngine (int layer);
    void setLoadedPattern (int layer, const juce::String& name);
    void sendLoadedPatternChanged();

    QBManager& manager;
    const juce::File patternsFolder;

    std::vector<QBArpPatternEntry> patterns;
    juce::CriticalSection loadedPatternsLock;
    std::array<juce::String, numLayers> loadedPatterns;     // guarded by loadedPatternsLock
    std::atomic<int> currentArpEngine { 0 };
    QBArpSequencerType currentSequencerType = QBArpSequencerType::volume;
    std::unique_ptr<juce::XmlElement> copiedPattern;
    std::atomic<bool> showSaveArpPanel { false };   // a state load may close it
    bool showPatternsPopup = false;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBArpsManager)
};
