/*
 * Builds one plug-in instance's engine objects and connects them to the host, to stored state and
 * to the editor. The constructor creates the parts in a fixed order, because host parameter
 * registration needs the layers, modulation engines and master, and the library manager comes
 * last. State then moves as one XML tree: saving writes each part's section, and loading hands
 * each section back by element name or position while the audio thread plays a fade tail or waits.
 * Navigation setters store the new value first and then call the listeners, which read it back
 * from the manager. Engine values reach the host through one gesture-wrapped path, directly on the
 * message thread and through a queue from other threads.
 */
#include "core/QBManager.h"

#include "core/QBDataFolders.h"
#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBPopupController.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <bitset>
#include <limits>
#include <optional>

namespace
{
    // loadState refuses a state whose number is higher than this, so raising it makes programs
    // built with the lower number reject everything saved from then on.
    constexpr int stateFormatVersion = 1;
    // Must stay one above the highest QBEditorPanel value: a page numbered 10 would fall outside 0
    // to 9 when loaded and open the main page instead.
    constexpr int numEditorPanels = 10;           // main ... chords
    constexpr int largestEditorSide = 16384;      // a stored size beyond this is damage, not a screen
    // Also the upper bound for the stored global pitch bend depth.
    constexpr int largestPitchBendDepth = 96;     // the MPE zone's per-note range

    /** A stored integer attribute, or `fallback` when it is missing or outside low..high. */
    int intAttributeWithin (const juce::XmlElement& element, const juce::String& name, int low, int high, int fallback)
    {
        // Tested first because a missing attribute would otherwise parse as 0, which is a valid
        // value for ranges that start at 0.
        if (! element.hasAttribute (name))
            return fallback;

        // Parsed as 64 bits so that a number too large for an int fails the range test instead of
        // wrapping into it: 4294967297 would become 1 in 32 bits. Text without leading digits
        // parses as 0, so it gives the fallback only where low is above 0.
        const auto value = element.getStringAttribute (name).trim().getLargeIntValue();
        return (value >= low && value <= high) ? (int) value : fallback;
    }
}

// Members initialise in their declaration order, not in the order written here: desktopFolder must
// exist before sampleBrowseFolder tests it, and the caches before the pool that refers to them.
// midiManager and actionManager receive a manager whose later members are not built yet, so their
// constructors must not use those.
QBManager::QBManager (QBProcessor& owner, QBPlayhead& ownerPlayhead)
    : desktopFolder (juce::File::getSpecialLocation (juce::File::userDesktopDirectory)),
      sampleBrowseFolder (desktopFolder.isDirectory() ? desktopFolder
                                                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
      dataFolder (getApplicationDataFolder()),
      threadPool (qbr::ThreadPool::getShared()),
      processor (owner),
      playhead (ownerPlayhead),
      popupController (std::make_unique<QBPopupController>()),
      midiManager (*this),
      actionManager (owner, *this),
      readCache (preloadCache),
      soundFilePool (formatManager, preloadCache, readCache)
{
    // The sound file pool already holds a reference to this format manager, so the formats must be
    // registered before anything built below opens a file.
    formatManager.registerBasicFormats();
    // Room for 4 x 128 = 512 pairs, one for each key of each layer, which is the most
    // updateKeysWithSoundAttached can add.
    keysWithSound.reserve ((size_t) numLayers * 128);

    buildLayers();

    for (int i = 0; i < numModulationEngines; ++i)
        modulationEngines[(size_t) i] = std::make_unique<QBModulationEngine> (*this, (juce::uint8) i);

    xyPad = std::make_unique<QBXYPadEngine> (*this);
    master = std::make_unique<QBMaster> (this);

    buildPreviewEngine();
    arpsManager = std::make_unique<QBArpsManager> (*this);

    // Registration dereferences the layers, modulation engines and master, so it cannot move above
    // their construction.
    if (! QBProgramKind::isStandaloneProgram())
        registerHostParameters();

    // getLibraryManager dereferences a null pointer until this line has run, so no constructor
    // called above may use it.
    libraryManager = std::make_unique<QBLibraryManager> (*this);
}

QBManager::~QBManager()
{
    // The library manager goes last, but its jobs may use the layers and caches that go before
    // it: they are stopped first.
    libraryManager->removeJobs ({});
    // The layers are declared after libraryManager and so are destroyed before it. The group
    // manager has to let go of their sound lists here, while those still exist.
    libraryManager->getGroupManager().stopListeningToSoundLists();
}

void QBManager::buildLayers()
{
    for (int i = 0; i < numLayers; ++i)
        layers[(size_t) i] = std::make_unique<QBLayer> (this, (juce::uint8) i);
}

void QBManager::buildPreviewEngine()
{
    // A lower zone with 15 member channels takes all 16 MIDI channels: channel 1 is the master and
    // 2 to 16 carry the notes.
    juce::MPEZoneLayout layout;
    layout.setLowerZone (previewZoneMemberChannels, previewPerNotePitchBendRange, previewMasterPitchBendRange);

    // The engine takes the instrument by reference, so the instrument is built first; its earlier
    // declaration also makes it outlive the engine.
    mpeInstrument = std::make_unique<juce::MPEInstrument> (layout);
    previewEngine = std::make_unique<QBSamplerEngineBase> (*mpeInstrument, this, (juce::uint8) 0);
    previewEngine->getSounds().previewMode = true;
}

//==============================================================================
const std::array<float, QBIds::numCompositeIds>& QBManager::getEffectParameterDefaults()
{
    // Plain values in each parameter's own unit, in QBIds::hostParameterOrder.
    static const std::array<float, QBIds::numCompositeIds> defaults {
        1.0f,                                                   // REVERB DRY_WET
        500.0f, 7.0f, 500.0f, 4.0f, 0.5f, 0.75f, 1.0f, 1.0f,    // DELAY
        15001.0f, 1.0f, 0.0f, 1.0f,                             // FILTER
        0.7f, 1.0f,                                             // DISTORTION
        2.0f, 0.02f, 1.0f,                                      // CHORUS
        2.0f, 0.5f, 25.0f, 0.5f, 1.0f, 1.0f,                    // PHASER
        0.0f, 32.0f, 3.0f, 1.0f,                                // LOFI
        1.0f, 100.0f, 1.0f, 1.0f,                               // LIMITER
        QBIds::compressorThresholdDefault, 2.0f, 2.0f, 300.0f, 1.0f,    // COMPRESSOR
        0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f,         // NOISE
        QBIds::eqGainDefaults[0], 20000.0f, QBIds::eqGainDefaults[1], 2000.0f,
        QBIds::eqGainDefaults[2], 200.0f, 1.0f                  // EQ
    };
    // Values match parameters by position alone. The rows add up to 1+8+4+2+3+6+4+4+5+8+7 = 52,
    // and index 9, for example, is the first FILTER value, 15001. A missing value would still
    // compile, shift the ones after it and leave the last at 0, so a new parameter needs its
    // default at the same position as in hostParameterOrder.
    return defaults;
}

// Counted from the first parameter added here, 0 to 19 are the layers', 20 to 55 the sampler
// engines', 56 and 57 the master's, 58 to 89 the modulation engines', and the effect slots start
// at 90. Inserting or reordering a line shifts every later index, and with it whatever a host has
// stored by index.
void QBManager::registerHostParameters()
{
    // The order is the host's parameter index: one kind for all four owners before the next.
    const auto forEachLayer = [this] (auto getter)
    {
        for (auto& layer : layers)
            processor.addParameter (((*layer).*getter)());
    };

    const auto forEachEngine = [this] (auto getter)
    {
        for (auto& layer : layers)
            processor.addParameter ((layer->getSamplerEngine().*getter)());
    };

    const auto forEachModulationEngine = [this] (auto getter)
    {
        for (auto& engine : modulationEngines)
            processor.addParameter (((*engine).*getter)());
    };

    // Volume takes 0 to 3 for the four layers, active 4 to 7, solo 8 to 11, and so on.
    forEachLayer (&QBLayer::getVolumeParameter);
    forEachLayer (&QBLayer::getActiveParameter);
    forEachLayer (&QBLayer::getSoloParameter);
    forEachLayer (&QBLayer::getPanParameter);
    forEachLayer (&QBLayer::getLinkParameter);

    forEachEngine (&QBSamplerEngineMPE::getVoiceModeParameter);
    forEachEngine (&QBSamplerEngineMPE::getGlideParameter);
    forEachEngine (&QBSamplerEngineMPE::getTransposeParameter);
    forEachEngine (&QBSamplerEngineMPE::getFineParameter);
    forEachEngine (&QBSamplerEngineMPE::getOctaveParameter);
    forEachEngine (&QBSamplerEngineMPE::getAttackParameter);
    forEachEngine (&QBSamplerEngineMPE::getDecayParameter);
    forEachEngine (&QBSamplerEngineMPE::getSustainParameter);
    forEachEngine (&QBSamplerEngineMPE::getReleaseParameter);

    processor.addParameter (master->getVolumeMasterParameter());
    processor.addParameter (master->getPanMasterParameter());

    forEachModulationEngine (&QBModulationEngine::getSyncActiveParameter);
    forEachModulationEngine (&QBModulationEngine::getRetriggerActiveParameter);
    forEachModulationEngine (&QBModulationEngine::getFrequencyParameter);
    forEachModulationEngine (&QBModulationEngine::getNoteLengthRateSelectedParameter);
    forEachModulationEngine (&QBModulationEngine::getMotionParameter);
    forEachModulationEngine (&QBModulationEngine::getShapeTypeParameter);
    forEachModulationEngine (&QBModulationEngine::getInfinityActiveParameter);
    forEachModulationEngine (&QBModulationEngine::getInfinityCounterParameter);

    const auto& defaults = getEffectParameterDefaults();
    // The master's chain comes first, so layer i is chain i + 1.
    std::array<QBAudioProcessorGraph*, 1 + numLayers> chains { &master->getEffectChain() };

    for (int i = 0; i < numLayers; ++i)
        chains[(size_t) i + 1] = &layers[(size_t) i]->getEffectChain();

    // Chain is the outer order, then slot, then parameter. The total of 1130 is 90 + 5 chains x 4
    // slots x 52, so parameter 5 in slot 2 of the first layer has index 90 + 208 + 104 + 5 = 407.
    for (auto* chain : chains)
        for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
            for (size_t p = 0; p < QBIds::hostParameterOrder.size(); ++p)
                processor.addParameter (chain->createParameterGetter (QBIds::hostParameterOrder[p], slot, defaults[p]));
}

//==============================================================================
void QBManager::saveState (juce::XmlElement& element, bool asPreset)
{
    element.setAttribute ("v", stateFormatVersion);
    element.setAttribute ("pv", QBIds::programVersion);

    // Editor size, page and preset name belong to a session, so only host state carries them and
    // loading a preset leaves the editor as it is.
    if (! asPreset)
    {
        element.setAttribute ("preset", libraryManager->getLoadedPresetName());
        element.setAttribute ("e-width", editorWidth);
        element.setAttribute ("e-height", editorHeight);
        element.setAttribute ("e-panel", (int) currentEditorPanel);
        element.setAttribute ("e-mapLines", showMappedRange ? 1 : 0);
    }

    auto* layersElement = element.createNewChildElement ("Layers");
    auto& groups = libraryManager->getGroupManager();

    // Layers are stored by position: the n-th L child belongs to layer n, and its group name sits
    // on the root as g0 to g3. Saving a preset can therefore change the groups as well as write
    // XML.
    for (int i = 0; i < numLayers; ++i)
    {
        // A preset keeps a layer's sounds that belong to no group as a new user group.
        if (asPreset && groups.getGroupName (i).isEmpty() && layers[(size_t) i]->getSamplerEngine().getSounds().getNumSounds() > 0)
            groups.saveStatePart ((juce::uint8) i);

        // Read again after the step above, so that a group just made for loose sounds is the one
        // recorded.
        element.setAttribute ("g" + juce::String (i), groups.getGroupName (i));
        layers[(size_t) i]->saveToXml (*layersElement->createNewChildElement ("L"));
    }

    auto* enginesElement = element.createNewChildElement ("Engines");

    for (auto& engine : modulationEngines)
        engine->saveToXml (enginesElement->createNewChildElement ("E"));

    // This call and the next receive the root element, not a child made for them; loadState looks
    // for their sections under the names ArpsManager and Master.
    arpsManager->saveToXml (element, asPreset);
    master->saveToXml (element);

    // Both depths are written to presets too, but loadState applies them only to host state, so
    // choosing a preset does not change the current depths.
    element.setAttribute ("mpePitchBendDepth", midiManager.getMpePitchBendDepth());
    element.setAttribute ("globalPitchBendDepth", midiManager.getGlobalPitchBendDepth());

    if (! asPreset)
        midiManager.saveToXml (element.createNewChildElement ("MidiManager"));

    midiManager.getMappingsManager().saveToXml (element.createNewChildElement ("Midi"), asPreset);
    xyPad->saveToXml (element.createNewChildElement ("XYPAD"));
}

void QBManager::loadState (const juce::XmlElement* element, bool asPreset)
{
    if (element == nullptr)
        return;

    // Held to the end of the function, around both processor locks.
    const juce::ScopedLock oneLoadAtATime (loadLock);
    const auto& callbackLock = processor.getCallbackLock();
    auto& stateLock = processor.getStateLock();

    // The callback lock keeps audio blocks out while the tail is rendered. The state lock taken
    // with it stays held for the whole load, long after the callback lock is released.
    callbackLock.enter();
    stateLock.enter();

    if (asPreset)
        processor.renderFadeTail();

    // From here the audio thread runs again and plays the fade tail until the load ends.
    callbackLock.exit();

    // A lambda, so that the early return for a newer version leaves only this part: the tail is
    // still ended and both locks are still released below.
    [&]
    {
        // Only a whole number above ours is newer; damaged text reads as ours.
        if (intAttributeWithin (*element, "v", stateFormatVersion + 1, std::numeric_limits<int>::max(), stateFormatVersion)
              > stateFormatVersion)
        {
            // A v of 2 ends here with nothing loaded, while 0 or unreadable text gives the
            // fallback 1 and the load goes on.
            popupController->addPopupMessage (QBPopupType::newerVersion, {});
            return;
        }

        if (! asPreset)
            loadEditorState (*element);

        // Called even when the section is missing, with a null element, unlike the sections below
        // that are tested first and keep their current state when absent.
        xyPad->loadFromXml (element->getChildByName ("XYPAD"));

        // getChildElement gives null past the last child, so with only two L children layers 2 and
        // 3 are handed null, and loadFromXml has to accept that.
        if (auto* layersElement = element->getChildByName ("Layers"))
            for (int j = 0; j < numLayers; ++j)
                layers[(size_t) j]->loadFromXml (layersElement->getChildElement (j),
                                                 element->getStringAttribute ("g" + juce::String (j)));

        if (auto* enginesElement = element->getChildByName ("Engines"))
            for (int j = 0; j < numModulationEngines; ++j)
                modulationEngines[(size_t) j]->loadFromXml (enginesElement->getChildElement (j));

        if (auto* arps = element->getChildByName ("ArpsManager"))
            arpsManager->loadFromXml (arps, asPreset);

        if (auto* masterElement = element->getChildByName ("Master"))
            master->loadFromXml (masterElement);

        if (! asPreset)
        {
            // A missing or out-of-range depth keeps the current one: 48 is taken, 120 is not.
            midiManager.setMpePitchBendDepth (intAttributeWithin (*element, "mpePitchBendDepth", 0, largestPitchBendDepth,
                                                                  midiManager.getMpePitchBendDepth()));
            midiManager.setGlobalPitchBendDepth (intAttributeWithin (*element, "globalPitchBendDepth", 0, largestPitchBendDepth,
                                                                     midiManager.getGlobalPitchBendDepth()));
            midiManager.loadFromXml (element->getChildByName ("MidiManager"));
        }

        if (auto* midi = element->getChildByName ("Midi"))
            midiManager.getMappingsManager().loadFromXml (midi, asPreset);
    }();

    // The tail belongs to this load: a later host-state load, which renders none, must not
    // resume what is left of it.
    callbackLock.enter();
    processor.getFadeTail().active = false;
    // Released while the callback lock is still held, so the next audio block starts with the tail
    // off and the state lock free.
    stateLock.exit();
    callbackLock.exit();
}

void QBManager::loadEditorState (const juce::XmlElement& element)
{
    libraryManager->setLoadedPreset (element.getStringAttribute ("preset"));
    // Written straight to the members, so listeners get no setEditorSize call. A width of 0 or
    // 20000 gives the default 1024.
    editorWidth = intAttributeWithin (element, "e-width", 1, largestEditorSide, defaultEditorWidth);
    editorHeight = intAttributeWithin (element, "e-height", 1, largestEditorSide, defaultEditorHeight);
    // A stored page equal to the one shown gives the main page, as a page tab would.
    setCurrentEditorPanel ((QBEditorPanel) intAttributeWithin (element, "e-panel", 0, numEditorPanels - 1, 0));
    // Without the attribute the present setting stays, and no listener is called.
    setShowMappedRange (element.getBoolAttribute ("e-mapLines", showMappedRange));
}

void QBManager::initState()
{
    // No audio block runs until the whole reset is done, so none plays a half-cleared instrument.
    // The lock is re-entrant, so the calls below may take it again on this thread.
    const juce::ScopedLock sl (processor.getCallbackLock());

    libraryManager->setLoadedPreset ({});
    libraryManager->setSelectedPackIndex (-1);
    libraryManager->setBrowserFolder (QBLibraryManager::FolderId::soundsFolder);
    libraryManager->setPresetFilterCategory (0);

    xyPad->reset();

    for (auto& engine : modulationEngines)
        engine->resetToDefaults();

    for (int i = 0; i < numLayers; ++i)
    {
        // An empty name leaves the layer without a group before its contents are cleared.
        libraryManager->getGroupManager().loadGroupWithName ({}, (juce::uint8) i);
        layers[(size_t) i]->clear();
    }

    master->setVolume (QBMaster::defaultVolume, false);

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        master->getEffectChain().rebuildSlots (slot, 0, true);
}

//==============================================================================
void QBManager::closeExtraPanel()
{
    // Lets the page setters call this every time without telling listeners of a change that did
    // not happen.
    if (currentExtraPanel == QBExtraPanel::none)
        return;

    currentExtraPanel = QBExtraPanel::none;
    listeners.call ([this] (Listener& l) { l.setCurrentExtraPanel (currentExtraPanel); });
}

void QBManager::setCurrentEditorPanel (const QBEditorPanel& panel)
{
    setSoundEditorVisible (false);
    // The comparison is with the stored page, not with what covers it. With the library or sound
    // editor open over the effects page, asking for effects therefore goes to main.
    currentEditorPanel = (panel == currentEditorPanel) ? QBEditorPanel::main : panel;

    if (currentEditorPanel != QBEditorPanel::library)
        showLibraryPanel = false;

    closeExtraPanel();
    listeners.call ([this] (Listener& l) { l.setCurrentEditorPanel (currentEditorPanel); });
}

void QBManager::setCurrentExtraPanel (const QBExtraPanel& panel)
{
    if (panel == currentExtraPanel)
        return;

    currentExtraPanel = panel;
    listeners.call ([this] (Listener& l) { l.setCurrentExtraPanel (currentExtraPanel); });
}

void QBManager::setCurrentModulationEnginePanel (const QBModulationEnginesPanels& panel)
{
    if (panel == currentModulationEnginePanel)
        return;

    currentModulationEnginePanel = panel;
    listeners.call ([this] (Listener& l) { l.setCurrentModulationEnginePanel (currentModulationEnginePanel); });
}

void QBManager::setShowLibraryPanel (bool show)
{
    showLibraryPanel = show;
    closeExtraPanel();
    // The stored page is left alone, so hiding the library announces the page that was under it.
    listeners.call ([this] (Listener& l) { l.setCurrentEditorPanel (showLibraryPanel ? QBEditorPanel::library : currentEditorPanel); });
}

void QBManager::showSoundEditor (juce::uint8 layerIndex)
{
    // An index above the last layer is cut to it, so 7 selects layer 3.
    setSoundEditorLayer (juce::jmin ((int) layerIndex, numLayers - 1));
    setSoundEditorVisible (true);
    closeExtraPanel();
    // Listeners are told of the sound editor page, but currentEditorPanel is not changed;
    // closeSoundEditor relies on that to find its way back.
    listeners.call ([] (Listener& l) { l.setCurrentEditorPanel (QBEditorPanel::soundEditor); });
}

void QBManager::closeSoundEditor()
{
    setSoundEditorVisible (false);
    // Limited again here because setSoundEditorLayer stores whatever number it is given, and this
    // one is used as an array index.
    layers[(size_t) juce::jlimit (0, numLayers - 1, getSoundEditorLayer())]->getSamplerEngine().setPreviewSelectedSound (false);
    listeners.call ([] (Listener& l) { l.closeSoundEditor(); });
    listeners.call ([this] (Listener& l) { l.setCurrentEditorPanel (currentEditorPanel); });
}

void QBManager::setEditorSize (const int& width, const int& height, const bool& notify)
{
    editorWidth = width;
    editorHeight = height;

    if (notify)
        listeners.call ([this] (Listener& l) { l.setEditorSize (editorWidth, editorHeight); });
}

void QBManager::setShowMappedRange (bool show)
{
    if (show == showMappedRange)
        return;

    showMappedRange = show;
    listeners.call ([this] (Listener& l) { l.setShowMappedRange (showMappedRange); });
}

void QBManager::updateKeysWithSoundAttached()
{
    // Held for the whole rebuild, so getKeysWithSound never copies a half-filled list. Each
    // engine's note lock is taken inside it; code that took the two in the opposite order could
    // deadlock with this.
    const juce::ScopedLock sl (lock);
    keysWithSound.clear();   // keeps its room for every layer's keys: no allocation below

    for (int layerIndex = 0; layerIndex < numLayers; ++layerIndex)
    {
        if (layers[(size_t) layerIndex] == nullptr)   // still being built
            continue;

        auto& engine = layers[(size_t) layerIndex]->getSamplerEngine();
        // Sounds that overlap on a key set the same bit, so each layer and key pair appears once,
        // in ascending order. This is also what keeps the list within its reserved room.
        std::bitset<128> keys;

        {
            // Another thread may call this while the message thread swaps the sound array.
            const juce::ScopedLock heldNotes (engine.getNoteLock());

            // The high end is exclusive: a range of 60 to 64 marks keys 60 to 63. Clamping to 0
            // and 128 keeps a range that reaches outside the keyboard from setting a bit that does
            // not exist.
            for (auto* sound : engine.getSounds().getSounds())
                for (auto key = juce::jmax (0, sound->getKeyRangeLow()); key < juce::jmin (128, sound->getKeyRangeHigh()); ++key)
                    keys.set ((size_t) key);
        }

        for (int key = 0; key < 128; ++key)
            if (keys[(size_t) key])
                keysWithSound.emplace_back (layerIndex, key);
    }

    // The call carries no data; a listener fetches its own copy through getKeysWithSound.
    listeners.call ([] (Listener& l) { l.updateKeysWithSoundAttached(); });
}

void QBManager::tellHostOfParameterValue (QBExposedParameter* parameter, float value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (parameter == nullptr)
        return;

    // A parameter that no processor holds yet has no host to tell about a gesture.
    const auto attached = parameter->getParameterIndex() >= 0;

    if (attached)
        parameter->beginChangeGesture();

    // Only listeners hear the value; the parameter itself is not written, unlike in moveAndReport.
    parameter->sendValueChangedMessageToListeners (value);

    if (attached)
        parameter->endChangeGesture();
}

// Serves both routes: a direct move passes a value to write, while a queued report passes none and
// only tells the host what the parameter holds.
void QBManager::moveAndReport (QBExposedParameter& parameter, std::optional<float> newValue)
{
    // A parameter that no processor holds yet has no host to tell about a gesture.
    const auto attached = parameter.getParameterIndex() >= 0;

    // A gesture begun must also end, so the test is made once and its result used for both calls.
    if (attached)
        parameter.beginChangeGesture();

    if (newValue.has_value())
        parameter.setValue (*newValue);

    // The host hears the value the parameter holds now, read after the write: a report that
    // waited for the message thread may run after later changes (a state load that goes on
    // moving the engines), and a value copied when it was posted would tell a stale one.
    parameter.sendValueChangedMessageToListeners (parameter.getValue());

    if (attached)
        parameter.endChangeGesture();
}

void QBManager::setExposedParameterValue (QBExposedParameter* parameter, float value)
{
    if (parameter == nullptr)
        return;

    // On another thread the value argument goes no further, as only the parameter is queued. If an
    // engine reports 0.7 and has moved on to 0.4 when the report runs, the host is told 0.4.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        moveAndReport (*parameter, value);
        return;
    }

    // From another thread only engines report, mirroring a value they already hold: the waiting
    // report never writes the engine, which may have moved on by the time it runs.
    hostReports.post (*parameter);
}

std::vector<std::pair<int, int>> QBManager::getKeysWithSound() const
{
    // Returns a copy made under the lock, so the caller can walk through it while another thread
    // rebuilds the list.
    const juce::ScopedLock sl (lock);
    return keysWithSound;
}

//==============================================================================
void QBManager::saveLayerToXml (int layerIndex)
{
    if (! juce::isPositiveAndBelow (layerIndex, numLayers))
        return;

    // Each copy replaces the clipboard whole, including targets kept from an earlier layer.
    layerClipboard = std::make_unique<juce::XmlElement> ("Layer");
    clipboardModulations.clear();

    layers[(size_t) layerIndex]->saveToXml (*layerClipboard);
    // The name travels beside the layer's own data, as it does in saveState, because
    // QBLayer::loadFromXml takes it as a separate argument.
    layerClipboard->setAttribute ("group-name", libraryManager->getGroupManager().getGroupName (layerIndex));

    // Target names count layers from 1, hence layerIndex + 1. The engine index is kept so that a
    // paste returns each target to the engine it came from.
    for (int e = 0; e < numModulationEngines; ++e)
        for (auto& [name, parameter] : modulationEngines[(size_t) e]->getModulationParamsList())
            if (QBModulationEngine::getTargetLayerNumber (name) == layerIndex + 1)
                clipboardModulations.push_back ({ name, parameter, e });
}

void QBManager::loadLayerFromXml (int layerIndex)
{
    if (layerClipboard == nullptr || ! juce::isPositiveAndBelow (layerIndex, numLayers))
        return;

    // Covers the layer and its modulation targets together, so no audio block sees the new layer
    // with the old targets.
    const juce::ScopedLock sl (processor.getCallbackLock());

    layers[(size_t) layerIndex]->loadFromXml (layerClipboard.get(), layerClipboard->getStringAttribute ("group-name"));

    // Every engine is visited, even one with no copied targets, because the layer's old targets
    // must go from all of them. A copied name ending in 1 and pasted to layer index 2 ends in 3.
    // Pasting onto the source layer also works, since the clipboard holds its own copies.
    for (int e = 0; e < numModulationEngines; ++e)
    {
        auto& engine = *modulationEngines[(size_t) e];
        engine.removeModulationsInLayerIndex ((juce::uint8) layerIndex);

        // The trailing layer number becomes the target layer's; a name already there stays.
        for (const auto& copied : clipboardModulations)
            if (copied.engineIndex == e)
                engine.addModulationToParamsList (copied.name.trimCharactersAtEnd ("0123456789") + juce::String (layerIndex + 1),
                                                  copied.parameter, false);

        // Sent once per engine, after its list is complete, rather than for each target added.
        engine.notifyModulationParamsChanged();
    }
}
