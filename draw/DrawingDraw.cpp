#include "draw/Draw.h"
void PlayDrawing(Draw&, const Rect&, const Drawing&) {}
