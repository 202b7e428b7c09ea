// SPDX-License-Identifier: MIT
#include "PieceWriter.h"

#include "WaveImage.h"

namespace qvogg {

bool PieceWriter::planned(int64_t bytes) {
    // A file beside the source is reserved for exactly what a successful
    // decode gives.
    if (m_target == Target::beside) {
        m_room = bytes;
    }
    // True lets workers call decoded() in any order and at once, since write() places each piece
    // by its offset.
    return true;
}

void PieceWriter::abandoned() {
    m_file.abandon();
    // Cleared so that a later write() or finish() tries to open the file again after a refusal.
    m_refused = false;
}

void PieceWriter::write(const uint8_t* data, int64_t size, int64_t offset) {
    {
        // Held for the opening and the check of m_refused only, so that workers write their pieces
        // at the same time.
        const std::lock_guard<std::mutex> lock(m_opening);
        openOnce();
        if (m_refused) {
            return;
        }
    }
    (void)m_file.write(data, static_cast<size_t>(size), WaveImage::kHeaderSize + offset);
}

bool PieceWriter::finish(const uint8_t* header, int64_t pcmBytes) {
    // With no PCM there was no write(), so the file may first be made here.
    openOnce();
    return !m_refused && complete(header, pcmBytes) && m_file.commit();
}

bool PieceWriter::finishAs(const char* path, const uint8_t* header, int64_t pcmBytes) {
    if (m_refused || pcmBytes > m_room || !complete(header, pcmBytes)) {
        m_file.abandon();
        return false;
    }
    return m_file.commitAs(path);
}

void PieceWriter::openOnce() {
    if (m_file.isOpen() || m_refused) {
        return;
    }
    const size_t most = static_cast<size_t>(WaveImage::kHeaderSize + m_room);
    if (m_target == Target::beside) {
        m_refused = !m_file.openBeside(m_path, most);
    } else {
        m_refused = !m_file.open(m_path, most) && !m_file.open(m_path, 0);
    }
}

// With m_room at 1000 and pcmBytes at 900, the file is cut to the header plus 900 bytes; equal
// counts skip the truncation.
bool PieceWriter::complete(const uint8_t* header, int64_t pcmBytes) {
    return m_file.write(header, static_cast<size_t>(WaveImage::kHeaderSize), 0) &&
           (pcmBytes == m_room ||
            m_file.truncate(static_cast<size_t>(WaveImage::kHeaderSize + pcmBytes)));
}

}  // namespace qvogg
