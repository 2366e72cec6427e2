#pragma once

#include "library/QBLibraryJob.h"

/**
    Imports a group archive (".qvgroup"): the group takes its name from the archive's file
    name, its samples go into "Imported Samples" / name in the sample library, the group file
    into the groups folder, and the group is loaded into a layer, untouched.

    Everything the archive holds is outside input: the name is checked like a typed one, a
    sample's stored name is cut to its last component and must land inside the group's sample
    folder, and an index that names no sample gives an empty path. An import that fails after
    it started writing takes back the files and the folder it made.

    Made on the message thread by QBGroupManager::importGroup; runs on a pool thread behind
    the "Loading..." popup, which every ending closes. The library manager cancels and waits for
    it when it goes.
*/
class GroupImportJob : public QBLibraryJob
{
public:
    GroupImportJob (QBLibraryManager& library, juce::URL source, juce::uint8 layer);

    /** The group name an archive file gives: its name without ".qvgroup" (any case), when
        that is usable as a group and folder name; empty otherwise. */
    static juce::String groupNameOf (const juce::File& archive);

private:
    void run() override;
    bool importArchive();

    const juce::URL source;
    const juce::uint8 layer;
};
