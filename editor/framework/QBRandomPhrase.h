#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Names for the dice buttons beside name fields: one line of the embedded word list (5000
    two-word lines), unchanged. The list is split into lines once, on first use; the lines are
    only read afterwards. Called from button handlers on the message thread.
*/
juce::String getRandomPhrase();

/** The line that `pickLine` chooses: it gets the number of lines and returns an index below it
    (an index outside the list is held within it). */
juce::String getRandomPhrase (const std::function<int (int numLines)>& pickLine);
