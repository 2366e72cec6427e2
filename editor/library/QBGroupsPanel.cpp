#include "editor/library/QBGroupsPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

#include <limits>

namespace
{
// The box in the palette's deepest colour, its outline the quiet text colour at half alpha.
constexpr juce::uint8 outlineAlpha = 128, shadowAlpha = 64;
constexpr int shadowRadius = 10;

// The box: 90 % by 80 % of the panel, corners of 7 pixels, an outline of a quarter pixel.
constexpr float boxWidthShare = 0.9f, boxHeightShare = 0.8f;
constexpr float boxCorner = 7.0f, outlineThickness = 0.25f;

// The shadow is drawn around the box grown by 0.1 % of the height; its middle 90 % is never
// painted, since the box covers it.
constexpr float shadowGrowPercent = 0.1f, shadowHoleShare = 0.9f;

// Layout, in % of the box width (bw) or height (bh) unless noted.
constexpr float listWidthCutPercent = 6.1f;         // of bw: room for the scroll bar
constexpr float marginPercent = 2.4f;               // of bw
constexpr float viewportTopPercent = 15.7f;         // of bh, from the panel's top
constexpr float viewportInsetPercent = 7.44f;       // of bh, at the top and the bottom
constexpr float viewportCutPercent = 2.7f;          // of bh
constexpr float buttonsTopPercent = 83.4f;          // of the panel's height
constexpr float buttonHeightPercent = 4.9f;         // of bh
constexpr float buttonGapPercent = 0.3f;            // of bw
constexpr float buttonStepPercent = 16.6f;          // of the viewport's width
constexpr int scrollBarThickness = 12;

// The group buttons: five a row, each 4.2 % of the list's width high.
constexpr float groupWidthShare = 0.2f, groupHeightShare = 0.042f;
constexpr int groupRadioGroup = 32;
constexpr float groupInsetPercent = 6.5f;
constexpr float textHeightPercent = 32.0f;

const char* const actionTexts[] { "CREATE NEW", "REMOVE", "IMPORT", "EXPORT", "DUPLICATE", "CLOSE" };

int percentOf (int length, float percent) noexcept     { return (int) ((float) length * percent / 100.0f); }

void styleButtonText (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setComponentID (QBGroupsPanel::areaID);
    button.textHeightPercent = textHeightPercent;
    button.textColour = QBUI::themeTextColour;
    button.textOnColour = juce::Colours::white;
}
} // namespace

//==============================================================================
QBGroupsPanel::ListOfGroups::ListOfGroups (QBGroupsPanel& owner)
    : panel (owner)
{
}

QBGroupsPanel::ListOfGroups::~ListOfGroups() = default;

void QBGroupsPanel::ListOfGroups::prepareToShow()
{
    buttons.clear();

    const auto entries = panel.groups->getGroupList();
    const auto layerGroup = panel.getLayerGroup();
    buttons.reserve (entries.size());

    for (const auto& entry : entries)
    {
        auto button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        styleButtonText (*button, entry.substring (1));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (groupRadioGroup);
        button->setToggleState (entry == layerGroup, juce::dontSendNotification);
        button->marginXPercent = button->marginYPercent = groupInsetPercent;
        button->fillOnColour = QBUI::themeRaisedColour;
        button->fillPressedColour = juce::Colours::transparentBlack;

        // A click always leaves the clicked button on, so it loads again when it already was;
        // the button it turns off hears a click too, and loads nothing.
        button->onClick = [this, reference = entry, clicked = button.get()]
        {
            if (clicked->getToggleState())
                panel.loadGroup (reference);
        };

        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    resized();
}

void QBGroupsPanel::ListOfGroups::resized()
{
    const auto width = (float) getWidth();

    juce::FlexBox flex;
    flex.flexWrap = juce::FlexBox::Wrap::wrap;
    flex.alignContent = juce::FlexBox::AlignContent::flexStart;
    flex.alignItems = juce::FlexBox::AlignItems::stretch;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto& button : buttons)
        flex.items.add (juce::FlexItem (*button).withMinWidth (width * groupWidthShare).withMaxWidth (width * groupWidthShare)
                                                .withMinHeight (width * groupHeightShare).withMaxHeight (width * groupHeightShare));

    flex.performLayout (getLocalBounds().toFloat());
}

int QBGroupsPanel::ListOfGroups::getRowsHeight() const
{
    // The rows the layout formed (the fifth button of a row may wrap by rounding), each as
    // high as the first button.
    if (buttons.empty())
        return 0;

    int rows = 0, lastTop = std::numeric_limits<int>::min();

    for (const auto& button : buttons)
    {
        if (button->getY() != lastTop)
            ++rows;

        lastTop = button->getY();
    }

    return rows * buttons.front()->getHeight();
}

//==============================================================================
QBGroupsPanel::QBGroupsPanel (QBManager& owner)
    : manager (owner),
      groups (&owner.getLibraryManager().getGroupManager()),
      shadow (juce::Colours::black.withAlpha (shadowAlpha), shadowRadius, {}),
      lastFolder (owner.getDesktopFolder())
{
    setOpaque (false);

    // Only the children take clicks: a press on the panel's own area reaches what lies beneath.
    setInterceptsMouseClicks (false, true);

    list = std::make_unique<ListOfGroups> (*this);
    addAndMakeVisible (*list);

    viewport = std::make_unique<juce::Viewport>();
    viewport->setViewedComponent (list.get(), false);
    viewport->setScrollBarsShown (true, false, true, false);
    viewport->setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (*viewport);

    createActionButtons();
    groups->addListener (this);
}

QBGroupsPanel::~QBGroupsPanel()
{
    groups->removeListener (this);
}

void QBGroupsPanel::createActionButtons()
{
    for (int i = 0; i < numActions; ++i)
    {
        auto& button = actionButtons[(size_t) i];
        button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        styleButtonText (*button, actionTexts[i]);
        button->marginXPercent = button->marginYPercent = 0.0f;
        button->fillPressedColour = QBUI::themeRaisedColour;
        addAndMakeVisible (*button);
    }

    actionButtons[close]->onClick = [this] { groups->setShowGroupPopupForSoundEditor (false); };
    actionButtons[createNew]->onClick = [this] { createNewGroup(); };
    actionButtons[remove]->onClick = [this] { askToRemoveGroup(); };
    actionButtons[import]->onClick = [this] { chooseGroupToImport(); };
    actionButtons[exportGroup]->onClick = [this] { chooseExportTarget(); };
    actionButtons[duplicate]->onClick = [this] { duplicateGroup(); };
}

//==============================================================================
juce::uint8 QBGroupsPanel::getLayer() const
{
    return (juce::uint8) juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer());
}

juce::String QBGroupsPanel::getLayerGroup() const
{
    return groups->getGroupName (getLayer());
}

void QBGroupsPanel::loadGroup (const juce::String& reference)
{
    groups->loadGroupWithName (reference, getLayer());
}

void QBGroupsPanel::createNewGroup()
{
    groups->setCreateGroupActive (true, getLayer(), true);
}

void QBGroupsPanel::askToRemoveGroup()
{
    const auto reference = getLayerGroup();

    if (reference.isEmpty())
        return;

    // The answer removes the group the question named: a load meanwhile may have given the
    // layer another one, which stays.
    manager.getPopupController().addPopupMessage (QBPopupType::confirmDeleteGroup, reference.substring (1),
        [groupManager = groups, reference, alive = manager.getLibraryManager().getAliveToken()] (int result)
        {
            if (result == QBPopupController::resultYes && ! alive.expired() && groupManager->isGroupListed (reference))
                groupManager->removeGroup (reference);
        });
}

void QBGroupsPanel::duplicateGroup()
{
    if (getLayerGroup().isNotEmpty())
        groups->duplicateCurrentGroup (getLayer());
}

void QBGroupsPanel::chooseGroupToImport()
{
    QBFileChooser::Request request;
    request.title = "Import group..";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (lastFolder);
    request.filePatterns = juce::String ("*") + archiveExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.parent = this;

    fileChooser.launch (request, [safeThis = juce::Component::SafePointer<QBGroupsPanel> (this)] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty() || ! chosen.isLocalFile())
            return;

        const auto file = chosen.getLocalFile();

        if (file.isDirectory())
            return;

        safeThis->lastFolder = file.getParentDirectory();
        safeThis->groups->importGroup (chosen, safeThis->getLayer());
    });
}

void QBGroupsPanel::chooseExportTarget()
{
    const auto layer = getLayer();

    if (manager.getLayer (layer).getSamplerEngine().getSounds().getNumSounds() == 0)
        return;

    // The group's name as a file name of its own: no name can lead out of the chosen folder.
    const auto fileName = juce::File::createLegalFileName (getLayerGroup().substring (1) + archiveExtension);
    const auto folder = QBFileChooser::existingFolderOrNone (lastFolder);

    QBFileChooser::Request request;
    request.title = "Please select a location...";
    request.initialFileOrDirectory = folder != juce::File() ? folder.getChildFile (fileName) : juce::File();
    request.filePatterns = juce::String ("*") + archiveExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser.launch (request, [safeThis = juce::Component::SafePointer<QBGroupsPanel> (this)] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty() || ! chosen.isLocalFile())
            return;

        const auto file = chosen.getLocalFile();
        safeThis->lastFolder = file.getParentDirectory();

        // The group manager writes the archive beside the target and moves it over a regular
        // file only; a folder in its place is reported.
        safeThis->groups->exportGroup (file, {});
    });
}

//==============================================================================
void QBGroupsPanel::groupListChanged()
{
    if (! isShowing())
        return;

    list->prepareToShow();
    resized();
}

//==============================================================================
juce::Rectangle<float> QBGroupsPanel::getBoxBounds() const
{
    const auto width = (float) getWidth() * boxWidthShare, height = (float) getHeight() * boxHeightShare;
    return { ((float) getWidth() - width) / 2.0f, ((float) getHeight() - height) / 2.0f, width, height };
}

void QBGroupsPanel::paint (juce::Graphics& g)
{
    const auto box = getBoxBounds();

    {
        const juce::Graphics::ScopedSaveState state (g);
        const auto grown = box.expanded ((float) getHeight() * shadowGrowPercent / 100.0f).toNearestInt();

        g.excludeClipRegion (grown.withSizeKeepingCentre ((int) ((float) grown.getWidth() * shadowHoleShare),
                                                          (int) ((float) grown.getHeight() * shadowHoleShare)));
        outline.clear();
        outline.addRoundedRectangle (grown.toFloat(), boxCorner);
        shadow.drawForPath (g, outline);
    }

    g.setColour (QBUI::themeDeepColour);
    g.fillRoundedRectangle (box, boxCorner);
    g.setColour (QBUI::themeTextColour.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (box, boxCorner, outlineThickness);
}

void QBGroupsPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto boxWidth = (int) ((float) width * boxWidthShare);
    const auto boxX = (width - boxWidth) / 2;
    const auto boxHeight = (int) ((float) height * boxHeightShare);

    // The list keeps its place inside the viewport; its rows set its height.
    list->setSize (boxWidth - percentOf (boxWidth, listWidthCutPercent), list->getHeight());
    list->setSize (list->getWidth(), list->getRowsHeight());

    const auto margin = percentOf (boxWidth, marginPercent);
    const auto viewportWidth = juce::jmax (0, boxWidth - 2 * margin);
    const auto viewportHeight = juce::jmax (0, juce::jmax (0, boxHeight - 2 * percentOf (boxHeight, viewportInsetPercent))
                                                   - percentOf (boxHeight, viewportCutPercent));
    viewport->setBounds (boxX + margin, percentOf (boxHeight, viewportTopPercent), viewportWidth, viewportHeight);

    const auto gap = percentOf (boxWidth, buttonGapPercent);
    const auto step = percentOf (viewportWidth, buttonStepPercent);
    const auto buttonWidth = juce::jmax (0, juce::jmax (0, step) - 2 * gap);
    const auto buttonY = percentOf (height, buttonsTopPercent);
    const auto buttonHeight = juce::jmax (0, percentOf (boxHeight, buttonHeightPercent));
    const Action order[] { createNew, remove, import, exportGroup, duplicate, close };

    for (int i = 0; i < numActions; ++i)
        actionButtons[(size_t) order[i]]->setBounds (boxX + margin + gap + i * step, buttonY, buttonWidth, buttonHeight);
}
