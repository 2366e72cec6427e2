#pragma once

#include "core/QBActionManager.h"
#include "core/QBHostReportQueue.h"
#include "core/QBIdentifiers.h"
#include "core/qbr/ListenerList.h"
#include "core/qbr/ThreadPool.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QBProcessor;
class QBPlayhead;
class QBPopupController;
class QBLibraryManager;
class QBMaster;
class QBLayer;
class QBModulationEngine;
class QBXYPadEngine;
class QBArpsManager;
class QBSamplerEngineBase;
class QBExposedParameter;

/** The editor's pages, switched through the manager. */
enum class QBEditorPanel : int
{
    main = 0,
    controls = 1,
    effects = 2,
    modulation = 3,
    master = 4,
    soundEditor = 5,
    arpeggiator = 6,
    library = 7,
    xyPad = 8,
    chords = 9
};

/** The overlay panel that is open over the page. */
enum class QBExtraPanel : int
{
    none = 0,
    info = 1,
    settings = 2
};

/** The modulation engine (0 to 3) whose settings the modulation page shows. */
enum class QBModulationEnginesPanels : int
{
    engine1 = 0,
    engine2 = 1,
    engine3 = 2,
    engine4 = 3
};

/**
    The per-instance hub: builds and owns every engine object (layers, modulation engines, XY
    pad, master, preview engine, MIDI manager, pattern library, sound library), the streaming
    caches, the undo history and the popup controller. Editor panels and the library receive a
    reference to it.

    Members are declared in construction order; destruction runs in the reverse order, so the
    engines go before the caches whose threads they use, and the caches stop their threads
    before the library manager goes.

    Threads: built and destroyed on the message thread. `lock` guards `keysWithSound`. State
    loads run on their caller's thread under the processor's callback lock and state lock (see
    `loadState`); saves take no processor lock. The layer clipboard belongs to the message
    thread. In the plug-ins the constructor registers the 1130 host parameters.

    Navigation: the editor's page, overlay, modulation-engine page, library and sound-editor
    state live here rather than in the editor, so an editor made again starts from them.
    Editor components change them through the setters below, on the message thread (the state
    load may call the page setters on its own thread); listeners always hear of a change on the
    message thread, and every value a notification passes is read when it is delivered.
*/
class QBManager
{
public:
    static constexpr int numLayers = 4;
    static constexpr int numModulationEngines = 4;
    static constexpr int defaultEditorWidth = 1024;
    static constexpr int defaultEditorHeight = 768;
    static constexpr int previewZoneMemberChannels = 15;
    static constexpr int previewPerNotePitchBendRange = 96;
    static constexpr int previewMasterPitchBendRange = 2;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void setCurrentEditorPanel (QBEditorPanel) {}
        virtual void setCurrentExtraPanel (QBExtraPanel) {}
        virtual void setCurrentModulationEnginePanel (QBModulationEnginesPanels) {}
        virtual void setEditorSize (int /*width*/, int /*height*/) {}
        virtual void updateKeysWithSoundAttached() {}
        virtual void closeSoundEditor() {}
        virtual void setShowMappedRange (bool) {}
    };

    QBManager (QBProcessor& processor, QBPlayhead& playhead);
    ~QBManager();

    // Instrument state
    void saveState (juce::XmlElement& element, bool asPreset);
    void loadState (const juce::XmlElement* element, bool asPreset);
    void initState();

    /** Layer copy: the layer's element and group name into the clipboard, with the modulation
        targets of the layer. */
    void saveLayerToXml (int layerIndex);

    /** Layer paste, under the processor's callback lock: the layer loads the clipboard, and each
        engine drops the layer's targets and takes the copied ones under the layer's number.
        Does nothing while the clipboard is empty. */
    void loadLayerFromXml (int layerIndex);
    bool hasLayerClipboard() const noexcept             { return layerClipboard != nullptr; }

    /** The plain defaults of the 52 effect-slot parameters, in host-parameter order. */
    static const std::array<float, QBIds::numCompositeIds>& getEffectParameterDefaults();

    void updateKeysWithSoundAttached();

    /** Moves a host parameter as the editor does: begin gesture, set, tell the host, end
        gesture. Runs at once on the message thread. From any other thread (an engine mirroring
        a value it already holds) the parameter waits for the message thread, without allocating,
        and the call returns at once: the report tells the host the value the parameter holds
        when it runs, inside its own gesture, and writes nothing into the engine. */
    void setExposedParameterValue (QBExposedParameter* parameter, float value);

    /** Tells the host a value the engine already holds, as `setExposedParameterValue` does but
        without setting it: begin gesture, tell, end gesture. Message thread. */
    void tellHostOfParameterValue (QBExposedParameter* parameter, float value);

    /** The sound editor's visibility and the layer it edits, read by the engines' note
        handling on the audio thread. */
    bool isSoundEditorVisible() const noexcept          { return soundEditorVisible.load (std::memory_order_relaxed); }
    int getSoundEditorLayer() const noexcept            { return soundEditorLayer.load (std::memory_order_relaxed); }
    void setSoundEditorVisible (bool visible) noexcept  { soundEditorVisible.store (visible, std::memory_order_relaxed); }
    void setSoundEditorLayer (int layerIndex) noexcept  { soundEditorLayer.store (layerIndex, std::memory_order_relaxed); }

    /** The layer selected in the editor (0 to 3), read by the modulation engines' infinity on
        the audio thread. */
    juce::uint8 getSelectedLayer() const noexcept       { return selectedLayer.load (std::memory_order_relaxed); }
    void setSelectedLayer (juce::uint8 layerIndex) noexcept
    {
        selectedLayer.store ((juce::uint8) juce::jmin ((int) layerIndex, numLayers - 1), std::memory_order_relaxed);
    }

    // Navigation

    /** Shows a page; asking for the page already shown goes back to the main page. Closes the
        sound editor (without stopping its preview), the library unless it is the page asked
        for, and an open overlay. */
    void setCurrentEditorPanel (const QBEditorPanel& panel);
    void setCurrentExtraPanel (const QBExtraPanel& panel);
    void setCurrentModulationEnginePanel (const QBModulationEnginesPanels& panel);

    /** The library covers the current page, or uncovers it; the current page stays. */
    void setShowLibraryPanel (bool show);

    /** Opens the sound editor over the current page for a layer (0 to 3). */
    void showSoundEditor (juce::uint8 layerIndex);

    /** Closes the sound editor, stops its layer's preview and returns to the page under it. */
    void closeSoundEditor();

    /** Stores the editor size; listeners hear of it only when asked. */
    void setEditorSize (const int& width, const int& height, const bool& notify = false);
    void setShowMappedRange (bool show);

    /** The current page as its number (0 main ... 9 chords). */
    int getCurrentEditorPanel() const noexcept          { return (int) currentEditorPanel; }
    QBExtraPanel getCurrentExtraPanel() const noexcept  { return currentExtraPanel; }
    QBModulationEnginesPanels getCurrentModulationEnginePanel() const noexcept     { return currentModulationEnginePanel; }
    bool isShowingLibraryPanel() const noexcept         { return showLibraryPanel; }
    bool isShowingMappedRange() const noexcept          { return showMappedRange; }
    int getEditorWidth() const noexcept                 { return editorWidth; }
    int getEditorHeight() const noexcept                { return editorHeight; }

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

    // Accessors
    QBProcessor& getProcessor() noexcept                { return processor; }
    QBPlayhead& getPlayhead() noexcept                  { return playhead; }
    const juce::File& getDesktopFolder() const noexcept { return desktopFolder; }

    /** Where the sample choosers open: the desktop (or the home folder without one) at first,
        then the folder of the last sample file the mappings editor loaded. Message thread. */
    const juce::File& getSampleBrowseFolder() const noexcept    { return sampleBrowseFolder; }
    void setSampleBrowseFolder (const juce::File& folder)       { sampleBrowseFolder = folder; }
    const juce::File& getDataFolder() const noexcept    { return dataFolder; }
    qbr::ThreadPool& getThreadPool() noexcept           { return *threadPool; }
    juce::AudioFormatManager& getFormatManager() noexcept   { return formatManager; }
    QBPopupController& getPopupController() noexcept    { return *popupController; }
    QBMidiManager& getMidiManager() noexcept            { return midiManager; }
    QBActionManager& getActionManager() noexcept        { return actionManager; }
    QBLibraryManager& getLibraryManager() noexcept      { return *libraryManager; }
    QBPreloadCache& getPreloadCache() noexcept          { return preloadCache; }
    QBReadCache& getReadCache() noexcept                { return readCache; }
    QBSoundFilePool& getSoundFilePool() noexcept        { return soundFilePool; }
    QBMaster& getMaster() noexcept                      { return *master; }
    QBLayer& getLayer (int index)                       { return *layers[(size_t) index]; }
    QBModulationEngine& getModulationEngine (int index) { return *modulationEngines[(size_t) index]; }
    QBXYPadEngine& getXYPad() noexcept                  { return *xyPad; }
    QBArpsManager& getArpsManager() noexcept            { return *arpsManager; }
    juce::MPEInstrument& getPreviewInstrument() noexcept    { return *mpeInstrument; }
    QBSamplerEngineBase& getPreviewEngine() noexcept    { return *previewEngine; }
    std::vector<std::pair<int, int>> getKeysWithSound() const;

private:
    static void moveAndReport (QBExposedParameter& parameter, std::optional<float> newValue);

    void buildLayers();
    void buildPreviewEngine();
    void registerHostParameters();
    void loadEditorState (const juce::XmlElement& element);

    // Construction order.
    juce::File desktopFolder;
    juce::File sampleBrowseFolder;
    juce::File dataFolder;
    std::shared_ptr<qbr::ThreadPool> threadPool;
    std::vector<std::pair<int, int>> keysWithSound;     // (layer index, key number)
    juce::AudioFormatManager formatManager;
    QBProcessor& processor;
    QBPlayhead& playhead;
    std::unique_ptr<QBPopupController> popupController;
    QBMidiManager midiManager;
    QBActionManager actionManager;
    std::unique_ptr<QBLibraryManager> libraryManager;   // declared here, built last
    std::unique_ptr<juce::XmlElement> layerClipboard;

    /** A copied modulation target and the index of the modulation engine it came from. */
    struct ClipboardModulation
    {
        juce::String name;
        QBModulationParameter parameter;
        int engineIndex = 0;
    };

    std::vector<ClipboardModulation> clipboardModulations;
    QBPreloadCache preloadCache;
    QBReadCache readCache;
    QBSoundFilePool soundFilePool;
    std::unique_ptr<QBMaster> master;
    std::array<std::unique_ptr<QBLayer>, numLayers> layers;
    std::array<std::unique_ptr<QBModulationEngine>, numModulationEngines> modulationEngines;
    std::unique_ptr<QBXYPadEngine> xyPad;
    std::unique_ptr<QBArpsManager> arpsManager;
    std::unique_ptr<juce::MPEInstrument> mpeInstrument;
    std::unique_ptr<QBSamplerEngineBase> previewEngine;

    /** Closes an open overlay, telling the listeners. */
    void closeExtraPanel();

    QBEditorPanel currentEditorPanel = QBEditorPanel::main;
    QBExtraPanel currentExtraPanel = QBExtraPanel::none;
    QBModulationEnginesPanels currentModulationEnginePanel = QBModulationEnginesPanels::engine1;
    bool showLibraryPanel = false;
    int editorWidth = defaultEditorWidth;
    int editorHeight = defaultEditorHeight;
    std::atomic<bool> soundEditorVisible { false };
    std::atomic<int> soundEditorLayer { 0 };
    std::atomic<juce::uint8> selectedLayer { 0 };
    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    // Taken first by every state or preset load, so two loads on different threads never hold
    // the callback lock and the state lock crosswise (a load retakes the callback lock while it
    // holds the state lock).
    juce::CriticalSection loadLock;
    bool showMappedRange = true;

    // Reports of host parameters that engines moved on other threads; dropped with the manager.
    QBHostReportQueue hostReports { [] (QBExposedParameter& p) { moveAndReport (p, std::nullopt); } };

    JUCE_DECLARE_NON_COPYABLE (QBManager)
};
