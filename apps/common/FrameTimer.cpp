#include "apps/common/FrameTimer.h"

#include "controls/System.h"

#include <thread>

namespace Apps::Common {

void FrameTimer::run(Clock::time_point lastFrame, std::chrono::nanoseconds shortest, const Controls::System &controls,
    const std::function<void(std::chrono::nanoseconds)> &frame) {
    do {
        const Clock::time_point now = Clock::now();
        const std::chrono::nanoseconds frameTime = now - lastFrame;
        lastFrame = now;
        frame(frameTime);
        if(frameTime < shortest)
            std::this_thread::sleep_for(shortest - frameTime);
    } while(!controls.isQuit());
}

}
