#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>

class QBManager;
class QBLibraryManager;
class QBSamplerEngineBase;

/**
    Trying sounds without committing to them, for the library browser and the control bar:
    - audition: the whole instrument takes a preset's state while the user holds its audition
      control, plays one note on all four layers once every layer has loaded, and gets its
      previous state back on release;
    - preloading: a selected preset's four layer groups are read without touching the
      instrument, and one layer's sounds can be played on the preview engine;
    - dice: a random group into every active layer or one layer, preferring the groups of
      presets that share a tag with the loaded one.

    Owned by the library manager; the preloaded preset itself is the manager's (renames and tag
    changes follow it there). Threads: message thread only; the layers' completion callbacks
    arrive there too for loads started here. Installs the audition callback on the four layers'
    sound lists; the callback does nothing once this object has gone.
*/
class QBPresetAudition
{
public:
    using RandomSource = std::function<int (int count)>;                // 0 to count - 1
    using NoteSink = std::function<void (QBSamplerEngineBase&, juce::MPENote)>;

    QBPresetAudition (QBManager& manager, QBLibraryManager& library);

    /** A non-empty reference starts auditioning that preset, an empty one ends the audition. */
    void previewPreset (const juce::String& reference);
    const juce::String& getPreviewedPresetName() const noexcept   { return previewedPresetName; }

    void preloadPreset (const juce::String& reference);
    void previewGroupFromPreloadedPreset (juce::uint8 layer);

    /** 0: every active layer; n (1 to 4): layer n - 1 when it is active. */
    void randomizeGroups (juce::uint8 layerSelector);

    /** Picks are drawn from this source; by default a freshly seeded juce::Random per pick. */
    void setRandomSource (RandomSource source)      { random = std::move (source); }

    /** Where the audition and preview notes go; by default the engine's noteAdded. */
    void setNoteSink (NoteSink sink)                { playNote = std::move (sink); }

    /** Channel 2 (the first member channel), middle C, full velocity, pressure and timbre. */
    static juce::MPENote makePreviewNote();

private:
    void layerFinishedLoading();
    void endAudition();
    void startAudition (const juce::XmlElement& preset);
    void loadRandomGroups (juce::uint8 layerSelector, const juce::StringArray& candidates);
    juce::StringArray collectTagCandidates() const;
    bool isLayerSelected (int layer, juce::uint8 layerSelector) const;

    QBManager& manager;
    QBLibraryManager& library;
    juce::String previewedPresetName;
    std::unique_ptr<juce::XmlElement> previewBackup;
    bool previewApplied = false;        // the running audition applied its preset
    juce::uint8 previewLayersReady = 0;
    const juce::MPENote previewNote = makePreviewNote();
    int previewEngineLayer = -1;
    RandomSource random;
    NoteSink playNote;

    // The layers' callbacks hold it weakly, so they do nothing after this object has gone.
    std::shared_ptr<QBPresetAudition*> self = std::make_shared<QBPresetAudition*> (this);

    JUCE_DECLARE_NON_COPYABLE (QBPresetAudition)
};
