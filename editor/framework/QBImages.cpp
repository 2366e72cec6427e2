#include "editor/framework/QBImages.h"

#include <mutex>

QBImages::QBImages() = default;

std::shared_ptr<QBImages> QBImages::getOrCreate()
{
    static std::mutex mutex;
    static std::weak_ptr<QBImages> shared;

    const std::scoped_lock lock (mutex);

    if (auto existing = shared.lock())
        return existing;

    auto created = std::make_shared<QBImages>();
    shared = created;
    return created;
}

juce::Image QBImages::getImage (const juce::String&) const
{
    return {};
}
