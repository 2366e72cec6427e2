#include "core/QBManager.h"

#include "core/QBDataFolders.h"
#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBPopupController.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr int stateFormatVersion = 1;

    /** Runs a function with a lock released for its duration and taken again afterwards. */
    template <typename Fn>
    void withLockReleased (const juce::CriticalSection& lockToRelease, Fn&& fn)
    {
        lockToRelease.exit();
        fn();
        lockToRelease.enter();
    }
}

QBManager::QBManager (QBProcessor& owner, QBPlayhead& ownerPlayhead)
    : desktopFolder (juce::File::getSpecialLocation (juce::File::userDesktopDirectory)),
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
    formatManager.registerBasicFormats();

    buildLayers();

    for (int i = 0; i < numModulationEngines; ++i)
        modulationEngines[(size_t) i] = std::make_unique<QBModulationEngine> (*this, i);

    xyPad = std::make_unique<QBXYPadEngine> (*this);
    master = std::make_unique<QBMaster> (this);

    buildPreviewEngine();
    arpsManager = std::make_unique<QBArpsManager> (*this);

    // Host parameters are registered here, in the plug-ins only, once they exist.

    libraryManager = std::make_unique<QBLibraryManager> (*this);
}

QBManager::~QBManager() = default;

void QBManager::buildLayers()
{
    for (int i = 0; i < numLayers; ++i)
        layers[(size_t) i] = std::make_unique<QBLayer> (this, (juce::uint8) i);
}

void QBManager::buildPreviewEngine()
{
    juce::MPEZoneLayout layout;
    layout.setLowerZone (previewZoneMemberChannels, previewPerNotePitchBendRange, previewMasterPitchBendRange);

    mpeInstrument = std::make_unique<juce::MPEInstrument> (layout);
    previewEngine = std::make_unique<QBSamplerEngineBase> (*mpeInstrument, this, (juce::uint8) 0);
    previewEngine->getSounds().previewMode = true;
}

//==============================================================================
void QBManager::saveState (juce::XmlElement& element, bool asPreset)
{
    element.setAttribute ("v", stateFormatVersion);
    element.setAttribute ("pv", QBIds::programVersion);

    if (! asPreset)
    {
        element.setAttribute ("preset", libraryManager->getLoadedPreset());
        element.setAttribute ("e-width", editorWidth);
        element.setAttribute ("e-height", editorHeight);
        element.setAttribute ("e-panel", currentEditorPanel);
        element.setAttribute ("e-mapLines", showMappedRange ? 1 : 0);
    }

    auto* layersElement = element.createNewChildElement ("Layers");
    auto& groups = libraryManager->getGroupManager();

    for (int i = 0; i < numLayers; ++i)
    {
        element.setAttribute ("g" + juce::String (i), groups.getGroupName (i));
        layers[(size_t) i]->saveToXml (*layersElement->createNewChildElement ("L"));
    }

    auto* enginesElement = element.createNewChildElement ("Engines");

    for (auto& engine : modulationEngines)
        engine->saveToXml (*enginesElement);

    arpsManager->saveToXml (element, asPreset);
    master->saveToXml (element);

    element.setAttribute ("mpePitchBendDepth", midiManager.getMpePitchBendDepth());
    element.setAttribute ("globalPitchBendDepth", midiManager.getGlobalPitchBendDepth());

    if (! asPreset)
        midiManager.saveToXml (element);

    midiManager.getMappingsManager().saveToXml (element, asPreset);
    xyPad->saveToXml (element);
}

void QBManager::loadState (const juce::XmlElement* element, bool asPreset)
{
    if (element == nullptr)
        return;

    const auto& callbackLock = processor.getCallbackLock();
    auto& stateLock = processor.getStateLock();

    callbackLock.enter();
    stateLock.enter();

    if (asPreset)
        processor.renderFadeTail();

    // From here the audio thread runs again and plays the fade tail until the load ends.
    withLockReleased (callbackLock, [&]
    {
        if (element->getIntAttribute ("v", stateFormatVersion) > stateFormatVersion)
        {
            popupController->addPopupMessage (QBPopupType::newerVersion, {});
            return;
        }

        if (! asPreset)
            loadEditorState (*element);

        xyPad->loadFromXml (element->getChildByName ("XYPAD"));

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
            midiManager.setMpePitchBendDepth (element->getIntAttribute ("mpePitchBendDepth", midiManager.getMpePitchBendDepth()));
            midiManager.setGlobalPitchBendDepth (element->getIntAttribute ("globalPitchBendDepth", midiManager.getGlobalPitchBendDepth()));
            midiManager.loadFromXml (element->getChildByName ("MidiManager"));
        }

        if (auto* midi = element->getChildByName ("Midi"))
            midiManager.getMappingsManager().loadFromXml (midi, asPreset);
    });

    stateLock.exit();
    callbackLock.exit();
}

void QBManager::loadEditorState (const juce::XmlElement& element)
{
    libraryManager->setLoadedPreset (element.getStringAttribute ("preset"));
    editorWidth = element.getIntAttribute ("e-width", defaultEditorWidth);
    editorHeight = element.getIntAttribute ("e-height", defaultEditorHeight);
    setCurrentEditorPanel (element.getIntAttribute ("e-panel", 0));

    const auto mapLines = element.getBoolAttribute ("e-mapLines", showMappedRange);

    if (mapLines != showMappedRange)
    {
        showMappedRange = mapLines;
        listeners.call ([this] (Listener& l) { l.showMappedRangeChanged (showMappedRange); });
    }
}

void QBManager::initState()
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    libraryManager->setLoadedPreset ({});
    libraryManager->setSelectedPackIndex (-1);
    libraryManager->setBrowserFolder (0);
    libraryManager->setPresetFilterCategory (0);

    xyPad->reset();

    for (auto& engine : modulationEngines)
        engine->reset();

    for (int i = 0; i < numLayers; ++i)
    {
        libraryManager->getGroupManager().loadGroupWithName ({}, (juce::uint8) i);
        layers[(size_t) i]->clear();
    }

    master->setVolume (QBMaster::defaultVolume, false);

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        master->getEffectChain().rebuildSlots (slot, 0, true);
}

//==============================================================================
void QBManager::setCurrentEditorPanel (int panel)
{
    // Asking for the page already shown goes back to the main page.
    currentEditorPanel = (panel == currentEditorPanel) ? 0 : panel;
    listeners.call ([this] (Listener& l) { l.currentEditorPanelChanged (currentEditorPanel); });
}

void QBManager::setEditorSize (int width, int height)
{
    editorWidth = width;
    editorHeight = height;
}

void QBManager::updateKeysWithSoundAttached()
{
    const juce::ScopedLock sl (lock);
    keysWithSound.clear();
    listeners.call ([] (Listener& l) { l.updateKeysWithSoundAttached(); });
}

void QBManager::setExposedParameterValue (QBExposedParameter* parameter, float value)
{
    if (parameter == nullptr)
        return;

    const auto apply = [] (QBExposedParameter& p, float v)
    {
        // A parameter that no processor holds yet has no host to tell about a gesture.
        const auto attached = p.getParameterIndex() >= 0;

        if (attached)
            p.beginChangeGesture();

        p.setValue (v);
        p.sendValueChangedMessageToListeners (v);

        if (attached)
            p.endChangeGesture();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        apply (*parameter, value);
        return;
    }

    juce::MessageManager::callAsync ([alive = std::weak_ptr<bool> (aliveToken), parameter, value, apply]
    {
        if (alive.lock() != nullptr)
            apply (*parameter, value);
    });
}

std::vector<std::pair<int, int>> QBManager::getKeysWithSound() const
{
    const juce::ScopedLock sl (lock);
    return keysWithSound;
}
