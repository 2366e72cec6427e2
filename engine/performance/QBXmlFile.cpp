/*
 * Hands the file and the element to `FileReplacement` and returns its result.
 */
#include "engine/performance/QBXmlFile.h"

#include "core/qbr/FileReplacement.h"

bool writeXmlFile (const juce::File& file, const juce::XmlElement& element)
{
    return qbr::FileReplacement::writeXml (file, element);
}
