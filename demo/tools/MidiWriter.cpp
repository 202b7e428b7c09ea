// SPDX-License-Identifier: MIT
#include "MidiWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Serialises track name, tempo, program and note events into the bytes of a format 0 Standard MIDI
// File. Each event method checks its arguments, then calls beginEvent, which writes the pending
// ticks as the delta time and clears them, and then appends the event's own bytes to the shared
// track buffer. Rests and note lengths only add to the pending ticks. bytes wraps a copy of the
// track in its chunks, and save brings that result under its final name by way of a temporary
// file.
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;  // four groups of seven bits
constexpr uint32_t kMaxTempo = 0xFFFFFF;     // three data bytes of FF 51 03
constexpr uint8_t kNoteOffVelocity = 0x40;   // the customary release velocity

// Numbers in MIDI chunks are stored high byte first: a division of 480 (0x01E0) becomes 01 E0.
void putBe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void putBe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
    }
}

// Bit 7 marks a status byte in a MIDI stream, so a data byte above 0x7F would be read as the start
// of another event.
void checkData(unsigned value, const char* what) {
    if (value > 0x7F) {
        throw std::invalid_argument(std::string("MIDI ") + what + " out of range 0..127");
    }
}

// The channel is ORed into the low four bits of the status byte. A 16 would change the event type:
// 0x80 | 16 is 0x90, a note on in place of a note off.
void checkChannel(uint8_t channel) {
    if (channel > 15) {
        throw std::invalid_argument("MIDI channel out of range 0..15");
    }
}

// The error number is passed in because the cleanup before a throw can overwrite errno.
[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
    throw std::runtime_error(std::string(operation) + " " + path + ": " + std::strerror(error));
}

}  // namespace

MidiWriter::MidiWriter(uint16_t ticksPerQuarter) : m_ticksPerQuarter(ticksPerQuarter) {
    if (ticksPerQuarter == 0 || ticksPerQuarter > 0x7FFF) {
        throw std::invalid_argument("MIDI ticks per quarter note out of range 1..32767");
    }
}

void MidiWriter::appendVarLen(std::vector<uint8_t>& out, uint32_t value) {
    if (value > kMaxVarLen) {
        throw std::invalid_argument("MIDI variable-length quantity above 0x0FFFFFFF");
    }
    uint8_t groups[4];
    int count = 0;
    // Groups are collected lowest first and written back in reverse. The body runs at least once,
    // so 0 still yields one byte; 480 gives groups 60 and 03 and is written as 83 60.
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

void MidiWriter::addTicks(uint32_t ticks) {
    // Comparing with the room left avoids a wrap of the 32-bit sum. The pending time never exceeds
    // kMaxVarLen, so the subtraction cannot wrap either.
    if (ticks > kMaxVarLen - m_pendingTicks) {
        throw std::invalid_argument("MIDI delta time above 0x0FFFFFFF");
    }
    m_pendingTicks += ticks;
}

void MidiWriter::beginEvent() {
    appendVarLen(m_track, m_pendingTicks);
    m_pendingTicks = 0;
}

void MidiWriter::trackName(const std::string& name) {
    if (name.size() > kMaxVarLen) {
        throw std::invalid_argument("MIDI track name too long");
    }
    beginEvent();
    m_track.insert(m_track.end(), {0xFF, 0x03});
    appendVarLen(m_track, static_cast<uint32_t>(name.size()));
    m_track.insert(m_track.end(), name.begin(), name.end());
}

void MidiWriter::tempo(uint32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter == 0 || microsecondsPerQuarter > kMaxTempo) {
        throw std::invalid_argument("MIDI tempo out of range 1..0xFFFFFF");
    }
    beginEvent();
    m_track.insert(m_track.end(), {0xFF, 0x51, 0x03});
    // Three bytes, high byte first: 400000 (150 quarter notes a minute) is written as 06 1A 80.
    for (int shift = 16; shift >= 0; shift -= 8) {
        m_track.push_back(static_cast<uint8_t>((microsecondsPerQuarter >> shift) & 0xFF));
    }
}

void MidiWriter::program(uint8_t channel, uint8_t program) {
    checkChannel(channel);
    checkData(program, "program");
    beginEvent();
    m_track.push_back(static_cast<uint8_t>(0xC0 | channel));
    m_track.push_back(program);
}

void MidiWriter::note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t ticks) {
    checkChannel(channel);
    checkData(key, "key");
    checkData(velocity, "velocity");
    if (velocity == 0) {
        throw std::invalid_argument("MIDI note-on velocity 0 is a note off");
    }
    beginEvent();
    m_track.push_back(static_cast<uint8_t>(0x90 | channel));
    m_track.push_back(key);
    m_track.push_back(velocity);
    // The length becomes the delta time of the note off, so whatever is added next starts when
    // this note ends.
    addTicks(ticks);
    beginEvent();
    m_track.push_back(static_cast<uint8_t>(0x80 | channel));
    m_track.push_back(key);
    m_track.push_back(kNoteOffVelocity);
}

void MidiWriter::rest(uint32_t ticks) { addTicks(ticks); }

std::vector<uint8_t> MidiWriter::bytes() const {
    // Ending a copy keeps m_track open: more events can follow, and a second call gives no second
    // end mark.
    std::vector<uint8_t> track = m_track;
    appendVarLen(track, m_pendingTicks);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out;
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    putBe32(out, 6);  // header length: format, track count, division
    putBe16(out, 0);  // format 0: a single multi-channel track
    putBe16(out, 1);
    putBe16(out, m_ticksPerQuarter);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putBe32(out, static_cast<uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

void MidiWriter::save(const std::string& path) const {
    const std::vector<uint8_t> data = bytes();
    // mkstemp replaces the X's in place, so temp then holds the real name for the calls below.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        fail("create", temp, errno);
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is reported for it.
            int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("write", temp, error);
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner only; a music file is for everyone
    // to read, as any other file of the game.
    int error = ::fchmod(fd, 0644) == 0 ? 0 : errno;
    // close can report a write error too; an earlier fchmod error takes precedence.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        fail("write", temp, error);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        fail("rename", path, error);
    }
}
