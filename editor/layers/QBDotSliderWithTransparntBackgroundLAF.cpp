#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"
