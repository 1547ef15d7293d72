// The drawing surface layer: colours, fonts and their metrics, images, the Draw interface and
// its surfaces, image decoders and the shared image cache.
//
// This is the only seam between the rich text engine and the platform: the engine measures
// through FontMetrics and paints through Draw, nothing else. No Qt type appears in this header;
// the Qt-backed surfaces live behind it (see PainterDraw.h for the one bridge the window
// layers use).
//
// Its parts, each usable alone:
//   Color.h       Color and the system colours
//   Font.h        Font, the face table, the standard font, FontMetrics and the letter tables
//   Image.h       Image, rescaling, the BMP and PNG decoders and the PNG encoders
//   ImageCache.h  the shared cache of renderings
//   Surfaces.h    the Draw interface, NilDraw, ImageDraw, DrawingDraw and PlayDrawing
#pragma once

#include "draw/Color.h"
#include "draw/Font.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Surfaces.h"
