// SPDX-License-Identifier: MIT
/* The public header is plain C: a C program can include it and bind the
   exports through its pointer types. */
#include "qvogg.h"

int qvoggHeaderSizeFromC(void) {
    QvOggToWavQvFn stage = 0;
    QvReleaseOggWaveFn release = 0;
    return stage == 0 && release == 0 ? QVOGG_HEADER_SIZE : QVOGG_E_FLAGS;
}
