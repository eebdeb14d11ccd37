#include "generation/Subdivide.h"
