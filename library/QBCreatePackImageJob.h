#pragma once

#include "library/QBLibraryJob.h"

#include <juce_graphics/juce_graphics.h>

/**
    Makes a pack's icon: reads the source picture (unless one was given), scales it so its larger
    side is QBPackImageCache::iconSize, writes it as a PNG file of a free name into the image
    cache folder and then, on the message thread, binds it to the pack's icon slot, deletes the
    pack's previous icon file, notifies packImageChanged and saves the library file.

    The pack is found again by its identity, not its place: a pack removed while the job ran
    gets nothing and the new file is deleted; one that moved is notified under its new index.
    An unreadable source or a failed write shows popup 2 and leaves the icon as it was.

    Threads: made on the message thread, run once on the shared pool; the pack record is only
    touched on the message thread.
*/
class QBCreatePackImageJob : public QBLibraryJob
{
public:
    static const juce::String jobName;     // "create-pack-icon"

    QBCreatePackImageJob (QBLibraryManager& library, juce::uint64 packIdentity, juce::File sourceFile, juce::Image sourceImage);

    /** The icon's file name for a source file: its stem + ".png", "img.png" without one. */
    static juce::String getIconFileName (const juce::File& sourceFile);

private:
    void run() override;

    /** Message thread: binds the written file to the pack that still has the identity. */
    static void bindIcon (QBLibraryManager& library, juce::uint64 packIdentity, const juce::File& written);

    const juce::uint64 packIdentity;
    const juce::File sourceFile;
    juce::Image sourceImage;
};
