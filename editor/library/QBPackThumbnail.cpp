/*
 * Lays out and paints a pack's thumbnail on top of what its base class does, and takes presets
 * dropped on it. The thumbnail holds the pack's index, not the pack: the name is read from the
 * library at each paint, while the icon source is fetched once at construction and later replaced
 * through setIconSource. Layout and painting run the base class's version first, then add the two
 * buttons, the name and the placeholder icon. A drag is judged by its first entry, then a drop is
 * handled entry by entry.
 */
#include "editor/library/QBPackThumbnail.h"

#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr int maxShownNameLength = 17;
constexpr int shortenedNameLength = 16;

// The menu button, compact: from 83 % to 98 % of the height; wide: 20 % high, 10 % above the
// text area's bottom.
constexpr float compactMenuTopPercent = 83.0f, compactMenuBottomPercent = 98.0f;
constexpr float wideMenuHeightPercent = 20.0f, wideMenuLiftPercent = 10.0f;
constexpr float menuTextHeightPercent = 85.0f;

// The edit button: a square of 17 % of the height plus 3 % around it, 3 % up and left of the
// picture.
constexpr float editSidePercent = 17.0f, editMarginPercent = 3.0f;
constexpr int editImageInsetPercent = 35;

constexpr float missingIconCornerPercent = 10.0f;   // % of the picture height
constexpr float missingIconInsetPercent = 23.0f;

const juce::String presetDragPrefix { "p" };

float percent (float value, float p) noexcept   { return value * p / 100.0f; }
} // namespace

const juce::String QBPackThumbnail::componentName { "pT" };

QBPackThumbnail::QBPackThumbnail (qbr::ViewportDragScroller* scroller, const juce::Image* shadowImage,
                                  QBLibraryManager& libraryManager, juce::uint16 index)
    : QBLibraryThumbnail (scroller, shadowImage, textHeightPercent), library (libraryManager), packIndex (index)
{
    setName (componentName);
    setComponentID (componentName);     // the editor's context menu skips it by its id

    menuButton.setButtonText ("...");
    menuButton.drawBackground = false;
    menuButton.textHeightPercent = menuTextHeightPercent;
    menuButton.textJustification = juce::Justification::centredTop;
    menuButton.textColour = juce::Colours::white;
    menuButton.textOnColour = QBUI::themeTextColour;    // dimmed while pressed
    menuButton.setClickingTogglesState (false);
    addAndMakeVisible (menuButton);

    editButton.setImages (QBImages::getDrawable ("edit_inactive"), nullptr, QBImages::getDrawable ("edit_active"));
    editButton.drawBackground = false;
    editButton.imageInsetPercent = editImageInsetPercent;
    addAndMakeVisible (editButton);

    if (isValidPack())
        setIconSource (library.getPacks()[packIndex]->icon.loader);
}

QBPackThumbnail::~QBPackThumbnail() = default;

bool QBPackThumbnail::isValidPack() const
{
    // packIndex is unsigned, so the upper bound is the whole range test. Lookups by index go
    // through it in case the library's list has become shorter than it was when this thumbnail was
    // made.
    return packIndex < library.getPacks().size();
}

void QBPackThumbnail::setIconSource (QBLibraryThumbnail::PictureProvider iconSource)
{
    // Stores the source and requests no repaint; packImageChanged asks for that itself after
    // calling this.
    pictureProvider = std::move (iconSource);
}

juce::String QBPackThumbnail::getShownName (const juce::String& packName)
{
    return packName.length() > maxShownNameLength ? packName.substring (0, shortenedNameLength) + ".." : packName;
}

//==============================================================================
void QBPackThumbnail::resized()
{
    QBLibraryThumbnail::resized();

    const auto h = (float) getHeight();
    // Rounded copy taken before the compact branch moves textArea's bottom edge; both branches
    // place the menu button from it.
    const auto text = textArea.toNearestInt();

    // At a height of 200 the compact button spans 166 to 196, and the text area is cut at the
    // button's centre, 181. The jmax keeps the bottom from rising above the text area's top, which
    // would give a negative height.
    if (isCompactLayout())
    {
        const auto top = percent (h, compactMenuTopPercent);
        menuButton.setBounds (juce::Rectangle<float> ((float) text.getX(), top, (float) text.getWidth(),
                                                      percent (h, compactMenuBottomPercent) - top).toNearestInt());
        textArea.setBottom (juce::jmax (textArea.getY(), (float) menuButton.getBounds().getCentreY()));
    }
    else
    {
        // At a height of 200 with the text area ending at 190, the button is 40 high and its
        // bottom sits 20 higher, so it spans 130 to 170. The jmin keeps it no taller than the text
        // area.
        const auto menuHeight = juce::jmin ((int) textArea.getHeight(), (int) percent (h, wideMenuHeightPercent));
        const auto bottom = (int) textArea.getBottom() - (int) percent (h, wideMenuLiftPercent);
        menuButton.setBounds (text.getX(), bottom - menuHeight, text.getWidth(), menuHeight);
    }

    // At a height of 200 the margin is 6 and the side 34 + 12 = 46, so the button starts 6 pixels
    // above and left of the picture.
    const auto margin = percent (h, editMarginPercent);
    const auto side = percent (h, editSidePercent) + 2.0f * margin;
    const auto picture = getPictureArea();
    editButton.setBounds (juce::Rectangle<float> (picture.getX() - margin, picture.getY() - margin, side, side).toNearestInt());
}

void QBPackThumbnail::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    QBLibraryThumbnail::paintButton (g, highlighted, down);

    // With no pack at this index, neither the name nor the placeholder is drawn over the base
    // class's painting.
    if (! isValidPack())
        return;

    paintName (g, getShownName (library.getPacks()[packIndex]->name));

    if (! picture.isValid())
        paintMissingIcon (g);
}

void QBPackThumbnail::paintMissingIcon (juce::Graphics& g) const
{
    const auto area = getPictureArea();
    g.setColour (QBUI::themeDeepColour);
    g.fillRoundedRectangle (area, percent (area.getHeight(), missingIconCornerPercent));

    // Insetting by 23 % of the height on each side leaves 54 of 100 pixels of height for the icon.
    // If the drawable is not found, the dark square stands alone.
    if (auto* icon = QBImages::getDrawable ("brindlex_icon_grey"))
        icon->drawWithin (g, area.reduced (percent (area.getHeight(), missingIconInsetPercent)),
                          juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
void QBPackThumbnail::mouseDown (const juce::MouseEvent& e)
{
    // The base class's handling may end with this component deleted, so no member is touched
    // afterwards until the pointer has been checked.
    const juce::Component::SafePointer<juce::Component> alive (this);
    QBLibraryThumbnail::mouseDown (e);

    // triggerClick posts the click instead of running it here, so the menu opens after this mouse
    // event has returned.
    if (alive != nullptr && e.mods.isRightButtonDown())
        menuButton.triggerClick();
}

//==============================================================================
bool QBPackThumbnail::isInterestedInDragSource (const SourceDetails& details)
{
    // The selected index is -1 when no pack is selected, which no unsigned packIndex equals, so
    // this refuses no thumbnail then.
    if ((int) packIndex == (int) library.getSelectedPackIndex())
        return false;

    // getArray returns null for a description that is not an array, which turns away drags of
    // other kinds. Only the first entry's prefix is tested.
    const auto* texts = details.description.getArray();
    return texts != nullptr && ! texts->isEmpty() && texts->getFirst().toString().startsWith (presetDragPrefix);
}

void QBPackThumbnail::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void QBPackThumbnail::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void QBPackThumbnail::itemDropped (const SourceDetails& details)
{
    if (const auto* texts = details.description.getArray())
    {
        for (const auto& text : *texts)
        {
            // Cuts off the one-character drag prefix: "p12" gives the reference "12", while "pI12"
            // gives "I12", which the test below leaves out.
            const auto reference = text.toString().substring (1);

            // Presets of imported packs stay where their pack put them.
            if (! reference.startsWithChar ('I') && isValidPack())
                library.addPresetToPack (reference, (juce::int16) packIndex);
        }
    }

    // One save after the loop covers the whole drop, however many presets it held.
    library.saveContent();
    // JUCE does not call itemDragExit after a drop, so the hover state has to be cleared here as
    // well.
    dragHover = false;
    repaint();
}
