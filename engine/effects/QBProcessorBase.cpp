/*
 * Gives effects a processor that does nothing by default, and hands new values to the audio
 * thread. An update fills the running values under the lock, and a block notices it by comparing
 * their version with the one last taken. The wet proportion crosses in its own atomic and waits
 * for takeNewWetProportion. A block takes the jump request first, then the parameter change, then
 * the proportion.
 */
#include "engine/effects/QBProcessorBase.h"

#include "core/QBIdentifiers.h"

#include <cmath>
#include <utility>

QBProcessorBase::QBProcessorBase()
    : QBProcessorBase (effectEmpty)
{
}

QBProcessorBase::QBProcessorBase (QBEffectType type)
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      effectType (type)
{
    ownValues.setReader (this);
    takenVersion = ownValues.getVersion() - 1;   // the first block takes the defaults
}

QBProcessorBase::~QBProcessorBase() = default;

const juce::String QBProcessorBase::getName() const
{
    if (effectType == effectEmpty || (int) effectType >= numEffectTypes)
        return {};

    return QBIds::effectIds[(size_t) effectType];
}

void QBProcessorBase::updateParameters (const juce::XmlElement& slot)
{
    // An element of another type is ignored, so its attributes never reach this effect's values; a
    // missing "type" reads as effectEmpty.
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);
    runningValues->readFrom (slot);
    parameterValuesUpdated();
}

void QBProcessorBase::runOnParameterValues (QBEffectParameterValues& slotValues) noexcept
{
    slotValues.clear();
    slotValues.setReader (this);
    runningValues = &slotValues;
    // One less than the current version cannot match it, so the next takeParameterChange reports a
    // change even without an update: at version 7 this holds 6.
    takenVersion = slotValues.getVersion() - 1;
}

bool QBProcessorBase::takeParameterChange() noexcept
{
    // Once the values have another reader, this processor takes nothing more from them and stays
    // at its last settings.
    if (! runningValues->isReadBy (this))
        return false;

    const auto version = runningValues->getVersion();

    if (version == takenVersion)
        return false;

    // Recorded before the caller reads the values, so an update that moves the version on
    // meanwhile is taken by the next call.
    takenVersion = version;
    return true;
}

void QBProcessorBase::prepareToPlay (double, int)                           {}
void QBProcessorBase::releaseResources()                                    {}
void QBProcessorBase::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double QBProcessorBase::getTailLengthSeconds() const                        { return 0.0; }
bool QBProcessorBase::acceptsMidi() const                                   { return false; }
bool QBProcessorBase::producesMidi() const                                  { return false; }
void QBProcessorBase::reset()                                               {}

juce::AudioProcessorEditor* QBProcessorBase::createEditor()                 { return nullptr; }
bool QBProcessorBase::hasEditor() const                                     { return false; }

int QBProcessorBase::getNumPrograms()                                       { return 0; }
int QBProcessorBase::getCurrentProgram()                                    { return 0; }
void QBProcessorBase::setCurrentProgram (int)                               {}
const juce::String QBProcessorBase::getProgramName (int)                    { return {}; }
void QBProcessorBase::changeProgramName (int, const juce::String&)          {}

void QBProcessorBase::getStateInformation (juce::MemoryBlock&)              {}
void QBProcessorBase::setStateInformation (const void*, int)                {}

//==============================================================================
int QBProcessorBase::readWholeNumber (const juce::XmlElement& slot, const juce::Identifier& id, int fallback)
{
    // The fallback covers only a missing attribute: text without a leading number reads as 0, and
    // "12.7" as 12.
    return slot.hasAttribute (id) ? slot.getStringAttribute (id).getIntValue() : fallback;
}

double QBProcessorBase::readNumber (const juce::XmlElement& slot, const juce::Identifier& id, double fallback)
{
    if (! slot.hasAttribute (id))
        return fallback;

    const auto value = slot.getStringAttribute (id).getDoubleValue();
    return std::isfinite (value) ? value : fallback;
}

bool QBProcessorBase::readSwitch (const juce::XmlElement& slot, const juce::Identifier& id, bool fallback)
{
    if (! slot.hasAttribute (id))
        return fallback;

    // An empty string yields the null character here, so a present but blank attribute is off,
    // whatever the fallback.
    const auto first = slot.getStringAttribute (id).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

void QBProcessorBase::setWetProportion (float proportion) noexcept
{
    newWetProportion.store (juce::jlimit (0.0f, 1.0f, proportion));
}

void QBProcessorBase::prepareDryWetMixer (double sampleRate, int maximumBlockSize)
{
    mixerBlockSize = juce::jmax (1, maximumBlockSize);
    mixerChannels = juce::jmax (1, getTotalNumOutputChannels());

    // Preparing the mixer puts it at its proportion at once, without its glide.
    takeNewWetProportion();
    dryWetMixer.prepare ({ sampleRate, (juce::uint32) mixerBlockSize, (juce::uint32) mixerChannels });
}

void QBProcessorBase::jumpToNewValues() noexcept
{
    // The release pairs with the exchange in takeJumpRequest: a block that sees the flag also sees
    // the values written before this call.
    jumpRequested.store (true, std::memory_order_release);
}

bool QBProcessorBase::takeJumpRequest() noexcept
{
    // Taken before the block reads its values: a request always comes after its values, so the
    // values read next are the ones to stand at.
    const auto jump = jumpRequested.exchange (false, std::memory_order_acq_rel);
    // The exchange has already cleared the flag, so the mixer's share is kept here until
    // takeNewWetProportion uses it, across several blocks if need be.
    mixerJumpPending = mixerJumpPending || jump;
    return jump;
}

void QBProcessorBase::takeNewWetProportion() noexcept
{
    const auto proportion = newWetProportion.load();

    if (proportion != appliedWetProportion)
    {
        // Set before the reset below, so that a pending jump lands on the new proportion, not the
        // previous one.
        appliedWetProportion = proportion;
        dryWetMixer.setWetMixProportion (proportion);
    }

    // Resetting the mixer sets its glide at the proportion. It holds no audio between pieces
    // and keeps its buffers, so this allocates nothing.
    if (std::exchange (mixerJumpPending, false))
        dryWetMixer.reset();
}

bool QBProcessorBase::holdsThisEffect (const juce::XmlElement& slot) const
{
    static const juce::Identifier typeId ("type");
    return readWholeNumber (slot, typeId, effectEmpty) == (int) effectType;
}

int QBProcessorBase::glideLengthInSamples (double sampleRate) noexcept
{
    // Half a millisecond, rounded down: 44100 Hz gives 22 samples, 48000 Hz gives 24, and rates
    // below 2000 Hz give 0.
    return (int) std::floor (sampleRate * 0.0005);
}
