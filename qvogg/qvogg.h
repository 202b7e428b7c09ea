/* SPDX-License-Identifier: MIT */
/*
 * qvogg: converts Ogg Vorbis music into RIFF WAVE files.
 *
 * libqvogg.so exports exactly the four functions below. Each returns a 32-bit
 * signed result: 46 or more is the size in bytes of the WAV image the library
 * built (46 header bytes plus the PCM bytes), a negative value is one of the
 * QVOGG_E_* codes. Nothing is printed, logged or thrown.
 *
 * Paths are NUL-terminated byte strings (UTF-8 on Linux) owned by the caller;
 * the library only reads them and keeps no pointer to them after the call.
 *
 * A WAV file is written into a temporary file in the target's folder and
 * renamed over the target, so a file under the target's name is always
 * complete: exactly 46 + PCM bytes long. A target whose owner write bit is
 * clear is refused, also for root. A target that cannot be written is not
 * reported by the results (they stay the image size); it is simply not
 * written, and an older file under that name stays as it was.
 *
 * Flags (OggVorbisToWav, LoadOggWave) select reductions, applied in the order
 * QVOGG_HALVE_RATE, QVOGG_MIX_TO_MONO, QVOGG_TO_8BIT; 7 gives the reduced
 * copy (half the rate, one channel when the source has two, 8 bits).
 *
 * Threads: the images behind OggToWavQv and LoadOggWave/ReleaseOggWave are
 * shared by the whole process and must be used from one thread at a time.
 * OggVorbisToWav uses an image of its own and may run on several threads.
 *
 * Cores: within a call, decoding a long stream, halving its rate and mixing
 * it to mono are split among worker threads that the call starts and joins
 * before it returns; no thread is left behind and no lock is held between
 * calls. Their number is the count of processors the process may run on (its
 * affinity mask), at most 8, or the environment variable QVOGG_THREADS when
 * it holds a whole number from 1 to 64 (1: no worker threads). The results
 * are the same bytes on any number.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QVOGG_CALL __stdcall
#else
#define QVOGG_CALL
#endif

#if defined(_WIN32)
#define QVOGG_EXPORT
#else
#define QVOGG_EXPORT __attribute__((visibility("default")))
#endif

/* Result codes. */
#define QVOGG_E_FLAGS (-1)  /* flags outside 0 to 7; nothing was read or written */
#define QVOGG_E_OPEN (-2)   /* the source cannot be opened for reading */
#define QVOGG_E_FORMAT (-3) /* the source is not an Ogg Vorbis stream */
#define QVOGG_E_INFO (-4)   /* the stream gives no channel count and rate */
#define QVOGG_E_MEMORY                                         \
    (-5) /* the decoded size is not representable (negative,   \
            infinite or unknown duration, more than 2147483601 \
            PCM bytes) or the memory cannot be allocated */
#define QVOGG_E_DECODE                                             \
    (-6) /* the stream is damaged: decoding failed before its end, \
            or a chain of streams whose links differ in rate or    \
            channels */

/* The smallest successful result: the 46 header bytes of an image without PCM. */
#define QVOGG_HEADER_SIZE 46

/* Flag bits. */
#define QVOGG_HALVE_RATE 1  /* half the sample rate, through a 10-tap smoothing filter */
#define QVOGG_MIX_TO_MONO 2 /* average two channels into one (other counts stay) */
#define QVOGG_TO_8BIT 4     /* 16-bit signed samples become 8-bit unsigned ones */

/* Stages of OggToWavQv. */
#define QVOGG_STAGE_LOAD 0       /* decode the file at path into the conversion image */
#define QVOGG_STAGE_SAVE 1       /* write the conversion image as a WAV file to path */
#define QVOGG_STAGE_HALVE_RATE 2 /* QVOGG_HALVE_RATE on the conversion image */
#define QVOGG_STAGE_MIX_TO_MONO 3
#define QVOGG_STAGE_TO_8BIT 4
#define QVOGG_STAGE_RELEASE 5 /* release the conversion image's memory */

/*
 * Converts source into a WAV file at destination in one call, reduced as
 * flags select. Returns the size of the WAV image, whether or not destination
 * could be written, or QVOGG_E_FLAGS (checked first) or QVOGG_E_OPEN to
 * QVOGG_E_DECODE. A failed decode writes no file.
 */
QVOGG_EXPORT int32_t QVOGG_CALL OggVorbisToWav(const char* source, const char* destination,
                                               int32_t flags);

/*
 * Runs one stage of a conversion on the library's conversion image, which
 * keeps a decoded file between calls: stage 0 with the source, then stage 1
 * with the full copy's path, stages 2, 3, 4 and stage 1 with the reduced
 * copy's path, last stage 5. path is read by stages 0 and 1 only.
 * Returns the size of the conversion image, or QVOGG_E_OPEN to QVOGG_E_DECODE
 * from a failed stage 0, after which the image holds nothing. Stages 1 to 4
 * on an image that holds nothing change nothing and create no file. After
 * stage 5 the result is the size of the image just released; on an image
 * that never held a file it is 46. Any other stage changes nothing.
 * Stage 0 also writes the full copy, while it decodes, into a hidden
 * temporary file in the source's folder (when it can be written); a stage 1
 * next with a path in that folder then only names it, and any other stage,
 * or stage 1 with a path elsewhere, removes it first. Stage 0 also makes the
 * reduced copy in memory while it decodes (an eighth of the full copy's
 * size for stereo) when the last conversion went on to stage 2; stages 2
 * and 3 then only change the image's format, and stage 4 puts the reduced
 * copy in the image's place, releasing the full one.
 */
QVOGG_EXPORT int32_t QVOGG_CALL OggToWavQv(const char* path, int32_t stage);

/*
 * Decodes path into the library's decode image, reduces it as flags select,
 * trims it to the length its duration implies at the final rate and builds
 * its WAV header. The image stays in the library until the next LoadOggWave,
 * ReleaseOggWave or unload. Returns its size, or QVOGG_E_FLAGS (the image
 * keeps its previous contents) or QVOGG_E_OPEN to QVOGG_E_DECODE (the image
 * then holds nothing).
 */
QVOGG_EXPORT int32_t QVOGG_CALL LoadOggWave(const char* path, int32_t flags);

/* Releases the decode image's memory; does nothing when it holds nothing. */
QVOGG_EXPORT void QVOGG_CALL ReleaseOggWave(void);

/* Pointer types for callers that bind the exports by name (dlsym). */
typedef int32_t(QVOGG_CALL* QvOggVorbisToWavFn)(const char*, const char*, int32_t);
typedef int32_t(QVOGG_CALL* QvOggToWavQvFn)(const char*, int32_t);
typedef int32_t(QVOGG_CALL* QvLoadOggWaveFn)(const char*, int32_t);
typedef void(QVOGG_CALL* QvReleaseOggWaveFn)(void);

#ifdef __cplusplus
}
#endif
