// The editor's overlays for picking: the arpeggiator pattern popup and the group popup over a
// 1024 x 768 editor, and the tag selector in its single and multiple choice.

#include "SnapshotRegistry.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBArpPatternPopupMenu.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBGroupPopupMenu.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "engine/performance/QBArpsManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
/** A 1024 x 768 stand-in for the editor's pages, with the button a popup opens from. */
struct PageBehind : juce::Component
{
    // Components placed on the page inherit this look, since JUCE searches the parents for one.
    PageBehind()
    {
        setOpaque (true);
        setLookAndFeel (&lookAndFeel);
        setSize (1024, 768);
        addAndMakeVisible (anchor);
    }

    // The look is a member and is destroyed after this body, so the component must let go of it
    // first.
    ~PageBehind() override      { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (QBUI::themeBackgroundColour);
        g.setColour (QBUI::themeDeepColour);
        g.fillRoundedRectangle (5.0f, 5.0f, 1014.0f, 482.0f, 8.0f);

        for (int layer = 0; layer < 4; ++layer)
        {
            g.setColour (QBUI::themeDeepColour);
            // The four panels repeat every 253.5 px and are 247.5 wide, which leaves gaps of 6:
            // the first starts at 8, the last at 768.5.
            g.fillRoundedRectangle (5.0f + (float) layer * 253.5f + 3.0f, 492.0f, 247.5f, 271.0f, 8.0f);
        }

        // The anchor is a plain component that draws nothing, so the page paints the button in its
        // place.
        g.setColour (QBUI::themeRaisedColour);
        g.fillRoundedRectangle (anchor.getBounds().toFloat(), 4.0f);
        g.setColour (juce::Colours::white);
        g.setFont (QBFonts::getMediumFont (12.0f, 0.1f));
        g.drawText (anchorText, anchor.getBounds(), juce::Justification::centred);
    }

    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    juce::Component anchor;
    juce::String anchorText;
};

// The two patterns are added to the shared instrument for the picture and removed again at the
// end.
juce::Image patternPopup (bool scrolledToTheEnd)
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& arps = manager.getArpsManager();

    for (auto name : { "Evening Walk", "Night Steps" })
        arps.savePattern (name);

    // The loaded pattern is either the last in the list or the third, so the list must hold at
    // least three.
    arps.loadPattern (scrolledToTheEnd ? arps.getPatterns().back().name : arps.getPatterns()[2].name);

    PageBehind page;
    page.anchor.setBounds (560, 60, 240, 30);
    page.anchorText = arps.getLoadedPattern (arps.getCurrentArpEngine());
    QBArpPatternPopupMenu popup (manager);
    // Added without being made visible; the call to the arpeggiator manager below opens it.
    page.addChildComponent (popup);
    popup.setBounds (page.getLocalBounds());
    arps.setShowPatternsPopup (true, &page.anchor);

    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    // The manager was given the anchor's address, so the popup is closed while the page still
    // exists.
    arps.setShowPatternsPopup (false, nullptr);

    for (auto name : { "Evening Walk", "Night Steps" })
        arps.removePattern (name);

    return image;
}

// A count above the 13 names is cut to 13, and 0 gives the popup without groups made here.
juce::Image groupPopup (int numGroups)
{
    auto& groups = SnapshotRegistry::getProcessor().getManager().getLibraryManager().getGroupManager();
    const juce::StringArray names { "Bass Line", "Bright Keys", "Dusty Drums", "Felt Piano Layers", "Glass Pad",
                                    "Low Strings", "Night Choir", "Plucked Bells", "Soft Brass", "Tape Guitar",
                                    "Warm Pad", "Wide Synth", "Wind Ensemble" };
    juce::StringArray made;

    for (int i = 0; i < juce::jmin (numGroups, names.size()); ++i)
        if (groups.saveGroupWithName ("G" + names[i], 3))
            made.add ("G" + names[i]);

    // With five or more groups, the fifth is set for layer 0: "GGlass Pad", which the button shows
    // as "Glass Pad" once the leading letter is dropped.
    if (made.size() > 4)
        groups.setGroupName (made[4], 0, false);

    PageBehind page;
    page.anchor.setBounds (18, 500, 220, 28);
    page.anchorText = groups.getGroupName (0).substring (1);
    QBGroupPopupMenu popup (SnapshotRegistry::getProcessor().getManager());
    page.addAndMakeVisible (popup);
    popup.setBounds (page.getLocalBounds());

    // As the editor opens it for layer 1.
    popup.layer = 0;
    // The layer and anchor are set before the list is prepared, and the layout is worked out last,
    // when the list has its content.
    popup.anchor = &page.anchor;
    popup.list->prepareToShow();
    popup.resized();

    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);

    for (const auto& name : made)
        groups.removeGroup (name);

    return image;
}

juce::Image tagSelector (bool single)
{
    PageBehind page;
    QBTagSelectorPanel panel;
    page.addChildComponent (panel);
    panel.setBounds (page.getLocalBounds());

    // The callbacks are empty because nothing is picked here. The single choice starts on 128 + 5
    // = 133, the multiple one on three tags.
    if (single)
        panel.showSingle (128 + 5, [] (juce::uint8) {});
    else
        panel.showMultiple ({ 17, 38, 60 }, [] (const QBTagSelectorPanel::Tags&) {});

    return page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
}
} // namespace

BRINDLEX_SNAPSHOT ("menus/pattern_popup", [] { return patternPopup (false); });
BRINDLEX_SNAPSHOT ("menus/pattern_popup_scrolled", [] { return patternPopup (true); });
// 13 uses the whole list of names; the next sheet makes no groups at all.
BRINDLEX_SNAPSHOT ("menus/group_popup", [] { return groupPopup (13); });
BRINDLEX_SNAPSHOT ("menus/group_popup_empty", [] { return groupPopup (0); });
BRINDLEX_SNAPSHOT ("menus/tag_selector_single", [] { return tagSelector (true); });
BRINDLEX_SNAPSHOT ("menus/tag_selector_multiple", [] { return tagSelector (false); });
