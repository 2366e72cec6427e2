#include "editor/framework/QBEffectsPanel.h"
