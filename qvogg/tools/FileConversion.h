// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "ConvertPlan.h"

// Converts one source in this process through libqvogg.so and says what it
// wrote or why not. A job with one target goes through OggVorbisToWav; with
// --both, the staged export OggToWavQv decodes once and writes the full copy,
// reduces the image and writes the reduced copy, as the installer does (so one
// process must run one such job at a time). Standard output as the target
// receives the WAV file once it is complete, from a private temporary folder.
class FileConversion {
public:
    // Where the conversion's messages go.
    class Report {
    public:
        virtual ~Report() = default;
        // What the conversion is doing now, for a progress line ("decoding").
        virtual void stage(const std::string& text) = 0;
        // A line for standard output: what was written.
        virtual void written(const std::string& line) = 0;
        // A line for standard error: a failure or a warning.
        virtual void problem(const std::string& line) = 0;
        // True when the progress is followed: the conversion then says,
        // before the library decodes, how many PCM bytes the stream holds.
        virtual bool followsDecoding() const { return false; }
        virtual void decodeStarts(int64_t /*pcmBytes*/) {}
    };

    FileConversion(const ConvertJob& job, Report& report);

    // Runs the job; true when every copy was written.
    bool run();

private:
    // A file's identity: the library renames a new file over its target, so
    // a target that was written has a new inode.
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    static Identity identify(const std::string& path);

    // Tells the report the stream's decoded size when it follows the progress.
    void announceDecode();
    bool convertOnce(const std::string& target, const std::string& shownName);
    bool convertBoth();
    bool convertToStandardOutput();
    // Checks that target was written over before and reports its format and
    // size (the image size the library returned) under shownName.
    bool check(const std::string& target, const std::string& shownName, int size,
               const Identity& before);
    void reportFailure(int code);

    const ConvertJob& m_job;
    Report& m_report;
};
