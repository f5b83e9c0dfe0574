// songgen NOTES.txt OUT.mid
// Turns a song written in our note notation into a Standard MIDI File.
#include "tools/songgen/smfwriter.h"
#include "tools/songgen/songparser.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: songgen NOTES.txt OUT.mid\n");
        return 2;
    }
    try {
        const auto song = songgen::readSongFile(argv[1]);
        std::string error;
        if (!songgen::writeSmfFile(song, argv[2], &error)) {
            std::fprintf(stderr, "songgen: %s\n", error.c_str());
            return 1;
        }
    } catch (const songgen::SongError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
