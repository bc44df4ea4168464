// Time lives in the platform layer; the engine's code still includes it by this name.
#pragma once

#include "Platform/Time.h"
