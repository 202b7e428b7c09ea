// SPDX-License-Identifier: MIT
#pragma once

// The measured work of install-bench, each run in a process of its own.

// The decode limit over the files: for each one, libvorbisfile's ov_read
// loop into one block sized from its duration, with no library code. Prints
// "seconds S" (the loop's own time).
int childDecode(int count, char** files);

// The same loops on every processor the child may run on at once: a thread
// pinned to each, each taking the next file not yet taken, largest first.
// Prints "seconds S", from the start of the first loop to the end of the
// last: what those processors decode at best together, at the clock they
// keep when all of them work.
int childDecodeAtOnce(int count, char** files);

// The whole installer on a laid-out medium (host folder), walked through as
// a user would, on Qt's offscreen platform. Prints, in seconds and KiB:
//   step S        Next on the folder screen until the finish screen is built
//   copy S        the tree copy with its progress updates (counting included)
//   music S       the music pass, from its first progress update to the end
//   idle KiB      resident memory on the welcome screen
//   peak KiB      the process's highest resident memory, at the end
int childInstall(int argc, char** argv, const char* medium);

// Starts the installer on the medium as its program does and prints
// "shown NS", the monotonic clock in nanoseconds when the welcome screen's
// window is first exposed.
int childStartUp(int argc, char** argv, const char* medium);
