#include "editor/sounds/QBKeyboardMPEComponent.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/effects/RaceOverlap.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/sampler/QBLayer.h"

#include <gtest/gtest.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    A host plays notes, bends and timbre into the instrument from its audio thread while the
    message thread plays the on-screen keyboard (the framework's own press on the input
    instrument and the four layers' paths), bends and releases, moves the wheels, switches
    chords and arpeggiators, changes the zone's depths and delivers what the audio thread left
    for the keyboard. Run under ThreadSanitizer to check the relay's queue, the remapper under
    the callback lock and the layer instruments under their note locks; without it the test
    still checks that nothing deadlocks and every key ends up released.
*/
TEST (KeyboardMPERaceTest, TheKeysAndTheWheelsPlayWhileBlocksRun)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();
    auto& midi = manager.getMidiManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::Component window;
    window.setSize (1014, 75);
    window.setVisible (true);
    QBKeyboardMPEComponent strip (manager);
    window.addAndMakeVisible (strip);
    strip.setBounds (window.getLocalBounds());
    auto& keyboard = strip.keyboard;

    // The host's side: a note, a bend and timbre on a changing member channel every block,
    // and the previous block's note released.
    juce::Random hostRandom (juce::Random::getSystemRandom().nextInt64());
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer events;
    auto previousChannel = 2, previousKey = 40;

    const auto render = [&]
    {
        const auto channel = 2 + hostRandom.nextInt (4);
        const auto key = 40 + hostRandom.nextInt (40);

        events.clear();
        events.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0);
        events.addEvent (juce::MidiMessage::pitchWheel (channel, hostRandom.nextInt (16384)), 10);
        events.addEvent (juce::MidiMessage::controllerEvent (channel, 74, hostRandom.nextInt (128)), 20);
        events.addEvent (juce::MidiMessage::noteOff (previousChannel, previousKey, (juce::uint8) 0), 100);
        previousChannel = channel;
        previousKey = key;

        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (output, events);
    };

    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (mouse, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &keyboard, &keyboard, now, position, now, 1, false);
    };

    auto mouseDown = false;

    const auto play = [&] (juce::Random& random)
    {
        const auto layer = random.nextInt (QBManager::numLayers);
        const auto source = 1 + random.nextInt (3);
        const juce::Point<float> somewhere (random.nextFloat() * (float) keyboard.getWidth(),
                                            random.nextFloat() * (float) keyboard.getHeight());

        switch (random.nextInt (10))
        {
            case 0:  keyboard.pressLayers (30 + random.nextInt (60), random.nextFloat(), source); break;
            case 1:  keyboard.bendLayers (random.nextFloat() * (float) keyboard.getWidth(), source); break;
            case 2:  keyboard.releaseLayers (source); break;
            case 3:
                if (! mouseDown)
                    keyboard.mouseDown (event (somewhere));
                else
                    keyboard.mouseUp (event (somewhere));

                mouseDown = ! mouseDown;
                break;
            case 4:  if (mouseDown) keyboard.mouseDrag (event (somewhere)); break;
            case 5:  strip.pitchWheel.setValue (random.nextInt (16384), juce::sendNotificationSync); break;
            case 6:  strip.modulationWheel.setValue (random.nextInt (128), juce::sendNotificationSync); break;
            case 7:  manager.getLayer (layer).getChordEngine().enabled = random.nextBool(); break;
            case 8:  manager.getLayer (layer).getArpEngine().setActive (random.nextBool(), false); break;
            default: midi.setMpePitchBendDepth (1 + random.nextInt (48)); break;
        }
    };

    overlap (play, render);

    if (mouseDown)
        keyboard.mouseUp (event ({}));

    for (int source = 1; source <= 3; ++source)
        keyboard.releaseLayers (source);

    for (int layer = 0; layer < QBManager::numLayers; ++layer)
        EXPECT_EQ (keyboard.getPlayedNote (layer, 0), -1) << layer;
}

} // namespace
