// One group of the property panel's selection: the entities of one type.
#pragma once

#include "drawing/DynArray.h"

#include <string>

class GxEntity;

struct EntityGroup {
    std::string typeName;
    DynArray<GxEntity*> entities;
};
