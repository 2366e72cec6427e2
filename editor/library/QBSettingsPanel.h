#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBTextButton.h"
#include "editor/library/QBFontSizeSelector.h"
#include "engine/performance/QBMidiManager.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class QBMidiInputRouting;

/**
    Overlay 2, the settings: the instance's MIDI settings (input channel, each layer's MIDI
    output device and channel, the pitch-bend depths, the plug-in's arpeggiator output), the
    mapped-range display, the sample library's location, the font size, the streaming caches of
    "settings.kvx" and "INIT STATE". The standalone program also shows its audio output device
    and its MIDI inputs: the device holder hands the panel itself and its device manager right
    after the editor is made; in the plug-ins both stay empty and those controls do not exist.

    The panel keeps nothing of its own: every control shows what the MIDI manager, the manager,
    the library or the settings record hold, follows their listeners, and sends each change
    straight back. Only "INIT STATE" changes the layers, as one undo step.

    Message thread only. The MIDI manager's output setters keep the audio blocks out while they
    swap what a block reads; the audio device is changed with no lock held, since stopping a
    device waits for its callback.
*/
class QBSettingsPanel : public juce::Component,
                        public QBMidiManager::Listener,
                        public juce::ComboBox::Listener,
                        public QBManager::Listener
{
public:
    /** The rows of "midiInputs": the MIDI inputs the MIDI manager lists, a dot for those on. */
    class MidiInputsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiInputsListModel (QBSettingsPanel& owner);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    private:
        juce::MidiDeviceInfo getInput (int row) const;

        QBSettingsPanel& panel;
        QBMidiManager& midi;
    };

    /** The rows of "midiOutputs": one per layer, each with its device and channel boxes. */
    class MidiOutputsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiOutputsListModel (QBSettingsPanel& owner);

        int getNumRows() override                   { return QBMidiManager::numLayers; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    private:
        QBSettingsPanel& panel;
    };

    /** One layer's row: its output device box ("OD" + layer) and channel box ("OC" + layer). */
    class MidiOutputsListItem : public juce::Component
    {
    public:
        MidiOutputsListItem();
        ~MidiOutputsListItem() override;

        void resized() override;

        QBComboBoxLAF boxLAF;
        juce::ComboBox deviceBox;
        juce::ComboBox channelBox;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputsListItem)
    };

    static constexpr int idsPerDeviceType = 48;
    static constexpr int numChannels = 16;

    explicit QBSettingsPanel (QBManager& manager);
    ~QBSettingsPanel() override;

    /** The standalone program's holder and its device manager (the plug-ins have none). */
    void setDeviceHolder (QBMidiInputRouting* holder, juce::AudioDeviceManager* deviceManager);

    /** Fills the audio-device box from the device manager's types and their output devices,
        the open one chosen; nothing without a holder. */
    void refreshDeviceLists();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox* box) override;

    // QBMidiManager::Listener
    void mpePitchBendDepthChanged (int depth) override;
    void globalPitchBendDepthChanged (int depth) override;
    void midiInputsChanged() override;
    void midiOutputsChanged() override;
    void midiSettingsLoaded() override;

    // QBManager::Listener
    void setShowMappedRange (bool show) override;

    /** The standalone layout: the audio device and the MIDI inputs instead of the plug-in's
        arpeggiator output. Fixed when the panel is made. */
    bool isStandaloneLayout() const noexcept        { return standalone; }

    QBManager& manager;
    QBMidiManager& midi;

private:
    // Declared before the controls, which use them until they go.
    const bool standalone;
    std::unique_ptr<MidiInputsListModel> midiInputsModel;
    std::unique_ptr<MidiOutputsListModel> midiOutputsModel;
    QBMidiInputRouting* holder = nullptr;
    juce::AudioDeviceManager* deviceManager = nullptr;
    QBComboBoxLAF choiceLAF;
    QBComboBoxLAF deviceLAF;
    QBFileChooser folderChooser;
    juce::StringArray deviceTypeNames;
    juce::Rectangle<int> libraryRow;

public:
    // The controls; those of the other layout are null.
    std::unique_ptr<juce::ComboBox> audioDeviceBox;
    std::unique_ptr<juce::ComboBox> inputChannelBox;
    std::unique_ptr<juce::ComboBox> arpOutputBox;
    std::unique_ptr<juce::ListBox> midiInputsList;
    std::unique_ptr<juce::ListBox> midiOutputsList;
    std::unique_ptr<QBBoxSliderWithTitle> mpeDepthBox;
    std::unique_ptr<QBBoxSliderWithTitle> masterDepthBox;
    std::unique_ptr<juce::TextEditor> libraryPathBox;
    std::unique_ptr<QBTextButton> chooseLibraryButton;
    std::unique_ptr<QBDrawableButton> resetLibraryButton;
    std::unique_ptr<QBFontSizeSelector> fontSizeSelector;
    std::unique_ptr<QBBoxSliderWithTitle> preloadBuffersBox;
    std::unique_ptr<QBBoxSliderWithTitle> readCacheSizeBox;
    std::unique_ptr<QBBoxSliderWithTitle> readCacheThreadsBox;
    std::unique_ptr<QBTextButton> mappedRangeButton;
    std::unique_ptr<QBTextButton> initStateButton;

    /** The device types in the order the audio-device box lists them. */
    const juce::StringArray& getDeviceTypeNames() const noexcept    { return deviceTypeNames; }

private:
    void createMidiControls();
    void createLibraryControls();
    void createCacheControls();
    void createButtons();
    std::unique_ptr<juce::ComboBox> createChoiceBox (QBComboBoxLAF& boxLook);
    std::unique_ptr<QBBoxSliderWithTitle> createBox (const juce::String& title, double minimum, double maximum, double step);

    /** Applies a cache box when its drag ends, or at once for a value typed into it. */
    void applyOnDragEnd (QBBoxSliderWithTitle& box, std::function<void()> apply);
    void applyPreloadBuffers();
    void applyReadCacheSize();
    void applyReadCacheThreads();

    void chooseLibraryFolder();
    void moveLibraryTo (const juce::File& folder);
    void showLibraryPath();
    void initialiseState();

    void chooseAudioDevice();
    void chooseOutputDevice (juce::ComboBox& box);
    void chooseOutputChannel (juce::ComboBox& box);
    void fillOutputRow (MidiOutputsListItem& item, int layer);

    /** The label boxes left of the controls, as paint draws them. */
    void paintLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> control) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSettingsPanel)
};
