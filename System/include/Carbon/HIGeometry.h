// The toolbox's names for Quartz geometry.
#pragma once

#include <CoreGraphics/CGGeometry.h>

using HIPoint = CGPoint;
using HISize = CGSize;
using HIRect = CGRect;
