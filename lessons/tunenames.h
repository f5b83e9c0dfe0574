#pragma once

#include <string_view>

namespace melody {

// How plainly a track's or an instrument's name marks the tune, in the
// languages the piano's users write: above 0 the tune ("Melody", "Lead
// vocal", "Solo", "Right hand", "RH", "Мелодия", "Голос", "Вокал", "Правая
// рука"...), below 0 the accompaniment ("Harmony", "Backing", "Chords",
// "Bass", "Drums", "Аккомпанемент", "Бас"...), 0 neither. The words add
// up, so "Voice 2 (Harmony)" is neither, and "Solo-Right" marks the tune
// more plainly than "Solo-Left". The name may be UTF-8 or Windows-1251, in any case.
int tuneNameScore(std::string_view name);

}  // namespace melody
