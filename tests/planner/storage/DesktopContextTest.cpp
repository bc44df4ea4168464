// The desktop data set: its slot stream, reading and writing documents.
#include "DesktopContext.h"

#include <gtest/gtest.h>
