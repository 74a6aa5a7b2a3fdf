/*
 * Sends a stream into a string buffer until destruction restores its buffer.
 */
#include "OutputCapture.h"

namespace Support {

// caught is declared before original, so it exists when its buffer is swapped in.
OutputCapture::OutputCapture(std::ostream &stream) : stream(stream), original(stream.rdbuf(caught.rdbuf())) {}

OutputCapture::~OutputCapture() {
    stream.rdbuf(original);
}

}
