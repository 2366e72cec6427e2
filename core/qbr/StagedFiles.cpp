/*
 * Keeps a list of target and replacement pairs, at most one per target. `prepare` adds to it, and
 * `commit` or `discard` empties it, after which the object can be used again.
 */
#include "core/qbr/StagedFiles.h"

#include "core/qbr/FileReplacement.h"

#include <algorithm>

namespace qbr
{

StagedFiles::~StagedFiles()
{
    discard();
}

juce::File StagedFiles::prepare (const juce::File& target)
{
    const auto earlier = std::find_if (staged.begin(), staged.end(), [&] (const Staged& s) { return s.target == target; });

    if (earlier != staged.end())
    {
        earlier->replacement.deleteFile();
        staged.erase (earlier);
    }

    // Hidden, so that nothing listing the folder takes it for one of the user's files.
    auto& random = juce::Random::getSystemRandom();
    juce::File replacement;

    do
    {
        // "kick.wav" becomes something like ".kick_staged1a2b.wav"; a name already taken draws
        // another number.
        replacement = target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_staged"
                                             + juce::String::toHexString (random.nextInt()) + target.getFileExtension());
    }
    while (replacement.exists());

    staged.push_back ({ target, replacement });
    return replacement;
}

bool StagedFiles::commit()
{
    auto allInPlace = true;

    for (const auto& s : staged)
    {
        // A file that was never written leaves its target alone and does not count as a failure.
        if (! s.replacement.existsAsFile())
            continue;

        if (! FileReplacement::replace (s.replacement, s.target))
        {
            // The loop goes on after a failure, and targets already replaced keep their new
            // content.
            s.replacement.deleteFile();
            allInPlace = false;
        }
    }

    staged.clear();
    return allInPlace;
}

void StagedFiles::discard()
{
    for (const auto& s : staged)
        s.replacement.deleteFile();

    staged.clear();
}

} // namespace qbr
