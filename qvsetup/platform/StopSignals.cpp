// SPDX-License-Identifier: MIT
#include "StopSignals.h"

#include <signal.h>

#include <cstring>

namespace {

volatile sig_atomic_t g_signal = 0;

void record(int signal) {
    if (g_signal == 0) {
        g_signal = signal;
    }
}

}  // namespace

void StopSignals::install() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read waiting for input returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // An output whose reader has gone (qvsetup --silent | head) must not end
    // the install: the write fails instead. A handler rather than SIG_IGN,
    // because an ignored signal stays ignored in the programs started later
    // (the game), while a handler reverts to the default there.
    struct sigaction quiet;
    std::memset(&quiet, 0, sizeof quiet);
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &quiet, nullptr);
}

bool StopSignals::requested() { return g_signal != 0; }

int StopSignals::signalNumber() { return g_signal; }

const char* StopSignals::signalName() {
    switch (g_signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "";
    }
}
