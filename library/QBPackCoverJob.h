#pragma once

#include "library/QBLibraryJob.h"

#include <juce_graphics/juce_graphics.h>

/**
    Puts a cover picture into the image cache folder for the pack being edited: a source file is
    copied byte for byte under a free name (so the cover keeps its own format and resolution); a
    picture without a file, or one whose copy failed, is written as PNG. Then, on the message
    thread, the working copy's cover and blurred cover are bound to it and the listeners hear
    cachedPackChanged. Failures change nothing and show nothing.

    The working copy is recognised by its identity: when the edit ended or another one began
    meanwhile, the file is deleted again, since no pack names it.

    Threads: made on the message thread, run once on the shared pool.
*/
class QBPackCoverJob : public QBLibraryJob
{
public:
    QBPackCoverJob (QBLibraryManager& library, juce::uint64 cachedPackIdentity, juce::File sourceFile, juce::Image sourceImage);

private:
    void run() override;

    /** The copied or written file, or none on failure. */
    juce::File writeCover (const juce::Image& picture) const;

    const juce::uint64 cachedPackIdentity;
    const juce::File sourceFile;
    juce::Image sourceImage;
};
