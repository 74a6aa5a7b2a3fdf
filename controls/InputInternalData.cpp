#include "controls/InputInternalData.h"

#include <cstring>

namespace Controls {

InputInternalData::InputInternalData() : setChanged(nullptr), changed(false), state(0.0f), axis(0) {
    // Every byte of an unbound template but its type is zero, so that no
    // stale key code or button number can match an event.
    std::memset(&eventTemplate, 0, sizeof(eventTemplate));
    eventTemplate.type = UNBOUND;
}

}
