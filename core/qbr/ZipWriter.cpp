#include "core/qbr/ZipWriter.h"

#include "core/qbr/FileReplacement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zip.h>

namespace qbr
{
namespace
{
constexpr int copyChunkSize = 65536;
constexpr uLong utf8NameFlag = 1u << 11;

constexpr uint32_t zip64EndSignature = 0x06064b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t endSignature = 0x06054b50;
constexpr size_t endRecordSize = 22;
constexpr size_t zip64LocatorSize = 20;

/**
    Where minizip's writes land. Entries go straight to the output stream at the offsets
    minizip asks for (it goes back to fill in each local header). The end of the archive is
    caught in memory instead, so that the zip64 end records can be put in front of the end
    record before it reaches the stream. After a failure everything is dropped.
*/
struct Sink
{
    explicit Sink (juce::OutputStream& o) : out (o) {}

    bool put (juce::int64 offset, const void* data, size_t size)
    {
        return (out.getPosition() == offset || out.setPosition (offset)) && out.write (data, size);
    }

    juce::OutputStream& out;
    juce::int64 position = 0;
    bool discarding = false;
    bool capturing = false;
    juce::int64 captureStart = 0;
    std::vector<char> captured;
};

voidpf ZCALLBACK openSink (voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK readNothing (voidpf, voidpf, void*, uLong)
{
    return 0;
}

uLong ZCALLBACK writeSink (voidpf, voidpf stream, const void* buffer, uLong size)
{
    auto& sink = *static_cast<Sink*> (stream);

    if (sink.discarding || size == 0)
        return 0;

    if (sink.capturing)
    {
        if (sink.position < sink.captureStart)
            return 0;

        const auto offset = (size_t) (sink.position - sink.captureStart);

        if (sink.captured.size() < offset + size)
            sink.captured.resize (offset + size);

        std::memcpy (sink.captured.data() + offset, buffer, size);
    }
    else if (! sink.put (sink.position, buffer, size))
    {
        return 0;
    }

    sink.position += (juce::int64) size;
    return size;
}

ZPOS64_T ZCALLBACK tellSink (voidpf, voidpf stream)
{
    return (ZPOS64_T) static_cast<Sink*> (stream)->position;
}

long ZCALLBACK seekSink (voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& sink = *static_cast<Sink*> (stream);

    if (origin == ZLIB_FILEFUNC_SEEK_SET)
        sink.position = (juce::int64) offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        sink.position += (juce::int64) offset;
    else
        return -1;

    return 0;
}

int ZCALLBACK closeSink (voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK noWriterError (voidpf, voidpf)
{
    return 0;
}

//==============================================================================
void putLittleEndian (std::vector<char>& bytes, uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
}

uint32_t readLittleEndian32 (const std::vector<char>& bytes, size_t offset)
{
    uint32_t value = 0;

    for (size_t i = 0; i < 4; ++i)
        value |= (uint32_t) (unsigned char) bytes[offset + i] << (8 * i);

    return value;
}

/** The archive's tail as minizip finished it (central directory and end record), with the
    zip64 end record and its locator in front of the end record when minizip left them out
    (it adds them only for archives too large for the plain records). */
bool withZip64EndRecords (std::vector<char>& tail, juce::int64 directoryOffset, size_t numEntries)
{
    if (tail.size() < endRecordSize || readLittleEndian32 (tail, tail.size() - endRecordSize) != endSignature)
        return false;

    if (tail.size() >= endRecordSize + zip64LocatorSize
         && readLittleEndian32 (tail, tail.size() - endRecordSize - zip64LocatorSize) == zip64LocatorSignature)
        return true;

    const auto directorySize = (uint64_t) (tail.size() - endRecordSize);
    const std::vector<char> endRecord (tail.end() - (std::ptrdiff_t) endRecordSize, tail.end());
    tail.resize ((size_t) directorySize);

    putLittleEndian (tail, zip64EndSignature, 4);
    putLittleEndian (tail, 44, 8);                          // size of the rest of this record
    putLittleEndian (tail, 45, 2);                          // made by: zip64-aware
    putLittleEndian (tail, 45, 2);                          // needed to extract
    putLittleEndian (tail, 0, 4);                           // this disk
    putLittleEndian (tail, 0, 4);                           // disk of the central directory
    putLittleEndian (tail, numEntries, 8);                  // entries on this disk
    putLittleEndian (tail, numEntries, 8);                  // entries in all
    putLittleEndian (tail, directorySize, 8);
    putLittleEndian (tail, (uint64_t) directoryOffset, 8);

    putLittleEndian (tail, zip64LocatorSignature, 4);
    putLittleEndian (tail, 0, 4);                           // disk of the zip64 end record
    putLittleEndian (tail, (uint64_t) directoryOffset + directorySize, 8);
    putLittleEndian (tail, 1, 4);                           // number of disks

    tail.insert (tail.end(), endRecord.begin(), endRecord.end());
    return true;
}

/** The entry's local time in the zip format's two-second steps, held to what the format can
    express (1980 to 2107). */
uLong toDosTime (juce::int64 millis)
{
    const juce::Time time ((millis / 1000) * 1000);
    const auto year = time.getYear();

    if (year < 1980)
        return (1ul << 21) | (1ul << 16);                                  // 1980-01-01 00:00:00

    if (year > 2107)
        return (127ul << 25) | (12ul << 21) | (31ul << 16) | (23ul << 11) | (59ul << 5) | 29ul;

    return ((uLong) (year - 1980) << 25)
         | ((uLong) (time.getMonth() + 1) << 21)
         | ((uLong) time.getDayOfMonth() << 16)
         | ((uLong) time.getHours() << 11)
         | ((uLong) time.getMinutes() << 5)
         | ((uLong) time.getSeconds() >> 1);
}

bool isAscii (const std::string& text)
{
    return std::all_of (text.begin(), text.end(), [] (char c) { return (unsigned char) c < 0x80; });
}

/** Streams one item into the archive as a stored entry. */
bool addItem (zipFile archive, const ZipWriter::Item& item, std::vector<char>& buffer)
{
    auto stream = item.source != nullptr ? item.source() : nullptr;

    if (stream == nullptr)
        return false;

    const auto name = item.name.toStdString();

    // A leading "/" would make an absolute path of the entry; the format's lengths are 16 bits.
    if ((! name.empty() && name.front() == '/') || name.size() > 0xffff)
        return false;

    zip_fileinfo info {};
    info.dosDate = toDosTime (item.time);

    if (zipOpenNewFileInZip4_64 (archive, name.c_str(), &info,
                                 nullptr, 0, nullptr, 0, nullptr,
                                 0, 0, 0,                                   // stored, level 0, not raw
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 nullptr, 0,                                // no password
                                 0, isAscii (name) ? 0 : utf8NameFlag,
                                 1) != ZIP_OK)                              // zip64
        return false;

    for (;;)
    {
        const auto got = stream->read (buffer.data(), (int) buffer.size());

        if (got <= 0)
            break;

        if (zipWriteInFileInZip (archive, buffer.data(), (unsigned) got) != ZIP_OK)
            return false;
    }

    return zipCloseFileInZip (archive) == ZIP_OK;
}

} // namespace

//==============================================================================
ZipWriter::ZipWriter() = default;
ZipWriter::~ZipWriter() = default;

void ZipWriter::addFile (const juce::File& file, int, const juce::String& storedName)
{
    addEntry ([file]() -> std::unique_ptr<juce::InputStream>
              {
                  auto stream = std::make_unique<juce::FileInputStream> (file);
                  return stream->openedOk() ? std::move (stream) : nullptr;
              },
              0, storedName, file.getLastModificationTime().toMilliseconds());
}

void ZipWriter::addEntry (Source source, int, const juce::String& storedName, juce::int64 timeMillis)
{
    items.push_back ({ std::move (source), 0, storedName.replaceCharacter ('\\', '/'), timeMillis });
}

bool ZipWriter::writeTo (juce::OutputStream& out, double* progress, juce::Range<double> progressRange)
{
    if (items.empty())
        return false;

    Sink sink (out);

    zlib_filefunc64_def functions {};
    functions.zopen64_file = openSink;
    functions.zread_file = readNothing;
    functions.zwrite_file = writeSink;
    functions.ztell64_file = tellSink;
    functions.zseek64_file = seekSink;
    functions.zclose_file = closeSink;
    functions.zerror_file = noWriterError;
    functions.opaque = &sink;

    auto archive = zipOpen2_64 (nullptr, APPEND_STATUS_CREATE, nullptr, &functions);

    if (archive == nullptr)
        return false;

    if (progress != nullptr)
        *progress = progressRange.getStart();

    const auto step = progressRange.getLength() / (double) items.size();
    std::vector<char> buffer ((size_t) copyChunkSize);

    for (const auto& item : items)
    {
        if (! addItem (archive, item, buffer))
        {
            // Closing frees minizip's state; nothing more reaches the stream.
            sink.discarding = true;
            zipClose (archive, nullptr);
            return false;
        }

        if (progress != nullptr)
            *progress += step;
    }

    const auto numEntries = items.size();
    items.clear();

    sink.capturing = true;
    sink.captureStart = sink.position;

    if (zipClose (archive, nullptr) != ZIP_OK
         || ! withZip64EndRecords (sink.captured, sink.captureStart, numEntries)
         || ! sink.put (sink.captureStart, sink.captured.data(), sink.captured.size()))
        return false;

    // A longer file that was already there must not keep its old bytes after the archive.
    if (auto* file = dynamic_cast<juce::FileOutputStream*> (&out))
        if (file->truncate().failed())
            return false;

    if (progress != nullptr)
        *progress = progressRange.getEnd();

    return true;
}

bool ZipWriter::writeTo (const juce::File& target, double* progress, juce::Range<double> progressRange)
{
    if (items.empty())
        return false;

    return FileReplacement::write (target, [&] (juce::OutputStream& out) { return writeTo (out, progress, progressRange); });
}

} // namespace qbr
