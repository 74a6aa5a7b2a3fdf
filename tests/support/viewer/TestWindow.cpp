// A tiny SDL program for the viewer driver's tests: a 200 x 150 window at
// (100, 50) with the given title, cleared to orange with a blue top-left
// quarter, that prints every input event as one line (a key-down that the
// X server repeats while the key is held as "repeat KEY") and on SDL_QUIT ends
// with the given status; with --ignore-quit it runs on until it is killed.
// With --flash it fills the whole window with red and green in turn, one
// colour a frame, as fast as it can, so that a picture taken while a frame
// is being put on the screen would show both. --size WIDTHxHEIGHT gives the
// window another size.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int width = 200;
int height = 150;

void printEvent(const SDL_Event &event) {
    switch(event.type) {
    case SDL_KEYDOWN:
        std::cout << (event.key.repeat == 0 ? "down " : "repeat ") << SDL_GetKeyName(event.key.keysym.sym) << std::endl;
        break;
    case SDL_KEYUP:
        std::cout << "up " << SDL_GetKeyName(event.key.keysym.sym) << std::endl;
        break;
    case SDL_MOUSEMOTION:
        std::cout << "motion " << event.motion.x << " " << event.motion.y << std::endl;
        break;
    case SDL_MOUSEBUTTONDOWN:
        std::cout << "press " << static_cast<int>(event.button.button) << std::endl;
        break;
    case SDL_MOUSEBUTTONUP:
        std::cout << "release " << static_cast<int>(event.button.button) << std::endl;
        break;
    case SDL_MOUSEWHEEL:
        std::cout << "wheel " << event.wheel.y << std::endl;
        break;
    case SDL_QUIT:
        std::cout << "quit" << std::endl;
        break;
    }
}

void flash(SDL_Window *window, bool red) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(red ? 1.0f : 0.0f, red ? 0.0f : 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
}

void draw(SDL_Window *window, const float (&colors)[2][3]) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(colors[0][0], colors[0][1], colors[0][2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height / 2, width / 2, height / 2);
    glClearColor(colors[1][0], colors[1][1], colors[1][2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
}

}

int main(int argc, char **argv) {
    if(argc < 3) {
        std::cout << "Usage: " << argv[0] << " TITLE STATUS [--ignore-quit] [--flash] [--size WIDTHxHEIGHT]" << std::endl;
        return 2;
    }
    const int status = std::atoi(argv[2]);
    bool ignoreQuit = false, flashing = false;
    for(int i = 3; i < argc; i++) {
        ignoreQuit = ignoreQuit || std::strcmp(argv[i], "--ignore-quit") == 0;
        flashing = flashing || std::strcmp(argv[i], "--flash") == 0;
        if(std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::cerr << "--size takes WIDTHxHEIGHT, not " << argv[i + 1] << std::endl;
            return 2;
        }
    }
    const float colors[2][3] = {{1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    if(SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "SDL_Init: " << SDL_GetError() << std::endl;
        return 3;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window *window = SDL_CreateWindow(argv[1], 100, 50, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if(context == nullptr) {
        std::cerr << "no window or GL context: " << SDL_GetError() << std::endl;
        return 4;
    }
    std::cout << "ready" << std::endl;
    bool red = true;
    for(bool running = true; running;) {
        SDL_Event event;
        while(SDL_PollEvent(&event)) {
            printEvent(event);
            running = running && (event.type != SDL_QUIT || ignoreQuit);
        }
        if(flashing) {
            flash(window, red);
            red = !red;
            continue;
        }
        draw(window, colors);
        SDL_Delay(10);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
