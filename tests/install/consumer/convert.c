/* SPDX-License-Identifier: MIT */
/* A program of someone else's that uses the installed library: converts
 * argv[1] into argv[2] at the flags argv[3]. */
#include <qvogg.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: convert SOURCE.ogg DEST.wav FLAGS\n");
        return 2;
    }
    const int32_t size = OggVorbisToWav(argv[1], argv[2], (int32_t)atoi(argv[3]));
    if (size < QVOGG_HEADER_SIZE) {
        fprintf(stderr, "convert: result %d\n", (int)size);
        return 1;
    }
    return 0;
}
