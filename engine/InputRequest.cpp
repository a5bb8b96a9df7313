/*
 * Returns the request to idle; the answer fields, base point and last selection shape keep their
 * values.
 */
#include "engine/InputRequest.h"

void InputRequest::Reset()
{
    lowestMenuId = kNoKeywordMenuId;
    flags = 0;
    blankIsLiteral = 0;
    kind = kInputNone;
    status = kInputNothing;
    keywords.clear();
    prompt.clear();
    cursorStyle = kCursorCrosshair;
    hasBase = 0;
    rubberBand.mode = RubberBandJig::kNone;
    rubberBand.ownedByView = false;
    keyFlags = 0;
}
