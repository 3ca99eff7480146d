#pragma once
// The window: TFQuenlith with its controls and tick driver, the raster canvas it draws into,
// and keeping a result.
#include "Keeping.h"
#include "PainterCanvas.h"
#include "Quenlith.h"
#include "RasterCanvas.h"
