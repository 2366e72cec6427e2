/*
 * Keeps the list of arpeggiator patterns and moves patterns between XML and the arpeggiator of the
 * current engine. Entries stay in two groups, factory before user, each sorted and free of equal
 * names; loading, stepping and removing then look patterns up by exact name. A load goes from list
 * entry to XML to the layer's arpeggiator, and only afterwards is the loaded name recorded and
 * announced. User names become files through one function that refuses anything outside the
 * patterns folder. Changes to the page state are stored before the listeners hear of them, so a
 * listener that reads back sees the new value.
 */
#include "engine/performance/QBArpsManager.h"

#include "QBPatternResources.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "engine/performance/QBXmlFile.h"
#include "editor/framework/QBPopupController.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/sampler/QBLayer.h"

#include <algorithm>

namespace
{
    const juce::String stateTag ("ArpsManager");
    const juce::String currentArpEngineAttribute ("e-currentArpEngine");
    const juce::String loadedPatternAttributePrefix ("loadedPattern");
    const juce::String clipboardTag ("Pattern");
    const juce::String patternFormatVersion ("1");

    // Layers count from 0, so the four attributes run from "loadedPattern0" to "loadedPattern3".
    // Saved states hold these names, and changing them would lose the loaded names of existing
    // states.
    juce::String loadedPatternAttribute (int layer)
    {
        return loadedPatternAttributePrefix + juce::String (layer);
    }

    // Clamps instead of refusing: 7 becomes 3 and -1 becomes 0, so the result can always index the
    // per-layer array.
    int layerWithin (int layer) noexcept
    {
        return juce::jlimit (0, QBArpsManager::numLayers - 1, layer);
    }

    bool hasControlCharacter (const juce::String& name)
    {
        for (auto c : name)
            if (c < 0x20 || c == 0x7f)
                return true;

        return false;
    }
}

//==============================================================================
QBArpsManager::QBArpsManager (QBManager& owner, const juce::File& folder)
    : manager (owner),
      patternsFolder (folder)
{
    refreshPatternList();
}

const std::array<std::pair<const char*, const char*>, QBArpsManager::numFactoryPatterns>& QBArpsManager::getFactoryPatterns()
{
    static const std::array<std::pair<const char*, const char*>, numFactoryPatterns> factory {{
        { "Analog Clock",       "Analog_Clock_qvpat" },
        { "Analog Ladder",      "Analog_Ladder_qvpat" },
        { "Binary Blossom",     "Binary_Blossom_qvpat" },
        { "Chromatic Drift",    "Chromatic_Drift_qvpat" },
        { "Floating Glass",     "Floating_Glass_qvpat" },
        { "Grid Runner",        "Grid_Runner_qvpat" },
        { "Horizon Move",       "Horizon_Move_qvpat" },
        { "Neon Cascade",       "Neon_Cascade_qvpat" },
        { "Pixel Bounce",       "Pixel_Bounce_qvpat" },
        { "Polysix Bounce",     "Polysix_Bounce_qvpat" },
        { "Pulse Runner",       "Pulse_Runner_qvpat" },
        { "Razor Stabs",        "Razor_Stabs_qvpat" },
        { "Retro Sequencer",    "Retro_Sequencer_qvpat" },
        { "Skywave Spiral",     "Skywave_Spiral_qvpat" },
        { "Starlit Sequencer",  "Starlit_Sequencer_qvpat" },
        { "Synthwave Glide",    "Synthwave_Glide_qvpat" },
        { "Trigger Bounce",     "Trigger_Bounce_qvpat" },
        { "Triplet Drive",      "Triplet_Drive_qvpat" },
        { "Turbo Runner",       "Turbo_Runner_qvpat" },
        { "Voltage Jump",       "Voltage_Jump_qvpat" },
    }};

    return factory;
}

// The last test compares the name with its legal form: createLegalFileName drops characters a file
// name may not hold and shortens overlong names, so any difference means the file would end up
// with another name than the list shows.
bool QBArpsManager::isAcceptableName (const juce::String& name)
{
    return name.isNotEmpty()
        && ! name.containsAnyOf ("/\\")
        && ! name.contains ("..")
        && ! name.startsWithChar ('.')
        && ! hasControlCharacter (name)
        && juce::File::createLegalFileName (name) == name;
}

//==============================================================================
void QBArpsManager::refreshPatternList()
{
    // Rebuilding invalidates references and pointers to entries, and brings back entries that a
    // failed load took out if their files are still there.
    patterns.clear();

    for (const auto& [name, resource] : getFactoryPatterns())
        insertEntry ({ name, resource, true });

    if (! patternsFolder.isDirectory())
        return;

    // Sorted so that of two names the list takes as one, the same one wins on every run.
    auto files = patternsFolder.findChildFiles (juce::File::findFiles, false, "*" + QBIds::patternExtension);
    // The comparison is case-sensitive, unlike the one in insertEntry. With "Lead" and "lead" both
    // in the folder, "Lead" sorts first and is listed, and "lead" is then turned away as equal.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName() < b.getFileName();
    });

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        insertEntry ({ name, name, false });
    }
}

// Finds the place in one pass over the whole list. The scan goes on after a place is found,
// because an equal name may still follow. compareNatural ignores case and reads digits as numbers,
// so "Bass 2" comes before "Bass 10".
bool QBArpsManager::insertEntry (QBArpPatternEntry entry)
{
    auto position = patterns.end();

    for (auto it = patterns.begin(); it != patterns.end(); ++it)
    {
        if (it->isFactory != entry.isFactory)
        {
            // The first user entry marks the end of the factory group, so a factory entry that
            // sorts last still lands before it. A user entry needs no such mark: without a larger
            // name in its group it goes to the end of the list.
            if (entry.isFactory && position == patterns.end())
                position = it;

            continue;
        }

        const auto order = entry.name.compareNatural (it->name);

        if (order == 0)
            return false;

        if (order < 0 && position == patterns.end())
            position = it;
    }

    patterns.insert (position, std::move (entry));
    return true;
}

// Compares exactly, case included. Factory entries come first, so a user file that shares a
// factory name is not the one found. The pointer is good only until the list next changes.
const QBArpPatternEntry* QBArpsManager::findEntry (const juce::String& name) const
{
    for (const auto& entry : patterns)
        if (entry.name == name)
            return &entry;

    return nullptr;
}

bool QBArpsManager::isFactoryName (const juce::String& name)
{
    // The table, not the list: a factory name stays reserved even while its entry is out.
    const auto& factory = getFactoryPatterns();
    return std::any_of (factory.begin(), factory.end(), [&] (const auto& f) { return name == f.first; });
}

void QBArpsManager::removeEntries (const juce::String& name)
{
    patterns.erase (std::remove_if (patterns.begin(), patterns.end(),
                                    [&] (const QBArpPatternEntry& e) { return e.name == name; }),
                    patterns.end());
}

// Looser than isAcceptableName, so that files placed in the folder by hand can still be read and
// removed; it only guarantees that the result lies directly in the patterns folder.
std::optional<juce::File> QBArpsManager::userFileFor (const juce::String& name) const
{
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return std::nullopt;

    const auto file = patternsFolder.getChildFile (name + QBIds::patternExtension);

    // getChildFile takes an absolute path as it stands, for instance one with a leading "~" on
    // macOS and Linux, so the name tests above are not enough and the resulting parent is compared
    // too.
    if (file.getParentDirectory() != patternsFolder)
        return std::nullopt;

    return file;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> QBArpsManager::readPattern (const QBArpPatternEntry& entry) const
{
    if (entry.isFactory)
    {
        int size = 0;
        const auto* data = QBPatternResources::getNamedResource (entry.source.toRawUTF8(), size);

        if (data == nullptr || size <= 0)
            return {};

        return juce::parseXML (juce::String::fromUTF8 (data, size));
    }

    const auto file = userFileFor (entry.source);

    // The size is checked before parsing, so an oversized file is never read into memory. A file
    // of exactly the maximum size still passes.
    if (! file || ! file->existsAsFile() || file->getSize() > maxPatternFileSize)
        return {};

    return juce::parseXML (*file);
}

bool QBArpsManager::loadPattern (const juce::String& name)
{
    const auto current = getCurrentArpEngine();

    // An empty name only clears the recorded name. The arpeggiator keeps its settings, and the
    // false result here reports no error to the user.
    if (name.isEmpty())
    {
        setLoadedPattern (current, {});
        sendLoadedPatternChanged();
        return false;
    }

    std::unique_ptr<juce::XmlElement> pattern;

    if (const auto* entry = findEntry (name))
        pattern = readPattern (*entry);

    // Well-formed XML with another root tag counts as a failure too, before anything reaches the
    // arpeggiator.
    if (pattern != nullptr && pattern->hasTagName (QBIds::patternTag))
    {
        // The arpeggiator keeps every value within its ranges and passes it on to linked layers.
        manager.getLayer (current).getArpEngine().loadFromXml (pattern.get(), true);
        // The linked layers received the same settings through the arpeggiator, so their recorded
        // names have to follow below.
        setLoadedPattern (current, name);

        if (manager.getLayer (current).isLinked())
            for (int layer = 0; layer < numLayers; ++layer)
                if (layer != current && manager.getLayer (layer).isLinked())
                    setLoadedPattern (layer, name);

        sendLoadedPatternChanged();
        return true;
    }

    // Nothing was applied, so the arpeggiator still plays its former settings, but the current
    // layer no longer claims a pattern. The entry goes last, since a name referring into the list
    // would be gone after that.
    setLoadedPattern (current, {});
    sendLoadedPatternChanged();
    manager.getPopupController().addPopupMessage (QBPopupType::patternLoadFailed, name);
    removeEntries (name);
    return false;
}

void QBArpsManager::stepPattern (juce::int8 direction)
{
    if (patterns.empty() || direction == 0)
        return;

    const auto count = (int) patterns.size();
    const auto loaded = getLoadedPattern (getCurrentArpEngine());
    // Stays -1 when no pattern is loaded or the loaded one has left the list; stepping forward
    // then starts at the first entry and stepping back at the last.
    auto index = -1;

    if (loaded.isNotEmpty())
        for (int i = 0; i < count && index < 0; ++i)
            if (patterns[(size_t) i].name == loaded)
                index = i;

    int next;

    // Only the sign of the direction counts. With 23 entries, forward from 22 gives 0, and back
    // from 0 or from -1 gives 22.
    if (direction > 0)
        next = (index < 0 || index == count - 1) ? 0 : index + 1;
    else
        next = index <= 0 ? count - 1 : index - 1;

    // Copied: a failed load takes the entry out of the list.
    const auto name = patterns[(size_t) next].name;
    loadPattern (name);
}

bool QBArpsManager::savePattern (const juce::String& name)
{
    if (isFactoryName (name) || ! isAcceptableName (name))
        return false;

    const auto file = userFileFor (name);

    if (! file)
        return false;

    const auto current = getCurrentArpEngine();
    juce::XmlElement pattern (QBIds::patternTag);
    pattern.setAttribute ("v", patternFormatVersion);
    pattern.setAttribute ("pv", QBIds::programVersion);
    manager.getLayer (current).getArpEngine().toXml (pattern, true);

    // The write comes before any change of state, so a failed save leaves the loaded name and the
    // list as they were.
    if (! writeXmlFile (*file, pattern))
        return false;

    setLoadedPattern (current, name);
    // When the save replaced a listed pattern, the insert finds the equal name and changes
    // nothing, so the result can be ignored.
    insertEntry ({ name, name, false });
    sendLoadedPatternChanged();
    return true;
}

void QBArpsManager::removePattern (const juce::String& name)
{
    // Not the typed-name test: a file placed by hand under any name the folder allows can go.
    if (isFactoryName (name) || hasControlCharacter (name))
        return;

    const auto file = userFileFor (name);

    if (! file)
        return;

    // Only a pattern file goes: a folder or anything else of that name stays where it is.
    if (file->exists())
        if (! file->existsAsFile() || ! file->deleteFile())
            return;

    removeEntries (name);

    // Several layers may have the same pattern loaded, so all are checked, but only the current
    // one's name is on show and needs an announcement.
    for (int layer = 0; layer < numLayers; ++layer)
    {
        if (getLoadedPattern (layer) != name)
            continue;

        setLoadedPattern (layer, {});

        if (layer == getCurrentArpEngine())
            sendLoadedPatternChanged();
    }

    listeners.call ([] (Listener& l) { l.patternsListChanged(); });
}

void QBArpsManager::copyCurrentArpPattern()
{
    auto copy = std::make_unique<juce::XmlElement> (clipboardTag);
    manager.getLayer (getCurrentArpEngine()).getArpEngine().toXml (*copy, true);
    // Replaces the former clipboard, which ends the life of the element an earlier
    // getCopiedPattern call returned.
    copiedPattern = std::move (copy);

    listeners.call ([] (Listener& l) { l.patternCopied (true); });
}

void QBArpsManager::resetLoadedPattern (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    setLoadedPattern (layer, {});

    if (layer == getCurrentArpEngine())
        sendLoadedPatternChanged();
}

//==============================================================================
void QBArpsManager::setCurrentArpEnginePanel (QBArpEnginesPanels panel)
{
    const auto layer = layerWithin ((int) panel);

    if (layer != getCurrentArpEngine())
        storeCurrentArpEngine (layer);
}

// Callers pass a layer already within range and different from the current one; neither is checked
// here. An open save panel is closed, as a save would now act on another layer's arpeggiator.
void QBArpsManager::storeCurrentArpEngine (int layer)
{
    currentArpEngine.store (layer);

    if (showSaveArpPanel)
    {
        showSaveArpPanel = false;
        listeners.call ([] (Listener& l) { l.showSaveArpPanelChanged (false); });
    }

    const auto panel = (QBArpEnginesPanels) layer;
    listeners.call ([panel] (Listener& l) { l.currentArpEnginePanelChanged (panel); });
    // The names themselves have not changed, but the one on show belongs to the newly selected
    // layer.
    sendLoadedPatternChanged();
}

void QBArpsManager::setCurrentSequencerType (QBArpSequencerType type)
{
    if (type == currentSequencerType)
        return;

    currentSequencerType = type;
    listeners.call ([type] (Listener& l) { l.currentSequencerTypeChanged (type); });
}

void QBArpsManager::setShowSaveArpPanel (bool shouldShow)
{
    if (shouldShow == showSaveArpPanel)
        return;

    showSaveArpPanel = shouldShow;
    listeners.call ([shouldShow] (Listener& l) { l.showSaveArpPanelChanged (shouldShow); });
}

void QBArpsManager::setShowPatternsPopup (bool shouldShow, juce::Component* anchor)
{
    if (shouldShow == showPatternsPopup)
        return;

    if (shouldShow)
        refreshPatternList();

    showPatternsPopup = shouldShow;
    listeners.call ([shouldShow, anchor] (Listener& l) { l.showPatternsPopupChanged (shouldShow, anchor); });
}

// Returns a copy made under the lock, so the caller can keep it while a state load writes new
// names. The layer must be 0 to 3, as the index is not checked.
juce::String QBArpsManager::getLoadedPattern (int layer) const
{
    const juce::ScopedLock sl (loadedPatternsLock);
    return loadedPatterns[(size_t) layer];
}

void QBArpsManager::setLoadedPattern (int layer, const juce::String& name)
{
    const juce::ScopedLock sl (loadedPatternsLock);
    loadedPatterns[(size_t) layer] = name;
}

void QBArpsManager::sendLoadedPatternChanged()
{
    listeners.call ([] (Listener& l) { l.loadedPatternChanged(); });
}

//==============================================================================
void QBArpsManager::saveToXml (juce::XmlElement& parent, bool asPreset) const
{
    auto* element = parent.createNewChildElement (stateTag);

    if (! asPreset)
        element->setAttribute (currentArpEngineAttribute, getCurrentArpEngine());

    for (int layer = 0; layer < numLayers; ++layer)
        element->setAttribute (loadedPatternAttribute (layer), getLoadedPattern (layer));
}

// A missing engine attribute keeps the current engine, while a missing name attribute clears that
// layer's name. Names are taken without looking them up in the list, and no pattern is loaded
// here.
void QBArpsManager::loadFromXml (const juce::XmlElement* element, bool asPreset)
{
    if (element == nullptr)
        return;

    if (! asPreset)
    {
        // A damaged state could name a layer that does not exist.
        const auto stored = layerWithin (element->getIntAttribute (currentArpEngineAttribute, getCurrentArpEngine()));

        if (stored != getCurrentArpEngine())
            storeCurrentArpEngine (stored);
    }

    for (int layer = 0; layer < numLayers; ++layer)
        setLoadedPattern (layer, element->getStringAttribute (loadedPatternAttribute (layer)));

    // Sent even if the engine change above already announced it, because the names were read only
    // after that.
    sendLoadedPatternChanged();
}
