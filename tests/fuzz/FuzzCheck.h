// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>

// A property of the code under fuzzing: when it does not hold, the input
// that broke it is reported with the file and line of the check and the
// process aborts, so that libFuzzer keeps the input. Unlike assert it stays
// in every build.
#define CHECK(condition)                                                                       \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
