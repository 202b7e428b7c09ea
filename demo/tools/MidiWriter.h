// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds a Standard MIDI File of format 0: a header chunk and one track chunk
// whose time division is ticks per quarter note. Events are appended in time
// order; the writer keeps the time that has passed since the last event and
// puts it in front of the next one as its delta time.
class MidiWriter {
public:
    // ticksPerQuarter: 1 to 32767 (bit 15 of the division would select SMPTE
    // time, which this writer does not produce). Throws std::invalid_argument
    // otherwise.
    explicit MidiWriter(uint16_t ticksPerQuarter);

    // Meta event "sequence/track name" (FF 03) with the text's bytes.
    void trackName(const std::string& name);
    // Meta event "set tempo" (FF 51 03): microseconds per quarter note, at most
    // 0xFFFFFF.
    void tempo(uint32_t microsecondsPerQuarter);
    // Program change (Cn pp) on channel 0 to 15, program 0 to 127.
    void program(uint8_t channel, uint8_t program);
    // Note on now (9n kk vv), note off (8n kk 40) after ticks. key and
    // velocity 0 to 127; velocity 0 would read as a note off and is refused.
    void note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t ticks);
    // Lets ticks pass without an event.
    void rest(uint32_t ticks);

    // The whole file: header, then the track ended by "end of track" (FF 2F 00)
    // after the time still pending.
    std::vector<uint8_t> bytes() const;

    // Writes bytes() to path through a temporary file in the same folder that
    // is renamed over path, so a file under that name is always complete.
    // Throws std::runtime_error naming the operation, the path and the
    // system's message; nothing is left under path or the temporary name.
    void save(const std::string& path) const;

    // Appends a variable-length quantity: seven bits per byte, most
    // significant group first, bit 7 set on every byte but the last. Values up
    // to 0x0FFFFFFF (four bytes); larger ones throw std::invalid_argument.
    static void appendVarLen(std::vector<uint8_t>& out, uint32_t value);

private:
    void beginEvent();
    void addTicks(uint32_t ticks);

    uint16_t m_ticksPerQuarter;
    std::vector<uint8_t> m_track;
    uint32_t m_pendingTicks = 0;
};
