/*
 * Applies volume and pan to the main bus and keeps listeners, host parameters and stored state in
 * step with them. Each block folds the modulation engines' values into the gain-and-pan stage,
 * runs the effect chain, then lets the stage act on the chain's output. The setters are the one
 * way in for a new volume or pan, whether it comes from the host or from loaded XML; they store
 * the value under the lock, which the audio block reads as an atomic without it.
 */
#include "engine/sampler/QBMaster.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"

#include <cmath>

namespace
{
    // Named and looked up once: the block builds and hashes no text.
    const QBModulationEngine::TargetKey& volumeTarget()
    {
        static const auto key = QBModulationEngine::makeTargetKey (QBIds::volumeMaster);
        return key;
    }

    const QBModulationEngine::TargetKey& panTarget()
    {
        static const auto key = QBModulationEngine::makeTargetKey (QBIds::panMaster);
        return key;
    }
}

QBMaster::QBMaster (QBManager* owner)
    : manager (owner),
      effectChain (std::make_unique<QBAudioProcessorGraph> (owner, (juce::int8) -1))
{
    // Builds both static keys now, so that the first audio block doesn't have to.
    volumeTarget();
    panTarget();
}

QBMaster::~QBMaster() = default;

void QBMaster::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    effectChain->prepare (sampleRate, maximumBlockSize, numChannels);
    gainPanStage.prepare (sampleRate, maximumBlockSize, numChannels);
}

void QBMaster::processBlock (juce::AudioBuffer<float>& mainBus)
{
    // Volume modulation multiplies and pan modulation adds, so 1 and 0 leave the settings
    // untouched. Two engines giving 0.5 each make a gain factor of 0.25; pan values of 0.75 and
    // 0.5 add up to 1.25, which is held to 1 below.
    auto gainFactor = 1.0f;
    auto panOffset = 0.0f;

    for (int i = 0; i < QBManager::numModulationEngines; ++i)
    {
        const auto& engine = manager->getModulationEngine (i);

        if (const auto [notApplied, value] = engine.getModulationValueForParameter (volumeTarget(), false); ! notApplied)
            gainFactor *= value;

        if (const auto [notApplied, value] = engine.getModulationValueForParameter (panTarget(), false); ! notApplied)
            panOffset += value;
    }

    gainPanStage.gain = gainFactor * getVolume();
    gainPanStage.modulationPan = juce::jlimit (-1.0f, 1.0f, panOffset);
    gainPanStage.pan = getPan();

    effectChain->applyModulations();
    effectChain->processBlock (mainBus);

    QBGainPanStage::applySmoothedGainAndPan (gainPanStage, mainBus);
}

//==============================================================================
void QBMaster::writeHostParameter (QBExposedParameter* parameter, float value, bool fromHost)
{
    // A change that came from the host is not sent back to it. The pointer stays null until the
    // parameter has been created, and changes before then reach only the listeners.
    if (fromHost || parameter == nullptr || QBProgramKind::isStandaloneProgram())
        return;

    manager->setExposedParameterValue (parameter, value);
}

bool QBMaster::setVolume (float newVolume, bool fromHost)
{
    {
        const juce::ScopedLock sl (lock);

        // Ends the round trip too: a host write that comes back with the same value stops here.
        if (getVolume() == newVolume)
            return false;

        volume.store (newVolume);
        listeners.call ([this] (Listener& l) { l.masterVolumeChanged (getVolume()); });
    }

    // Runs after the lock is released, so the host is never called while it is held.
    writeHostParameter (volumeParameter, newVolume, fromHost);
    return true;
}

bool QBMaster::setPan (float newPan, bool fromHost)
{
    {
        const juce::ScopedLock sl (lock);

        if (getPan() == newPan)
            return false;

        pan.store (newPan);
        listeners.call ([this] (Listener& l) { l.masterPanChanged (getPan()); });
    }

    // The host holds pan as 0..1: -1 becomes 0, centre becomes 0.5 and 0.5 becomes 0.75.
    writeHostParameter (panParameter, (newPan + 1.0f) / 2.0f, fromHost);
    return true;
}

//==============================================================================
void QBMaster::saveToXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("Master");
    element->setAttribute ("volume", (double) getVolume());
    element->setAttribute ("pan", (double) getPan());
    effectChain->saveToXml (element->createNewChildElement ("Effects"));
}

void QBMaster::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Stored numbers come from files anyone can edit: held within range, NaN as the default.
    const auto storedVolume = element->getDoubleAttribute ("volume", defaultVolume);
    const auto storedPan = element->getDoubleAttribute ("pan", 0.0);
    // NaN is tested first because `jlimit` would let it through, its comparisons all being false.
    // Passing false for `fromHost` lets the loaded value reach the host parameter as well.
    setVolume (std::isnan (storedVolume) ? defaultVolume : (float) juce::jlimit (0.0, 1.0, storedVolume), false);
    setPan (std::isnan (storedPan) ? 0.0f : (float) juce::jlimit (-1.0, 1.0, storedPan), false);

    // Without an "Effects" child the chain keeps its present state.
    if (auto* effects = element->getChildByName ("Effects"))
        effectChain->loadFromXml (effects);
}

//==============================================================================
QBExposedParameter* QBMaster::getVolumeMasterParameter()
{
    // The host parameter starts at 0.75 while the master itself starts at 0.85.
    volumeParameter = new QBExposedParameter (QBLayer::makeLevelDescription ("VOLUME MASTER", 0.75f,
                                                                       [this] (float v) { setVolume (v, true); },
                                                                       [this] { return getVolume(); }));
    return volumeParameter;
}

// Each call creates a new parameter, and `setPan` writes to the latest one. The master keeps a
// plain pointer and does not delete it.
QBExposedParameter* QBMaster::getPanMasterParameter()
{
    panParameter = new QBExposedParameter (QBLayer::makePanDescription ("PAN MASTER",
                                                                  [this] (float newPan) { setPan (newPan, true); },
                                                                  [this] { return getPan(); }));
    return panParameter;
}
