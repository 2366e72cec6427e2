// Build-time tool: renders SVG pictures to opaque RGB PNG files of exact pixel sizes, with the
// same SVG renderer that draws the icons in the editor.
//
//     brindlex_rasterise_svg IN.svg OUT.png WIDTH HEIGHT [IN.svg OUT.png WIDTH HEIGHT ...]
//
// The picture is stretched to fill the whole image. Exits non-zero when a file cannot be read,
// parsed or written.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool rasterise (const juce::File& source, const juce::File& target, int width, int height)
{
    const auto svg = juce::XmlDocument::parse (source);

    if (svg == nullptr)
    {
        std::cerr << "not an XML file: " << source.getFullPathName() << "\n";
        return false;
    }

    const auto drawable = juce::Drawable::createFromSVG (*svg);

    if (drawable == nullptr)
    {
        std::cerr << "not an SVG picture: " << source.getFullPathName() << "\n";
        return false;
    }

    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    // Written beside the target and moved over it, so an interrupted build leaves no half file.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;

        const auto written = out.openedOk() && png.writeImageToStream (image, out);
        out.flush();

        if (! written || out.getStatus().failed())
        {
            std::cerr << "could not write " << target.getFullPathName() << "\n";
            return false;
        }
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5 || (argc - 1) % 4 != 0)
    {
        std::cerr << "usage: " << argv[0] << " IN.svg OUT.png WIDTH HEIGHT [...]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    for (int i = 1; i < argc; i += 4)
    {
        const auto width = juce::String (argv[i + 2]).getIntValue();
        const auto height = juce::String (argv[i + 3]).getIntValue();

        if (width <= 0 || height <= 0)
        {
            std::cerr << "bad size for " << argv[i] << "\n";
            return 2;
        }

        const auto cwd = juce::File::getCurrentWorkingDirectory();

        if (! rasterise (cwd.getChildFile (argv[i]), cwd.getChildFile (argv[i + 1]), width, height))
            return 1;
    }

    return 0;
}
