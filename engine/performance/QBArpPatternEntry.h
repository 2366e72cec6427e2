#pragma once

#include <juce_core/juce_core.h>

/** One pattern of the arpeggiator pattern list: a factory pattern embedded in the program, or a
    user pattern file (".qvpat") of the Patterns folder. A plain value. */
struct QBArpPatternEntry
{
    juce::String name;      // what the list shows; a user pattern's file name without extension
    juce::String source;    // a factory pattern's embedded resource name; a user pattern's name
    bool isFactory = false;

    bool operator== (const QBArpPatternEntry& other) const
    {
        return name == other.name && source == other.source && isFactory == other.isFactory;
    }
};
