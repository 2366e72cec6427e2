#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <set>

/**
    One picture of a pack: the bare name of its file in the library's image cache folder, and a
    loader that returns the picture at a requested size. Both are empty when there is no picture;
    the loader is set only together with a name. Copied freely; the loader keeps the file's full
    path.
*/
struct QBLibraryPackImage
{
    using Loader = std::function<juce::Image (int width, int height)>;

    juce::String fileName;
    Loader loader;

    bool isEmpty() const noexcept   { return fileName.isEmpty(); }

};

/**
    Which pack record this is, for work that finishes later (a picture job) and must find its
    pack again by something other than its place in the list. A new record, and a copy made
    from one, gets a number never used before; assigning one record over another keeps the
    target's number, so writing a working copy back over its pack keeps the pack's identity.
    Any thread.
*/
class QBLibraryPackIdentity
{
public:
    QBLibraryPackIdentity() noexcept : value (next()) {}
    QBLibraryPackIdentity (const QBLibraryPackIdentity&) noexcept : value (next()) {}
    QBLibraryPackIdentity& operator= (const QBLibraryPackIdentity&) noexcept     { return *this; }

    juce::uint64 get() const noexcept   { return value; }

private:
    static juce::uint64 next() noexcept;

    juce::uint64 value;
};

/**
    A pack: a named set of presets with its own look (icon, cover, four layer colours, the
    gradient over the cover, the button colour and the panel opacity). The same attribute set is
    stored on the library file's "Pack" elements and on a pack archive's description.

    A plain record without a lock: the library manager owns it and guards the pack list and the
    preset sets with its own lock; it is read and written on the message thread.
*/
struct QBLibraryPack
{
    static constexpr std::array<juce::uint32, 4> defaultLayerColours { 0xFFFF6370, 0xFFFFB46B, 0xFF70CF97, 0xFF6561FC };
    static constexpr juce::uint32 defaultGradientTop = 0xFF434153;
    static constexpr juce::uint32 defaultGradientBottom = 0xFF32313E;
    static constexpr juce::uint32 defaultButtonBackground = 0xFF25252F;
    static constexpr float defaultPanelAlpha = 1.0f;

    /** A new pack: default colours, no pictures, the user's login name as its author. */
    QBLibraryPack();

    /** Sets the pack attributes on an element the caller has made and named, replacing any of
        the same names; adds no children. */
    void saveToXml (juce::XmlElement& element) const;

    /** Reads the pack attributes; a missing colour reads 0 and a missing opacity 0.0. The
        pictures are bound to files in `imageFolder` only when that folder exists; a picture
        whose file is not there is left out. Reading never fails. */
    void loadFromXml (const juce::XmlElement* element, const juce::File& imageFolder);

    /** The colour as stored: lower-case hexadecimal digits without leading zeros. */
    static juce::String colourToText (juce::uint32 argb);

    /** A stored colour: every hexadecimal digit shifts the value in, anything else is skipped,
        so only the last eight digits count. */
    static juce::uint32 colourFromText (const juce::String& text);

    juce::String name;
    juce::String author;
    juce::String description;
    juce::String sampleFolder;              // the pack's folder in "Imported Samples"
    std::set<juce::String> presets;         // preset references, in the framework's string order
    QBLibraryPackImage icon;
    QBLibraryPackImage cover;
    QBLibraryPackImage blurredCover;        // always bound to the cover's file
    std::array<juce::uint32, 4> layerColours = defaultLayerColours;
    juce::uint32 gradientTop = defaultGradientTop;
    juce::uint32 gradientBottom = defaultGradientBottom;
    juce::uint32 buttonBackground = defaultButtonBackground;
    float panelAlpha = defaultPanelAlpha;
    QBLibraryPackIdentity identity;

private:
    void bindImages (const juce::XmlElement& element, const juce::File& imageFolder);
};
