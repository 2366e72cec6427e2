/*
 * Runs the preset bar: it shows the loaded preset and its pack, steps to the neighbouring preset,
 * marks favourites and opens the library or the save panel. Clicks go out to the manager, the
 * library and the library panel; changes come back through the listener methods, which bring the
 * buttons into line. Those updates use dontSendNotification, so that they do not run the click
 * handlers and send the change out again. The preset name is stored as button text, while the pack
 * line is fetched at each paint.
 */
#include "editor/framework/QBPresetController.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSavePresetPanel.h"

namespace
{
    constexpr float textXPercent = 6.16f;
    constexpr float packLineTopPercent = 16.16f, packLineHeightPercent = 25.0f;
    constexpr float nameLineTopPercent = 17.7f, nameLineHeightPercent = 26.9f;
    constexpr float extraKerning = 0.1f;
    const juce::Colour packLineColour { 0xff9fa1b7 };
    constexpr juce::uint8 pressedNameAlpha = 51;

    constexpr double smallButtonPercent = 9.5, presetButtonPercent = 51.8;

    /** A picture button of the bar: `pressed` is shown while held, `on` while toggled on. */
    std::unique_ptr<QBDrawableButton> makeImageButton (const char* normal, const char* pressed, const char* on, int insetPercent)
    {
        auto button = std::make_unique<QBDrawableButton>();
        const auto* normalImage = QBImages::getDrawable (normal);
        const auto* downImage = pressed != nullptr ? QBImages::getDrawable (pressed) : normalImage;
        const auto* onImage = on != nullptr ? QBImages::getDrawable (on) : nullptr;
        // The on picture also serves while a switched-on button is held. With no on picture the
        // button does not toggle, which is how the two arrows stay plain push buttons.
        button->setImages (normalImage, nullptr, downImage, nullptr, onImage, nullptr, onImage);
        button->drawBackground = false;
        button->imageInsetPercent = insetPercent;
        button->setClickingTogglesState (on != nullptr);
        return button;
    }
}

const juce::String QBPresetController::PresetButton::userSoundsText { "USER SOUNDS" };

//==============================================================================
QBPresetController::PresetButton::PresetButton (QBLibraryManager* libraryManager)
    : library (libraryManager)
{
    // A click flips the state before onClick runs, so the handlers read the new state.
    setClickingTogglesState (true);
}

// Turns a reference into the text on the button: "-" when there is no display name, and for a
// longer name its first longestName characters followed by two dots.
juce::String QBPresetController::PresetButton::textFor (const juce::String& presetReference)
{
    const auto name = QBLibraryManager::getPresetDisplayName (presetReference);

    if (name.isEmpty())
        return "-";

    return name.length() >= longestName ? name.substring (0, longestName) + ".." : name;
}

juce::String QBPresetController::PresetButton::getPackLine() const
{
    // The index is checked at both ends before it is used, so one that matches no pack falls
    // through to the user sounds text, as does a pack without a name.
    const auto index = (int) library->getLoadedPresetPackIndex();
    const auto& packs = library->getPacks();

    if (index >= 0 && index < (int) packs.size() && packs[(size_t) index]->name.isNotEmpty())
        return packs[(size_t) index]->name;

    return userSoundsText;
}

void QBPresetController::PresetButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Both texts get a rectangle of the button's full height, moved down from its top. At a height
    // of 60 the pack line starts at 9, while the name, centred in a rectangle starting at 10, has
    // its middle at 40.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = (int) (w * textXPercent / 100.0f);

    g.setFont (QBFonts::getMediumFont (h * packLineHeightPercent / 100.0f, extraKerning));
    g.setColour (packLineColour);
    g.drawFittedText (getPackLine(), { x, (int) (h * packLineTopPercent / 100.0f), getWidth(), getHeight() },
                      juce::Justification::topLeft, 1);

    g.setFont (QBFonts::getMediumFont (h * nameLineHeightPercent / 100.0f, extraKerning));
    g.setColour (down ? juce::Colours::white.withAlpha (pressedNameAlpha) : juce::Colours::white);
    g.drawFittedText (getButtonText(), { x, (int) (h * nameLineTopPercent / 100.0f), getWidth(), getHeight() },
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
QBPresetController::QBPresetController (QBManager& owner, QBLibraryPanel& panel)
    : manager (&owner),
      library (&owner.getLibraryManager()),
      libraryPanel (&panel),
      presetButton (std::make_unique<PresetButton> (library)),
      previousButton (makeImageButton ("pointer_left_off", "pointer_left_on", nullptr, 36)),
      nextButton (makeImageButton ("pointer_right_off", "pointer_right_on", nullptr, 36)),
      menuButton (makeImageButton ("menu_off", nullptr, "menu_on", 33)),
      saveButton (makeImageButton ("save_off", nullptr, "save_on", 33)),
      favouriteButton (makeImageButton ("fav_white", nullptr, "fav_on", 34))
{
    nextButton->imageXOffsetPercent = -5;

    // The list's type is spelled out because the buttons are of two different classes, from which
    // no common type would be deduced.
    for (auto* button : std::initializer_list<juce::Component*> { presetButton.get(), previousButton.get(), nextButton.get(),
                                                                  menuButton.get(), saveButton.get(), favouriteButton.get() })
        addAndMakeVisible (button);

    // Listeners hear only later changes, so the starting state is read here once.
    showPresetName (library->getLoadedPresetName());
    favouriteButton->setToggleState (library->isFavorite (library->getLoadedPresetName()), juce::dontSendNotification);
    menuButton->setToggleState (manager->isShowingLibraryPanel(), juce::dontSendNotification);
    presetButton->setToggleState (manager->isShowingLibraryPanel(), juce::dontSendNotification);

    presetButton->onClick = [this] { showLibrary (presetButton->getToggleState()); };
    menuButton->onClick = [this] { showLibrary (menuButton->getToggleState()); };
    saveButton->onClick = [this]
    {
        // The library is shown first and the toggle read again afterwards, because
        // setCurrentEditorPanel switches the save button off for a page other than the library.
        showLibrary (saveButton->getToggleState());

        if (saveButton->getToggleState())
            libraryPanel->setShowSavePresetPanel (true);
    };
    previousButton->onClick = [this] { libraryPanel->presetList->selectAdjacentPreset (-1); };
    nextButton->onClick = [this] { libraryPanel->presetList->selectAdjacentPreset (1); };
    // The click has already flipped the heart of the matter, the toggle state, so it is stored as
    // it stands for the preset loaded now.
    favouriteButton->onClick = [this] { library->setFavorite (library->getLoadedPresetName(), favouriteButton->getToggleState()); };
    libraryPanel->savePresetPanel->closeButton->onClick = [this] { closeSavePresetPanel(); };

    // Registering comes last, when every button a callback touches exists and has its handler.
    manager->addListener (this);
    library->addListener (this);
}

QBPresetController::~QBPresetController()
{
    // Both registrations must be undone here, or the manager and library would call a destroyed
    // object.
    library->removeListener (this);
    manager->removeListener (this);
}

// An open extra panel is closed before the library page is switched, and this happens when hiding
// the library too.
void QBPresetController::showLibrary (bool show)
{
    if (manager->getCurrentExtraPanel() != QBExtraPanel::none)
        manager->setCurrentExtraPanel (QBExtraPanel::none);

    manager->setShowLibraryPanel (show);
}

// Switching the save button off silently keeps showLibrary from running, so the close button does
// not itself hide the library. The panel's resized is called by hand because hiding a child does
// not make its parent lay itself out.
void QBPresetController::closeSavePresetPanel()
{
    saveButton->setToggleState (false, juce::dontSendNotification);
    library->previewPreset ({});
    libraryPanel->savePresetPanel->setVisible (false);
    libraryPanel->resized();
}

void QBPresetController::showPresetName (const juce::String& presetReference)
{
    // The shortened texts are compared, so two long names with the same beginning leave the button
    // as it is.
    const auto text = PresetButton::textFor (presetReference);

    if (text != presetButton->getButtonText())
        presetButton->setButtonText (text);
}

void QBPresetController::resized()
{
    auto area = getLocalBounds();
    // Buttons are cut from the right, so the loop's order is right to left: save, menu, favourite,
    // next, previous. At a width of 400 each takes 38 pixels and the preset button 207, which
    // leaves 3 free at the left edge.
    const auto smallWidth = (int) ((double) getWidth() * smallButtonPercent / 100.0);

    for (auto* button : { saveButton.get(), menuButton.get(), favouriteButton.get(), nextButton.get(), previousButton.get() })
        button->setBounds (area.removeFromRight (juce::jmin (smallWidth, area.getWidth())));

    presetButton->setBounds (area.removeFromRight (juce::jmin ((int) ((double) getWidth() * presetButtonPercent / 100.0),
                                                               area.getWidth())));
}

//==============================================================================
void QBPresetController::setCurrentEditorPanel (QBEditorPanel page)
{
    // The preset and menu buttons both stand for the library page, so they change together however
    // the page was switched. Leaving the page also ends saving.
    const auto libraryShown = page == QBEditorPanel::library;
    presetButton->setToggleState (libraryShown, juce::dontSendNotification);
    menuButton->setToggleState (libraryShown, juce::dontSendNotification);

    if (! libraryShown)
        closeSavePresetPanel();
}

void QBPresetController::loadedPresetChanged (juce::String presetReference)
{
    // The name and the favourite mark both come from the reference passed in, so they describe the
    // same preset.
    showPresetName (presetReference);
    favouriteButton->setToggleState (library->isFavorite (presetReference), juce::dontSendNotification);
}

void QBPresetController::favoritesChanged()
{
    // The change may concern another preset, so the loaded one is looked up again.
    favouriteButton->setToggleState (library->isFavorite (library->getLoadedPresetName()), juce::dontSendNotification);
}

void QBPresetController::cachedPackChanged()
{
    // Painting fetches the pack line anew, so no text needs to be set.
    presetButton->repaint();
}
