#include "core/QBSettings.h"

#include "core/QBDataFolders.h"

#include <limits>

namespace
{
    const char* const rootTag = "BrindlexSettings";

    // Attribute names, in the order they are written.
    const char* const extraFontHeightName     = "extraFontHeight";
    const char* const preloadCacheBuffersName = "preloadCacheBuffers";
    const char* const readCacheSizeName       = "readCacheSize";
    const char* const readCacheThreadsName    = "readCacheThreads";

    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // The C library's atoi reading: leading blanks, an optional sign, then the digits up to the
    // first other character; no digits gives 0. The file is edited by hand, so a value beyond
    // the 32-bit range saturates instead of wrapping.
    int parseLeadingInteger (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();

        while (isBlank (*p))
            ++p;

        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        const juce::int64 limit = negative ? -(juce::int64) std::numeric_limits<int>::min()
                                           : (juce::int64) std::numeric_limits<int>::max();
        juce::int64 magnitude = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            magnitude = juce::jmin (limit, magnitude * 10 + (juce::int64) (*p - '0'));

        return (int) (negative ? -magnitude : magnitude);
    }

    // An absent attribute keeps its default; a present one is read even when it is empty.
    int readAttribute (const juce::XmlElement& root, const char* name, int fallback)
    {
        return root.hasAttribute (name) ? parseLeadingInteger (root.getStringAttribute (name))
                                        : fallback;
    }
}

QBSettings::QBSettings (juce::File file)
    : settingsFile (std::move (file))
{
    load();
}

QBSettings& QBSettings::getInstance()
{
    // A function-local static: the first caller loads, concurrent first callers wait for it.
    static QBSettings instance = loadFromFile (getApplicationDataFolder().getChildFile ("settings.kvx"));
    return instance;
}

QBSettings QBSettings::loadFromFile (juce::File file)
{
    return QBSettings (std::move (file));
}

void QBSettings::load()
{
    // Nothing there, a folder in its place or a damaged file: the defaults stay.
    if (! settingsFile.existsAsFile())
        return;

    const auto root = juce::parseXML (settingsFile);

    if (root == nullptr)
        return;

    // The root's name is not checked, and attributes other than the four are ignored.
    extraFontHeight     = juce::jlimit (0, 20, readAttribute (*root, extraFontHeightName, 0));
    preloadCacheBuffers = readAttribute (*root, preloadCacheBuffersName, 8);
    readCacheSize       = readAttribute (*root, readCacheSizeName, 128);
    readCacheThreads    = readAttribute (*root, readCacheThreadsName, 1);
}

bool QBSettings::save() const
{
    // The application-data folder may not exist yet on a fresh machine.
    if (settingsFile.getParentDirectory().createDirectory().failed())
        return false;

    juce::XmlElement root (rootTag);
    root.setAttribute (extraFontHeightName,     extraFontHeight.load());
    root.setAttribute (preloadCacheBuffersName, preloadCacheBuffers.load());
    root.setAttribute (readCacheSizeName,       readCacheSize.load());
    root.setAttribute (readCacheThreadsName,    readCacheThreads.load());

    // The framework writes a temporary file in the same folder and then renames it over the
    // target, so the old file is never removed before the new one is complete.
    return root.writeTo (settingsFile);
}
