/*
 * Assembles the sound editing page from the group bar, the sound editor, the mappings editor and a
 * groups popup laid over them, and handles the page's keyboard shortcuts. The popup's state lives
 * in the group manager: code here sets the flag there, and the listener callback shows or hides
 * the panel. Shortcuts are a table that keyPressed() searches, and their actions work on the list
 * of the layer being edited at that moment. refreshOnShow() brings the page up to date when it
 * appears.
 */
#include "editor/sounds/QBSoundsEditorPanel.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/sounds/QBSoundEditor.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

#include <algorithm>

namespace
{
const juce::ModifierKeys noModifiers, ctrl (juce::ModifierKeys::ctrlModifier),
    ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

/** The modifiers a shortcut must match exactly. */
int shortcutModifiers (juce::ModifierKeys modifiers)
{
    // Mouse-button flags are masked out, so a shortcut still matches while a button is held.
    constexpr int considered = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
    return modifiers.getRawFlags() & considered;
}

/** Letters compare without regard to case: a held Shift or Ctrl may report either. */
int shortcutKeyCode (int keyCode)
{
    // 'd' becomes 'D', while other codes such as the delete key pass unchanged. Since the pressed
    // key is converted and the table is not, letters in the table must be capitals.
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

constexpr float marginPercent = 0.5f, topBarPercent = 12.3f, soundEditorPercent = 49.97f;
constexpr int gapBelowTopBar = 1;
} // namespace

QBSoundsEditorPanel::QBSoundsEditorPanel (QBManager& owner)
    : manager (owner), groups (owner.getLibraryManager().getGroupManager())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    topBar = std::make_unique<QBSoundEditorTopComponent> (owner);
    addAndMakeVisible (*topBar);
    mappingsEditor = std::make_unique<QBSoundsMappingsEditor> (owner);
    addAndMakeVisible (*mappingsEditor);
    groupsPanel = std::make_unique<QBGroupsPanel> (owner);
    addChildComponent (*groupsPanel);

    // The panel opens with the page; the first show closes it again. It stays over every
    // editor of the page, also those added later.
    groups.setShowGroupPopupForSoundEditor (true);
    // Set by hand because the panel is not yet registered as a listener of the groups, so the
    // change above does not reach showGroupPopupForSoundEditorChanged().
    groupsPanel->setVisible (groups.isShowingGroupPopupForSoundEditor());
    groupsPanel->setAlwaysOnTop (true);

    soundEditor = std::make_unique<QBSoundEditor> (&owner);
    addAndMakeVisible (*soundEditor);

    // JUCE offers a key press to the focused component first and then to its parents, so the
    // shortcuts also work while a child has the focus and does not use the key.
    addKeyListener (this);
    // With true, presses on nested children are reported as well, which lets mouseDown() close the
    // popup wherever in the three editors the press lands.
    topBar->addMouseListener (this, true);
    mappingsEditor->addMouseListener (this, true);
    soundEditor->addMouseListener (this, true);
    groups.addListener (this);

    addShortcuts();
}

QBSoundsEditorPanel::~QBSoundsEditorPanel()
{
    // The preview is stopped and the listeners are removed while the editors still exist; after
    // the resets below these pointers are null.
    currentEngine().setPreviewSelectedSound (false);
    groups.removeListener (this);
    removeKeyListener (this);
    topBar->removeMouseListener (this);
    mappingsEditor->removeMouseListener (this);
    soundEditor->removeMouseListener (this);

    groupsPanel.reset();
    mappingsEditor.reset();
    soundEditor.reset();
    topBar.reset();
}

//==============================================================================
QBSamplerEngineMPE& QBSoundsEditorPanel::currentEngine() const
{
    // Nothing is cached, so a change of the edited layer takes effect at the next call. The clamp
    // keeps an index such as -1 from reaching getLayer().
    const auto layer = juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer());
    return manager.getLayer (layer).getSamplerEngine();
}

QBSoundsManager& QBSoundsEditorPanel::currentList() const
{
    return currentEngine().getSounds();
}

bool QBSoundsEditorPanel::isGroupsPanelShowing() const
{
    return groupsPanel->isVisible();
}

void QBSoundsEditorPanel::refreshOnShow()
{
    groups.setShowGroupPopupForSoundEditor (false);

    // JUCE expects a component to be on screen before it takes the focus. Without the focus in
    // this page, the shortcuts would not be heard.
    if (isShowing())
        grabKeyboardFocus();

    resetTopBar();
    soundEditor->updateView();
    repaint();

    if (mappingsEditor->isShowing())
        mappingsEditor->updateKeyboardRange (false);
}

// Ends a rename in progress and closes the popup before the bar gets the name of the edited
// layer's group, so the bar does not stay in an editing state from an earlier visit.
void QBSoundsEditorPanel::resetTopBar()
{
    if (groups.isEditGroupNameActive())
        groups.setEditGroupNameActive (false);

    groups.setShowGroupPopupForSoundEditor (false);
    topBar->createGroupActiveChanged (false);

    // In create mode the new group has no name yet: the old one is not put back.
    if (! groups.isCreateGroupActive())
        topBar->currentGroupChanged (groups.getGroupName (manager.getSoundEditorLayer()));
}

void QBSoundsEditorPanel::showGroupPopupForSoundEditorChanged (bool show)
{
    groupsPanel->setVisible (show);

    if (show)
    {
        groupsPanel->getList().prepareToShow();
        // Called directly because JUCE calls resized() only when the size changes, and showing the
        // panel does not change it.
        groupsPanel->resized();
    }
}

void QBSoundsEditorPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pressedId = e.originalComponent != nullptr ? e.originalComponent->getComponentID() : juce::String();

    // Presses inside the panel's own area leave it open. Otherwise just the flag is cleared, and
    // hiding follows through the listener callback. The pressed component still gets its event,
    // since listening does not consume it.
    if (pressedId != QBGroupsPanel::areaID && groups.isShowingGroupPopupForSoundEditor() && isGroupsPanelShowing())
        groups.setShowGroupPopupForSoundEditor (false);
}

//==============================================================================
void QBSoundsEditorPanel::addShortcuts()
{
    // A reference to the manager's object, so the undo and redo actions that capture it stay valid
    // after this function returns, as long as the manager lives.
    auto& history = manager.getActionManager();

    shortcuts = {
        { juce::KeyPress::deleteKey, noModifiers, [this] { removeSelectedSounds(); } },
        { juce::KeyPress::backspaceKey, noModifiers, [this] { removeSelectedSounds(); } },
        { juce::KeyPress::escapeKey, noModifiers, [this]
          {
              // Leaves a running preview playing and the sound editor's flag to the page switch.
              if (isGroupsPanelShowing())
                  groupsPanel->getActionButton (QBGroupsPanel::close).triggerClick();
              else
                  manager.setCurrentEditorPanel (QBEditorPanel::main);
          } },
        { juce::KeyPress::leftKey, noModifiers, [this] { selectAdjacentSound (-1); } },
        { juce::KeyPress::rightKey, noModifiers, [this] { selectAdjacentSound (1); } },
        { 'Z', ctrl, [&history] { history.undo(); } },
        { 'Z', ctrlShift, [&history] { history.redo(); } },
        { 'S', ctrl, [this] { topBar->saveButton.triggerClick(); } },   // exactly as a click on SAVE
        { 'D', ctrl, [this] { duplicateSelectedSounds(); } },
    };
}

bool QBSoundsEditorPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto keyCode = shortcutKeyCode (key.getKeyCode());
    const auto modifiers = shortcutModifiers (key.getModifiers());

    for (const auto& shortcut : shortcuts)
    {
        // Modifiers must be equal, not merely included: Ctrl+Shift+Z passes over the Ctrl+Z entry
        // and reaches redo, and Ctrl+Alt+Z matches nothing.
        if (shortcut.keyCode == keyCode && shortcutModifiers (shortcut.modifiers) == modifiers)
        {
            shortcut.action();
            // The key counts as used even if the action found nothing to do. Returning false below
            // lets JUCE offer it to other components.
            return true;
        }
    }

    return false;
}

void QBSoundsEditorPanel::removeSelectedSounds()
{
    // While the groups panel is open, Delete and Backspace press its remove button and leave the
    // sounds alone. Otherwise the whole removal is recorded as one undo step.
    if (isGroupsPanelShowing())
        groupsPanel->getActionButton (QBGroupsPanel::remove).triggerClick();
    else
        QBUndoStep::record (manager.getActionManager(), [this] { currentList().removeSelectedSounds(); });
}

void QBSoundsEditorPanel::duplicateSelectedSounds()
{
    QBUndoStep::record (manager.getActionManager(), [this] { currentList().duplicateSelectedSounds(); });
}

std::vector<QBSamplerSound*> QBSoundsEditorPanel::soundsByLowestKey (const QBSoundsManager& list)
{
    // Sorts a copy of the pointers. They are not owned, so the result should be used at once and
    // not kept across changes to the list.
    std::vector<QBSamplerSound*> ordered (list.getSounds().begin(), list.getSounds().end());
    // A stable sort keeps sounds with the same low key in list order, so stepping through them
    // gives the same sequence each time.
    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const QBSamplerSound* a, const QBSamplerSound* b) { return a->getKeyRangeLow() < b->getKeyRangeLow(); });
    return ordered;
}

QBSamplerSound* QBSoundsEditorPanel::adjacentSound (const std::vector<QBSamplerSound*>& ordered, const QBSamplerSound* selected, int step)
{
    if (ordered.empty())
        return nullptr;

    const auto count = (int) ordered.size();
    const auto found = std::find (ordered.begin(), ordered.end(), selected);

    // With no usable selection, a step to the right starts at the lowest sound and a step to the
    // left at the highest.
    if (selected == nullptr || found == ordered.end())
        return step > 0 ? ordered.front() : ordered.back();

    const auto index = (int) std::distance (ordered.begin(), found);
    // The second modulo is needed because % keeps the sign in C++. With three sounds, going left
    // from index 0 gives (-1 + 3) % 3 = 2, and going right from 2 gives 0.
    return ordered[(size_t) (((index + step) % count + count) % count)];
}

void QBSoundsEditorPanel::selectAdjacentSound (int step)
{
    // The layer's own list stays in its order: the audio thread walks it and the state saves it.
    auto& list = currentList();
    // An empty list passes null here. The false stands where the mouse handlers pass the Shift
    // state, so stepping does not extend the selection.
    list.setSelectSound (adjacentSound (soundsByLowestKey (list), list.getSelectedSound(), step), false);
}

//==============================================================================
void QBSoundsEditorPanel::paint (juce::Graphics& g)
{
    // Deeper than the other pages: the sound editor's panels stand out against it.
    g.fillAll (QBUI::themeDeepColour);
}

void QBSoundsEditorPanel::resized()
{
    // The working area inside a margin: the group bar, a 1-pixel gap, the sound editor, and
    // the mappings editor in what is left.
    const auto width = getWidth(), height = getHeight();
    // A panel of 1000 x 800 has a margin of 5 and a working height of 790. The bar takes 98, the
    // gap 1, the sound editor 399, and the mappings editor keeps 292.
    const auto margin = (int) ((float) width * marginPercent / 100.0f);
    auto working = getLocalBounds().reduced (margin);
    const auto takeFromTop = [&working] (int wanted) { return working.removeFromTop (juce::jmin (working.getHeight(), wanted)); };

    // The percentages refer to the full panel height, not to the working area. The strips are cut
    // from the top in turn, so the order of these calls is the order on screen.
    topBar->setBounds (takeFromTop ((int) ((float) height * topBarPercent / 100.0f)));
    takeFromTop (gapBelowTopBar);
    soundEditor->setBounds (takeFromTop ((int) ((float) height * soundEditorPercent / 100.0f)));
    mappingsEditor->setBounds (working);
    // Covers the whole panel, margin included, because it lies over the other editors and takes no
    // space from them.
    groupsPanel->setBounds (getLocalBounds());
}
