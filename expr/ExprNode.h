// One node of a parsed expression: an operand text, split into its own operands while it holds
// operators. A node owns its operand nodes; copying a node copies them too.
#pragma once

#include "drawing/LinkedList.h"

#include <cstdint>
#include <string>

struct ExprNode {
    std::string text;
    int32_t position = 0;    // scan position in the text while the node is split
    char operatorChar = 0;   // the operator that follows this operand in its parent's text; 0 for the last
    double value = 0;
    LinkedList<ExprNode> children;
};

using ExprNodeList = LinkedList<ExprNode>;
