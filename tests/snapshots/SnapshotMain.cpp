// The snapshot tool: renders every registered page, widget and resource sheet to a PNG file for
// a person to look at. Needs no display.
//
//     brindlex_snapshots [--out FOLDER] [--list] [NAME-PART ...]
//
// Writes FOLDER/<name>.png (FOLDER defaults to "snapshots") for every snapshot whose name
// contains one of the NAME-PARTs, or for all of them. Exits non-zero when a snapshot renders
// nothing or its file cannot be written.

#include "SnapshotRegistry.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <iostream>

namespace
{
bool isWanted (const juce::String& name, const juce::StringArray& parts)
{
    if (parts.isEmpty())
        return true;

    for (const auto& part : parts)
        if (name.contains (part))
            return true;

    return false;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

int run (const juce::StringArray& args)
{
    auto out = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    juce::StringArray parts;
    bool listOnly = false;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--out" && i + 1 < args.size())
            out = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--list")
            listOnly = true;
        else
            parts.add (args[i]);
    }

    int failures = 0, written = 0;

    for (const auto& snapshot : SnapshotRegistry::getInstance().getSnapshots())
    {
        if (! isWanted (snapshot.name, parts))
            continue;

        if (listOnly)
        {
            std::cout << snapshot.name << "\n";
            continue;
        }

        const auto image = snapshot.render();
        const auto file = out.getChildFile (snapshot.name + ".png");

        if (! image.isValid() || image.getWidth() < 8 || image.getHeight() < 8)
        {
            std::cerr << snapshot.name << ": rendered nothing\n";
            ++failures;
        }
        else if (! writePng (image, file))
        {
            std::cerr << snapshot.name << ": could not write " << file.getFullPathName() << "\n";
            ++failures;
        }
        else
        {
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
            ++written;
        }
    }

    if (! listOnly)
        std::cout << written << " snapshots written, " << failures << " failed\n";

    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Like the tests: no real home folder, no X server.
    const TemporaryHome home;
    setenv ("DISPLAY", "brindlex-snapshots-no-display", 1);

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = run (args);
        SnapshotRegistry::releaseProcessor();
    }

    return result;
}
