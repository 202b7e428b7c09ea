// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One source and what qvogg-convert writes from it.
struct ConvertJob {
    // The file the library reads; "-" for standard input, until it is copied.
    std::string source;
    // How messages name the source: the name given, or "standard input".
    std::string name;
    // The copy at flags (or the full copy with --both); "-" for standard output.
    std::string target;
    // With --both, the reduced copy (flags 7) made from the same decode; else "".
    std::string reducedTarget;
    int32_t flags = 0;
};

// qvogg-convert's command line, read with getopt_long, and the targets it
// names: each source's copy beside it with ".wav" for ".ogg", in --directory,
// or at --output; standard input ("-") to standard output unless named. The
// options a user of oggdec types mean the same here (-o, -b 16, -Q, "-" as
// the source). A command line that cannot be carried out as given (unknown
// option, bad number, conflicting options, a target that is its source or that
// two sources would share, a second name that is no target and no Ogg file)
// is refused as a whole before anything is written.
class ConvertPlan {
public:
    // Reads argv. usageError() is empty when the plan can be run.
    ConvertPlan(int argc, char** argv);

    bool helpAsked() const { return m_help; }
    bool versionAsked() const { return m_version; }
    const std::string& usageError() const { return m_error; }

    const std::vector<ConvertJob>& jobs() const { return m_jobs; }
    int jobCount() const { return m_jobCount; }
    bool quiet() const { return m_quiet; }
    // True when a source is standard input.
    bool readsStandardInput() const;

    // The names --both gives a source's two copies, as the installer names
    // them: Wav-Theme.ogg gives Wav-Theme.wav and Midi-Theme.wav; a name
    // without "Wav-" (Theme.ogg) gives Theme.wav and Midi-Theme.wav.
    static std::string fullName(const std::string& sourceName);
    static std::string reducedName(const std::string& fullName);

    // The whole --help text, and the two lines shown after a wrong argument.
    static std::string usage();
    static std::string shortUsage();

private:
    void read(int argc, char** argv);
    bool readOption(int code, const char* value);
    void plan(const std::vector<std::string>& operands);
    bool refuseStandardInput(const std::vector<std::string>& sources);
    void refuseClashes();

    bool m_help = false;
    bool m_version = false;
    bool m_quiet = false;
    bool m_both = false;
    bool m_flagsGiven = false;
    bool m_reduced = false;
    bool m_sixteenBits = false;
    int32_t m_flags = 0;
    int m_jobCount = 1;
    std::string m_output;
    std::string m_directory;
    std::string m_error;
    std::vector<ConvertJob> m_jobs;
};
