// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>

#include "FileReplacement.h"
#include "SegmentedDecode.h"

namespace qvogg {

// The file of an image without reductions, written in pieces as they are
// decoded, from several workers at once, the header last. The temporary
// file is made by the first piece (a decode that fails at once leaves the
// folder alone), its length reserved for the room that the duration gives.
//
// Named: the file for path. Should the reservation fail, it is made
// without, as SaveWav would make the shorter file that the stream may turn
// out to give.
//
// Beside: a file without a name yet, in the folder of path, reserved for
// the bytes the segmented decode plans (made only when the reservation
// succeeds: it is a copy that may not be needed); finishAs() names it.
class PieceWriter final : public SegmentedDecode::Listener {
public:
    enum class Target { named, beside };

    PieceWriter(const char* path, int64_t room, Target target = Target::named)
        : m_path(path), m_room(room), m_target(target) {}

    bool planned(int64_t bytes) override;
    void decoded(const uint8_t* data, int64_t size, int64_t offset) override {
        write(data, size, offset);
    }
    void abandoned() override;

    // PCM bytes [offset, offset + size). path must still be valid.
    void write(const uint8_t* data, int64_t size, int64_t offset);

    // Named: true when the target now holds header and the pcmBytes written.
    bool finish(const uint8_t* header, int64_t pcmBytes);

    // Beside: true when the file, with header and the first pcmBytes
    // written, now has path's name (FileReplacement::commitAs). pcmBytes is
    // at most what was planned. False, with the file removed, otherwise.
    bool finishAs(const char* path, const uint8_t* header, int64_t pcmBytes);

private:
    void openOnce();
    // Writes header and makes the file the header plus pcmBytes long; false
    // when the file is not open or either fails.
    bool complete(const uint8_t* header, int64_t pcmBytes);

    const char* m_path;
    int64_t m_room;
    Target m_target;
    std::mutex m_opening;
    bool m_refused = false;
    FileReplacement m_file;
};

}  // namespace qvogg
