#pragma once

#include <QImage>

// The instrument buttons' pictures with --pictures: one for each family of
// eight General MIDI programs, black on white, 56 x 56 like the eighth note,
// at `scale` times that size.
namespace artgen {

inline constexpr int kFamilyCount = 16;
// The file stem of family `family` (0-15): "family-piano" and so on.
const char* familyStem(int family);
QImage familyPicture(int family, int scale = 1);

}  // namespace artgen
