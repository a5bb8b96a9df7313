/*
 * Reads one help-string line and answers its status text for the command ids gathered under its ID
 * name.
 */
#include "engine/HelpStringNode.h"

#include "drawing/StringHelpers.h"
#include "engine/MenuFileText.h"

#include <algorithm>

bool HelpStringNode::Parse(std::string_view line)
{
    size_t position = 0;
    idName = std::string(TrimMenuText(NextToken(line, position, "[]")));
    if (idName.empty())
        return false;
    text = std::string(TrimMenuText(NextToken(line, position, "[]")));
    return !text.empty();
}

bool HelpStringNode::GetText(int32_t commandId, std::string& out) const
{
    // Any one of the gathered ids gives the same text.
    if (std::find(commandIds.rbegin(), commandIds.rend(), commandId) == commandIds.rend())
        return false;
    out = text;
    return true;
}
