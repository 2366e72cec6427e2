#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    The machine's own preferences, shared by every instance of every form of the program in a
    process: the editor's extra font height and the three settings of sample streaming. One
    record per process, read from "settings.kvx" in the application-data folder on first use and
    never read again; the settings panel and the library's font-size selector change a value on
    the message thread and then call save(). The fonts and the streaming caches read the values
    on any thread, so each is a lock-free atomic 32-bit integer.
*/
class QBSettings
{
public:
    /** The process-wide record. The first call, on any thread, creates it and loads the file;
        concurrent first callers wait for that. Later calls never touch the file. */
    static QBSettings& getInstance();

    /** A record with the defaults, then filled from `file`. getInstance() is built by this; on
        its own it is for reading a file without touching the process-wide record. */
    static QBSettings loadFromFile (juce::File file);

    /** Writes the four values to settingsFile, making its folder when needed. The file is
        written beside the target and then moved over it, so a failed write leaves the previous
        file as it was. Returns false when the file could not be written. */
    bool save() const;

    // Where the record was loaded from and is saved to; fixed when the record is made.
    const juce::File settingsFile;

    // Percent added to every font height of the editor, 0 to 20.
    std::atomic<int> extraFontHeight { 0 };
    // Blocks of 512 frames kept in memory at each end of a sample's play and loop ranges.
    std::atomic<int> preloadCacheBuffers { 8 };
    // Capacity of the read cache, in megabytes.
    std::atomic<int> readCacheSize { 128 };
    // Worker threads of the read cache.
    std::atomic<int> readCacheThreads { 1 };

    static_assert (std::atomic<int>::is_always_lock_free);

    // The file is edited by hand and keeps what it holds; the caches use the streaming values
    // only within these bounds. The read cache has worker readers for four workers and needs
    // at least one to drain its queue; a read-ahead holds at most 32 blocks.
    static constexpr int maxPreloadCacheBuffers = 256;
    static constexpr int minReadCacheSize = 32;
    static constexpr int maxReadCacheSize = 4096;
    static constexpr int minReadCacheThreads = 1;
    static constexpr int maxReadCacheThreads = 4;

    static int limitPreloadCacheBuffers (int value) noexcept    { return juce::jlimit (0, maxPreloadCacheBuffers, value); }
    static int limitReadCacheSize (int value) noexcept          { return juce::jlimit (minReadCacheSize, maxReadCacheSize, value); }
    static int limitReadCacheThreads (int value) noexcept       { return juce::jlimit (minReadCacheThreads, maxReadCacheThreads, value); }

    /** The streaming values as the caches use them. */
    int getPreloadCacheBuffers() const noexcept     { return limitPreloadCacheBuffers (preloadCacheBuffers.load()); }
    int getReadCacheSize() const noexcept           { return limitReadCacheSize (readCacheSize.load()); }
    int getReadCacheThreads() const noexcept        { return limitReadCacheThreads (readCacheThreads.load()); }

    QBSettings (const QBSettings&) = delete;
    QBSettings& operator= (const QBSettings&) = delete;

private:
    explicit QBSettings (juce::File file);

    void load();
};
