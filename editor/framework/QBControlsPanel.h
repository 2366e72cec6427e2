#pragma once

#include "editor/framework/QBLayerPage.h"
#include "editor/layers/QBLayerControlsComponent.h"

/** The controls page (page 1): the four layers' controls, one column per layer.
    Message thread only. */
class QBControlsPanel : public QBLayerPage<QBLayerControlsComponent>
{
public:
    using QBLayerPage::QBLayerPage;
};
