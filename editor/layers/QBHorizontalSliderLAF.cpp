#include "editor/layers/QBHorizontalSliderLAF.h"
