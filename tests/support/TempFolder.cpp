// SPDX-License-Identifier: MIT
#include "TempFolder.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qvtest {

// Makes, lists and removes a folder for one test. m_path is set only after mkdtemp has succeeded,
// and a constructor that throws runs no destructor, so the removal works only on a folder made
// here.
TempFolder::TempFolder(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so pattern must be
    // writable and holds the real path afterwards.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                                 std::strerror(errno));
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // Errors go into this code because an exception leaving a destructor would end the test
    // program.
    std::error_code ignored;
    // A folder the test made read-only (or unreadable) must not keep its
    // files: every folder is opened up before it is entered.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so links are left out; otherwise the permissions of a folder
        // outside this one would change.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    // Links are removed themselves, not what they point to.
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(m_path)) {
        result.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order.
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace qvtest
