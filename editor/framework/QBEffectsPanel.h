#pragma once

#include "editor/framework/QBLayerPage.h"
#include "editor/layers/QBLayerEffectsComponent.h"

/** The effects page (page 2): the four layers' effect chains, one column per layer.
    Message thread only. */
class QBEffectsPanel : public QBLayerPage<QBLayerEffectsComponent>
{
public:
    using QBLayerPage::QBLayerPage;
};
