/*
 * Decides what a new MIDI manager reaches its devices through: the factory, if one is set,
 * otherwise the system's devices.
 */
#include "engine/performance/QBMidiDevices.h"

#include "engine/performance/QBSystemMidiDevices.h"

namespace
{
    QBMidiDevices::Factory& installedFactory()
    {
        // Built on first use, so a factory can be set even during static initialisation.
        static QBMidiDevices::Factory factory;
        return factory;
    }
}

std::unique_ptr<QBMidiDevices> QBMidiDevices::create()
{
    if (const auto& factory = installedFactory())
        return factory();

    return std::make_unique<QBSystemMidiDevices>();
}

void QBMidiDevices::setFactory (Factory factory)
{
    installedFactory() = std::move (factory);
}
