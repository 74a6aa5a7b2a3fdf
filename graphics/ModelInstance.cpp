#include "graphics/ModelInstance.h"
