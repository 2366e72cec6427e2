#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBSamplerEngineBase.h"

#include <array>
#include <atomic>
#include <vector>

class QBLayer;
class QBExposedParameter;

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

    Settings (voice mode, glide, transpose, fine, octave, the envelope): written by the setters
    on the message thread or the host's parameter thread under `lock` (the voice mode also under
    the note lock); read anywhere, hence atomics. A setter holds no engine lock while it copies
    a change to the linked layers' engines, so two engines' locks are never held together. The
    nine host parameters and the keyboard range shown by the mappings editor live here too.
*/
class QBSamplerEngineMPE : public QBSamplerEngineBase,
                           private QBMidiManager::Listener
{
public:
    static constexpr size_t maxHeldNotes = 256;
    static constexpr int settingsBlockSize = 33;
    static constexpr int numOctaves = 5;
    static constexpr int defaultOctave = 2;   // 0 semitones
    static constexpr float defaultDecay = 0.2f;
    static constexpr int defaultKeyboardRangeMin = 39;
    static constexpr int defaultKeyboardRangeMax = 86;

    // Step widths of the choice parameters, as the host maps its normalised values.
    static constexpr float voiceModeStep = 0.33333334f;
    static constexpr float octaveStep = 0.2f;

    /** Semitones of each octave index. */
    static constexpr std::array<int, numOctaves> octaveSemitones { -24, -12, 0, 12, 24 };

    /** Each notification passes the value the engine holds when it is delivered. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void voiceModeChanged (QBSamplerEngineMPE*, QBVoiceMode) {}
        virtual void glideChanged (QBSamplerEngineMPE*, float) {}
        virtual void transposeChanged (QBSamplerEngineMPE*, int) {}
        virtual void fineChanged (QBSamplerEngineMPE*, float) {}
        virtual void octaveChanged (QBSamplerEngineMPE*, int) {}
        virtual void attackChanged (QBSamplerEngineMPE*, float) {}
        virtual void decayChanged (QBSamplerEngineMPE*, float) {}
        virtual void sustainChanged (QBSamplerEngineMPE*, float) {}
        virtual void releaseChanged (QBSamplerEngineMPE*, float) {}
        virtual void keyboardRangeChanged (QBSamplerEngineMPE*) {}
        virtual void previewSelectedSoundChanged (bool /*previewing*/) {}
    };

    QBSamplerEngineMPE (juce::MPEInstrument& instrument, QBManager* manager, QBLayer* layer);
    ~QBSamplerEngineMPE() override;

    QBVoiceMode getVoiceMode() const noexcept               { return voiceMode.load (std::memory_order_relaxed); }

    /** Whether a voice plays a note (started and not yet finished). Reads the voices' flags
        without a lock: the modulation engines' infinity asks once per pass, on the audio thread. */
    bool hasSoundingVoice() const noexcept;

    // Settings setters. The editor, the controller mappings, the undo history and the state
    // loader pass (value, true, false); the host parameters (value, true, true); a linked
    // layer's engine is called with (value, false, false). An unchanged value does nothing.

    /** Switches the voice mode, empties the Legato list and fades out every voice. */
    void setVoiceMode (QBVoiceMode newMode, bool propagateToLinkedLayers, bool fromHost);
    void setGlide (float newGlide, bool propagateToLinkedLayers, bool fromHost);
    void setTranspose (int semitones, bool propagateToLinkedLayers, bool fromHost);
    void setFine (float cents, bool propagateToLinkedLayers, bool fromHost);
    void setOctave (int octaveIndex, bool propagateToLinkedLayers, bool fromHost);
    void setAttack (float value, bool propagateToLinkedLayers, bool fromHost);
    void setDecay (float value, bool propagateToLinkedLayers, bool fromHost);
    void setSustain (float value, bool propagateToLinkedLayers, bool fromHost);
    void setRelease (float value, bool propagateToLinkedLayers, bool fromHost);

    float getGlideAmount() const noexcept                   { return glide.load (std::memory_order_relaxed); }
    int getTranspose() const noexcept                       { return transpose.load (std::memory_order_relaxed); }
    float getFine() const noexcept                          { return fine.load (std::memory_order_relaxed); }
    int getOctave() const noexcept                          { return octave.load (std::memory_order_relaxed); }

    /** The keys the mappings editor's keyboard shows; neither propagates nor reaches the host. */
    void setKeyboardRangeMin (int key);
    void setKeyboardRangeMax (int key);
    int getKeyboardRangeMin() const noexcept                { return keyboardRangeMin.load(); }
    int getKeyboardRangeMax() const noexcept                { return keyboardRangeMax.load(); }

    /** The 33-byte settings block (little-endian, no padding): voice mode (uint8), glide,
        transpose (int32), fine, octave index (int32), attack, decay, sustain, release. */
    juce::MemoryBlock getSettingsBlock() const;

    /** Applies a settings block through the setters (true, false). Fields that a short block
        lacks read as 0; every value is held within its range (NaN as 0) before it is used. */
    void applySettingsBlock (const juce::MemoryBlock& block);

    /** The engine's part of the layer element: the attribute "settings" and, when the sounds
        are not represented by the layer's group name alone, the child "Sounds". */
    void saveToXml (juce::XmlElement& layerElement) const;
    void loadFromXml (const juce::XmlElement& layerElement, const juce::String& groupName);

    /** The sound list alone, in the list's own XML form, whatever the layer's group: an undo
        snapshot must bring back the sounds themselves, not a group to reload from disk. */
    void saveSoundListToXml (juce::XmlElement& listElement) const;
    void loadSoundListFromXml (const juce::XmlElement& listElement);

    // Host parameters: each creates the parameter, keeps its pointer and returns it.
    QBExposedParameter* getVoiceModeParameter();
    QBExposedParameter* getGlideParameter();
    QBExposedParameter* getTransposeParameter();
    QBExposedParameter* getFineParameter();
    QBExposedParameter* getOctaveParameter();
    QBExposedParameter* getAttackParameter();
    QBExposedParameter* getDecayParameter();
    QBExposedParameter* getSustainParameter();
    QBExposedParameter* getReleaseParameter();

    /** Starts or stops the preview of the selected sound of the sound editor's layer. */
    void setPreviewSelectedSound (bool on);
    bool isPreviewActive() const noexcept                   { return previewActive.load(); }

    void resetToDefaults() override;
    void applySettingsToSounds() override;
    void startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note) override;
    void waitForLock() override;

    /** Releases a note that does not come through the engine's instrument (the sound
        editor's keyboard strip), under the note lock. Message thread. */
    void releaseNoteDirectly (const juce::MPENote& note);

    /** Held keys (Legato) and notes (Mono), for inspection. Read under the note lock. */
    const std::vector<int>& getLegatoNotes() const noexcept             { return legatoNotes; }
    const std::vector<juce::MPENote>& getMonoNotes() const noexcept     { return monoNotes; }

    void addListener (Listener* l)                          { listeners.add (l); }
    void removeListener (Listener* l)                       { listeners.remove (l); }

protected:
    void noteAdded (juce::MPENote newNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

private:
    /** Empties the held-note lists when the layer is its own, whatever the channel. The global
        pitch bend needs no handling here: it reaches the voices through the instrument's master
        channel. */
    void allNotesOffForLayer (juce::uint8 channel, juce::uint8 layerIndex) override;

    /** After a change: copies it to the other linked layers' engines (when asked and linked),
        then reports it to the host (unless it came from there or this is the standalone
        program). Called with no engine lock held. */
    template <typename Value>
    void followLinkAndReport (void (QBSamplerEngineMPE::*setter) (Value, bool, bool), Value value,
                              bool propagateToLinkedLayers, bool fromHost,
                              QBExposedParameter* parameter, float normalisedValue);

    /** Writes a setting's copy into every sound whose copy differs, under the sound's lock.
        Safe on the audio thread: it never waits for the sound list's lock. */
    template <typename Field, typename Value>
    void copyIntoSounds (std::atomic<Field> QBSamplerSound::* field, Value value);

    /** Every voice recomputes its Legato pitch (a new glide length), under the voice lock. */
    void updateVoicePitches();

    /** Stores an envelope setting and passes the envelope on to the voices. */
    bool storeEnvelopeSetting (std::atomic<float>& setting, float value);

    QBExposedParameter* makePercentParameter (const juce::String& name, float defaultValue,
                                              void (QBSamplerEngineMPE::*setter) (float, bool, bool),
                                              const std::atomic<float>& setting);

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
    std::atomic<float> glide { 0.0f };
    std::atomic<int> transpose { 0 };
    std::atomic<float> fine { 0.0f };
    std::atomic<int> octave { defaultOctave };
    std::atomic<int> keyboardRangeMin { defaultKeyboardRangeMin };
    std::atomic<int> keyboardRangeMax { defaultKeyboardRangeMax };
    qbr::ListenerList<Listener> listeners;

    QBExposedParameter* voiceModeParameter = nullptr;
    QBExposedParameter* glideParameter = nullptr;
    QBExposedParameter* transposeParameter = nullptr;
    QBExposedParameter* fineParameter = nullptr;
    QBExposedParameter* octaveParameter = nullptr;
    QBExposedParameter* attackParameter = nullptr;
    QBExposedParameter* decayParameter = nullptr;
    QBExposedParameter* sustainParameter = nullptr;
    QBExposedParameter* releaseParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerEngineMPE)
};
