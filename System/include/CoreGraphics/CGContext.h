// A Quartz drawing context; the drawing calls come with the Quartz stand-in.
#pragma once

typedef struct CGContext* CGContextRef;
