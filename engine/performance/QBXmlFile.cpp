#include "engine/performance/QBXmlFile.h"

#include "core/qbr/FileReplacement.h"

bool writeXmlToFile (const juce::File& file, const juce::XmlElement& element)
{
    return qbr::FileReplacement::writeXml (file, element);
}
