#include "controls/System.h"

#include "utilities/Writing/FileWriter.h"

#include <json/json.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace Controls {

namespace {

// Key strings of the key-binding file.
const std::string name_control_name = "ZarnockControl";
const std::string name_subsystem = "subsystem";
const std::string name_input_sets = "InputSets";

const std::string BINDING_FILE_NAME = "controls";
const std::string BINDING_FILE_EXTENSION = ".json";
// The only input back end there is; a file written for another is not ours.
const std::string SUBSYSTEM_NAME = "Simple Direct Media Layer 2";
const int SUBSYSTEM_MAJOR = 1;
const int SUBSYSTEM_MINOR = 0;

// The member name of object, or null when object is not an object or lacks
// it. jsoncpp throws when a member of any other type is asked for, and the
// file may hold anything.
const Json::Value &member(const Json::Value &object, const std::string &name) {
    static const Json::Value none;
    if(!object.isObject())
        return none;
    return object[name];
}

// The window events after which what the window shows is lost or out of
// shape until it is drawn again: X keeps no copy of a covered window, nor of
// a hidden or minimised one, and a new size needs a new picture.
bool asksForThePictureAgain(const SDL_Event &event) {
    if(event.type != SDL_WINDOWEVENT)
        return false;
    switch(event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
        return true;
    default:
        return false;
    }
}

void markChanged(Input &input, float state) {
    InputInternalData &data = input.getInternalData();
    *data.setChanged = true;
    data.changed = true;
    data.state = state;
}

void clearChangedFlags(InputSetInternal &set) {
    Input *first = set.getInput(0u);
    if(first == nullptr)
        return;
    *first->getInternalData().setChanged = false;
    for(unsigned int index = 0; Input *input = set.getInput(index); index++)
        input->getInternalData().changed = false;
}

// A key-up template of key as the file stores it: only the key, its scan
// code and state 1; every other byte zero.
SDL_Event makeKeyTemplate(SDL_Keycode key) {
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_KEYUP;
    event.key.state = 1;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

// Binds input to the key that entry names under "key".
int readInputKey(Input &input, const Json::Value &entry) {
    const Json::Value &key = member(entry, "key");
    if(key.isNull())
        return System::READ_NO_KEY;
    // Only a string names a key; jsoncpp would turn a number into one.
    if(!key.isString())
        return System::READ_BAD_SET_OR_KEY;
    const SDL_Keycode code = SDL_GetKeyFromName(key.asString().c_str());
    if(code == SDLK_UNKNOWN)
        return System::READ_BAD_SET_OR_KEY;
    input.getInternalData().eventTemplate = makeKeyTemplate(code);
    return System::READ_DONE;
}

// Binds the inputs of set that entries lists, in jsoncpp's (sorted) order.
int readInputSet(InputSet &set, const Json::Value &entries) {
    if(!entries.isObject())
        return System::READ_BAD_SET_OR_KEY;
    for(const std::string &name : entries.getMemberNames()) {
        Input *input = set.getInput(name);
        if(input == nullptr)
            return System::READ_UNKNOWN_INPUT;
        const int result = readInputKey(*input, entries[name]);
        if(result != System::READ_DONE)
            return result;
    }
    return System::READ_DONE;
}

// The entries of set's key-bound inputs; null when none is bound.
Json::Value writeInputSet(const InputSet &set) {
    Json::Value entries;
    for(unsigned int index = 0; const Input *input = set.getInput(index); index++) {
        const SDL_Event &bound = input->getInternalData().eventTemplate;
        if(bound.type == SDL_KEYUP)
            entries[input->getName()]["key"] = SDL_GetKeyName(bound.key.keysym.sym);
    }
    return entries;
}

bool parseFile(std::istream &stream, Json::Value &root) {
    Json::CharReaderBuilder builder;
    std::string errors;
    // Beyond its nesting limit jsoncpp throws rather than fail, so a file of
    // a few thousand brackets would otherwise end the program.
    try {
        return Json::parseFromStream(builder, stream, &root, &errors);
    } catch(const Json::Exception &) {
        return false;
    }
}

}

System *System::singleton_p = nullptr;

System::System() : quit(false) {}

System *System::getSingleton() {
    if(singleton_p != nullptr)
        return singleton_p;
    if(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    singleton_p = new System();
    return singleton_p;
}

System::~System() {
    inputSets.clear();
    cursor.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if(singleton_p == this)
        singleton_p = nullptr;
}

void System::addInputSet(std::unique_ptr<InputSet> set) {
    if(set != nullptr)
        inputSets.push_back(std::move(set));
}

InputSet *System::getInputSet(std::size_t index) const {
    return index < inputSets.size() ? inputSets[index].get() : nullptr;
}

bool System::setCursorInputSet(std::unique_ptr<CursorInputSet> set) {
    if(cursor != nullptr || set == nullptr)
        return false;
    cursor = std::move(set);
    return true;
}

void System::advanceTime(float) {
    clearKeyboardChangedFlags();
    if(cursor != nullptr)
        clearChangedFlags(*cursor);

    SDL_Event event;
    while(SDL_PollEvent(&event)) {
        if(event.type == SDL_QUIT)
            quit = true;
        if(cursor != nullptr)
            handleCursorEvent(event);
        if(event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            handleKeyEvent(event);
    }
}

void System::handleCursorEvent(const SDL_Event &event) {
    switch(event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only the three button inputs can hold a button; the first match takes it.
        for(unsigned int index = CursorInputSet::LEFT_BUTTON; index <= CursorInputSet::RIGHT_BUTTON; index++) {
            Input &input = *cursor->getInput(index);
            if(input.getInternalData().eventTemplate.button.button == event.button.button) {
                markChanged(input, event.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
                break;
            }
        }
        break;
    case SDL_MOUSEMOTION:
        markChanged(*cursor->getInput(CursorInputSet::MOTION_X), static_cast<float>(event.motion.xrel));
        markChanged(*cursor->getInput(CursorInputSet::MOTION_Y), static_cast<float>(event.motion.yrel));
        break;
    case SDL_MOUSEWHEEL:
        markChanged(*cursor->getInput(CursorInputSet::WHEEL_X), static_cast<float>(event.wheel.x));
        markChanged(*cursor->getInput(CursorInputSet::WHEEL_Y), static_cast<float>(event.wheel.y));
        break;
    default:
        break;
    }
}

void System::handleKeyEvent(const SDL_Event &event) {
    // Unbound templates hold key code 0 too; keys SDL cannot name must not
    // press the first unbound input.
    if(event.key.keysym.sym == SDLK_UNKNOWN)
        return;
    Input *input = findKeyHolder(event.key.keysym.sym);
    if(input != nullptr)
        markChanged(*input, event.type == SDL_KEYDOWN ? 1.0f : 0.0f);
}

Input *System::findKeyHolder(SDL_Keycode key) const {
    for(const std::unique_ptr<InputSet> &set : inputSets) {
        for(unsigned int index = 0; Input *input = set->getInput(index); index++) {
            if(input->getInternalData().eventTemplate.key.keysym.sym == key)
                return input;
        }
    }
    return nullptr;
}

void System::clearKeyboardChangedFlags() {
    for(const std::unique_ptr<InputSet> &set : inputSets)
        clearChangedFlags(*set);
}

// Every queued event is taken in one pass, so that a key released behind a
// run of mouse motion is not held up by it; the pass ends at the event that
// binds or closes the window, leaving the later ones to the next input.
int System::pollBindingPrompt(Input &prompted) {
    clearKeyboardChangedFlags();
    bool showAgain = false;
    SDL_Event event;
    while(SDL_PollEvent(&event)) {
        if(event.type == SDL_QUIT) {
            quit = true;
            return PROMPT_WAITING;
        }
        if(takePromptKey(event, prompted))
            return PROMPT_BOUND;
        showAgain = showAgain || asksForThePictureAgain(event);
    }
    return showAgain ? PROMPT_SHOW_AGAIN : PROMPT_WAITING;
}

bool System::takePromptKey(const SDL_Event &event, Input &prompted) {
    // A key is taken when it is released, so holding one down binds nothing.
    if(event.type != SDL_KEYUP)
        return false;
    // Unbound inputs, the prompted one among them, hold key code 0, so a key
    // SDL cannot name is refused like a key in use.
    if(Input *holder = findKeyHolder(event.key.keysym.sym)) {
        markChanged(*holder, 0.0f);
        return false;
    }
    prompted.getInternalData().eventTemplate = event;
    return true;
}

int System::readBindingFile() {
    std::ifstream file(BINDING_FILE_NAME + BINDING_FILE_EXTENSION, std::ios::binary);
    if(!file.is_open())
        return READ_NOT_OPENED;
    Json::Value root;
    if(!parseFile(file, root))
        return READ_NOT_JSON;

    const Json::Value &control = member(root, name_control_name);
    const Json::Value &subsystemName = member(member(control, name_subsystem), "name");
    if(!subsystemName.isString() || subsystemName.asString() != SUBSYSTEM_NAME)
        return READ_WRONG_SUBSYSTEM;

    const Json::Value &sets = member(control, name_input_sets);
    for(const std::unique_ptr<InputSet> &set : inputSets) {
        const int result = readInputSet(*set, member(sets, set->getName()));
        if(result != READ_DONE)
            return result;
    }
    return READ_DONE;
}

int System::writeBindingFile() const {
    Json::Value root;
    Json::Value &control = root[name_control_name];
    control[name_subsystem]["name"] = SUBSYSTEM_NAME;
    control[name_subsystem]["major"] = SUBSYSTEM_MAJOR;
    control[name_subsystem]["minor"] = SUBSYSTEM_MINOR;
    Json::Value &sets = control[name_input_sets];
    for(const std::unique_ptr<InputSet> &set : inputSets)
        sets[set->getName()] = writeInputSet(*set);

    const bool written = Utilities::Writing::FileWriter::write(BINDING_FILE_NAME + BINDING_FILE_EXTENSION, [&root](std::ostream &file) {
        file << root;
        return true;
    });
    return written ? WRITE_DONE : WRITE_FAILED;
}

}
