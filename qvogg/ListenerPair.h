// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "SegmentedDecode.h"

namespace qvogg {

// Tells two listeners (either may be null) of one segmented decode. Each is
// told of the PCM in any order and at once from several workers only when
// both take that; otherwise both are told in order.
class ListenerPair final : public SegmentedDecode::Listener {
public:
    ListenerPair(SegmentedDecode::Listener* first, SegmentedDecode::Listener* second)
        : m_first(first), m_second(second) {}

    bool planned(int64_t bytes) override {
        // Both are told of the plan whatever the first one answers.
        const bool first = m_first == nullptr || m_first->planned(bytes);
        const bool second = m_second == nullptr || m_second->planned(bytes);
        return first && second;
    }
    void decoded(const uint8_t* data, int64_t size, int64_t offset) override {
        if (m_first != nullptr) {
            m_first->decoded(data, size, offset);
        }
        if (m_second != nullptr) {
            m_second->decoded(data, size, offset);
        }
    }
    void abandoned() override {
        if (m_first != nullptr) {
            m_first->abandoned();
        }
        if (m_second != nullptr) {
            m_second->abandoned();
        }
    }

private:
    SegmentedDecode::Listener* m_first;
    SegmentedDecode::Listener* m_second;
};

}  // namespace qvogg
