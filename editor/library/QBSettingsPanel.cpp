/*
 * Builds the settings controls, fills them from the MIDI manager, the library, the stored settings
 * and the main manager, and passes the user's edits back to them. Combo boxes report through
 * comboBoxChanged(), while sliders and buttons use lambdas set where they are created. Changes
 * made elsewhere come back through the listener callbacks, which mostly set the controls without a
 * notification so that nothing echoes. The audio device box and MIDI input list exist only in the
 * standalone program and need setDeviceHolder() before they can act; the ARP output box exists
 * only otherwise. paint() relies on the bounds that resized() has set.
 */
#include "editor/library/QBSettingsPanel.h"

#include "core/QBProgramKind.h"
#include "core/QBSettings.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"
#include "editor/library/QBMidiInputRouting.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

namespace
{
// The panel's fill, its frames and boxes, and the quiet text of its controls come from the palette.
const juce::Colour chosenColour { 0xff5d5b73 };
const juce::Colour inputDotColour { 0xffaab6bd };
const juce::Colour scrollThumbColour { 0xff6f6f6f };
const juce::Colour selectionColour = juce::Colour (0xffccd0d5).withAlpha (0.2f);
constexpr float kerning = 0.1f;

// The combo boxes and buttons: no inset, corners of 20 % and text of 32 % of their height.
constexpr float boxCornerPercent = 20.0f, boxTextPercent = 32.0f;
constexpr float choiceArrowXPercent = 74.0561f;
constexpr float boxTitlePercent = 30.0f;
constexpr float dotsTextPercent = 50.0f;
constexpr float mappedRangeFillInsetPercent = 10.0f;

// The panel's frame.
constexpr float frameCornerPercent = 0.5f;     // of the width
constexpr float frameThickness = 0.25f;

// Labels: semi-bold at 2 % of the height, ending 2 % of the width left of their control, 15.5 %
// of the width wide.
constexpr float labelHeightPercent = 2.0f, labelGapPercent = 2.0f, labelWidthPercent = 15.5f;
constexpr float midiInputsLabelTopPercent = 13.4018f, midiInputsLabelHeightPercent = 15.0f;
constexpr float inputsBackdropRaisePercent = 0.588785f;     // of the height
constexpr float inputsBackdropCornerPercent = 5.4f;         // of the list's height

// The layout, in % of the panel's width (x, w) and height (y, h).
constexpr float leftColumnX = 17.8224f, rightColumnX = 61.9065f;
constexpr float controlWidth = 10.0654f, controlHeight = 6.23365f;
constexpr float initStateY = 20.5327f, inputChannelY = 32.7477f, arpOutputY = 40.0374f;
constexpr float outputsY = 51.1592f, outputsWidth = 23.3084f, outputsHeight = 30.5328f;
constexpr float rightColumnWidth = 30.7196f;
constexpr float inputsY = 20.5327f, inputsHeight = 25.2991f;
constexpr float audioDeviceY = 52.1214f, audioDeviceWidth = 17.8224f;
constexpr float mappedRangeY = 59.5f, mappedRangeWidth = 5.6729f;
constexpr float libraryRowY = 66.8f;
constexpr float fontSizeY = 74.4f, fontSizeWidth = 15.0f;
constexpr float cacheBoxWidth = 10.0f, cacheGap = 1.0f;

// The pitch-bend boxes sit under the outputs list, inside S = 75.56075 % of its width.
constexpr float depthAreaShare = 0.7556075f;
constexpr float depthGapShare = 0.15f, depthHeightShare = 0.2f;     // of the list's height
constexpr float masterWidthShare = 0.45f, mpeWidthShare = 0.55f;    // of S

// The library row: the reset button 110 % and "···" 150 % of the row's height from the right.
constexpr float resetWidthShare = 1.1f, dotsWidthShare = 1.5f;
constexpr float pathIndentXPercent = 1.0f, pathIndentYPercent = 0.0654206f;

// An output row: boxes 78 % of its height at 11 %; the channel box 21.8785 % of its width at the
// right end, the device box from the left edge to 2.56075 % of the width before it.
constexpr float rowBoxHeightShare = 0.78f, rowBoxTopShare = 0.11f;
constexpr float channelWidthShare = 0.218785f, rowGapShare = 0.0256075f;

// An input row: a dot of 30 % of the row's height, its top left at (0.65, 0.35) heights (so it is
// centred vertically), and the name from 1.5 heights in.
constexpr float dotDiameterShare = 0.3f, dotXShare = 0.65f, dotYShare = 0.35f;
constexpr float inputNameXShare = 1.5f, inputNameHeightShare = 0.4f;

// Divides the height of both device lists into rows; paint() uses it again to place the layer
// labels, so the labels and the output rows share one spacing.
constexpr int numVisibleRows = 4;
// Item ids may not be 0 in a combo box, so "-" takes 1 and device i takes 2 + i. The item index is
// then 0 for no device and i + 1 for device i, which is the form handed to the MIDI manager.
constexpr int noDeviceId = 1;

// The cache boxes' ranges.
constexpr double minPreloadBuffers = 8.0, preloadStep = 8.0;
constexpr double readCacheStep = 32.0;
constexpr double maxPitchBendDepth = 48.0;

// An output row's boxes are named with a prefix and the layer's index, such as "OD2" or "OC2".
// comboBoxChanged() tells the two kinds apart by prefix and the handlers read the number from the
// end, so the prefixes must stay different and the number must stay last.
const char* const outputDevicePrefix = "OD";
const char* const outputChannelPrefix = "OC";

// Cuts down to whole pixels rather than rounding: 6.23365 % of 1000 is 62.
int percentOf (int length, float percent) noexcept     { return (int) ((float) length * percent / 100.0f); }

QBSettings& settings()      { return QBSettings::getInstance(); }

void styleChoiceLook (QBComboBoxLAF& look)
{
    look.bodyInsetPercent = 0.0f;
    look.bodyCornerPercent = boxCornerPercent;
    look.textHeightPercent = boxTextPercent;
}

void styleFlatButton (QBTextButton& button)
{
    button.textHeightPercent = boxTextPercent;
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = button.innerCornerPercent = boxCornerPercent;
}
} // namespace

//==============================================================================
QBSettingsPanel::MidiInputsListModel::MidiInputsListModel (QBSettingsPanel& owner)
    : panel (owner), midi (owner.midi)
{
}

int QBSettingsPanel::MidiInputsListModel::getNumRows()
{
    return midi.getMidiInputs().size();
}

juce::MidiDeviceInfo QBSettingsPanel::MidiInputsListModel::getInput (int row) const
{
    const auto& inputs = midi.getMidiInputs();
    // The device list can shrink before the list box has been updated, so a row past its end gives
    // an empty device, which is painted without a dot or a name.
    return juce::isPositiveAndBelow (row, inputs.size()) ? inputs.getReference (row) : juce::MidiDeviceInfo();
}

void QBSettingsPanel::MidiInputsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto input = getInput (row);
    const auto h = (float) height;

    // The dot shows the routing's present state, asked for on each paint, so nothing has to be
    // kept in step here. With no holder set there are no dots. In a row 40 high the dot is 12
    // across at (26, 14) and the name starts at 60.
    if (panel.holder != nullptr && input.identifier.isNotEmpty() && panel.holder->isMidiInputEnabled (input.identifier))
    {
        g.setColour (inputDotColour);
        g.fillEllipse (dotXShare * h, dotYShare * h, dotDiameterShare * h, dotDiameterShare * h);
    }

    const auto nameX = (int) (inputNameXShare * h);
    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (inputNameHeightShare * h, kerning));
    g.drawText (input.name, nameX, 0, juce::jmax (0, width - nameX), height, juce::Justification::centredLeft, true);
}

void QBSettingsPanel::MidiInputsListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (panel.holder == nullptr)
        return;

    const auto identifier = getInput (row).identifier;

    // A click toggles: an enabled input is disconnected, otherwise it is connected. The state is
    // read from the holder and not from what was last painted.
    if (panel.holder->isMidiInputEnabled (identifier))
        panel.holder->disconnectMidiInput (identifier);
    else
        panel.holder->connectMidiInput (identifier);

    // Only the clicked row's dot can have changed through this click, so the other rows are left
    // alone.
    panel.midiInputsList->repaintRow (row);
}

//==============================================================================
QBSettingsPanel::MidiOutputsListModel::MidiOutputsListModel (QBSettingsPanel& owner)
    : panel (owner)
{
}

// Follows the list box's contract: the component passed in belongs to this method, which must
// either return it or delete it. A row out of range gets no component; a row in range gets its
// item, made on first use, and in both new and kept items the boxes are filled afresh. That is why
// updateContent() is enough to show new devices or settings.
juce::Component* QBSettingsPanel::MidiOutputsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* item = dynamic_cast<MidiOutputsListItem*> (existing);

    if (! juce::isPositiveAndBelow (row, getNumRows()))
    {
        if (item != nullptr)
        {
            item->deviceBox.removeListener (&panel);
            item->channelBox.removeListener (&panel);
        }

        delete existing;
        return nullptr;
    }

    if (item == nullptr)
    {
        // Here existing is either null, which delete accepts, or a component of another type that
        // cannot serve as an output row.
        delete existing;
        item = new MidiOutputsListItem();
        // The row number goes into the names because the panel listens to the boxes of all rows
        // through one callback and has no other link from a box to its layer.
        item->deviceBox.setName (outputDevicePrefix + juce::String (row));
        item->channelBox.setName (outputChannelPrefix + juce::String (row));
        item->deviceBox.addListener (&panel);
        item->channelBox.addListener (&panel);
    }

    panel.fillOutputRow (*item, row);
    return item;
}

//==============================================================================
QBSettingsPanel::MidiOutputsListItem::MidiOutputsListItem()
{
    // The look is styled before the boxes are given it, and it belongs to the row, so each row's
    // boxes depend on nothing outside the row for their drawing.
    styleChoiceLook (boxLAF);
    boxLAF.drawArrow = false;

    // Only the boxes take clicks.
    setInterceptsMouseClicks (false, true);

    for (auto* box : { &deviceBox, &channelBox })
    {
        box->setLookAndFeel (&boxLAF);
        box->setColour (juce::ComboBox::textColourId, QBUI::themeTextColour);
        addAndMakeVisible (*box);
    }

    // The item id is the channel number itself, so fillOutputRow() can select a stored channel
    // directly. The item index is one less, which chooseOutputChannel() makes up for.
    for (int channel = 1; channel <= numChannels; ++channel)
        channelBox.addItem ("Ch. " + juce::String (channel), channel);

    channelBox.setSelectedId (1, juce::dontSendNotification);
}

QBSettingsPanel::MidiOutputsListItem::~MidiOutputsListItem()
{
    // The boxes must let go of the look before it is destroyed, as a component may not keep a look
    // and feel that no longer exists.
    deviceBox.setLookAndFeel (nullptr);
    channelBox.setLookAndFeel (nullptr);
}

void QBSettingsPanel::MidiOutputsListItem::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto boxHeight = (int) (height * rowBoxHeightShare);
    const auto top = (int) (height * rowBoxTopShare);
    const auto channelWidth = (int) (width * channelWidthShare);
    const auto channelX = getWidth() - channelWidth;

    // The channel box is placed from the right edge, so pixels lost in cutting down its width do
    // not leave a gap there. A row 233 by 76 gives it 50 pixels at x 183 with a height of 59; the
    // device box ends 5 pixels before it, at 178.
    channelBox.setBounds (channelX, top, channelWidth, boxHeight);
    deviceBox.setBounds (0, top, juce::jmax (0, channelX - (int) (width * rowGapShare)), boxHeight);
}

// Rebuilds one row from the MIDI manager's lists. Every selection is made without a notification,
// because otherwise showing a layer's output would call comboBoxChanged() and set that output
// again.
void QBSettingsPanel::fillOutputRow (MidiOutputsListItem& item, int layer)
{
    const auto& output = midi.getLayerOutput (layer);
    const auto& devices = midi.getMidiOutputs();
    auto& box = item.deviceBox;

    // Clearing also drops the selection to id 0. The loop and the check after it use that 0 to
    // mean that no match has been found yet.
    box.clear (juce::dontSendNotification);
    box.addItem ("-", noDeviceId);

    for (int i = 0; i < devices.size(); ++i)
    {
        box.addItem (devices.getReference (i).name, noDeviceId + 1 + i);

        // A stored device that is no longer listed shows "-".
        if (output.name.isNotEmpty() && devices.getReference (i).name == output.name
            && devices.getReference (i).identifier == output.identifier && box.getSelectedId() == 0)
            box.setSelectedId (noDeviceId + 1 + i, juce::dontSendNotification);
    }

    if (box.getSelectedId() == 0)
        box.setSelectedId (noDeviceId, juce::dontSendNotification);

    item.channelBox.setSelectedId (output.channel.load(), juce::dontSendNotification);
}

//==============================================================================
QBSettingsPanel::QBSettingsPanel (QBManager& owner)
    : manager (owner),
      midi (owner.getMidiManager()),
      standalone (QBProgramKind::isStandaloneProgram())
{
    // The corners outside the rounded frame are not painted, so whatever lies behind the panel has
    // to show through.
    setOpaque (false);

    // The looks are finished before the boxes that use them are created.
    styleChoiceLook (choiceLAF);
    choiceLAF.arrowXPercent = choiceArrowXPercent;
    choiceLAF.menuHeaderColour = QBUI::themeTextColour;

    styleChoiceLook (deviceLAF);
    deviceLAF.drawArrow = false;
    deviceLAF.fitMenuWidthToText = true;

    createMidiControls();
    createLibraryControls();

    fontSizeSelector = std::make_unique<QBFontSizeSelector>();
    addAndMakeVisible (*fontSizeSelector);

    createCacheControls();
    createButtons();

    // Registered last, because the callbacks use the boxes and buttons without checking for null.
    // Registering before the create methods have run could let a callback reach a control that
    // does not exist yet.
    midi.addListener (this);
    manager.addListener (this);
}

QBSettingsPanel::~QBSettingsPanel()
{
    // This callback holds a plain pointer to the panel, so it is cleared along with the two
    // listener registrations; a later library move must not call into a destroyed panel.
    manager.getLibraryManager().onLibraryPathChanged = nullptr;
    manager.removeListener (this);
    midi.removeListener (this);

    // Detaches the shared looks from the boxes before either is destroyed. The loop checks for
    // null because the audio device box and the ARP output box are never both created.
    for (auto* box : { audioDeviceBox.get(), inputChannelBox.get(), arpOutputBox.get() })
        if (box != nullptr)
            box->setLookAndFeel (nullptr);
}

// Makes a combo box that reports to comboBoxChanged(). The look is only referred to, so it has to
// outlive the box or be detached first, as the destructor does.
std::unique_ptr<juce::ComboBox> QBSettingsPanel::createChoiceBox (QBComboBoxLAF& boxLook)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setLookAndFeel (&boxLook);
    box->setColour (juce::ComboBox::textColourId, QBUI::themeTextColour);
    box->addListener (this);
    addAndMakeVisible (*box);
    return box;
}

// Sets the range before the caller sets a value, since a slider limits its value to the range it
// has at that moment.
std::unique_ptr<QBBoxSliderWithTitle> QBSettingsPanel::createBox (const juce::String& title, double minimum, double maximum, double step)
{
    auto box = std::make_unique<QBBoxSliderWithTitle> (title);
    box->plateBackgroundColour = QBUI::themeHighlightColour;
    box->plateColour = QBUI::themeDarkColour;
    box->plateCornerPercent = boxCornerPercent;
    box->titleFontHeightPercent = boxTitlePercent;
    box->slider.setRange (minimum, maximum, step);
    addAndMakeVisible (*box);
    return box;
}

void QBSettingsPanel::createMidiControls()
{
    // The item index equals the MIDI manager's input channel: 0 is OMNI and 5 is channel 5. The
    // ids are one higher because 0 is not a valid id, so this box is read and set by index, not by
    // id.
    inputChannelBox = createChoiceBox (choiceLAF);
    inputChannelBox->addItem ("OMNI", 1);

    for (int channel = 1; channel <= numChannels; ++channel)
        inputChannelBox->addItem (juce::String (channel), channel + 1);

    inputChannelBox->setSelectedItemIndex (midi.getInputChannel(), juce::dontSendNotification);

    if (standalone)
    {
        audioDeviceBox = createChoiceBox (deviceLAF);
        audioDeviceBox->setJustificationType (juce::Justification::centred);

        // The model comes first, since the list box keeps a plain pointer to it.
        midiInputsModel = std::make_unique<MidiInputsListModel> (*this);
        midiInputsList = std::make_unique<juce::ListBox> ("midiInputs", midiInputsModel.get());
        midiInputsList->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        midiInputsList->setColour (juce::ListBox::textColourId, QBUI::themeTextColour);
        midiInputsList->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumbColour);
        addAndMakeVisible (*midiInputsList);
    }
    else
    {
        arpOutputBox = createChoiceBox (choiceLAF);

        for (int layer = 1; layer <= QBMidiManager::numLayers; ++layer)
            arpOutputBox->addItem ("ARP " + juce::String (layer), layer);

        // The manager counts ARP outputs from 0, so the id is that value plus 1. ALL follows the
        // last layer and stands for the value numLayers.
        arpOutputBox->addItem ("ALL", QBMidiManager::numLayers + 1);
        arpOutputBox->setSelectedId (midi.getArpOutput() + 1, juce::dontSendNotification);
    }

    midiOutputsModel = std::make_unique<MidiOutputsListModel> (*this);
    midiOutputsList = std::make_unique<juce::ListBox> ("midiOutputs", midiOutputsModel.get());
    midiOutputsList->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (*midiOutputsList);

    mpeDepthBox = createBox ("MPE", 1.0, maxPitchBendDepth, 1.0);
    masterDepthBox = createBox ("MASTER", 1.0, maxPitchBendDepth, 1.0);

    {
        // Both depths are read under one hold of the MIDI manager's lock, so they belong to the
        // same moment. The block ends the hold before the callbacks below are set.
        const juce::ScopedLock sl (midi.getLock());
        mpeDepthBox->slider.setValue (midi.getMpePitchBendDepth(), juce::dontSendNotification);
        masterDepthBox->slider.setValue (midi.getGlobalPitchBendDepth(), juce::dontSendNotification);
    }

    // Set after the initial values, so opening the panel does not write the depths back to the
    // manager.
    mpeDepthBox->slider.onValueChange = [this] { midi.setMpePitchBendDepth ((int) mpeDepthBox->slider.getValue()); };
    masterDepthBox->slider.onValueChange = [this] { midi.setGlobalPitchBendDepth ((int) masterDepthBox->slider.getValue()); };
}

void QBSettingsPanel::createLibraryControls()
{
    libraryPathBox = std::make_unique<juce::TextEditor>();
    libraryPathBox->setReadOnly (true);
    libraryPathBox->setMultiLine (false);
    libraryPathBox->setJustification (juce::Justification::centredLeft);
    libraryPathBox->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    libraryPathBox->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    libraryPathBox->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    libraryPathBox->setColour (juce::TextEditor::textColourId, QBUI::themeTextColour);
    libraryPathBox->setColour (juce::TextEditor::highlightColourId, selectionColour);
    libraryPathBox->setColour (juce::CaretComponent::caretColourId, QBUI::themeTextColour);
    addAndMakeVisible (*libraryPathBox);

    chooseLibraryButton = std::make_unique<QBTextButton>();
    chooseLibraryButton->setButtonText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb7\xc2\xb7\xc2\xb7")));
    chooseLibraryButton->drawBackground = false;
    chooseLibraryButton->textHeightPercent = dotsTextPercent;
    chooseLibraryButton->textColour = QBUI::themeTextColour;
    chooseLibraryButton->onClick = [this] { chooseLibraryFolder(); };
    addAndMakeVisible (*chooseLibraryButton);

    resetLibraryButton = std::make_unique<QBDrawableButton>();
    resetLibraryButton->setImages (QBImages::getDrawable ("reset_mod_off"), nullptr, QBImages::getDrawable ("reset_mod_on"));
    resetLibraryButton->drawBackground = false;
    // Takes the same route as a chosen folder, so going back to the default location also asks the
    // user first and moves the samples.
    resetLibraryButton->onClick = [this] { moveLibraryTo (manager.getLibraryManager().getDefaultSampleLibraryFolder()); };
    addAndMakeVisible (*resetLibraryButton);

    // The library tells the panel once a transfer has moved the samples.
    manager.getLibraryManager().onLibraryPathChanged = [this] { showLibraryPath(); };
    // The callback only reports later moves, so the present path has to be shown once by hand.
    showLibraryPath();
}

// For the three boxes the stored value is set first, without a notification, and only then is the
// apply function attached. Opening the panel therefore neither saves the settings nor touches the
// caches.
void QBSettingsPanel::createCacheControls()
{
    preloadBuffersBox = createBox ("PRELOAD BUFFERS", minPreloadBuffers, QBSettings::maxPreloadCacheBuffers, preloadStep);
    preloadBuffersBox->slider.setValue (settings().preloadCacheBuffers.load(), juce::dontSendNotification);
    applyOnDragEnd (*preloadBuffersBox, [this] { applyPreloadBuffers(); });

    readCacheSizeBox = createBox ("READ\nCACHE", QBSettings::minReadCacheSize, QBSettings::maxReadCacheSize, readCacheStep);
    readCacheSizeBox->slider.setTextValueSuffix (" MB");
    readCacheSizeBox->slider.setValue (settings().readCacheSize.load(), juce::dontSendNotification);
    applyOnDragEnd (*readCacheSizeBox, [this] { applyReadCacheSize(); });

    readCacheThreadsBox = createBox ("THREADS", QBSettings::minReadCacheThreads, QBSettings::maxReadCacheThreads, 1.0);
    readCacheThreadsBox->slider.setValue (settings().readCacheThreads.load(), juce::dontSendNotification);
    applyOnDragEnd (*readCacheThreadsBox, [this] { applyReadCacheThreads(); });
}

void QBSettingsPanel::createButtons()
{
    mappedRangeButton = std::make_unique<QBTextButton>();
    styleFlatButton (*mappedRangeButton);
    // The button flips its own state before onClick runs, so the lambda reads the new state. The
    // "ON" or "OFF" text is not changed by the click itself but by setShowMappedRange().
    mappedRangeButton->setClickingTogglesState (true);
    mappedRangeButton->innerInsetPercent = mappedRangeFillInsetPercent;
    mappedRangeButton->fillOnColour = chosenColour;
    mappedRangeButton->textColour = QBUI::themeTextColour;
    mappedRangeButton->onClick = [this] { manager.setShowMappedRange (mappedRangeButton->getToggleState()); };
    addAndMakeVisible (*mappedRangeButton);
    // Needs the button to exist already; it gives the button its first text and state.
    setShowMappedRange (manager.isShowingMappedRange());

    initStateButton = std::make_unique<QBTextButton>();
    styleFlatButton (*initStateButton);
    initStateButton->setButtonText ("INIT STATE");
    initStateButton->onClick = [this] { initialiseState(); };
    addAndMakeVisible (*initStateButton);
}

//==============================================================================
void QBSettingsPanel::setDeviceHolder (QBMidiInputRouting* newHolder, juce::AudioDeviceManager* newDeviceManager)
{
    holder = newHolder;
    deviceManager = newDeviceManager;

    if (midiInputsList != nullptr)
        midiInputsList->updateContent();

    refreshDeviceLists();
}

// Fills the audio device box with the output devices of all device types, under a heading for each
// type that has a name, and selects the open device. The selection sends no notification, since
// chooseAudioDevice() would otherwise reopen the device that is already running.
void QBSettingsPanel::refreshDeviceLists()
{
    if (holder == nullptr || deviceManager == nullptr || audioDeviceBox == nullptr)
        return;

    audioDeviceBox->clear (juce::dontSendNotification);
    deviceTypeNames.clear();

    auto* openDevice = deviceManager->getCurrentAudioDevice();
    const auto& types = deviceManager->getAvailableDeviceTypes();     // scans the types once

    for (int k = 0; k < types.size(); ++k)
    {
        auto* type = types.getUnchecked (k);
        // Added even if the name is empty, so that position k in this array stays the type with
        // index k; chooseAudioDevice() depends on that.
        deviceTypeNames.add (type->getTypeName());

        if (type->getTypeName().isNotEmpty())
            audioDeviceBox->addSectionHeading (type->getTypeName());

        // A device type can list its names only after it has scanned. The false below asks for
        // output devices, not inputs.
        type->scanForDevices();

        // Each type has its own block of ids; a device past the block's end would take an id of
        // the next type, so it is not offered.
        const auto names = type->getDeviceNames (false);

        for (int i = 0; i < juce::jmin (names.size(), idsPerDeviceType); ++i)
        {
            // With N ids per type, the third device (i = 2) of the second type (k = 1) gets 3 + N.
            // chooseAudioDevice() takes off 1 and divides by N to get back to type 1. The leading
            // 1 keeps the first device off id 0.
            const auto id = 1 + i + idsPerDeviceType * k;
            audioDeviceBox->addItem (names[i], id);

            // The type is compared as well as the name, because one piece of hardware can appear
            // under the same name in several types.
            if (openDevice != nullptr && openDevice->getTypeName() == type->getTypeName() && openDevice->getName() == names[i])
                audioDeviceBox->setSelectedId (id, juce::dontSendNotification);
        }
    }
}

//==============================================================================
void QBSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    // This check matters for the comparisons below: a box that this kind of program does not
    // create is a null pointer too, so a null argument would match it and be used.
    if (box == nullptr)
        return;

    if (box == audioDeviceBox.get())
        chooseAudioDevice();
    else if (box == inputChannelBox.get())
        midi.setInputChannel (box->getSelectedItemIndex());
    else if (box == arpOutputBox.get())
        midi.setArpOutput ((juce::uint8) juce::jmax (0, box->getSelectedItemIndex()));
    else if (box->getName().startsWith (outputDevicePrefix))
        chooseOutputDevice (*box);
    else if (box->getName().startsWith (outputChannelPrefix))
        chooseOutputChannel (*box);
}

void QBSettingsPanel::chooseAudioDevice()
{
    // An id of 0 or less means nothing is selected, as after the box has been cleared, so there is
    // no device to open.
    if (deviceManager == nullptr || audioDeviceBox->getSelectedId() <= 0)
        return;

    // Undoes the id formula of refreshDeviceLists(). The range check covers a type list that no
    // longer has this index and gives an empty name.
    const auto typeIndex = (audioDeviceBox->getSelectedId() - 1) / idsPerDeviceType;
    const auto typeName = juce::isPositiveAndBelow (typeIndex, deviceTypeNames.size()) ? deviceTypeNames[typeIndex] : juce::String();

    // No lock is held here: closing the running device waits for its audio callback to return.
    deviceManager->setCurrentAudioDeviceType (typeName, true);

    // Only the output device is named; an empty input name asks for no input device. A sample rate
    // and buffer size of 0 leave the choice to the device manager, so values from the previous
    // device are not forced on the new one.
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = audioDeviceBox->getText();
    setup.inputDeviceName = {};
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    // A refused set-up leaves the device manager as it was; its error text is not shown.
    deviceManager->setAudioDeviceSetup (setup, true);
}

void QBSettingsPanel::chooseOutputDevice (juce::ComboBox& box)
{
    // The MIDI manager opens the device first and swaps it in between two audio blocks.
    const auto layer = box.getName().getTrailingIntValue();

    // The layer comes from the box's name and is checked before the cast. The index is passed as
    // it is, 0 for "-", and is limited because it must fit in one byte; no selection (-1) becomes
    // 0 as well.
    if (juce::isPositiveAndBelow (layer, QBMidiManager::numLayers))
        midi.setOutputDeviceForLayer ((juce::uint8) layer, (juce::uint8) juce::jlimit (0, 255, box.getSelectedItemIndex()));
}

void QBSettingsPanel::chooseOutputChannel (juce::ComboBox& box)
{
    const auto layer = box.getName().getTrailingIntValue();

    // Item index 0 is channel 1, hence the + 1. Here no selection is ignored, since there is no
    // entry for "no channel" to fall back on.
    if (juce::isPositiveAndBelow (layer, QBMidiManager::numLayers) && box.getSelectedItemIndex() >= 0)
        midi.setOutputChannelForLayer ((juce::uint8) layer, (juce::uint8) (box.getSelectedItemIndex() + 1));
}

//==============================================================================
void QBSettingsPanel::mpePitchBendDepthChanged (int depth)
{
    // Without dontSendNotification the slider would call its onValueChange and send the depth
    // straight back to the MIDI manager that has just reported it.
    mpeDepthBox->slider.setValue (depth, juce::dontSendNotification);
}

void QBSettingsPanel::globalPitchBendDepthChanged (int depth)
{
    masterDepthBox->slider.setValue (depth, juce::dontSendNotification);
}

void QBSettingsPanel::midiInputsChanged()
{
    // If the selection changes, the notification is sent later, so comboBoxChanged() passes the
    // index to the MIDI manager after this callback has returned and not from inside it.
    inputChannelBox->setSelectedItemIndex (midi.getInputChannel(), juce::sendNotificationAsync);

    if (midiInputsList != nullptr)
    {
        // updateContent() picks up a new number of rows. The rows are painted by the model, so the
        // repaint is what shows changed names and dots when the number stays the same.
        midiInputsList->updateContent();
        midiInputsList->repaint();
    }
}

void QBSettingsPanel::midiOutputsChanged()
{
    // Makes the list ask refreshComponentForRow() for its rows again, which refills the device and
    // channel boxes from the manager.
    midiOutputsList->updateContent();
}

void QBSettingsPanel::midiSettingsLoaded()
{
    midiOutputsList->updateContent();
}

void QBSettingsPanel::setShowMappedRange (bool show)
{
    const juce::String text (show ? "ON" : "OFF");

    // The text is set only if it differs, while the toggle state is set every time. The state goes
    // in without a notification, as the button would otherwise act as if clicked and report back
    // to the manager.
    if (mappedRangeButton->getButtonText() != text)
        mappedRangeButton->setButtonText (text);

    mappedRangeButton->setToggleState (show, juce::dontSendNotification);
}

//==============================================================================
void QBSettingsPanel::applyOnDragEnd (QBBoxSliderWithTitle& box, std::function<void()> apply)
{
    auto& slider = box.slider;
    // The flag is shared by the three lambdas and must outlive this call. Captured as a plain
    // bool, each lambda would have its own copy and onValueChange would never see a drag.
    auto dragging = std::make_shared<bool> (false);

    // While dragged the box only shows its value; the caches change once, at the end.
    slider.onDragStart = [dragging] { *dragging = true; };
    slider.onDragEnd = [dragging, apply]
    {
        *dragging = false;
        apply();
    };
    slider.onValueChange = [dragging, apply]
    {
        if (! *dragging)
            apply();
    };
}

void QBSettingsPanel::applyPreloadBuffers()
{
    const auto value = (int) preloadBuffersBox->slider.getValue();

    // exchange() stores the new value and returns the old one in a single step. Going from 64 to
    // 72 returns 64, so the settings are saved; applying 72 again returns 72 and nothing is
    // written.
    if (settings().preloadCacheBuffers.exchange (value) != value)
        settings().save();

    // None of the calls from here on is given the new value, so it has to be in the settings
    // before they run. The sounds of each layer update their preload regions first, then the file
    // pool is asked for the preloads, and the read cache follows.
    for (int layer = 0; layer < QBManager::numLayers; ++layer)
        manager.getLayer (layer).getSamplerEngine().getSounds().updatePreloadRegions();

    manager.getSoundFilePool().requestAllPreloads();
    manager.getReadCache().applyPreloadCacheBuffers();
}

void QBSettingsPanel::applyReadCacheSize()
{
    const auto value = (int) readCacheSizeBox->slider.getValue();

    if (settings().readCacheSize.exchange (value) != value)
        settings().save();

    // Runs even if the value is unchanged; only the saving above is skipped in that case.
    manager.getReadCache().applyReadCacheSize();
}

void QBSettingsPanel::applyReadCacheThreads()
{
    const auto value = (int) readCacheThreadsBox->slider.getValue();

    if (settings().readCacheThreads.exchange (value) != value)
        settings().save();

    // A new thread count goes through reconfigure(), unlike the size, which has a call of its own.
    manager.getReadCache().reconfigure();
}

//==============================================================================
void QBSettingsPanel::chooseLibraryFolder()
{
    QBFileChooser::Request request;
    request.title = "Set library location..";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (manager.getLibraryManager().getSampleLibraryFolder());
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    // The panel may be closed while the chooser is open, so the lambda holds a SafePointer, which
    // turns null when the panel is deleted. That is checked before anything else, and an empty URL
    // means the user chose nothing.
    folderChooser.launch (request, [safeThis = juce::Component::SafePointer<QBSettingsPanel> (this)] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty())
            return;

        // The chooser returns a URL, which need not be a local file, so this is tested before the
        // URL is turned into a file and checked for being a folder.
        if (! chosen.isLocalFile() || ! chosen.getLocalFile().isDirectory())
        {
            safeThis->manager.getPopupController().addPopupMessage (QBPopupType::libraryFolderInvalid);
            return;
        }

        safeThis->moveLibraryTo (chosen.getLocalFile());
    });
}

// Only makes the request. The path box is not changed here, because the user may still decline;
// showLibraryPath() updates it when the library reports the move.
void QBSettingsPanel::moveLibraryTo (const juce::File& folder)
{
    // The library asks first (popup 29) and moves the samples in the background.
    manager.getLibraryManager().setLibraryPath (juce::File (folder));
}

void QBSettingsPanel::showLibraryPath()
{
    libraryPathBox->setText (manager.getLibraryManager().getSampleLibraryFolder().getFullPathName(), true);
}

void QBSettingsPanel::initialiseState()
{
    auto& history = manager.getActionManager();
    // beginAction() and commitAction() enclose the reset, so that it forms one action in the
    // history. They have to stay paired around initState().
    history.beginAction();
    manager.initState();
    history.commitAction();
}

//==============================================================================
void QBSettingsPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto x = [width] (float percent) { return percentOf (width, percent); };
    const auto y = [height] (float percent) { return percentOf (height, percent); };
    const auto rowHeight = y (controlHeight);

    initStateButton->setBounds (x (leftColumnX), y (initStateY), x (controlWidth), rowHeight);
    inputChannelBox->setBounds (x (leftColumnX), y (inputChannelY), x (controlWidth), rowHeight);

    if (arpOutputBox != nullptr)
        arpOutputBox->setBounds (x (leftColumnX), y (arpOutputY), x (controlWidth), rowHeight);

    const juce::Rectangle<int> outputs (x (leftColumnX), y (outputsY), x (outputsWidth), y (outputsHeight));
    // At least 1, since the panel can be laid out while its height is still 0 and a row needs some
    // height.
    midiOutputsList->setRowHeight (juce::jmax (1, outputs.getHeight() / numVisibleRows));
    midiOutputsList->setBounds (outputs);

    // In a panel of 1000 by 1000 the outputs list is 233 by 305 at (178, 511). The depth area is
    // then 176 wide, and the boxes sit at y 816 + 45 = 861 with a height of 61.
    const auto depthArea = (float) outputs.getWidth() * depthAreaShare;
    const auto depthY = outputs.getBottom() + (int) ((float) outputs.getHeight() * depthGapShare);
    const auto depthHeight = (int) ((float) outputs.getHeight() * depthHeightShare);
    const auto masterWidth = (int) (depthArea * masterWidthShare);
    // The smaller of the two shares wins, so the MPE box is as wide as the MASTER box. With the
    // numbers above both are 79 wide, not 79 and 96; the MPE box ends at the right of the depth
    // area, at x 275, leaving a gap of 18.
    const auto mpeWidth = juce::jmin ((int) (depthArea * mpeWidthShare), masterWidth);
    masterDepthBox->setBounds (outputs.getX(), depthY, masterWidth, depthHeight);
    mpeDepthBox->setBounds ((int) ((float) outputs.getX() + depthArea - (float) mpeWidth), depthY, mpeWidth, depthHeight);

    if (midiInputsList != nullptr)
    {
        const juce::Rectangle<int> inputs (x (rightColumnX), y (inputsY), x (rightColumnWidth), y (inputsHeight));
        midiInputsList->setRowHeight (juce::jmax (1, inputs.getHeight() / numVisibleRows));
        midiInputsList->setBounds (inputs);
        // No check of its own is needed: this box is created in the same branch as the MIDI input
        // list.
        audioDeviceBox->setBounds (x (rightColumnX), y (audioDeviceY), x (audioDeviceWidth), rowHeight);
    }

    mappedRangeButton->setBounds (x (rightColumnX), y (mappedRangeY), x (mappedRangeWidth), rowHeight);

    libraryRow = { x (rightColumnX), y (libraryRowY), x (rightColumnWidth), rowHeight };
    auto row = libraryRow;
    // The row is used up from the right, so the order of these calls sets the order on screen. At
    // 1000 by 1000 the row is 307 by 62: reset takes 68, the chooser button 93, and the path box
    // keeps the remaining 146. The minimum stops a button from taking more than is left.
    resetLibraryButton->setBounds (row.removeFromRight (juce::jmin (row.getWidth(), (int) ((float) row.getHeight() * resetWidthShare))));
    chooseLibraryButton->setBounds (row.removeFromRight (juce::jmin (row.getWidth(), (int) ((float) row.getHeight() * dotsWidthShare))));
    libraryPathBox->setBounds (row);
    libraryPathBox->setIndents (x (pathIndentXPercent), y (pathIndentYPercent));
    libraryPathBox->applyFontToAllText (QBFonts::getRegularFont ((float) row.getHeight() * boxTextPercent / 100.0f, kerning));

    fontSizeSelector->setBounds (x (rightColumnX), y (fontSizeY), x (fontSizeWidth), depthHeight);

    // The cache boxes share depthY with the pitch-bend boxes, so both columns end on one line. At
    // a width of 1000 they start at 619 and 729; the last starts at 839 and takes the rest up to
    // 926, 87 pixels, so the row ends flush with the library row above.
    const auto cacheRight = x (rightColumnX) + x (rightColumnWidth);
    preloadBuffersBox->setBounds (x (rightColumnX), depthY, x (cacheBoxWidth), depthHeight);
    readCacheSizeBox->setBounds (preloadBuffersBox->getRight() + x (cacheGap), depthY, x (cacheBoxWidth), depthHeight);
    const auto threadsX = readCacheSizeBox->getRight() + x (cacheGap);
    readCacheThreadsBox->setBounds (threadsX, depthY, juce::jmax (0, cacheRight - threadsX), depthHeight);
}

// Sets the text to the right, in a strip that ends just before the control, and centres it on the
// control's height. At a panel width of 1000 a control at x 178 gets its label from 3 to 158.
// Colour and font are those the caller has set.
void QBSettingsPanel::paintLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> control) const
{
    const auto labelWidth = percentOf (getWidth(), labelWidthPercent);
    const auto right = control.getX() - percentOf (getWidth(), labelGapPercent);

    g.drawText (text, right - labelWidth, control.getY(), labelWidth, control.getHeight(), juce::Justification::centredRight, true);
}

void QBSettingsPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The corner is 0.5 % of the width, 5 pixels at 1000, but never more than half the height.
    const auto corner = juce::jmin ((float) getWidth() * frameCornerPercent / 100.0f, (float) getHeight() / 2.0f);

    {
        // The clip to the rounded frame keeps the fill out of the corners and cuts off the outer
        // half of the stroke. The saved state ends with this block, so the clip does not apply to
        // what is drawn later; the colour is restored too and has to be set again.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path frame;
        frame.addRoundedRectangle (bounds, corner);
        g.reduceClipRegion (frame);
        g.fillAll (QBUI::themeHighlightColour);
        g.setColour (QBUI::themeDarkColour);
        g.strokePath (frame, juce::PathStrokeType (frameThickness));
    }

    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (libraryRow.toFloat(), (float) libraryRow.getHeight() * boxCornerPercent / 100.0f);

    if (midiInputsList != nullptr)
    {
        const auto inputs = midiInputsList->getBounds().toFloat();
        const auto raise = (float) getHeight() * inputsBackdropRaisePercent / 100.0f;
        // withTop() moves only the upper edge and keeps the bottom, so the backdrop reaches
        // slightly above the list, by about 6 pixels at a height of 1000.
        g.fillRoundedRectangle (inputs.withTop (inputs.getY() - raise), inputs.getHeight() * inputsBackdropCornerPercent / 100.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) getHeight() * labelHeightPercent / 100.0f, kerning));

    paintLabel (g, "INPUT MIDI CHANNEL", inputChannelBox->getBounds());
    paintLabel (g, "SHOW MAPPED RANGE", mappedRangeButton->getBounds());
    paintLabel (g, "SAMPLE LIBRARY LOCATION", libraryRow);
    paintLabel (g, "PITCH BEND DEPTH", masterDepthBox->getBounds());
    paintLabel (g, "FONT SIZE", fontSizeSelector->getBounds());
    paintLabel (g, "CACHING", preloadBuffersBox->getBounds());

    const auto outputs = midiOutputsList->getBounds();
    // The same division as for the row height in resized(), so each label sits beside its row.
    // With a list 305 high at y 511 the rows are 76 high, and the label of layer 2 is drawn at
    // 587. A change to one of the two calculations has to be made in the other.
    const auto outputRowHeight = outputs.getHeight() / numVisibleRows;

    for (int layer = 0; layer < QBMidiManager::numLayers; ++layer)
        paintLabel (g, "LAYER " + juce::String (layer + 1) + " MIDI OUTPUT",
                    outputs.withY (outputs.getY() + layer * outputRowHeight).withHeight (outputRowHeight));

    if (arpOutputBox != nullptr)
        paintLabel (g, "PLUGIN MIDI OUTPUT", arpOutputBox->getBounds());

    if (standalone)
    {
        paintLabel (g, "AUDIO DEVICE", audioDeviceBox->getBounds());
        // Only the horizontal position of libraryRow is used, as it shares the column of the input
        // list; its top and height are replaced.
        paintLabel (g, "MIDI INPUTS", libraryRow.withY (percentOf (getHeight(), midiInputsLabelTopPercent))
                                                .withHeight (percentOf (getHeight(), midiInputsLabelHeightPercent)));
    }
}
