#pragma once

#include <QString>

// The running program as the host knows it.
class HostProgram {
public:
    // The host folder that holds the running program's file, without a
    // trailing "/" ("/" for a program at the root); "" when the host cannot
    // tell.
    static QString folder();
};
