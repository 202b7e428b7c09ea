// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz {

// Takes a fuzzer's input apart front to back: single bytes, pieces with a
// one-byte length in front, and the rest. Reading past the end gives zeros
// and empty pieces, so every input means something.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::string piece() {
        const size_t length = byte();
        const size_t take = length < m_size - m_pos ? length : m_size - m_pos;
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), take);
        m_pos += take;
        return out;
    }

    std::string rest() {
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), m_size - m_pos);
        m_pos = m_size;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The encoder of the seeds: the same layout written the other way.
inline std::string lengthPrefixed(const std::string& piece) {
    return std::string(1, static_cast<char>(piece.size())) + piece;
}

}  // namespace qvfuzz
