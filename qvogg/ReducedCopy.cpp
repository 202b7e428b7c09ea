// SPDX-License-Identifier: MIT
#include "ReducedCopy.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

#include "HalveRateKernel.h"
#include "WaveImage.h"
#include "WaveSizes.h"
#include "WorkerThreads.h"

namespace qvogg {

ReducedCopy::~ReducedCopy() { clear(); }

bool ReducedCopy::planned(int64_t bytes) {
    // A stream it cannot reduce is simply not copied; the PCM is only read.
    (void)plan(m_image.channels, bytes);
    return true;
}

bool ReducedCopy::plan(int32_t channels, int64_t bytes) {
    clear();
    if ((channels != 1 && channels != 2) || bytes <= 0) {
        return false;
    }
    const int64_t outputs = WaveSizes::halvedRateFrames(bytes, channels);
    // One byte per output frame, as the three passes leave it.
    if (outputs <= 0 ||
        WaveSizes::reducedImageBytes(bytes, channels) != WaveSizes::kHeaderBytes + outputs) {
        return false;
    }
    void* block = mmap(nullptr, static_cast<size_t>(outputs), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return false;
    }
    m_block = static_cast<uint8_t*>(block);
    m_channels = channels;
    m_bytes = bytes;
    m_outputs = outputs;
    return true;
}

void ReducedCopy::decoded(const uint8_t* data, int64_t size, int64_t offset) {
    if (m_block == nullptr) {
        return;
    }
    const int64_t frameBytes = int64_t{2} * m_channels;
    const int64_t first = offset / frameBytes;
    const int64_t end = (offset + size) / frameBytes;
    // Output k reads input frames from 2k - 4 up to 2k + kHalveRateReadsBeyond
    // - 1, none from 2 x outputs on: the outputs whose reads stay inside
    // [first, end), counting the stream's own start and end as inside.
    const int64_t begin = first == 0 ? 0 : (first + 5) / 2;
    int64_t stop = m_outputs;
    if (end < 2 * m_outputs) {
        stop = end >= kHalveRateReadsBeyond ? (end - kHalveRateReadsBeyond) / 2 : 0;
    }
    if (begin >= stop) {
        return;
    }
    make(data - offset, begin, stop);
    const std::lock_guard<std::mutex> lock(m_madeLock);
    m_made.emplace_back(begin, stop);
}

void ReducedCopy::abandoned() { clear(); }

bool ReducedCopy::complete(const uint8_t* pcm, int64_t bytes, int workers) {
    if (m_block == nullptr || pcm == nullptr || bytes != m_bytes) {
        return false;
    }
    // The outputs not made yet: before, between and after the ranges made,
    // split into pieces that several workers share when they are many.
    std::sort(m_made.begin(), m_made.end());
    std::vector<std::pair<int64_t, int64_t>> missing;
    int64_t at = 0;
    for (const auto& [begin, end] : m_made) {
        if (begin > at) {
            missing.emplace_back(at, begin);
        }
        at = std::max(at, end);
    }
    if (at < m_outputs) {
        missing.emplace_back(at, m_outputs);
    }
    int64_t left = 0;
    for (const auto& [begin, end] : missing) {
        left += end - begin;
    }
    const int64_t share = std::max(kHalveRateMinShare, (left + workers - 1) / std::max(workers, 1));
    std::vector<std::pair<int64_t, int64_t>> pieces;
    for (const auto& [begin, end] : missing) {
        for (int64_t from = begin; from < end; from += share) {
            pieces.emplace_back(from, std::min(end, from + share));
        }
    }
    std::atomic<size_t> next{0};
    auto task = [&](int) {
        for (size_t i = next.fetch_add(1); i < pieces.size(); i = next.fetch_add(1)) {
            make(pcm, pieces[i].first, pieces[i].second);
        }
    };
    const int threads = static_cast<int>(std::min<size_t>(std::max(workers, 1), pieces.size()));
    if (threads > 1) {
        WorkerThreads::run(threads, task);
    } else {
        task(0);
    }
    m_made.assign(1, {0, m_outputs});
    return true;
}

void ReducedCopy::make(const uint8_t* pcm, int64_t begin, int64_t end) {
    reducedCopyRange(pcm, m_channels, static_cast<int32_t>(m_outputs), begin, end, m_block + begin);
}

void ReducedCopy::clear() {
    if (m_block != nullptr) {
        munmap(m_block, static_cast<size_t>(m_outputs));
        m_block = nullptr;
    }
    m_made.clear();
    m_channels = 0;
    m_bytes = 0;
    m_outputs = 0;
}

}  // namespace qvogg
