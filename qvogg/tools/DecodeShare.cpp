// SPDX-License-Identifier: MIT
#include "DecodeShare.h"

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace {

// libvorbisfile's names for "every link of the stream" and "the first link".
constexpr int kEntireStream = -1;
constexpr int kFirstLink = 0;
// Bytes of one decoded 16-bit sample.
constexpr int64_t kSampleBytes = 2;

}  // namespace

int64_t DecodeShare::pcmBytes(const std::string& source) {
    OggVorbis_File decoder;
    // A failed ov_fopen leaves nothing to clear, so only the path below calls ov_clear.
    if (ov_fopen(source.c_str(), &decoder) != 0) {
        return 0;
    }
    const ogg_int64_t frames = ov_pcm_total(&decoder, kEntireStream);
    const vorbis_info* info = ov_info(&decoder, kFirstLink);
    // ov_pcm_total gives a negative code when the length is unknown, which ends as 0 here. One
    // second of 44100 Hz stereo gives 44100 * 2 * 2 = 176400 bytes.
    const int64_t bytes = frames > 0 && info != nullptr && info->channels > 0
                              ? frames * info->channels * kSampleBytes
                              : 0;
    ov_clear(&decoder);
    return bytes;
}

int64_t DecodeShare::residentBytes(pid_t pid) {
    // statm: the program's size, then its resident pages.
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    FILE* statm = std::fopen(path.c_str(), "r");
    if (statm == nullptr) {
        return -1;
    }
    long long size = 0;
    long long resident = 0;
    const bool read = std::fscanf(statm, "%lld %lld", &size, &resident) == 2;
    std::fclose(statm);
    // statm counts pages, not bytes: 2560 pages of 4096 bytes are 10485760.
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

int DecodeShare::percent(int64_t pcmBytes, int64_t residentAtStart, int64_t residentNow) {
    if (pcmBytes <= 0 || residentAtStart < 0 || residentNow < 0) {
        return -1;
    }
    // Resident memory can also shrink, for example when pages are swapped out; that counts as no
    // progress.
    const int64_t grown = residentNow > residentAtStart ? residentNow - residentAtStart : 0;
    // Multiplying first keeps the fraction: 150000 of 176400 bytes gives 85, where dividing first
    // would give 0.
    const int64_t share = grown * 100 / pcmBytes;
    return share > 99 ? 99 : static_cast<int>(share);
}
