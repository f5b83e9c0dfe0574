// songrender SOUNDFONT SONG.mid OUT.wav
// Renders a song offline to a WAV file to be listened to or measured.
#include "tests/songs/fluidrender.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: songrender SOUNDFONT SONG.mid OUT.wav\n");
        return 2;
    }
    songaudio::Rendering audio;
    std::string error;
    if (!songaudio::renderMidi(argv[1], argv[2], 120.0, 2.0, &audio, &error) || !songaudio::writeWav16(argv[3], audio, &error)) {
        std::fprintf(stderr, "songrender: %s\n", error.c_str());
        return 1;
    }
    if (audio.lastTickSeconds < 0) {
        std::fprintf(stderr, "songrender: %s still playing after two minutes\n", argv[2]);
        return 1;
    }
    std::printf("%s: last tick at %.2f s\n", argv[2], audio.lastTickSeconds);
    return 0;
}
