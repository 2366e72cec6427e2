#include "core/qbr/FileReplacement.h"

#include <filesystem>

namespace qbr::FileReplacement
{

bool replace (const juce::File& temporary, const juce::File& target)
{
    // The framework's own move deletes the target first, which would leave nothing behind when
    // the rename then failed.
    std::error_code error;
    std::filesystem::rename (temporary.getFullPathName().toStdString(),
                             target.getFullPathName().toStdString(), error);
    return ! error;
}

bool write (const juce::File& target, const Writer& writer)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    if (target.getParentDirectory().createDirectory().failed())
        return false;

    // The temporary's destructor removes it when it was not moved over the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (! writer (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return replace (temporary.getFile(), target);
}

bool writeXml (const juce::File& target, const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    return write (target, [&] (juce::OutputStream& out)
    {
        element.writeTo (out, format);
        return true;
    });
}

} // namespace qbr::FileReplacement
