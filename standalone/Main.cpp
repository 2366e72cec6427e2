// The standalone program's entry point.

#include "standalone/QBStandaloneApp.h"

START_JUCE_APPLICATION (QBStandaloneApp)
