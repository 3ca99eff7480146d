#pragma once
// The window: TFQuenlith with its controls and tick driver, the raster canvas it draws into,
// keeping a result, and a sweep's picture as a vector file.
#include "Keeping.h"
#include "PainterCanvas.h"
#include "Quenlith.h"
#include "RasterCanvas.h"
#include "VectorPicture.h"
