#include "editor/framework/QBControlsPanel.h"
