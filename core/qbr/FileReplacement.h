#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qbr
{

/**
    Writes a file so that a failure can never cost what the file held before: the bytes go to a
    hidden temporary file beside the target, which is flushed and then renamed over the target
    in one step. Until that rename the old file is untouched; after it the new one is complete.
    The target is never deleted first. Missing parent folders are created. Any thread; two
    writers of one target at once each replace it whole, the last rename wins.
*/
namespace FileReplacement
{
    /** Produces the new content; returns false to abandon the write. */
    using Writer = std::function<bool (juce::OutputStream&)>;

    /** True when the writer succeeded, every byte reached the temporary file and it replaced the
        target. On false the target is as it was and no temporary file is left behind. A
        folder at the target's path is never replaced. */
    bool write (const juce::File& target, const Writer& writer);

    /** Renames `temporary` over `target` in one step, replacing a file of that name (never
        deleting it first); false, with both as they were, when it cannot. */
    bool replace (const juce::File& temporary, const juce::File& target);

    /** Writes an XML document with the framework's writer and the given format (by default: the
        XML declaration, UTF-8, CR LF line ends, attributes wrapped at 60 characters). */
    bool writeXml (const juce::File& target, const juce::XmlElement& element,
                   const juce::XmlElement::TextFormat& format = {});
}

} // namespace qbr
