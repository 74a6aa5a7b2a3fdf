/*
 * Runs the glTF validator as a child process, through the node executable and script named at
 * build time, and writes a tiny PNG for models that name textures. passesGltfValidator returns the
 * tool's caught output as the report, with one extra line when the run gave status -1.
 */
#include "GltfValidator.h"

#include "tests/support/process/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <fstream>

namespace Support {

namespace {

// The validator answers within a second or two; the rest is room for a loaded machine.
constexpr std::chrono::seconds VALIDATOR_TIMEOUT(120);

}

bool passesGltfValidator(const std::string &gltfPath, std::string &report) {
    // Both streams are caught, so the report holds whatever the validator printed on either.
    const ToolRun run = runTool({ZK_NODE_EXECUTABLE, ZK_GLTF_VALIDATOR_SCRIPT, gltfPath}, currentEnvironment(), VALIDATOR_TIMEOUT,
        CaughtStreams::OUTPUT_AND_ERRORS);
    report = run.output;
    // Status -1 is reported as a start failure or a timeout. Only 0 passes, so any other exit code
    // fails with the validator's own text.
    if(run.status == -1)
        report += "the validator " + std::string(ZK_NODE_EXECUTABLE) + " " + ZK_GLTF_VALIDATOR_SCRIPT +
            " could not be started or did not end within " + std::to_string(VALIDATOR_TIMEOUT.count()) + " seconds\n";
    return run.status == 0;
}

void writeTinyPng(const std::string &path) {
    // These bytes are written exactly as listed; nothing here builds or checks them.
    static const uint8_t PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Open or write failures are not reported to the caller.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(PNG), sizeof(PNG));
}

}
