#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_EXTENSIONS_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_EXTENSIONS_H

#include <string>
#include <vector>

// The GL extension list, read once per process after the first window made
// its context current. Only the window's start-up report looks at the result;
// no GL call depends on it.
namespace Graphics::SDL2::GLES2::Internal::Extensions {

// Thrown by a second loadAllExtensions in one process.
class DoubleExtensionLoadingCallException {};

// Result of loadAllExtensions and readExtensionText when GL gives no names.
constexpr int NO_EXTENSIONS = -1;

// Names in a space-separated extension text: the spaces, plus one when the
// text does not end in a space; -1 for a null text, 0 for an empty one.
int countNames(const char *text);

// Bit k is set when vendor prefix k ("GL_ARB_", "GL_EXT_", "GL_OES_",
// "GL_MESA_", "GL_ATI_", "GL_NV_", "GL_NVX_") followed by name is in the
// ascending sorted list; 0 for a null list.
int getBitField(const char *name, const std::vector<std::string> *names);

// Splits the text into its names and looks up the vertex-array-object bits.
// Returns how many of the two bit sets looked up (ES 2 compatibility and
// vertex array objects) are not zero, or NO_EXTENSIONS after reporting the
// pending GL errors as "GL_ERROR 380: 0x" lines when the text holds no name.
int readExtensionText(const char *text, int &vertexArrayObjectBits);

// Reads glGetString(GL_EXTENSIONS) into the process-wide record, as
// readExtensionText. Throws DoubleExtensionLoadingCallException when the
// record was loaded before.
int loadAllExtensions();

// True once loadAllExtensions has run in this process.
bool isLoaded();

// The vertex-array-object bits of the loaded list; 0 before loading.
int getVertexArrayObjectBits();

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_EXTENSIONS_H
