/*
 * Applies a preset to the running instrument and takes it back, fills the library's preloaded
 * preset, and draws random groups. An audition goes from previewPreset through startAudition to
 * the layers' load callbacks, which meet in layerFinishedLoading, where the note is played; an
 * empty reference loads the saved state again. Playing one layer is a separate path: preloadPreset
 * has to fill the layer sounds before previewGroupFromPreloadedPreset has anything to load into
 * the preview engine. Both paths send their notes through the same sink.
 */
#include "library/QBPresetAudition.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr int numLayers = 4;
    constexpr juce::uint8 layersForNote = 4;    // the note starts when all four have loaded

    juce::String groupAttribute (int layer)     { return "g" + juce::String (layer); }
}

QBPresetAudition::QBPresetAudition (QBManager& owner, QBLibraryManager& libraryManager)
    : manager (owner),
      library (libraryManager),
      random ([] (int count)
      {
          // nextInt needs a count above zero; loadRandomGroups returns on an empty list before it
          // asks for a pick.
          juce::Random generator;
          generator.setSeedRandomly();
          return generator.nextInt (count);
      }),
      playNote ([] (QBSamplerEngineBase& engine, juce::MPENote note) { engine.startNoteDirectly (note); })
{
    // The shared pointer is built by its default member initialiser, so it exists before this body
    // runs. Capturing it weakly lets a callback that outlives this object find an expired pointer
    // instead of a dangling one.
    const std::weak_ptr<QBPresetAudition*> weakSelf = self;

    for (int i = 0; i < numLayers; ++i)
        manager.getLayer (i).getSamplerEngine().getSounds().onAllSoundsLoaded = [weakSelf]
        {
            if (const auto alive = weakSelf.lock())
                (*alive)->layerFinishedLoading();
        };
}

juce::MPENote QBPresetAudition::makePreviewNote()
{
    // The bend is the one value set to its centre, so the note sounds at its own pitch while the
    // other dimensions are at their maximum.
    const auto full = juce::MPEValue::maxValue();
    return { 2, 60, full, juce::MPEValue::centreValue(), full, full };
}

//==============================================================================
void QBPresetAudition::previewPreset (const juce::String& reference)
{
    // Repeated calls with the same name must not restart the note. The name is empty at first, so
    // an end without a start also stops here.
    if (reference == previewedPresetName)
        return;

    if (reference.isNotEmpty())
    {
        // When the preset can't be read nothing is applied, and previewApplied keeps its value: an
        // audition already running can still be undone by the empty reference.
        if (const auto preset = library.readPresetRoot (reference, false))
            startAudition (*preset);
    }
    else
    {
        endAudition();
    }

    library.notifyPresetPreviewChanged();
    previewedPresetName = reference;
}

void QBPresetAudition::startAudition (const juce::XmlElement& preset)
{
    for (int i = 0; i < numLayers; ++i)
        manager.getLayer (i).getSamplerEngine().fadeOutAllVoices();

    // Going from one preset straight to another keeps the state from before the first: a new
    // backup would hold the auditioned preset and the user's own state would be lost.
    if (! previewApplied)
    {
        previewBackup = std::make_unique<juce::XmlElement> (QBIds::presetTag);
        manager.saveState (*previewBackup, true);
    }

    // Both the mode and the counter are set before loadState, because that call starts the loading
    // whose completions are counted.
    for (int i = 0; i < numLayers; ++i)
        manager.getLayer (i).getSamplerEngine().getSounds().previewMode = true;

    previewLayersReady = 0;
    previewApplied = true;
    manager.loadState (&preset, true);
}

void QBPresetAudition::endAudition()
{
    for (int i = 0; i < numLayers; ++i)
    {
        auto& engine = manager.getLayer (i).getSamplerEngine();
        engine.fadeOutAllVoices();
        engine.getSounds().previewMode = false;
    }

    // The exchange clears the flag even when the function returns here. Without an applied preset
    // there is nothing to undo, and loading an older backup would overwrite the user's current
    // state.
    if (! std::exchange (previewApplied, false) || previewBackup == nullptr)
        return;

    manager.loadState (previewBackup.get(), true);
}

void QBPresetAudition::layerFinishedLoading()
{
    // Testing for exact equality plays the note once: calls one to three return, the fourth plays,
    // and a fifth makes the count 5 and returns again. startAudition sets the count back to zero.
    if (++previewLayersReady != layersForNote)
        return;

    for (int i = 0; i < numLayers; ++i)
        playNote (manager.getLayer (i).getSamplerEngine(), previewNote);
}

//==============================================================================
void QBPresetAudition::preloadPreset (const juce::String& reference)
{
    const auto preset = library.readPresetRoot (reference, false);

    // The preloaded preset is touched only after this check, so a failed read leaves the previous
    // one whole.
    if (preset == nullptr)
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetLoadFailed, QBLibraryManager::getPresetDisplayName (reference));
        return;
    }

    auto& preloaded = library.getPreloadedPresetForChange();
    auto& groups = library.getGroupManager();
    const auto* layersElement = preset->getChildByName ("Layers");

    preloaded.name = reference;

    for (int i = 0; i < numLayers; ++i)
    {
        auto group = preset->getStringAttribute (groupAttribute (i));

        // A group the manager doesn't list counts as no group, so its name isn't kept and no file
        // is looked up for it below.
        if (! groups.isGroupListed (group))
            group = {};

        preloaded.groupNames[(size_t) i] = group;
        // Cleared first for every layer, since the branches below may set nothing and would
        // otherwise leave the previous preset's sounds in place.
        preloaded.layerGroupEdited[(size_t) i] = 0;
        preloaded.layerSounds[(size_t) i].reset();

        // Layers are matched by position: child 0 belongs to g0, child 3 to g3. A missing child
        // gives null, and the layer then falls back to its group.
        const auto* layerElement = layersElement != nullptr ? layersElement->getChildElement (i) : nullptr;

        if (const auto* sounds = layerElement != nullptr ? layerElement->getChildByName ("Sounds") : nullptr)
        {
            // The preset carries its own sounds: possibly an edited version of the group.
            if (sounds->getNumChildElements() > 0)
            {
                preloaded.layerSounds[(size_t) i] = std::make_unique<juce::XmlElement> (*sounds);
                preloaded.layerGroupEdited[(size_t) i] = group.isNotEmpty() ? 1 : 0;
            }
        }
        else if (group.isNotEmpty())
        {
            // Reached only when the preset has no sounds element for this layer. A file that
            // doesn't parse gives null, which the preview treats as nothing to play.
            preloaded.layerSounds[(size_t) i] = juce::XmlDocument::parse (groups.getGroupFile (group));
        }
    }

    // The preview engine may still hold a layer of the previous preset under the same number; -1
    // matches no layer, so the next preview loads afresh.
    previewEngineLayer = -1;
    preloaded.tags = QBLibraryManager::readPresetTags (*preset);
    library.notifyPreloadedPresetChanged();
}

void QBPresetAudition::previewGroupFromPreloadedPreset (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    auto& engine = manager.getPreviewEngine();

    // The engine already has this layer's sounds, so pressing again only repeats the note and
    // skips the load.
    if (layer == previewEngineLayer)
    {
        playNote (engine, previewNote);
        return;
    }

    const auto& sounds = library.getPreloadedPreset().layerSounds[layer];

    if (sounds == nullptr)
        return;

    // The note waits for the completion callback, because the engine has no sounds of this layer
    // to play before then; the envelope is updated first so that the note starts with it.
    engine.getSounds().loadFromXml (sounds.get(), [this, &engine]
    {
        engine.updateEnvelope();
        playNote (engine, previewNote);
    });

    previewEngineLayer = layer;
}

//==============================================================================
void QBPresetAudition::randomizeGroups (juce::uint8 layerSelector)
{
    const auto& tags = library.getLoadedPresetTags();

    // A tag of 0 means an unused slot. With all three unused there is nothing to match, so every
    // listed group is a candidate once.
    if (tags[0] == 0 && tags[1] == 0 && tags[2] == 0)
    {
        juce::StringArray everyGroup;

        for (const auto& group : library.getGroupManager().getGroupList())
            everyGroup.add (group);

        loadRandomGroups (layerSelector, everyGroup);
        return;
    }

    loadRandomGroups (layerSelector, collectTagCandidates());
}

juce::StringArray QBPresetAudition::collectTagCandidates() const
{
    // Duplicates stay: a group that several presets and tags share is the likelier pick.
    juce::StringArray candidates;
    const auto& groups = library.getGroupManager();
    const auto& loadedTags = library.getLoadedPresetTags();

    const auto visit = [&] (const juce::String& reference)
    {
        const auto preset = library.readPresetRoot (reference, true);

        if (preset == nullptr)
            return;

        const auto presetTags = QBLibraryManager::readPresetTags (*preset);

        // Groups are added once per matching tag. A preset that shares two tags and has groups A,
        // A, B and none adds A four times and B twice, which makes A twice as likely as B from
        // this preset.
        for (const auto tag : loadedTags)
        {
            if (tag == 0 || std::find (presetTags.begin(), presetTags.end(), tag) == presetTags.end())
                continue;

            for (int i = 0; i < numLayers; ++i)
                if (const auto group = preset->getStringAttribute (groupAttribute (i)); group.isNotEmpty() && groups.isGroupListed (group))
                    candidates.add (group);
        }
    };

    for (const auto& reference : library.getUserPresets())
        visit (reference);

    for (const auto& pack : library.getPacks())
        for (const auto& reference : pack->presets)
            visit (reference);

    return candidates;
}

void QBPresetAudition::loadRandomGroups (juce::uint8 layerSelector, const juce::StringArray& candidates)
{
    // With tags set but no preset sharing one, the layers keep their groups; there is no fallback
    // to the full list.
    if (candidates.isEmpty())
        return;

    // Each layer draws for itself, so two layers can get the same group. The limit covers a
    // replaced random source: with three candidates, a result of 5 picks index 2 and -1 picks
    // index 0.
    for (int j = 0; j < numLayers; ++j)
        if (isLayerSelected (j, layerSelector))
            library.getGroupManager().loadGroupWithName (candidates[juce::jlimit (0, candidates.size() - 1, random (candidates.size()))],
                                                         (juce::uint8) j);
}

bool QBPresetAudition::isLayerSelected (int layer, juce::uint8 layerSelector) const
{
    // The selector counts from one because 0 stands for all: 3 selects layer index 2, and a value
    // above 4 selects none.
    return manager.getLayer (layer).isActive() && (layerSelector == 0 || layerSelector == layer + 1);
}
