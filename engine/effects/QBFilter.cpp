#include "engine/effects/QBFilter.h"

QBFilter::QBFilter()
    : QBProcessorBase (effectFilter)
{
}

QBFilter::~QBFilter() = default;
