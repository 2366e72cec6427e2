#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qbr
{

/**
    New content for files that must keep what they hold until a whole operation has succeeded:
    an import that may still be cancelled, or fail further on, must not have replaced anything
    of the user's by then. The new content goes to a hidden file beside its target; `commit`
    renames each over its target in one step, `discard` (and the destructor) deletes them and
    leaves every target as it was.

    One thread at a time (the operation's own).
*/
class StagedFiles
{
public:
    StagedFiles() = default;
    ~StagedFiles();

    /** A fresh hidden file beside the target, not yet made, for its new content; the caller
        writes it. A target staged before gets the new file instead of the old one. */
    juce::File prepare (const juce::File& target);

    /** Puts every staged file that was written in place of its target. False when one could
        not be; that target keeps its old content and its staged file goes. */
    bool commit();

    /** Deletes every staged file; the targets stay as they were. */
    void discard();

private:
    struct Staged
    {
        juce::File target, replacement;
    };

    std::vector<Staged> staged;

    JUCE_DECLARE_NON_COPYABLE (StagedFiles)
};

} // namespace qbr
