// The steps that the editing commands on a selected set share: selecting the set (the gripped
// entities, or what the user selects), the transform preview that shows the set in its would-be
// place, transformed copies added to the drawing, and the finish that shows the former selection
// plain again.
//
// Everything here runs on the command thread, between input requests.
#pragma once

#include "drawing/HandleArray.h"
#include "drawing/Point2d.h"

#include <cstdint>

class AffineMatrix;
class DrawingDatabase;
class EntityUndoRecord;
class TransformPreview;

// The set to work on, with the "SelectObject" prompt (the command's own default text); false when
// the selection ended otherwise or found nothing.
bool SelectEditSet(const char* defaultPrompt, HandleArray& set);
// The selected set, shown highlighted, and a base point asked with "SP_BasePt"; false when either
// is not given.
bool SelectEditSetAndBase(DrawingDatabase& database, const char* defaultPrompt, const char* baseDefault,
                          HandleArray& set, Point2d& base);

// The preview becomes the view's drag preview for the next request (the request's end drops it).
void AttachPreview(DrawingDatabase& database, TransformPreview& preview);
// Fills the preview from the set, in the mode, starting at the base point, and attaches it.
void ShowTransformPreview(DrawingDatabase& database, TransformPreview& preview, const HandleArray& set,
                          const Point2d& base, int32_t mode);

// Clones of the set's entities transformed by the matrix, added to the Model block and drawn; their
// handles in set order. Nothing is recorded.
HandleArray AddTransformedClones(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix);
// The same clones, recorded as added.
void AddTransformedCopies(DrawingDatabase& database, const HandleArray& set, const AffineMatrix& matrix,
                          EntityUndoRecord& undo);

// Ends the drag, empties the set and shows the former selection plain again; refreshes the view.
void FinishEdit(DrawingDatabase& database, HandleArray& set);
