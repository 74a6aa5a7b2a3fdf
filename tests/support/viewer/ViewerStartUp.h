#ifndef TESTS_SUPPORT_VIEWER_START_UP_H
#define TESTS_SUPPORT_VIEWER_START_UP_H

#include "tests/support/process/OutputCapture.h"
#include "tests/support/viewer/SdlEvents.h"

#include "apps/common/FrameTimer.h"
#include "tests/graphics/GLContextFixture.h"

#include <iostream>
#include <string>

namespace Support {

// A viewer's start-up run inside the test as its main runs it, and what it
// gave: its result, and what it wrote on standard output and standard error.
// After it, as for any window a test opens, the GL driver stays mapped for
// the leak check at exit, and only the input the test pushes reaches SDL's
// queue.
//
//   const Support::ViewerStartUp started(*session, options, clock.timer());
//   ASSERT_EQ(started.result, Session::READY) << started.output << started.errors;
struct ViewerStartUp {
    template <typename Session, typename Options>
    ViewerStartUp(Session &session, const Options &options, const Apps::Common::FrameTimer &clock) {
        {
            OutputCapture caughtOutput(std::cout);
            OutputCapture caughtErrors(std::cerr);
            result = session.start(options, clock);
            output = caughtOutput.text();
            errors = caughtErrors.text();
        }
        keepGLDriversLoaded();
        SdlEvents::keepOnlyPushedInput();
    }

    int result = 0;
    std::string output;
    std::string errors;
};

}

#endif // TESTS_SUPPORT_VIEWER_START_UP_H
