#pragma once

#include <juce_core/juce_core.h>

/** Writes `element` to `file` in the framework's default XML text format (UTF-8 declaration,
    CR LF line ends, attributes wrapped at 60 columns), creating missing parent folders. The
    document goes to a temporary file beside the target that then replaces it, so a failed write
    leaves the previous file as it was; a folder at the path is never replaced. True on success.
    Used for the pattern and group files. Any thread. */
bool writeXmlFile (const juce::File& file, const juce::XmlElement& element);
