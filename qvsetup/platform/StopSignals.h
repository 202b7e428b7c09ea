// SPDX-License-Identifier: MIT
#pragma once

// SIGINT and SIGTERM as a request to stop, taken up where the program can
// stop cleanly (between two files) rather than wherever the signal lands.
// The handler only records the request; blocking reads and waits are
// interrupted by it (the handlers are installed without SA_RESTART).
class StopSignals {
public:
    // Installs the handlers for SIGINT and SIGTERM, and one that keeps
    // SIGPIPE from ending the program. Idempotent.
    static void install();

    // True once SIGINT or SIGTERM has arrived since install.
    static bool requested();

    // The first signal that arrived, or 0, and its name ("SIGTERM"; "" for 0).
    static int signalNumber();
    static const char* signalName();
};
