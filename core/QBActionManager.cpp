#include "core/QBActionManager.h"

QBActionManager::QBActionManager (QBProcessor& owner, QBManager& engineOwner)
    : processor (owner),
      manager (engineOwner)
{
}

QBActionManager::~QBActionManager() = default;
