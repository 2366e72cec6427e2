#pragma once

#include "core/QBActionManager.h"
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
        virtual void currentEditorPanelChanged (int /*panel*/) {}
        virtual void showMappedRangeChanged (bool) {}
        virtual void updateKeysWithSoundAttached() {}
    };

    QBManager (QBProcessor& processor, QBPlayhead& playhead);
    ~QBManager();

    // Instrument state
    void saveState (juce::XmlElement& element, bool asPreset);
    void loadState (const juce::XmlElement* element, bool asPreset);
    void initState();

    /** Layer copy: the layer's element and group name into the clipboard, with the modulation
        assignments that target the layer. */
    void saveLayerToXml (int layerIndex);

    /** Layer paste, under the processor's callback lock: the layer loads the clipboard and the
        copied assignments are moved onto it. Does nothing while the clipboard is empty. */
    void loadLayerFromXml (int layerIndex);
    bool hasLayerClipboard() const noexcept             { return layerClipboard != nullptr; }

    /** The plain defaults of the 52 effect-slot parameters, in host-parameter order. */
    static const std::array<float, QBIds::numCompositeIds>& getEffectParameterDefaults();

    void updateKeysWithSoundAttached();

    /** Moves a host parameter as the editor does: begin gesture, set, tell the host, end
        gesture. Runs at once on the message thread; from any other thread the four steps are
        posted to the message thread and the call returns at once. */
    void setExposedParameterValue (QBExposedParameter* parameter, float value);

    /** The sound editor's visibility and the layer it edits, read by the engines' note
        handling on the audio thread. */
    bool isSoundEditorVisible() const noexcept          { return soundEditorVisible.load (std::memory_order_relaxed); }
    int getSoundEditorLayer() const noexcept            { return soundEditorLayer.load (std::memory_order_relaxed); }
    void setSoundEditorVisible (bool visible) noexcept  { soundEditorVisible.store (visible, std::memory_order_relaxed); }
    void setSoundEditorLayer (int layerIndex) noexcept  { soundEditorLayer.store (layerIndex, std::memory_order_relaxed); }

    // Navigation
    int getCurrentEditorPanel() const noexcept          { return currentEditorPanel; }
    void setCurrentEditorPanel (int panel);
    bool isShowingMappedRange() const noexcept          { return showMappedRange; }
    int getEditorWidth() const noexcept                 { return editorWidth; }
    int getEditorHeight() const noexcept                { return editorHeight; }
    void setEditorSize (int width, int height);

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

    // Accessors
    QBProcessor& getProcessor() noexcept                { return processor; }
    QBPlayhead& getPlayhead() noexcept                  { return playhead; }
    const juce::File& getDesktopFolder() const noexcept { return desktopFolder; }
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
    void buildLayers();
    void buildPreviewEngine();
    void registerHostParameters();
    void loadEditorState (const juce::XmlElement& element);

    // Construction order.
    juce::File desktopFolder;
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

    /** A copied assignment and the index of the modulation engine it came from. */
    struct ClipboardModulation
    {
        QBModulationEngine::Assignment assignment;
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

    int currentEditorPanel = 0;
    int editorWidth = defaultEditorWidth;
    int editorHeight = defaultEditorHeight;
    std::atomic<bool> soundEditorVisible { false };
    std::atomic<int> soundEditorLayer { 0 };
    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    // Taken first by every state or preset load, so two loads on different threads never hold
    // the callback lock and the state lock crosswise (a load retakes the callback lock while it
    // holds the state lock).
    juce::CriticalSection loadLock;
    bool showMappedRange = true;

    // Posted parameter writes check it before they touch a parameter of a destroyed instance.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QBManager)
};
