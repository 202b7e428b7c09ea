// SPDX-License-Identifier: MIT
// bench-peak REPORT PROGRAM [ARGUMENT...]: runs PROGRAM and writes into the
// file REPORT the highest resident memory, in KiB, of the process tree it
// made ("peak KiB N"): the largest of PROGRAM's own peak and those of the
// children it waited for. Exits as PROGRAM did (128 + the signal when one
// ended it).
//
// Why a program of its own: a process started by another (fork, vfork or
// posix_spawn) takes over, at exec, the peak of the memory it was started
// from, so a large benchmark driver would hand its own figure to every
// command it starts. This launcher is small, and the figure it passes on is
// only its own few hundred KiB.

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bench-peak REPORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "bench-peak: cannot start %s: %s\n", argv[2], strerror(errno));
        return 127;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        fprintf(stderr, "bench-peak: cannot run %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    FILE* report = fopen(argv[1], "w");
    if (report == NULL || fprintf(report, "peak %ld\n", usage.ru_maxrss) < 0 ||
        fclose(report) != 0) {
        fprintf(stderr, "bench-peak: cannot write %s\n", argv[1]);
        return 127;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
