#include "engine/effects/QBLoFi.h"

QBLoFi::QBLoFi()
    : QBProcessorBase (effectLoFi)
{
}

QBLoFi::~QBLoFi() = default;
