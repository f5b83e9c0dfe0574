#pragma once

namespace plat {

// The General MIDI SoundFont the synthesizer loads unless told otherwise:
// the name Debian's SoundFont packages provide through the alternatives
// system, fluid-soundfont-gm by default. Here rather than beside the engine,
// so that the sentence for a missing SoundFont can name it without the
// result type depending on the synthesizer.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

}  // namespace plat
