// Preloaded into a viewer to count its frames without touching it: every
// buffer swap passes through here on its way to SDL. When the process ends,
// the count and the seconds from the first swap to the last are written to
// the file named by ZK_SWAP_REPORT as "frames seconds".
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

struct SDL_Window;

namespace {

using Clock = std::chrono::steady_clock;

unsigned long frames = 0;
Clock::time_point firstSwap;
Clock::time_point lastSwap;

using SwapWindow = void (*)(SDL_Window *);

SwapWindow realSwapWindow() {
    static SwapWindow real = reinterpret_cast<SwapWindow>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    return real;
}

__attribute__((destructor)) void writeReport() {
    const char *path = std::getenv("ZK_SWAP_REPORT");
    if(path == nullptr)
        return;
    std::FILE *report = std::fopen(path, "w");
    if(report == nullptr)
        return;
    const std::chrono::duration<double> span = lastSwap - firstSwap;
    std::fprintf(report, "%lu %.6f\n", frames, span.count());
    std::fclose(report);
}

}

extern "C" void SDL_GL_SwapWindow(SDL_Window *window) {
    realSwapWindow()(window);
    lastSwap = Clock::now();
    if(frames++ == 0)
        firstSwap = lastSwap;
}
