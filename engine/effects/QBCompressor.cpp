#include "engine/effects/QBCompressor.h"

QBCompressor::QBCompressor()
    : QBProcessorBase (effectCompressor)
{
}

QBCompressor::~QBCompressor() = default;
