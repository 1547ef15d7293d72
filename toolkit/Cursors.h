// The standard mouse cursors, as images a control's CursorImage returns. They are markers: the
// toolkit shows the desktop's own cursor of that shape. They are also registered in the image
// list "CtrlImg" as "arrow", "HandCursor", "ibeam0" and "SizeHorz".
#pragma once

#include "draw/Draw.h"

Image ArrowCursor();
Image HandCursor();
Image IBeamCursor();
Image SizeHorzCursor();
