/*
 * Turns a reason into the words of an error line: the writer's own negative reasons get fixed
 * sentences, and any other number is passed to strerror.
 */
#include "WriteReason.h"

#include <cstring>

namespace Utilities::Writing {

const char *WriteReason::describe(int reason) {
    switch(reason) {
    case INPUT_OF_THIS_RUN:
        return "it is an input of this run";
    case CHANGED_MEANWHILE:
        return "it changed while it was being written";
    case LINK_OF_ANOTHER_USER:
        return "it goes through a link that another user made in a shared folder";
    default:
        return std::strerror(reason);
    }
}

}
