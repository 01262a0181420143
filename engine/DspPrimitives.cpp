#include "engine/DspPrimitives.h"
