/*
 * Defines the one shared, read-only instance of the operator character table.
 */
#include "expr/ExprOperatorTable.h"

const ExprOperatorTable ExprOperators;
