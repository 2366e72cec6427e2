// Audition, preloading, the preview of a preloaded layer and the dice.

#include "LibraryTestSupport.h"

#include "core/QBIdentifiers.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBGroupManager.h"
#include "library/QBPresetAudition.h"

namespace
{

using namespace librarytest;

// One call of the note sink. The engine is kept only to compare its address with that of a layer
// or of the preview engine.
struct PlayedNote
{
    const QBSamplerEngineBase* engine;
    juce::MPENote note;
};

/** Counts the preview engine's reloads: each load empties the list first. */
struct LoadCounter : QBSoundsManager::Listener
{
    void soundsRemoved (bool, juce::uint8) override     { ++loads; }
    int loads = 0;
};

class QBPresetAuditionTest : public LibraryTest
{
protected:
    QBPresetAuditionTest()
    {
        // Notes end up in a list, so a test can count them and see which engine each was meant
        // for.
        library->getAudition().setNoteSink ([this] (QBSamplerEngineBase& engine, juce::MPENote note)
        {
            played.push_back ({ &engine, note });
        });
        // Replaces chance with a fixed choice, the last candidate: with three groups the index is
        // 2. The recorded count shows how many candidates each draw had, and an empty list shows
        // that nothing was drawn.
        library->getAudition().setRandomSource ([this] (int count)
        {
            counts.push_back (count);
            return count - 1;
        });
    }

    ~QBPresetAuditionTest() override
    {
        // The recorder belongs to this class and is destroyed before the base class's library, so
        // it must be unregistered here.
        library->removeListener (&recorder);
    }

    // The whole state as XML text, so that two moments can be compared with a single string
    // comparison.
    juce::String currentState()
    {
        juce::XmlElement state (QBIds::presetTag);
        manager().saveState (state, true);
        return state.toString();
    }

    /** The present state with another master volume, saved as a user preset. */
    juce::String writeStatePreset (const juce::String& name, float volume)
    {
        // The volume is changed only while the preset is saved and then put back, so a state read
        // before this call still equals the one after it. The returned name carries the U that
        // marks user presets.
        const auto before = manager().getMaster().getVolume();
        manager().getMaster().setVolume (volume, false);

        juce::XmlElement preset (QBIds::presetTag);
        manager().saveState (preset, true);
        EXPECT_TRUE (preset.writeTo (userPreset (name)));

        manager().getMaster().setVolume (before, false);
        return "U" + name;
    }

    juce::File groupFile (const juce::String& name) const
    {
        const auto file = folders.groupsFolder.getChildFile (name + ".qvgrp");
        file.getParentDirectory().createDirectory();
        return file;
    }

    void writeGroup (const juce::String& name, const juce::String& marker = {})
    {
        juce::XmlElement group (QBIds::groupTag);
        // The marker shows later whether a layer's sounds came from this file or from the preset
        // itself.
        group.setAttribute ("marker", marker);
        ASSERT_TRUE (group.writeTo (groupFile (name)));
    }

    void writeTaggedPreset (const juce::File& file, int tag, std::vector<juce::String> groups)
    {
        juce::XmlElement preset (QBIds::presetTag);
        preset.setAttribute ("t0", tag);

        // The position in the list is the layer: { "GA", "GB" } writes g0 and g1. Layers past the
        // end get no attribute.
        for (size_t i = 0; i < groups.size(); ++i)
            preset.setAttribute ("g" + juce::String ((int) i), groups[i]);

        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (preset.writeTo (file));
    }

    QBGroupManager& groups()    { return library->getGroupManager(); }

    std::vector<PlayedNote> played;
    std::vector<int> counts;
    SlotRecorder recorder;
};

TEST_F (QBPresetAuditionTest, HoldingAndReleasingRestoresTheStateAndPlaysOneNotePerLayerOnce)
{
    const auto quiet = writeStatePreset ("Quiet", 0.25f);
    const auto before = currentState();
    library->addListener (&recorder);

    library->previewPreset (quiet);

    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 0.25f);
    EXPECT_EQ (library->getAudition().getPreviewedPresetName(), quiet);
    // No message loop runs between the call and this check, so loading and note start must both
    // have happened inside previewPreset.
    ASSERT_EQ (played.size(), 4u) << "one note once all four layers have loaded";

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (played[(size_t) i].engine, &manager().getLayer (i).getSamplerEngine());
        EXPECT_EQ (played[(size_t) i].note.midiChannel, 2);
        EXPECT_EQ (played[(size_t) i].note.initialNote, 60);
        // The highest 14-bit value, 2^14 - 1, which is full velocity.
        EXPECT_EQ (played[(size_t) i].note.noteOnVelocity.as14BitInt(), 16383);
        EXPECT_TRUE (manager().getLayer (i).getSamplerEngine().getSounds().previewMode);
    }

    // A fifth completion in the same audition starts nothing.
    manager().getLayer (0).getSamplerEngine().getSounds().allSoundsLoaded();
    EXPECT_EQ (played.size(), 4u);

    // Auditioning the same preset again announces nothing: the two events expected below are the
    // first start and the end.
    library->previewPreset (quiet);
    library->previewPreset ({});

    EXPECT_EQ (currentState(), before);
    EXPECT_FALSE (manager().getLayer (3).getSamplerEngine().getSounds().previewMode);
    EXPECT_EQ (recorder.take(), (Events { "preview", "preview" }));

    library->previewPreset ({});
    EXPECT_TRUE (recorder.take().empty()) << "ending when nothing is auditioned does nothing";
}

TEST_F (QBPresetAuditionTest, GoingStraightToAnotherPresetStillRestoresTheFirstState)
{
    const auto quiet = writeStatePreset ("Quiet", 0.25f);
    const auto loud = writeStatePreset ("Loud", 1.0f);
    const auto before = currentState();

    library->previewPreset (quiet);
    library->previewPreset (loud);
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 1.0f);
    // Four notes per audition, one for each layer. Changing presets begins a new count of loaded
    // layers.
    EXPECT_EQ (played.size(), 8u);

    // The state to restore is the one from before the first audition. Had the second audition
    // saved it afresh, this would bring back Quiet's volume.
    library->previewPreset ({});
    EXPECT_EQ (currentState(), before);
}

TEST_F (QBPresetAuditionTest, AMissingPresetIsAnnouncedAndRestoresNothing)
{
    library->addListener (&recorder);

    library->previewPreset ("UMissing");
    // This change would be undone by a restore. As the missing preset applied nothing, ending the
    // audition must leave 0.5 in place.
    manager().getMaster().setVolume (0.5f, false);
    library->previewPreset ({});

    EXPECT_EQ (recorder.take(), (Events { "preview", "preview" }));
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 0.5f);
    EXPECT_TRUE (played.empty());
    // A failed audition shows no popup, whereas a failed preload does.
    EXPECT_TRUE (popups().getPopupQueue().empty());
}

TEST_F (QBPresetAuditionTest, PreloadingReadsEachLayersGroupAndSounds)
{
    // Written before loadContent so that the group is listed; a name that is not listed counts as
    // unknown.
    writeGroup ("Known", "from the group file");
    library->loadContent();

    // One case per layer: 0 has a known group and sounds of its own, 1 has a known group and no
    // Sounds, 2 names an unknown group, and 3 names none. Both 2 and 3 have an empty Sounds
    // element.
    juce::XmlElement preset (QBIds::presetTag);
    preset.setAttribute ("g0", "GKnown");
    preset.setAttribute ("g1", "GKnown");
    preset.setAttribute ("g2", "GUnknown");
    preset.setAttribute ("t1", 12);
    auto* layers = preset.createNewChildElement ("Layers");

    auto* own = layers->createNewChildElement ("Layer")->createNewChildElement ("Sounds");
    own->setAttribute ("marker", "the preset's own");
    // This child is what makes the element count as sounds; an empty Sounds element gives no
    // sounds at all.
    own->createNewChildElement ("S");
    layers->createNewChildElement ("Layer");                                   // no Sounds: the group file
    layers->createNewChildElement ("Layer")->createNewChildElement ("Sounds");  // unknown group, no sounds
    layers->createNewChildElement ("Layer")->createNewChildElement ("Sounds");
    ASSERT_TRUE (preset.writeTo (userPreset ("Mixed")));
    library->addListener (&recorder);

    library->preloadPreset ("UMixed");

    // A reference, so the last check of this test sees what the library holds after the failed
    // preload.
    const auto& preloaded = library->getPreloadedPreset();
    EXPECT_EQ (recorder.take(), (Events { "preloaded UMixed" }));
    EXPECT_EQ (preloaded.groupNames, (std::array<juce::String, 4> { "GKnown", "GKnown", "", "" }));
    // Only layer 0 is marked: it names a group but brings its own sounds, which take the place of
    // the group file's.
    EXPECT_EQ (preloaded.layerGroupEdited, (std::array<juce::uint8, 4> { 1, 0, 0, 0 }));
    ASSERT_NE (preloaded.layerSounds[0], nullptr);
    EXPECT_EQ (preloaded.layerSounds[0]->getStringAttribute ("marker"), "the preset's own");
    ASSERT_NE (preloaded.layerSounds[1], nullptr);
    EXPECT_EQ (preloaded.layerSounds[1]->getStringAttribute ("marker"), "from the group file");
    EXPECT_EQ (preloaded.layerSounds[2], nullptr);
    EXPECT_EQ (preloaded.layerSounds[3], nullptr);
    EXPECT_EQ (preloaded.tags, (std::array<juce::uint8, 3> { 0, 12, 0 }));

    // The preview engine: a layer loads once and replays; another layer reloads; none plays nothing.
    LoadCounter counter;
    auto& preview = manager().getPreviewEngine();
    preview.getSounds().addListener (&counter);

    // The index counts from 0 here. Index 1 loads the group file's sounds and then replays them, 2
    // has no sounds and 4 is past the last layer, so the counter stays at 1 until index 0 asks for
    // other sounds.
    library->previewGroupFromPreloadedPreset (1);
    library->previewGroupFromPreloadedPreset (1);
    EXPECT_EQ (counter.loads, 1);
    library->previewGroupFromPreloadedPreset (2);
    library->previewGroupFromPreloadedPreset (4);
    EXPECT_EQ (counter.loads, 1);
    library->previewGroupFromPreloadedPreset (0);
    EXPECT_EQ (counter.loads, 2);

    preview.getSounds().removeListener (&counter);
    // Index 1 twice and index 0 once. The replay plays a note without a load, and the two calls
    // without sounds play none.
    ASSERT_EQ (played.size(), 3u);

    for (const auto& note : played)
        EXPECT_EQ (note.engine, &preview);

    // A preset that cannot be read is reported; the preloaded one stays.
    while (popups().getNewestPopup() != nullptr)
        popups().removePopupMessage (popups().getNewestPopup()->getType(), QBPopupController::resultOk);

    library->preloadPreset ("UGone");
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::presetLoadFailed);
    EXPECT_EQ (preloaded.name, "UMixed");
}

TEST_F (QBPresetAuditionTest, TheDicePicksAmongAllGroupsOrThoseOfPresetsSharingATag)
{
    for (const auto* name : { "A", "B", "C" })
        writeGroup (name);

    // Five shares tag 5 with the loaded preset below and names one group that does not exist.
    // Seven has another tag, so its GC must not be offered in that case.
    writeTaggedPreset (userPreset ("Five"), 5, { "GA", "GB", "GMissing" });
    writeTaggedPreset (userPreset ("Seven"), 7, { "GC" });
    writeTaggedPreset (importedPreset ("Elsewhere/Loaded"), 5, {});
    writeTaggedPreset (importedPreset ("Elsewhere/Lonely"), 9, {});
    library->loadContent();
    manager().getLayer (2).setActive (false, false);

    // No loaded tags: every group; the inactive layer keeps what it has.
    library->randomizeGroups (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // One draw for each of the three active layers, with A, B and C to choose from; the last is C.
    EXPECT_EQ (counts, (std::vector<int> { 3, 3, 3 }));
    EXPECT_EQ (groups().getGroupName (0), "GC");
    EXPECT_EQ (groups().getGroupName (2), "");
    EXPECT_EQ (groups().getGroupName (3), "GC");

    // Tag 5 is shared by "Five": its listed groups, for the selected layer only.
    counts.clear();
    library->setLoadedPreset ("IElsewhere/Loaded");
    // 0 means all layers and other values count from 1, so 2 is the layer with index 1.
    library->randomizeGroups (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Five names three groups, but GMissing is not listed, which leaves GA and GB. The last of the
    // two is GB.
    EXPECT_EQ (counts, (std::vector<int> { 2 }));
    EXPECT_EQ (groups().getGroupName (1), "GB");
    EXPECT_EQ (groups().getGroupName (0), "GC");

    // A tag nobody else has, or an inactive layer: nothing changes.
    counts.clear();
    // Layer 3 has index 2, which was switched off above. A shared tag is still loaded at this
    // point, so the inactive layer alone prevents the draw.
    library->randomizeGroups (3);
    library->setLoadedPreset ("IElsewhere/Lonely");
    library->randomizeGroups (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Without candidates the random source is not asked at all, and the groups from the earlier
    // draws stay.
    EXPECT_TRUE (counts.empty());
    EXPECT_EQ (groups().getGroupName (1), "GB");
    EXPECT_EQ (groups().getGroupName (2), "");
    manager().getLayer (2).setActive (true, false);
}

} // namespace
