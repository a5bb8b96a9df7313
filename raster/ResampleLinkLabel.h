// The small picture between two linked edits of the resample and picture information dialogs: a
// bracket with a chain link that shows the two values keep their ratio. It is the shared label
// control showing that bitmap, centred, with black left out, over the dialog's own background.
#pragma once

class CLabel;
class QWidget;

CLabel* CreateResampleLinkLabel(QWidget* parent);
