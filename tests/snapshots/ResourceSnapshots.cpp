// Sheets of the embedded resources: every icon at the sizes the editor uses, the pictures, a
// text sample of each face, and the drop shadows with their owners' settings.

#include "SnapshotRegistry.h"

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

#include <map>

namespace
{
// The editor's background and text colours.
const juce::Colour background (0xff25252f);
// Fills the cells that the icons are drawn on.
const juce::Colour deep (0xff1c1c23);
// Fills the panels of the shadow sheet; it is lighter than the background, so the panel stands out
// from its shadow.
const juce::Colour raised (0xff434153);
const juce::Colour text (0xff9395aa);

// Only the drawable's own type counts: a vector drawing that holds an image somewhere inside is
// still an icon.
bool isPicture (const juce::Drawable& drawable)
{
    return dynamic_cast<const juce::DrawableImage*> (&drawable) != nullptr;
}

/** The icons in name order (case ignored), without the pictures. */
std::vector<std::pair<juce::String, juce::Drawable*>> icons (const QBImages& images)
{
    // The pointers are borrowed from `images`, so the caller must keep that object alive for as
    // long as it uses the list.
    std::vector<std::pair<juce::String, juce::Drawable*>> list;

    for (const auto& [name, drawable] : images.getAll())
        if (drawable != nullptr && ! isPicture (*drawable))
            list.emplace_back (name, drawable.get());

    std::sort (list.begin(), list.end(), [] (const auto& a, const auto& b) { return a.first.compareIgnoreCase (b.first) < 0; });
    return list;
}

// This placement keeps the icon's proportions and centres it, scaling up or down to fit: an icon
// twice as wide as high fills 48 x 24 of a 48 x 48 area.
void drawIcon (juce::Graphics& g, const juce::Drawable& icon, juce::Rectangle<float> area)
{
    icon.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

/** Each icon at 48, 24 and 16 pixels over its name, on the editor's background. */
juce::Image iconSheet()
{
    // Holding the shared pointer keeps the drawables in `list` alive until the sheet is drawn.
    const auto images = QBImages::getOrCreate();
    const auto list = icons (*images);

    constexpr int columns = 8, cellWidth = 150, cellHeight = 92;
    // Rounds up so that a part-filled last row gets its space: 17 icons give (17 + 7) / 8 = 3
    // rows.
    const int rows = ((int) list.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, rows * cellHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (background);

    for (size_t i = 0; i < list.size(); ++i)
    {
        // Fills row by row: icon 10 is in column 2 of row 1, at (300, 92). Taking 3 pixels off
        // each side leaves a cell of 144 x 86 and a 6-pixel gap to its neighbours.
        const auto cell = juce::Rectangle<int> ((int) (i % columns) * cellWidth, (int) (i / columns) * cellHeight,
                                                cellWidth, cellHeight).reduced (3);
        g.setColour (deep);
        g.fillRoundedRectangle (cell.toFloat(), 6.0f);

        const auto x = (float) cell.getX(), y = (float) cell.getY();
        // The three offsets put every size on one centre line, 34 pixels below the cell's top: 10
        // + 24, 22 + 12 and 26 + 8.
        drawIcon (g, *list[i].second, { x + 14.0f, y + 10.0f, 48.0f, 48.0f });
        drawIcon (g, *list[i].second, { x + 76.0f, y + 22.0f, 24.0f, 24.0f });
        drawIcon (g, *list[i].second, { x + 112.0f, y + 26.0f, 16.0f, 16.0f });

        g.setColour (text);
        g.setFont (QBFonts::getRegularFont (11.0f, 0.0f));
        // The name gets the lowest 22 pixels of the cell, on one line that may be squeezed to 80 %
        // of its width before it is cut short.
        g.drawFittedText (list[i].first, cell.withTrimmedTop (64).reduced (4, 0), juce::Justification::centred, 1, 0.8f);
    }

    return sheet;
}

/** The icons that come in states, each pair side by side at the size of a toolbar button, to
    compare their states. */
juce::Image iconStates()
{
    const auto images = QBImages::getOrCreate();
    // The map keeps the families sorted by name, and the members of each stay in the order that
    // icons() gives them.
    std::map<juce::String, std::vector<std::pair<juce::String, juce::Drawable*>>> families;

    for (const auto& [name, drawable] : icons (*images))
    {
        auto family = name;

        // Each ending is tested against the full name, not the shortened one, so at most one
        // ending comes off: "a_off_hover" joins the family "a_off". Case counts, hence both "_off"
        // and "_Off". A name with none of these endings is its own family, so "a" shares a cell
        // with "a_on".
        for (const auto* suffix : { "_off", "_on", "_Off", "_On", "_disable", "_active", "_inactive", "_down",
                                    "_hover", "_gray", "_white" })
            if (name.endsWith (suffix))
                family = name.dropLastCharacters ((int) strlen (suffix));

        families[family].emplace_back (name, drawable);
    }

    constexpr int columns = 4, cellWidth = 256, cellHeight = 56;
    const int rows = ((int) families.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, rows * cellHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (background);

    int index = 0;

    for (const auto& [family, members] : families)
    {
        auto cell = juce::Rectangle<int> ((index % columns) * cellWidth, (index / columns) * cellHeight,
                                          cellWidth, cellHeight).reduced (3);
        ++index;
        g.setColour (deep);
        g.fillRoundedRectangle (cell.toFloat(), 6.0f);
        cell.reduce (8, 8);

        // Each member takes a 34-pixel slot off the left of the cell, and the label gets what
        // remains. From the 234 pixels inside the cell, a pair leaves 166, or 158 after the
        // label's margin.
        for (const auto& member : members)
            drawIcon (g, *member.second, cell.removeFromLeft (34).withSizeKeepingCentre (32, 32).toFloat());

        g.setColour (text);
        g.setFont (QBFonts::getMediumFont (12.0f, 0.0f));
        g.drawFittedText (family, cell.withTrimmedLeft (8), juce::Justification::centredLeft, 1, 0.8f);
    }

    return sheet;
}

/** The category thumbnails at their own sizes and the default cover scaled down. */
juce::Image pictureSheet()
{
    const auto images = QBImages::getOrCreate();
    std::vector<std::pair<juce::String, juce::Image>> categories;
    juce::Image cover;

    for (const auto& [name, drawable] : images->getAll())
    {
        // The cast gives null for a vector icon and for an empty entry alike, so both are passed
        // over.
        if (auto* picture = dynamic_cast<juce::DrawableImage*> (drawable.get()))
        {
            // The cover is kept apart from the categories because it is scaled to fit its own area
            // below the grid.
            if (name == "Brindlex_INIT")
                cover = picture->getImage();
            else
                categories.emplace_back (name, picture->getImage());
        }
    }

    std::sort (categories.begin(), categories.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    constexpr int columns = 5, cell = 320, label = 28;
    const int rows = ((int) categories.size() + columns - 1) / columns;
    const int coverHeight = 600;
    // Below the rows of 348 pixels each come the cover's 600 and 40 more, split into 20 above it
    // and 20 below.
    juce::Image sheet (juce::Image::RGB, columns * cell, rows * (cell + label) + coverHeight + 40, true);
    juce::Graphics g (sheet);
    g.fillAll (background);
    g.setFont (QBFonts::getSemiBoldFont (14.0f, 0.1f));

    for (size_t i = 0; i < categories.size(); ++i)
    {
        const auto area = juce::Rectangle<int> ((int) (i % columns) * cell, (int) (i / columns) * (cell + label), cell, cell + label);
        const auto& image = categories[i].second;
        // Drawn unscaled, centred across the cell and within a band 300 pixels high that starts 10
        // below its top. A picture 280 high therefore starts at 10 + 10 = 20.
        g.drawImageAt (image, area.getCentreX() - image.getWidth() / 2, area.getY() + 10 + (300 - image.getHeight()) / 2);
        g.setColour (text);
        // Keeps what follows the prefix, so "Sounds_Menu_Bass" is labelled "Bass". A name without
        // the prefix gives an empty label.
        g.drawText (categories[i].first.fromFirstOccurrenceOf ("Sounds_Menu_", false, false),
                    area.withTop (area.getBottom() - label - 4), juce::Justification::centred);
    }

    const auto coverArea = juce::Rectangle<int> (0, rows * (cell + label) + 20, sheet.getWidth(), coverHeight).reduced (20, 0);
    g.drawImageWithin (cover, coverArea.getX(), coverArea.getY(), coverArea.getWidth(), coverArea.getHeight(),
                       juce::RectanglePlacement::centred);
    return sheet;
}

/** Each face at the sizes the editor uses, scaled as the settings' font size asks. */
juce::Image fontSample()
{
    // The four font functions share one signature, so the loop can call each through a plain
    // function pointer.
    struct Face { const char* name; juce::Font (*make) (float, float); };
    const Face faces[] { { "Inter Light", QBFonts::getLightFont }, { "Inter Regular", QBFonts::getRegularFont },
                         { "Inter Medium", QBFonts::getMediumFont }, { "Inter SemiBold", QBFonts::getSemiBoldFont } };
    const float sizes[] { 10.0f, 12.0f, 14.0f, 18.0f, 24.0f };
    const juce::String sample ("Brindlex 1.2.1 - Layer 1  DELAY  Drums & Perc  The quick brown fox jumps over the lazy dog  0123456789");

    // The 4 and the 5 stand for the number of faces and of sizes and must change with those
    // arrays. Each face takes 30 + 5 x 34 = 200 pixels, so the sheet is 820 high.
    juce::Image image (juce::Image::RGB, 1400, 4 * (30 + 5 * 34) + 20, true);
    juce::Graphics g (image);
    g.fillAll (background);
    int y = 14;

    for (const auto& face : faces)
    {
        g.setColour (juce::Colours::white);
        g.setFont (face.make (16.0f, 0.1f));
        g.drawText (face.name, 20, y, 600, 24, juce::Justification::centredLeft);
        y += 30;

        for (const auto size : sizes)
        {
            g.setColour (text);
            // The font is part of the graphics state, so every line switches to the small label
            // font and back to the face on show.
            g.setFont (QBFonts::getRegularFont (11.0f, 0.0f));
            g.drawText (juce::String (size, 0) + " px", 20, y, 60, 30, juce::Justification::centredLeft);
            g.setFont (face.make (size, 0.1f));
            g.drawText (sample, 80, y, image.getWidth() - 100, 30, juce::Justification::centredLeft);
            y += 34;
        }
    }

    return image;
}

/** A panel under each owner's shadow settings (alpha of 255, radius). */
juce::Image shadowSample()
{
    const std::pair<int, int> settings[] { { 64, 15 }, { 64, 10 }, { 64, 18 }, { 128, 5 }, { 102, 8 }, { 26, 15 } };
    // The 6 here and in the loop is the number of settings; a new entry needs both changed.
    juce::Image image (juce::Image::RGB, 6 * 180, 220, true);
    juce::Graphics g (image);
    g.fillAll (background);

    for (int i = 0; i < 6; ++i)
    {
        const auto [alpha, radius] = settings[i];
        // The cast picks the overload of withAlpha that takes 0 to 255, so 64 is about a quarter
        // opaque. The overload for float expects 0 to 1.
        QBCachedDropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) alpha), radius, {});
        juce::Path panel;
        // A panel of 120 in a slot of 180 has 30 pixels free on either side, more than the largest
        // radius of 18.
        panel.addRoundedRectangle ((float) (i * 180 + 30), 40.0f, 120.0f, 120.0f, 8.0f);
        // The shadow has to be drawn first, so that the panel covers its inner part.
        shadow.drawForPath (g, panel);
        g.setColour (raised);
        g.fillPath (panel);
        g.setColour (text);
        g.setFont (QBFonts::getMediumFont (12.0f, 0.1f));
        g.drawText (juce::String (alpha) + " / " + juce::String (radius), i * 180, 180, 180, 24, juce::Justification::centred);
    }

    return image;
}
} // namespace

BRINDLEX_SNAPSHOT ("resources/icons", iconSheet);
BRINDLEX_SNAPSHOT ("resources/icon_states", iconStates);
BRINDLEX_SNAPSHOT ("resources/pictures", pictureSheet);
BRINDLEX_SNAPSHOT ("resources/fonts", fontSample);
BRINDLEX_SNAPSHOT ("resources/shadows", shadowSample);
