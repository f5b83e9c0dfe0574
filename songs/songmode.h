#pragma once

// How a song button plays its song.
enum class SongMode {
    Listen,  // the song plays by itself and the keys are silent until stop
    Follow,  // a lesson: the song waits until the child presses the lit key
    Magic,   // a lesson: every key press plays the tune's next note
};
