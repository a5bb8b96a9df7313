// The argument values of a function call, first argument first.
#pragma once

#include "drawing/LinkedList.h"

using ExprValueList = DoubleList;
