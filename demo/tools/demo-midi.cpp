// SPDX-License-Identifier: MIT
// Writes the MIDI version of one of the demo game's tunes: a short minor-key
// phrase that loops, as game music does. Usage: demo-midi OUTPUT.mid

#include <cstdio>
#include <exception>

#include "MidiWriter.h"

namespace {

constexpr uint16_t kTicksPerQuarter = 480;
constexpr uint32_t kEighth = kTicksPerQuarter / 2;
constexpr uint32_t kTempo150Bpm = 60'000'000 / 150;  // microseconds per quarter note
constexpr uint8_t kChannel = 0;
constexpr uint8_t kSquareLead = 80;  // General MIDI "Lead 1 (square)", numbered from 0

struct Step {
    uint8_t key;  // 0 is a rest
    uint8_t eighths;
};

// A minor: A4 = 69, C5 = 72, E5 = 76.
constexpr Step kPhrase[] = {
    {69, 1}, {72, 1}, {76, 1}, {81, 1}, {79, 2}, {76, 1}, {0, 1},   //
    {74, 1}, {76, 1}, {77, 1}, {76, 1}, {74, 2}, {72, 2},           //
    {71, 1}, {72, 1}, {74, 1}, {71, 1}, {67, 2}, {69, 1}, {71, 1},  //
    {72, 1}, {71, 1}, {69, 1}, {68, 1}, {69, 4},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-midi OUTPUT.mid\n");
        return 2;
    }
    try {
        MidiWriter midi(kTicksPerQuarter);
        midi.trackName("Ruritama - Battle");
        midi.tempo(kTempo150Bpm);
        midi.program(kChannel, kSquareLead);
        for (const Step& step : kPhrase) {
            if (step.key == 0) {
                midi.rest(step.eighths * kEighth);
            } else {
                midi.note(kChannel, step.key, 96, step.eighths * kEighth);
            }
        }
        midi.save(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-midi: %s\n", e.what());
        return 1;
    }
    return 0;
}
