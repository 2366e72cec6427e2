#pragma once

#include "core/qbr/ZipInputStream.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace qbr
{

/**
    Reads a zip archive (packs, group archives, sample archives) from any input stream.

    Owns the archive's directory, read once when it is built, and the source stream when
    asked to. Archives come from outside: a damaged one leaves the reader empty, and every
    query then gives its empty answer. One thread at a time uses a reader and the entry
    streams it hands out (a pool thread for the sound library, the thread that opens a sample
    for the sound resources); the entry streams read through the reader's source.
*/
class ZipReader
{
public:
    /** Opens the archive at once. A missing source, or a stream that is no readable zip
        archive, gives an empty reader (and the source is deleted if it was owned). */
    ZipReader (juce::InputStream* source, bool ownsSource);
    ~ZipReader();

    /** False when the source was missing or held no readable archive; an archive without
        entries is open. */
    bool isOpen() const noexcept                    { return state != nullptr; }

    int getNumEntries() const;

    /** The stored name as UTF-8, with every "\\" turned into "/"; "" when there is none. */
    juce::String getEntryName (int index) const;

    /** The entry's modification time, to the zip format's two seconds; time 0 on failure. */
    juce::Time getEntryTime (int index) const;

    /** The first entry with this name, ignoring ASCII letter case and reading "\\" as "/";
        -1 when there is none. */
    int findEntry (const juce::String& name) const;

    /** A stream over the entry's uncompressed bytes, or none for a directory, an encrypted or
        damaged entry, or an unknown compression method. Destroy it before the reader. */
    std::unique_ptr<ZipInputStream> openEntryStream (int index) const;

    /** Where a stored entry's bytes lie unchanged in the source stream: {offset, length}.
        {0, 0} for a compressed entry or one that cannot be located. */
    std::pair<juce::int64, juce::int64> getStoredEntryRange (int index) const;

    /** Writes the entry into the folder under its own name ("sub/" only creates the folder).
        Refuses names that lead outside the folder, also through symbolic links. */
    juce::Result extractEntryToFolder (int index, const juce::File& targetFolder) const;

    /** Writes the entry to exactly this file. What was there is replaced in one step once the
        whole entry has arrived intact, and stays as it was when the entry cannot be read; a
        symbolic link at the target is replaced, never followed. */
    bool extractEntryToFile (int index, const juce::File& targetFile) const;

private:
    struct State;
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (ZipReader)
};

} // namespace qbr
