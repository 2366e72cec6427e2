// The effect parameter panel of every effect type as an open editor shows it at 1024 x 768 and at
// 1266 x 950: a layer's (on the effects page) and the master's (on the master page), with the
// slot switched on and off; and the filter type selector, the noise selector and the reverb
// credit at the sizes those panels give them.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBChoiceLists.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBEffectsPanel.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBLayerEffectsComponent.h"
#include "editor/layers/QBMasterPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "library/QBLibraryManager.h"

#include <functional>
#include <map>

namespace
{
// Opens editors through the registry, takes pictures of parts of them and lays these out on
// sheets. renderPanels puts one effect type after another into the first slot of two chains and
// files both panels' pictures in maps, from which panelSheet takes the set it was asked for. The
// selector sheet works in two steps: selectorSizes measures the controls in an open editor, then
// selectorSheet builds loose ones at those sizes. renderPanels changes the instrument behind the
// editor, so it empties the slots and returns to the main page at its end.
struct EditorSize { int width, height; };
constexpr EditorSize smallEditor { 1024, 768 }, largeEditor { 1266, 950 };
const juce::Colour pageColour { QBEffectParameters::backgroundColour };

void withEditor (EditorSize size, const std::function<void (QBEditor&)>& use)
{
    SnapshotRegistry::withEditor (size.width, size.height, use);
}

juce::Image snapshotOf (juce::Component& component)
{
    return SnapshotRegistry::snapshotOf (component);
}

/** One panel per type and state, keyed by editor width, type and whether the slot is off. */
using Pictures = std::map<std::tuple<int, int, bool>, juce::Image>;

/** Puts every type in turn in slot 1 of layer 1's and the master's chain and keeps the pictures
    of both panels, with the slot on and, at 1024 x 768, off. A modulation on each type's
    second slider shows its dot. */
void renderPanels (EditorSize size, Pictures& layerPictures, Pictures& masterPictures)
{
    withEditor (size, [&] (QBEditor& editor)
    {
        auto& manager = editor.manager;
        auto& layerChain = manager.getLayer (0).getEffectChain();
        auto& masterChain = manager.getMaster().getEffectChain();
        auto& layerPanel = *editor.effectsPanel->layerViews[0]->effectParameters;
        auto& masterPanel = *editor.masterPanel->effectParameters;
        // Both panels get their modulations from this one engine, so clearing its list once per
        // type covers them both.
        auto& engine = manager.getModulationEngine (0);

        for (int type = effectReverb; type < numEffectTypes; ++type)
        {
            for (auto* chain : std::initializer_list<QBAudioProcessorGraph*> { &layerChain, &masterChain })
                chain->rebuildSlots (0, type, true);

            // The first slider that follows another one carries a modulation.
            for (auto* panel : { &layerPanel, &masterPanel })
            {
                int sliders = 0;

                // The count goes up for sliders alone, because the cast is tested first. With a
                // button and three sliders the button leaves it at 0, the second slider makes it 2
                // and gets the modulation, and the third makes it 3 and gets none. A type with a
                // single slider shows no dot.
                for (auto* control : panel->getGroup (type))
                    if (dynamic_cast<QBSlider*> (control) != nullptr && ++sliders == 2)
                        engine.addModulationToParamsList (control->getComponentID() + " (1)", QBModulationParameter (0.6f, 0.1f, false), false);

                // Runs the panel's timer step directly instead of waiting for a timer, after the
                // modulations are in and before the pictures are taken.
                panel->timerCallback();
            }

            // Each panel is pictured while its own page is the current one, hence the switch
            // before each of the two pictures.
            manager.setCurrentEditorPanel (QBEditorPanel::effects);
            layerPictures[{ size.width, type, false }] = snapshotOf (layerPanel);
            manager.setCurrentEditorPanel (QBEditorPanel::master);
            masterPictures[{ size.width, type, false }] = snapshotOf (masterPanel);

            // The slot-off pictures exist for the small editor alone; panelSheet asks for exactly
            // these keys, so a new column there needs its picture made here.
            if (size.width == smallEditor.width)
            {
                for (auto* chain : std::initializer_list<QBAudioProcessorGraph*> { &layerChain, &masterChain })
                    chain->setSlotBypassed (0, true);

                manager.setCurrentEditorPanel (QBEditorPanel::effects);
                layerPictures[{ size.width, type, true }] = snapshotOf (layerPanel);
                manager.setCurrentEditorPanel (QBEditorPanel::master);
                masterPictures[{ size.width, type, true }] = snapshotOf (masterPanel);

                // The slot goes back on before the next type, whose first two pictures are filed
                // as "on".
                for (auto* chain : std::initializer_list<QBAudioProcessorGraph*> { &layerChain, &masterChain })
                    chain->setSlotBypassed (0, false);
            }

            // Without this the modulations of earlier types would pile up in the engine while
            // later types are drawn.
            engine.setModulationParamsList ({});
        }

        for (auto* chain : std::initializer_list<QBAudioProcessorGraph*> { &layerChain, &masterChain })
            chain->rebuildSlots (0, effectEmpty, true);

        manager.setCurrentEditorPanel (QBEditorPanel::main);
    });
}

// One pass fills both maps, since the two panels share each editor and each step; the flag merely
// picks the map that goes on the sheet. The editor width alone tells the sizes apart in the keys,
// so two sizes of equal width would overwrite each other.
juce::Image panelSheet (bool master)
{
    Pictures layerPictures, masterPictures;
    renderPanels (smallEditor, layerPictures, masterPictures);
    renderPanels (largeEditor, layerPictures, masterPictures);
    const auto& pictures = master ? masterPictures : layerPictures;

    SnapshotSheet sheet ({ "1024 x 768", "1024 x 768, slot off", "1266 x 950" }, master ? 420 : 340, 420);

    // Runs over the same range of types as renderPanels. A key that was not filled makes at()
    // throw rather than leave a blank cell. The three cells follow the order of the column titles.
    for (int type = effectReverb; type < numEffectTypes; ++type)
    {
        sheet.addRow (QBChoiceLists::effectTypeNames[type]);
        sheet.addCell (pictures.at ({ smallEditor.width, type, false }));
        sheet.addCell (pictures.at ({ smallEditor.width, type, true }));
        sheet.addCell (pictures.at ({ largeEditor.width, type, false }));
    }

    return sheet.render();
}

/** The sizes the panels give the selectors and the credit in an editor of this size. */
struct SelectorSizes { juce::Rectangle<int> filter, noise, credit, masterFilter; };

SelectorSizes selectorSizes (EditorSize size)
{
    SelectorSizes sizes;

    // Just the rectangles are copied out, so the result stays valid once the editor is gone.
    withEditor (size, [&] (QBEditor& editor)
    {
        const auto& layerPanel = *editor.effectsPanel->layerViews[0]->effectParameters;
        sizes.filter = layerPanel.filterTypeSelector->getBounds();
        sizes.noise = layerPanel.noiseTypeSelector->getBounds();
        sizes.credit = layerPanel.reverbCredit->getBounds();
        sizes.masterFilter = editor.masterPanel->effectParameters->filterTypeSelector->getBounds();
    });

    return sizes;
}

juce::Image selectorSheet()
{
    const auto small = selectorSizes (smallEditor), large = selectorSizes (largeEditor);
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    const auto layerColour = manager.getLibraryManager().getPackColour (0);
    // Declared before the selectors that are drawn with it, so it outlives them.
    QBDefaultLAF look;

    // The columns have no titles because the rows differ: three filter types, three noises or a
    // single credit.
    SnapshotSheet sheet ({ "", "", "" }, 400, 90);

    const auto filter = [&] (juce::Rectangle<int> area, int type, bool master)
    {
        QBFilterTypeSelector selector;
        selector.solidHighlight = master;
        selector.highlightColour = master ? juce::Colours::white : layerColour;

        // On the master the chosen button has dark text on a white highlight; on a layer text and
        // highlight share the layer's colour.
        for (auto& button : selector.typeButtons)
            button->textOnColour = master ? juce::Colour (0xff25252f) : layerColour;

        return SnapshotSheet::renderInPage (selector, area.getWidth(), area.getHeight(), look, pageColour, 8, [&]
        {
            selector.setFilterType (type);

            // Steps the animation to its end by hand, so the picture shows the highlight at rest.
            // The loop ends when the callback stops its own timer, and does nothing if setting the
            // type started none.
            while (selector.isTimerRunning())
                selector.timerCallback();
        });
    };

    for (const auto& [title, sizes] : { std::pair<juce::String, SelectorSizes> { "1024 x 768", small }, { "1266 x 950", large } })
    {
        sheet.addRow ("filter type, layer, " + title);

        // Each caption is two letters cut out at steps of three: type 1 takes characters 3 and 4,
        // "BP", and type 2 takes 6 and 7, "HP".
        for (int type = 0; type < 3; ++type)
            sheet.addCell (filter (sizes.filter, type, false), juce::String ("LP BP HP").substring (type * 3, type * 3 + 2));

        sheet.addRow ("filter type, master, " + title);

        for (int type = 0; type < 3; ++type)
            sheet.addCell (filter (sizes.masterFilter, type, true));

        sheet.addRow ("noise, " + title);

        // Noise types count from 0 and captions from 1, so these cells read NOISE 1, NOISE 8 and
        // NOISE 15.
        for (const auto noise : { 0, 7, 14 })
        {
            QBNoiseTypeSelector selector;
            selector.setNoiseType (noise);
            sheet.addCell (SnapshotSheet::renderInPage (selector, sizes.noise.getWidth(), sizes.noise.getHeight(), look, pageColour),
                           "NOISE " + juce::String (noise + 1));
        }

        sheet.addRow ("reverb credit, " + title);
        QBReverbCredit credit;
        sheet.addCell (SnapshotSheet::renderInPage (credit, sizes.credit.getWidth(), sizes.credit.getHeight(), look, pageColour));
    }

    return sheet.render();
}

// The lambdas fix the flag, as a snapshot function takes no arguments; selectorSheet already fits.
BRINDLEX_SNAPSHOT ("layers/effect_parameters-layer", [] { return panelSheet (false); });
BRINDLEX_SNAPSHOT ("layers/effect_parameters-master", [] { return panelSheet (true); });
BRINDLEX_SNAPSHOT ("layers/effect_type_selectors", selectorSheet);

} // namespace
