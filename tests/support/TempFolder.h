// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// A new, empty folder of its own under $TMPDIR (else /tmp), unique even when
// several builds run their tests at once, removed with everything in it when
// the object goes, read-only folders included. Throws std::runtime_error when
// the folder cannot be made, so a test that needs one stops there.
class TempFolder {
public:
    explicit TempFolder(const std::string& name = "qvtest");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string m_path;
};

}  // namespace qvtest
