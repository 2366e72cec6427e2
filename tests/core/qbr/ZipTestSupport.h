/*
 * Builds zip archives through a Python child process and reads or patches raw archive bytes for
 * the zip tests. writeWithPython flattens its entries into command-line arguments for runPython,
 * whose exit code decides whether the test goes on as planned. The byte helpers work on whole
 * archives in memory: findSignature locates a record, and the read and write functions then access
 * fields at fixed distances from it, in the little-endian order the zip format uses.
 */
#pragma once

// Fixtures shared by the zip tests: scratch folders, archives built by Python's zipfile (an
// independent writer, and the only way to store names with "\\" or leading "/"), and raw
// access to archive bytes for damaging them on purpose.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ziptest
{

// Lets paths chain: scratch / "in" uses the member operator and gives a File, and this one then
// appends "first.wav" to it.
inline juce::File operator/ (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name);
}

/** A fresh folder under the system's temporary folder, removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile ("brindlex-zip-test", {}, false))
    {
        // getNonexistentChildFile only picks a name that is free, so the folder still has to be
        // made.
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        // The false argument keeps the deletion from following symbolic links, so what a link
        // points to is left alone.
        folder.deleteRecursively (false);
    }

    juce::File operator/ (const juce::String& name) const   { return folder.getChildFile (name); }

    /** Every file, folder and link below the folder, as paths relative to it. */
    juce::StringArray listEverything() const
    {
        juce::StringArray found;

        for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*",
                                                               juce::File::findFilesAndDirectories
                                                                 | juce::File::ignoreHiddenFiles,
                                                               juce::File::FollowSymlinks::no))
            found.add (item.getFile().getRelativePathFrom (folder));

        // Directory iteration has no fixed order, so the paths are sorted, with case taken into
        // account, to let tests compare them with a literal list.
        found.sort (false);
        return found;
    }

    juce::File folder;

    // A copy would delete the shared folder when destroyed, while the original was still using it.
    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

struct ProcessResult
{
    // Stays at -1 when the process does not start or does not finish in time, so comparing with 0
    // covers those failures as well.
    int exitCode = -1;
    juce::String output;
};

inline ProcessResult runPython (const juce::String& script, const juce::StringArray& arguments)
{
    juce::StringArray command { "python3", "-c", script };
    command.addArray (arguments);

    juce::ChildProcess process;
    ProcessResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // Output is drained before waiting, since a child that fills the pipe would otherwise block
    // and never exit. Error output is included, which puts Python's tracebacks into the failure
    // messages.
    result.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (60000))
        result.exitCode = (int) process.getExitCode();

    return result;
}

// A new value needs a key in the script's methods table and a branch where writeWithPython picks
// the name; without the branch it would be sent as "lzma".
enum class Method { stored, deflated, lzma };

struct PythonEntry
{
    juce::String name;
    juce::MemoryBlock data;
    Method method = Method::stored;
};

/** Every Python-written entry carries this local time. */
inline juce::Time pythonEntryTime()
{
    // juce::Time counts months from 0, so 5 is June and matches the 6 in the Python script. The
    // even seconds survive the format's two-second steps.
    return juce::Time (2021, 5, 15, 10, 20, 30, 0, true);
}

/** Writes the entries with Python's zipfile, names exactly as given. */
inline void writeWithPython (const juce::File& archive, const std::vector<PythonEntry>& entries)
{
    // After the archive path the script takes arguments in threes: name, prefixed hex data,
    // method. It steps through them by 3, so the loop below must add exactly three for each entry.
    const juce::String script =
        "import sys, zipfile\n"
        "methods = {'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED, 'lzma': zipfile.ZIP_LZMA}\n"
        "args = sys.argv[2:]\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for i in range(0, len(args), 3):\n"
        "        info = zipfile.ZipInfo(args[i], date_time=(2021, 6, 15, 10, 20, 30))\n"
        "        info.compress_type = methods[args[i + 2]]\n"
        "        z.writestr(info, bytes.fromhex(args[i + 1][1:]))\n";

    juce::StringArray arguments { archive.getFullPathName() };

    for (const auto& entry : entries)
    {
        // An entry without data becomes just "x"; the script cuts off the first character and
        // decodes the empty rest to no bytes.
        arguments.add (entry.name);
        // Prefixed: the process launcher drops empty arguments.
        arguments.add ("x" + juce::String::toHexString (entry.data.getData(), (int) entry.data.getSize(), 0));
        arguments.add (entry.method == Method::stored ? "stored" : entry.method == Method::deflated ? "deflated" : "lzma");
    }

    // ASSERT_EQ returns only from this function, which must therefore be void; the calling test
    // itself keeps running.
    const auto result = runPython (script, arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
}

// The length comes from strlen, so the terminator is left out and text with an embedded zero would
// be cut short there.
inline juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

/** Deterministic filler that does not compress to nothing. */
inline juce::MemoryBlock patternBytes (size_t size, int seed)
{
    // The same size and seed give the same bytes on each run, so a failure can be repeated.
    juce::MemoryBlock block (size);
    juce::Random random (seed);

    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);

    return block;
}

inline juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The offset is not checked, so callers must keep offset + 4 within the block. The bytes 50 4b 03
// 04 give 0x04034b50.
inline uint32_t read32 (const juce::MemoryBlock& bytes, size_t offset)
{
    uint32_t value = 0;

    for (size_t i = 0; i < 4; ++i)
        value |= (uint32_t) (uint8_t) bytes[offset + i] << (8 * i);

    return value;
}

inline uint16_t read16 (const juce::MemoryBlock& bytes, size_t offset)
{
    // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended and setting the
    // upper bits.
    return (uint16_t) ((uint8_t) bytes[offset] | ((uint8_t) bytes[offset + 1] << 8));
}

// Overwrites in place and never grows the block, so the field must already exist. The value 3
// becomes the bytes 03 00.
inline void write16 (juce::MemoryBlock& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = (char) (value & 0xff);
    bytes[offset + 1] = (char) (value >> 8);
}

inline void write32 (juce::MemoryBlock& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (char) ((value >> (8 * i)) & 0xff);
}

inline void write64 (juce::MemoryBlock& bytes, size_t offset, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        bytes[offset + i] = (char) ((value >> (8 * i)) & 0xff);
}

/** Offsets of every occurrence of a four-byte little-endian signature. */
inline std::vector<size_t> findSignature (const juce::MemoryBlock& bytes, uint32_t signature)
{
    std::vector<size_t> found;

    // Written as i + 4 <= size because size - 4 would wrap around for blocks shorter than four
    // bytes. Each offset is tried, so matches inside entry data are reported too.
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (read32 (bytes, i) == signature)
            found.push_back (i);

    return found;
}

// Each signature starts with the bytes "PK" in the file; the values look reversed because they are
// read as little-endian numbers.
constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr uint32_t directoryRecordSignature = 0x02014b50;
constexpr uint32_t endRecordSignature = 0x06054b50;
constexpr uint32_t zip64EndRecordSignature = 0x06064b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;

} // namespace ziptest
