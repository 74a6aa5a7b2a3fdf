#ifndef TESTS_SUPPORT_GLTF_VALIDATOR_H
#define TESTS_SUPPORT_GLTF_VALIDATOR_H

#include <string>

namespace Support {

// Runs the Khronos glTF validator on a .gltf file (its buffers and images
// are loaded from beside it); true when it reports no error. The validator's
// report lands in report.
bool passesGltfValidator(const std::string &gltfPath, std::string &report);

// A 1 x 1 PNG, so that the validator finds every texture a model names.
void writeTinyPng(const std::string &path);

}

// Expects the file at path to pass the validator, printing its report when not.
#define EXPECT_VALID_GLTF(path)                                                                                                  \
    do {                                                                                                                         \
        std::string gltfReport;                                                                                                  \
        EXPECT_TRUE(Support::passesGltfValidator(path, gltfReport)) << gltfReport;                                               \
    } while(false)

#endif // TESTS_SUPPORT_GLTF_VALIDATOR_H
