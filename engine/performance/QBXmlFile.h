#pragma once

#include <juce_core/juce_core.h>

/**
    Writes an XML document to one of the program's own files (arpeggiator patterns, groups) in
    the framework's default text format: the XML declaration, UTF-8, "\r\n" line ends,
    attributes wrapped at 60 characters. The new text is written beside the file and then
    renamed over it, so a failed write keeps the file as it was. Missing parent folders are
    made. True when the file now holds the document. Any thread.
*/
bool writeXmlFile (const juce::File& file, const juce::XmlElement& element);
