#ifndef APPS_COMMON_VIEWER_USAGE_H
#define APPS_COMMON_VIEWER_USAGE_H

#include <ostream>

namespace Apps::Common {

// The usage text both viewers print, so it also lists options one of them
// does not take.
class ViewerUsage {
public:
    // Writes its thirteen lines, each flushed.
    static void print(std::ostream &stream);
};

}

#endif // APPS_COMMON_VIEWER_USAGE_H
