#include "editor/framework/QBImages.h"

#include "core/qbr/SharedInstance.h"

QBImages::QBImages() = default;

std::shared_ptr<QBImages> QBImages::getOrCreate()
{
    return qbr::SharedInstance<QBImages>::getOrCreate ([] { return std::make_shared<QBImages>(); });
}

juce::Image QBImages::getImage (const juce::String&) const
{
    return {};
}
