#pragma once

#include <string>
#include <vector>

// Plays a MIDI file through FluidSynth without an audio device, timing the
// player by rendered samples, so a song can be heard as numbers.
namespace songaudio {

struct Rendering {
    double sampleRate = 44100.0;
    std::vector<float> left;
    std::vector<float> right;
    int totalTicks = 0;                // the length of the file as the player read it
    double lastTickSeconds = -1.0;    // when the player reached that tick; -1 if it never did
};

// Renders at most maxSeconds, and tailSeconds more once the player has
// reached the last tick so the last notes can ring out. False with *error if the SoundFont or
// the file is refused.
bool renderMidi(const std::string& soundFont, const std::string& midiFile, double maxSeconds, double tailSeconds,
                Rendering* out, std::string* error);

// Writes 16-bit stereo PCM.
bool writeWav16(const std::string& path, const Rendering& audio, std::string* error);

}  // namespace songaudio
