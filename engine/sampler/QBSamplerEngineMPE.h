#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBSamplerEngineBase.h"

#include <atomic>
#include <vector>

class QBLayer;

/**
    A layer's sampler engine: the base engine's note matching plus the voice modes (Mono with
    glide, Legato, Poly), the light-up and selection of played sounds for the sound editor, the
    retrigger of the modulation engines and the preview of the selected sound.

    Threads and locks: see `QBSamplerEngineBase` for the real-time design. The held-note lists
    (`legatoNotes`, `monoNotes`) and `voiceMode` belong to the note lock: the note handlers
    run inside it on the audio thread, and `setVoiceMode`, `allNotesOffForLayer` and the preview
    take it on the message thread for a few instructions. The lists are reserved once and never
    grow past that (extra held keys beyond `maxHeldNotes` are ignored), so the audio thread never
    allocates for them.
*/
class QBSamplerEngineMPE : public QBSamplerEngineBase,
                           private QBMidiManager::Listener
{
public:
    static constexpr size_t maxHeldNotes = 256;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void previewSelectedSoundChanged() {}
    };

    QBSamplerEngineMPE (juce::MPEInstrument& instrument, QBManager* manager, QBLayer* layer);
    ~QBSamplerEngineMPE() override;

    QBVoiceMode getVoiceMode() const noexcept               { return voiceMode.load (std::memory_order_relaxed); }

    /** Switches the voice mode and empties the Legato list. */
    void setVoiceMode (QBVoiceMode newMode);

    /** Starts or stops the preview of the selected sound of the sound editor's layer. */
    void setPreviewSelectedSound (bool on);
    bool isPreviewActive() const noexcept                   { return previewActive.load(); }

    void resetToDefaults() override;
    void startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note) override;
    void waitForLock() override;

    /** Held keys (Legato) and notes (Mono), for inspection. Read under the note lock. */
    const std::vector<int>& getLegatoNotes() const noexcept             { return legatoNotes; }
    const std::vector<juce::MPENote>& getMonoNotes() const noexcept     { return monoNotes; }

    void addListener (Listener* l)                          { listeners.add (l); }
    void removeListener (Listener* l)                       { listeners.remove (l); }

protected:
    void noteAdded (juce::MPENote newNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

private:
    void allNotesOffForLayer (juce::int8 layerIndex) override;

    void showPlayedSounds (const juce::MPENote& note);
    void selectSoundPlayedFromMidi (const juce::MPENote& note);
    void retriggerModulationEngines();

    /** Every active voice with a sound retunes its sound by `key` minus the voice's first key.
        Returns whether any voice was retuned. */
    bool setLegatoOffsets (int key);

    QBLayer* layer;
    std::atomic<QBVoiceMode> voiceMode { QBVoiceMode::Poly };   // read by the layer outside the note lock
    std::vector<int> legatoNotes;
    std::vector<juce::MPENote> monoNotes;
    std::atomic<bool> previewActive { false };
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerEngineMPE)
};
