#include "core/qbr/ZipReader.h"

#include "core/qbr/FileReplacement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include <unzip.h>

namespace qbr
{
namespace
{
// One framework read hands out at most an int's worth of bytes.
constexpr juce::int64 maxBytesPerRead = juce::int64 { 7 } << 28;

// Every central directory record takes at least this many bytes.
constexpr juce::int64 minDirectoryRecordSize = 46;

// Deflate cannot expand its input by more than about 1032 to 1; a record that claims more
// is damaged, and its size must not reach a caller that preallocates from it.
constexpr ZPOS64_T maxDeflateRatio = 1032;
constexpr ZPOS64_T deflateSlack = 1024;

constexpr uLong encryptedFlag = 1;
constexpr uLong dosDirectoryAttribute = 0x10;

/** Reads n bytes at an absolute offset of the source; fewer at its end, -1 on an error. */
juce::int64 readAt (juce::InputStream& source, juce::int64 offset, void* buffer, juce::int64 numBytes)
{
    source.setPosition (offset);

    auto* dest = static_cast<char*> (buffer);
    juce::int64 done = 0;

    while (done < numBytes)
    {
        const auto got = source.read (dest + done, (int) std::min (numBytes - done, maxBytesPerRead));

        if (got < 0)
            return -1;

        if (got == 0)
            break;

        done += got;
    }

    return done;
}

//==============================================================================
/**
    One minizip handle's place in the shared source. Each handle (the directory's, and one per
    entry stream) has its own, so handles never disturb each other's position. The small
    read-ahead keeps the directory's many two- and four-byte reads away from the file.
*/
struct Cursor
{
    explicit Cursor (juce::InputStream& s) : source (s), sourceLength (s.getTotalLength()) {}

    static constexpr juce::int64 cacheCapacity = 4096;
    static constexpr uLong largestCachedRead = 1024;

    juce::InputStream& source;
    const juce::int64 sourceLength;
    juce::int64 position = 0;
    char cache[cacheCapacity];
    juce::int64 cacheStart = 0;
    juce::int64 cacheSize = 0;
};

voidpf ZCALLBACK openCursor (voidpf opaque, const void*, int)
{
    return new Cursor (*static_cast<juce::InputStream*> (opaque));
}

uLong ZCALLBACK readCursor (voidpf, voidpf stream, void* buffer, uLong size)
{
    auto& cursor = *static_cast<Cursor*> (stream);

    // Damaged offsets may point anywhere; nothing lies beyond the end.
    if (size == 0 || cursor.position < 0 || cursor.position >= cursor.sourceLength)
        return 0;

    const auto wanted = std::min ({ (juce::int64) std::min<uLong> (size, (uLong) maxBytesPerRead),
                                    cursor.sourceLength - cursor.position });

    if (size > Cursor::largestCachedRead)
    {
        const auto got = readAt (cursor.source, cursor.position, buffer, wanted);

        if (got <= 0)
            return 0;

        cursor.position += got;
        return (uLong) got;
    }

    if (cursor.position < cursor.cacheStart || cursor.position + wanted > cursor.cacheStart + cursor.cacheSize)
    {
        cursor.cacheStart = cursor.position;
        cursor.cacheSize = std::max<juce::int64> (0, readAt (cursor.source, cursor.position, cursor.cache, Cursor::cacheCapacity));
    }

    const auto available = std::clamp<juce::int64> (cursor.cacheStart + cursor.cacheSize - cursor.position, 0, wanted);
    std::memcpy (buffer, cursor.cache + (cursor.position - cursor.cacheStart), (size_t) available);
    cursor.position += available;
    return (uLong) available;
}

uLong ZCALLBACK writeNothing (voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tellCursor (voidpf, voidpf stream)
{
    return (ZPOS64_T) static_cast<Cursor*> (stream)->position;
}

long ZCALLBACK seekCursor (voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& cursor = *static_cast<Cursor*> (stream);
    juce::int64 base = 0;

    switch (origin)
    {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = cursor.position; break;
        case ZLIB_FILEFUNC_SEEK_END: base = cursor.sourceLength; break;
        default: return -1;
    }

    if (base < 0 || offset > (ZPOS64_T) (std::numeric_limits<juce::int64>::max() - base))
        return -1;

    cursor.position = base + (juce::int64) offset;
    return 0;
}

int ZCALLBACK closeCursor (voidpf, voidpf stream)
{
    delete static_cast<Cursor*> (stream);
    return 0;
}

int ZCALLBACK noError (voidpf, voidpf)
{
    return 0;
}

//==============================================================================
/** Strict UTF-8: names that fail it are read byte by byte instead. */
bool isValidUtf8 (const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        size_t extra = 0;
        uint32_t minimum = 0;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        if ((lead & 0xe0) == 0xc0)          { extra = 1; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0)     { extra = 2; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0)     { extra = 3; minimum = 0x10000; }
        else                                return false;

        if (length - i <= extra)
            return false;

        uint32_t code = lead & (0x3fu >> extra);

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }

        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

juce::String decodeName (const char* bytes, size_t length)
{
    length = strnlen (bytes, length);
    juce::String name;

    if (isValidUtf8 (reinterpret_cast<const unsigned char*> (bytes), length))
    {
        name = juce::String::fromUTF8 (bytes, (int) length);
    }
    else
    {
        name.preallocateBytes (length * 2);

        for (size_t i = 0; i < length; ++i)
            name += juce::String::charToString ((juce::juce_wchar) (unsigned char) bytes[i]);
    }

    return name.replaceCharacter ('\\', '/');
}

/** The name as lookups compare it: "/" for "\\", ASCII letters in lower case, as UTF-8. */
std::string lookupKey (const juce::String& name)
{
    auto key = name.replaceCharacter ('\\', '/').toStdString();

    for (auto& c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return key;
}

/** The directory's local date and time (two-second steps) in milliseconds; 0 when invalid. */
juce::int64 dosTimeToMillis (uLong dosDateTime)
{
    std::tm t {};
    t.tm_year  = (int) ((dosDateTime >> 25) & 0x7f) + 80;
    t.tm_mon   = (int) ((dosDateTime >> 21) & 0x0f) - 1;
    t.tm_mday  = (int) ((dosDateTime >> 16) & 0x1f);
    t.tm_hour  = (int) ((dosDateTime >> 11) & 0x1f);
    t.tm_min   = (int) ((dosDateTime >> 5) & 0x3f);
    t.tm_sec   = (int) ((dosDateTime & 0x1f) * 2);
    t.tm_isdst = -1;

    const auto seconds = std::mktime (&t);
    return seconds == (std::time_t) -1 ? 0 : (juce::int64) seconds * 1000;
}

/** Whether the target, with every symbolic link on its way resolved and every "." and ".."
    applied, lies inside the folder (and is not the folder itself). */
bool resolvesInside (const juce::File& folder, const juce::File& target)
{
    namespace fs = std::filesystem;

    const auto resolve = [] (const juce::File& file, fs::path& result)
    {
        std::error_code error;
        result = fs::weakly_canonical (fs::path (file.getFullPathName().toStdString()), error).lexically_normal();

        // "a/b/.." normalises to "a/", whose last element is empty.
        if (! result.has_filename() && result != result.root_path())
            result = result.parent_path();

        return ! error && result.is_absolute();
    };

    fs::path base, resolved;

    if (! resolve (folder, base) || ! resolve (target, resolved))
        return false;

    auto r = resolved.begin();

    for (const auto& part : base)
    {
        if (r == resolved.end() || *r != part)
            return false;

        ++r;
    }

    return r != resolved.end();
}

void setFileTimes (const juce::File& file, juce::Time time)
{
    file.setCreationTime (time);
    file.setLastModificationTime (time);
    file.setLastAccessTime (time);
}

enum class Extraction { written, cannotWrite, damaged };

/** Writes the entry beside the target and renames it over the target once every byte has
    passed the checksum (`intact`, asked after the copy). Until then the target is untouched: a
    damaged entry or a full disk never costs the file that was there, and its name is never
    free for a moment (callers reserve names by creating the file). A symbolic link at the
    target is replaced, never followed. */
Extraction writeOver (ZipInputStream& entry, const juce::File& target, const std::function<bool()>& intact)
{
    auto damaged = false;

    const auto written = FileReplacement::write (target, [&] (juce::OutputStream& out)
    {
        out.writeFromInputStream (entry, -1);
        damaged = out.getPosition() == entry.getPosition() && ! intact();
        return ! damaged;
    });

    return written ? Extraction::written : (damaged ? Extraction::damaged : Extraction::cannotWrite);
}

} // namespace

//==============================================================================
struct ZipInputStream::Iterator
{
    explicit Iterator (unzFile handleToUse) : handle (handleToUse) {}

    ~Iterator()
    {
        if (entryOpen)
            unzCloseCurrentFile (handle);

        unzClose (handle);
    }

    unzFile handle;
    bool entryOpen = false;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (Iterator)
};

ZipInputStream::ZipInputStream (std::unique_ptr<Iterator> iteratorToUse, juce::int64 uncompressedSize)
    : iterator (std::move (iteratorToUse)),
      totalLength (uncompressedSize)
{
}

ZipInputStream::~ZipInputStream() = default;

juce::int64 ZipInputStream::getTotalLength()
{
    return totalLength;
}

bool ZipInputStream::isExhausted()
{
    return position >= totalLength;
}

int ZipInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0 || iterator == nullptr || ! iterator->entryOpen || iterator->failed)
        return 0;

    const auto got = unzReadCurrentFile (iterator->handle, destBuffer, (unsigned) maxBytesToRead);

    if (got <= 0)
    {
        iterator->failed = got < 0;
        return 0;
    }

    position += got;
    return got;
}

juce::int64 ZipInputStream::getPosition()
{
    return position;
}

bool ZipInputStream::setPosition (juce::int64 newPosition)
{
    return newPosition == position;
}

bool ZipInputStream::finishedIntact()
{
    if (iterator == nullptr || ! iterator->entryOpen || iterator->failed || position != totalLength)
        return false;

    // Only now, with every byte read, does closing compare the checksum.
    iterator->entryOpen = false;
    return unzCloseCurrentFile (iterator->handle) == UNZ_OK;
}

//==============================================================================
namespace
{
struct Entry
{
    juce::String name;
    unz64_file_pos place {};
    uLong flags = 0;
    uLong method = 0;
    uLong dosDateTime = 0;
    ZPOS64_T compressedSize = 0;
    ZPOS64_T uncompressedSize = 0;
    bool isDirectory = false;
};
} // namespace

/** The source, and the directory read at opening, which every later query answers from. */
struct ZipReader::State
{
    juce::InputStream* source = nullptr;
    bool ownsSource = false;
    unzFile archive = nullptr;

    juce::int64 archiveSize = 0;
    std::vector<Entry> entries;
    std::unordered_map<std::string, int> indexByKey;

    State (juce::InputStream* s, bool owns) : source (s), ownsSource (owns) {}

    ~State()
    {
        if (archive != nullptr)
            unzClose (archive);

        if (ownsSource)
            delete source;
    }

    /** A new minizip handle over the source, with a cursor of its own. */
    unzFile openHandle() const
    {
        zlib_filefunc64_def functions {};
        functions.zopen64_file = openCursor;
        functions.zread_file = readCursor;
        functions.zwrite_file = writeNothing;
        functions.ztell64_file = tellCursor;
        functions.zseek64_file = seekCursor;
        functions.zclose_file = closeCursor;
        functions.zerror_file = noError;
        functions.opaque = source;

        return unzOpen2_64 (nullptr, &functions);
    }

    bool open()
    {
        archiveSize = source->getTotalLength();

        if (archiveSize <= 0)
            return false;

        archive = openHandle();
        return archive != nullptr && readDirectory();
    }

    /** Walks the whole central directory once. A directory that claims more records than it
        holds fails here, before anything is allocated for the records it does not have. */
    bool readDirectory()
    {
        unz_global_info64 info {};

        if (unzGetGlobalInfo64 (archive, &info) != UNZ_OK)
            return false;

        if (info.number_entry > (ZPOS64_T) (archiveSize / minDirectoryRecordSize)
             || info.number_entry > (ZPOS64_T) std::numeric_limits<int>::max())
            return false;

        entries.reserve ((size_t) info.number_entry);
        std::vector<char> nameBuffer (0x10000 + 1);

        for (ZPOS64_T i = 0; i < info.number_entry; ++i)
        {
            if ((i == 0 ? unzGoToFirstFile (archive) : unzGoToNextFile (archive)) != UNZ_OK)
                return false;

            unz_file_info64 fileInfo {};

            if (unzGetCurrentFileInfo64 (archive, &fileInfo, nameBuffer.data(), (uLong) nameBuffer.size(),
                                         nullptr, 0, nullptr, 0) != UNZ_OK)
                return false;

            Entry entry;

            if (unzGetFilePos64 (archive, &entry.place) != UNZ_OK)
                return false;

            entry.name = decodeName (nameBuffer.data(), std::min<size_t> (fileInfo.size_filename, nameBuffer.size() - 1));
            entry.flags = fileInfo.flag;
            entry.method = fileInfo.compression_method;
            entry.dosDateTime = fileInfo.dosDate;
            entry.compressedSize = fileInfo.compressed_size;
            entry.uncompressedSize = fileInfo.uncompressed_size;
            entry.isDirectory = entry.name.endsWithChar ('/') || (fileInfo.external_fa & dosDirectoryAttribute) != 0;

            indexByKey.emplace (lookupKey (entry.name), (int) entries.size());
            entries.push_back (std::move (entry));
        }

        return true;
    }

    const Entry* entryAt (int index) const
    {
        return juce::isPositiveAndBelow (index, (int) entries.size()) ? &entries[(size_t) index] : nullptr;
    }

    /** Whether the record describes data that can be decoded and that fits in the archive. */
    bool canDecode (const Entry& entry) const
    {
        if ((entry.flags & encryptedFlag) != 0 || entry.compressedSize > (ZPOS64_T) archiveSize)
            return false;

        if (entry.method == 0)
            return entry.compressedSize == entry.uncompressedSize;

        if (entry.method == Z_DEFLATED)
            return entry.uncompressedSize <= deflateSlack
                || (entry.uncompressedSize - deflateSlack) / maxDeflateRatio <= entry.compressedSize;

        return false;
    }

    bool dataFits (const Entry& entry, ZPOS64_T dataOffset) const
    {
        return dataOffset > 0
            && dataOffset <= (ZPOS64_T) archiveSize
            && entry.compressedSize <= (ZPOS64_T) archiveSize - dataOffset;
    }
};

//==============================================================================
ZipReader::ZipReader (juce::InputStream* source, bool ownsSource)
{
    if (source == nullptr)
        return;

    // On failure the state goes again at once: minizip closed, an owned source deleted.
    auto opened = std::make_unique<State> (source, ownsSource);

    if (opened->open())
        state = std::move (opened);
}

ZipReader::~ZipReader() = default;

int ZipReader::getNumEntries() const
{
    return state != nullptr ? (int) state->entries.size() : 0;
}

juce::String ZipReader::getEntryName (int index) const
{
    if (auto* entry = state != nullptr ? state->entryAt (index) : nullptr)
        return entry->name;

    return {};
}

juce::Time ZipReader::getEntryTime (int index) const
{
    if (auto* entry = state != nullptr ? state->entryAt (index) : nullptr)
        return juce::Time (dosTimeToMillis (entry->dosDateTime));

    return juce::Time (0);
}

int ZipReader::findEntry (const juce::String& name) const
{
    if (state == nullptr)
        return -1;

    const auto found = state->indexByKey.find (lookupKey (name));
    return found != state->indexByKey.end() ? found->second : -1;
}

std::unique_ptr<ZipInputStream> ZipReader::openEntryStream (int index) const
{
    auto* entry = state != nullptr ? state->entryAt (index) : nullptr;

    if (entry == nullptr || entry->isDirectory || ! state->canDecode (*entry))
        return {};

    auto handle = state->openHandle();

    if (handle == nullptr)
        return {};

    auto iterator = std::make_unique<ZipInputStream::Iterator> (handle);

    if (unzGoToFilePos64 (handle, &entry->place) != UNZ_OK || unzOpenCurrentFile (handle) != UNZ_OK)
        return {};

    iterator->entryOpen = true;

    if (! state->dataFits (*entry, unzGetCurrentFileZStreamPos64 (handle)))
        return {};

    return std::make_unique<ZipInputStream> (std::move (iterator), (juce::int64) entry->uncompressedSize);
}

std::pair<juce::int64, juce::int64> ZipReader::getStoredEntryRange (int index) const
{
    auto* entry = state != nullptr ? state->entryAt (index) : nullptr;

    if (entry == nullptr
         || entry->method != 0
         || (entry->flags & encryptedFlag) != 0
         || entry->compressedSize != entry->uncompressedSize
         || entry->compressedSize > (ZPOS64_T) state->archiveSize)
        return { 0, 0 };

    // Opening the entry reads and checks its local header; the data starts right after it.
    if (unzGoToFilePos64 (state->archive, &entry->place) != UNZ_OK
         || unzOpenCurrentFile2 (state->archive, nullptr, nullptr, 1) != UNZ_OK)
        return { 0, 0 };

    const auto dataOffset = unzGetCurrentFileZStreamPos64 (state->archive);
    unzCloseCurrentFile (state->archive);

    if (! state->dataFits (*entry, dataOffset))
        return { 0, 0 };

    return { (juce::int64) dataOffset, (juce::int64) entry->compressedSize };
}

juce::Result ZipReader::extractEntryToFolder (int index, const juce::File& targetFolder) const
{
    const auto name = getEntryName (index);
    const auto target = targetFolder.getChildFile (name);

    if (! target.isAChildOf (targetFolder) || ! resolvesInside (targetFolder, target))
        return juce::Result::fail ("Entry " + name + " is outside the target directory");

    if (name.endsWithChar ('/'))
        return target.createDirectory();

    auto entry = openEntryStream (index);

    if (entry == nullptr)
        return juce::Result::fail ("Failed to open the zip file for reading");

    const auto parent = target.getParentDirectory();

    if (parent.createDirectory().failed())
        return juce::Result::fail ("Failed to create target folder: " + parent.getFullPathName());

    switch (writeOver (*entry, target, [&entry] { return entry->finishedIntact(); }))
    {
        case Extraction::cannotWrite:   return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
        case Extraction::damaged:       return juce::Result::fail ("Entry " + name + " is damaged");
        case Extraction::written:       break;
    }

    setFileTimes (target, getEntryTime (index));
    return juce::Result::ok();
}

bool ZipReader::extractEntryToFile (int index, const juce::File& targetFile) const
{
    auto entry = openEntryStream (index);

    if (entry == nullptr || writeOver (*entry, targetFile, [&entry] { return entry->finishedIntact(); }) != Extraction::written)
        return false;

    setFileTimes (targetFile, getEntryTime (index));
    return true;
}

} // namespace qbr
