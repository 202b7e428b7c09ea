#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// A new, empty folder of the test's own under the temporary folder, unique
// even when several builds run their tests at once.
inline std::filesystem::path makeTempFolder(const std::string& name) {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder " << pattern;
    }
    return pattern;
}
