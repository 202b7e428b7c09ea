// SPDX-License-Identifier: MIT
// qvogg-convert: converts Ogg Vorbis files into WAV files through
// libqvogg.so, the way the installer does, for people who ship music with a
// game. Exit status: 0 every copy written, 1 a conversion failed, 2 wrong
// arguments (nothing converted).

#include <cstdio>
#include <vector>

#include "ConvertPlan.h"
#include "ProcessPool.h"
#include "StandardInputCopy.h"

int main(int argc, char** argv) {
    const ConvertPlan plan(argc, argv);
    if (plan.helpAsked()) {
        std::fputs(ConvertPlan::usage().c_str(), stdout);
        return 0;
    }
    if (plan.versionAsked()) {
        std::printf("qvogg-convert %s\nCopyright (c) The qvsetup authors; MIT licence.\n",
                    QVOGG_VERSION);
        return 0;
    }
    if (!plan.usageError().empty()) {
        std::fprintf(stderr, "qvogg-convert: %s\n%s", plan.usageError().c_str(),
                     ConvertPlan::shortUsage().c_str());
        return 2;
    }
    std::vector<ConvertJob> jobs = plan.jobs();
    StandardInputCopy input;
    for (ConvertJob& job : jobs) {
        if (job.source == "-") {
            if (!input.take()) {
                std::fprintf(stderr, "qvogg-convert: %s\n", input.error().c_str());
                return 1;
            }
            job.source = input.path();
        }
    }
    ProcessPool pool(jobs, plan.jobCount(), plan.quiet());
    return pool.run() ? 0 : 1;
}
