#pragma once

#include "platform/songfile/songscan.h"
#include "lessons/melody.h"

namespace melody {

// The notes of a song as the song player reads it, for finding its tune:
// each start paired with the first end of the same key on the same channel
// after it (whichever track ends it); a note the song never ends lasts to
// the song's end. Notes are in the order they start.
SongNotes songNotesOf(const plat::SongPlan& plan);

}  // namespace melody
