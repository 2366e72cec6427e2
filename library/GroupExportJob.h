#pragma once

#include "library/QBLibraryJob.h"

#include <functional>

class QBGroupManager;

/**
    Writes a group archive (".qvgroup"): every sample the group plays as an entry "_samples/s"
    + n, stored unchanged, then "group.kvx", the group file whose "f" attributes name positions
    in the list of samples that its last child "Samples" carries by bare file name.

    Made on the message thread by QBGroupManager::exportGroup; runs on a pool thread and reads
    only the group file and the samples. The archive is written beside the target and then
    moved over it, so a failed export leaves the target as it was; the failure is reported with
    "Failed to export group.". The library manager cancels and waits for it when it goes.
*/
class GroupExportJob : public QBLibraryJob
{
public:
    GroupExportJob (QBLibraryManager& library, juce::String groupReference, juce::File target, std::function<void()> onDone);

    /** The archive's description of the group root, and the queued entries of its samples.
        Any thread; used by the job and by tests. */
    static bool writeArchive (const QBGroupManager& groups, juce::XmlElement& groupRoot, const juce::File& target);

private:
    void run() override;

    const juce::String reference;
    const juce::File target;
    const std::function<void()> onDone;
};
