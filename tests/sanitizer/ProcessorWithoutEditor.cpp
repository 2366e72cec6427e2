// The race tests open no editor window, so their build leaves the window and the pages it
// reaches out (see the root CMakeLists.txt). In its place the processor answers that it has no
// window to give; everything else in the processor is the real one.

#include "core/QBProcessor.h"

juce::AudioProcessorEditor* QBProcessor::createEditor()
{
    return nullptr;
}
