/*
 * Shows the holder's editor as the window's content without owning it, so the editor's lifetime
 * follows the holder that the window does own.
 */
#include "standalone/QBStandaloneWindow.h"

#include "editor/framework/QBEditor.h"
#include "standalone/QBStandaloneHolder.h"

QBStandaloneWindow::QBStandaloneWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (backgroundColour),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    setUsingNativeTitleBar (false);
}

QBStandaloneWindow::~QBStandaloneWindow()
{
    // The editor goes with the holder while the window still holds it as its content.
    holder.reset();
}

void QBStandaloneWindow::setHolder (std::unique_ptr<QBStandaloneHolder> newHolder)
{
    // The holder must not be null, since its editor is fetched on the next line. A holder set
    // earlier is destroyed here.
    holder = std::move (newHolder);
    setContentNonOwned (holder->getEditor(), true);
}

void QBStandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}
