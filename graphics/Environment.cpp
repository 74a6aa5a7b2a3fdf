#include "graphics/Environment.h"

#include "graphics/Window.h"

namespace Graphics {

Environment::~Environment() {
    delete window;
}

}
