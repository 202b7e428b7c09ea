// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "MidiWriter.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// An independent reader of the subset of Standard MIDI Files the writer makes:
// one MThd, one MTrk, no running status.
struct ParsedMidi {
    // Starts at a value no test expects, so a format of 0 in a result proves that the header was
    // really read.
    uint16_t format = 0xFFFF;
    uint16_t tracks = 0;
    uint16_t division = 0;
    uint32_t totalTicks = 0;
    int notesOn = 0;
    int notesOff = 0;
    bool endOfTrackLast = false;
    std::string error;
};

// Reads a big-endian number, highest byte first: 0x01 0xE0 gives 1 << 8 | 0xE0 = 480. at() throws
// when the bytes run out, and parse() turns that into an error text.
uint32_t be(const std::vector<uint8_t>& b, size_t pos, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b.at(pos + i);
    return v;
}

// Each byte gives seven bits and its top bit says that another follows: 0x81 0x00 gives 1, then 1
// << 7 | 0 = 128. pos is left on the first byte after the quantity.
uint32_t readVarLen(const std::vector<uint8_t>& b, size_t& pos) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = b.at(pos++);
        v = v << 7 | (byte & 0x7F);
        if (!(byte & 0x80)) return v;
    }
    throw std::runtime_error("variable-length quantity longer than four bytes");
}

// Walks the file once and counts what it meets. The first violation stops it with a text in error,
// so the counts mean something only while error is empty.
ParsedMidi parse(const std::vector<uint8_t>& b) {
    ParsedMidi m;
    try {
        if (std::string(b.begin(), b.begin() + 4) != "MThd" || be(b, 4, 4) != 6) {
            m.error = "bad header chunk";
            return m;
        }
        m.format = static_cast<uint16_t>(be(b, 8, 2));
        m.tracks = static_cast<uint16_t>(be(b, 10, 2));
        m.division = static_cast<uint16_t>(be(b, 12, 2));
        if (std::string(b.begin() + 14, b.begin() + 18) != "MTrk") {
            m.error = "no track chunk";
            return m;
        }
        // The events start at 22: 14 bytes of header chunk, then the track's four-letter name and
        // its four-byte length. Asking for equality also refuses bytes after the track.
        const size_t end = 22 + be(b, 18, 4);
        if (end != b.size()) {
            m.error = "track length does not match the file";
            return m;
        }
        size_t pos = 22;
        while (pos < end) {
            m.totalTicks += readVarLen(b, pos);
            const uint8_t status = b.at(pos++);
            // Cleared for each event, so that only an end-of-track event in last place can leave
            // it set.
            m.endOfTrackLast = false;
            if (status == 0xFF) {
                const uint8_t type = b.at(pos++);
                const uint32_t length = readVarLen(b, pos);
                pos += length;
                if (type == 0x2F) m.endOfTrackLast = length == 0 && pos == end;
            } else if ((status & 0xF0) == 0x90) {
                // A note-on counts as such whatever its velocity, so the notesOff the tests expect
                // must come from real 0x8n events.
                ++m.notesOn;
                pos += 2;
            } else if ((status & 0xF0) == 0x80) {
                ++m.notesOff;
                pos += 2;
            } else if ((status & 0xF0) == 0xC0) {
                pos += 1;
            } else {
                m.error = "unexpected status byte";
                return m;
            }
        }
        // The skips over event data do not look at the end, so a last event with its data cut off
        // leaves pos beyond it.
        if (pos != end) m.error = "last event runs past the track";
    } catch (const std::exception& e) {
        m.error = e.what();
    }
    return m;
}

}  // namespace

TEST(MidiWriter, VariableLengthQuantitiesMatchTheFileFormat) {
    struct Row {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    // The examples of the Standard MIDI File description, edges of each length.
    const Row rows[] = {
        {0x00000000, {0x00}},
        {0x00000040, {0x40}},
        {0x0000007F, {0x7F}},
        {0x00000080, {0x81, 0x00}},
        {0x00002000, {0xC0, 0x00}},
        {0x00003FFF, {0xFF, 0x7F}},
        {0x00004000, {0x81, 0x80, 0x00}},
        {0x001FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x00200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::vector<uint8_t> out;
        MidiWriter::appendVarLen(out, row.value);
        EXPECT_EQ(out, row.bytes);
    }
    std::vector<uint8_t> out;
    // One more than 0x0FFFFFFF, the largest value that four groups of seven bits hold.
    EXPECT_THROW(MidiWriter::appendVarLen(out, 0x10000000), std::invalid_argument);
}

TEST(MidiWriter, WrittenFileParsesBackWithEveryNoteClosed) {
    MidiWriter midi(480);
    midi.trackName("tune");
    midi.tempo(400000);
    midi.program(3, 80);
    midi.note(3, 69, 100, 240);
    midi.rest(100);
    // 20000 is 1 * 16384 + 28 * 128 + 32, hence the bytes 0x81 0x9C 0x20.
    midi.note(3, 72, 100, 20000);  // a delta time that needs three bytes
    midi.rest(7);                  // pending time before the end of the track

    const ParsedMidi parsed = parse(midi.bytes());
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.format, 0);
    EXPECT_EQ(parsed.tracks, 1);
    EXPECT_EQ(parsed.division, 480);
    EXPECT_EQ(parsed.notesOn, 2);
    EXPECT_EQ(parsed.notesOff, 2);
    // Both rests count: the 100 ticks come before the second note, and the last 7 must end up in
    // the delta time of the end-of-track event.
    EXPECT_EQ(parsed.totalTicks, 240u + 100 + 20000 + 7);
    EXPECT_TRUE(parsed.endOfTrackLast);
}

TEST(MidiWriter, RefusesValuesTheFormatCannotHold) {
    EXPECT_THROW(MidiWriter(0), std::invalid_argument);
    EXPECT_THROW(MidiWriter(0x8000), std::invalid_argument);  // would mean SMPTE time
    MidiWriter midi(96);
    EXPECT_THROW(midi.note(16, 60, 100, 1), std::invalid_argument);
    EXPECT_THROW(midi.note(0, 128, 100, 1), std::invalid_argument);
    EXPECT_THROW(midi.note(0, 60, 0, 1), std::invalid_argument);
    EXPECT_THROW(midi.program(0, 200), std::invalid_argument);
    // The tempo event stores its value in three bytes, so 0xFFFFFF is the largest.
    EXPECT_THROW(midi.tempo(0x1000000), std::invalid_argument);
    // Rests add up until the next event takes them as its delta time. This one fills the largest
    // delta time exactly, so a single tick more must be refused.
    midi.rest(0x0FFFFFFF);
    EXPECT_THROW(midi.rest(1), std::invalid_argument);
}

TEST(MidiWriter, SaveReplacesAtomicallyAndReportsTheFailingPath) {
    const qvtest::TempFolder folder("midi");
    const fs::path dir = folder.path();
    const fs::path file = dir / "Midi-Test.mid";
    std::ofstream(file) << "an older, longer file that must not survive in part";

    MidiWriter midi(480);
    midi.note(0, 60, 90, 480);
    midi.save(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, midi.bytes());
    // The saved file must be alone in the folder: a temporary file left behind would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const std::string missing = (dir / "no-such-folder" / "x.mid").string();
    try {
        midi.save(missing);
        // Without this a save that wrongly succeeds would pass unnoticed, because the check of the
        // message runs only in the handler.
        ADD_FAILURE() << "save into a missing folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}
