#include "mainwindow/keyface.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>

namespace keyface {

namespace {

// The white key's degree from До (0-6) for each pitch class, and for a
// black key the degree of the white key below it.
constexpr std::array<int, 12> kDegree = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr std::array<bool, 12> kBlack = {false, true, false, true, false, false,
                                         true,  false, true, false, true, false};

int pitchClass(int note)
{
    return ((note % 12) + 12) % 12;
}

// As the user's language writes them: Russian schools name B natural "H",
// as German ones do, and keep "B" for B flat.
constexpr std::array<const char*, 7> kLetters = {
    QT_TRANSLATE_NOOP("KeyNames", "C"), QT_TRANSLATE_NOOP("KeyNames", "D"), QT_TRANSLATE_NOOP("KeyNames", "E"),
    QT_TRANSLATE_NOOP("KeyNames", "F"), QT_TRANSLATE_NOOP("KeyNames", "G"), QT_TRANSLATE_NOOP("KeyNames", "A"),
    QT_TRANSLATE_NOOP("KeyNames", "B"),
};
constexpr std::array<const char*, 7> kSolfege = {
    QT_TRANSLATE_NOOP("KeyNames", "Do"), QT_TRANSLATE_NOOP("KeyNames", "Re"),  QT_TRANSLATE_NOOP("KeyNames", "Mi"),
    QT_TRANSLATE_NOOP("KeyNames", "Fa"), QT_TRANSLATE_NOOP("KeyNames", "Sol"), QT_TRANSLATE_NOOP("KeyNames", "La"),
    QT_TRANSLATE_NOOP("KeyNames", "Si"),
};

// Soft enough for black names to read at 7:1 and more on every one.
constexpr std::array<QRgb, 7> kWhiteFaces = {
    qRgb(246, 150, 150),  // До, red
    qRgb(248, 190, 130),  // Ре, orange
    qRgb(244, 232, 130),  // Ми, yellow
    qRgb(160, 220, 150),  // Фа, green
    qRgb(160, 215, 245),  // Соль, light blue
    qRgb(150, 170, 240),  // Ля, blue
    qRgb(205, 165, 235),  // Си, violet
};
// Dark enough that a black key still looks black beside its white keys,
// with white marks reading on each.
constexpr std::array<QRgb, 7> kBlackFaces = {
    qRgb(150, 30, 30),   // До-диез
    qRgb(150, 75, 0),    // Ре-диез
    qRgb(0, 0, 0),       // (Ми has no black key above it)
    qRgb(30, 105, 30),   // Фа-диез
    qRgb(15, 95, 140),   // Соль-диез
    qRgb(35, 45, 150),   // Ля-диез
    qRgb(0, 0, 0),       // (nor has Си)
};

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

bool isBlack(int note)
{
    return kBlack[static_cast<std::size_t>(pitchClass(note))];
}

QString noteName(int note, KeyNames names)
{
    if (names == KeyNames::None || isBlack(note))
        return {};
    const auto degree = static_cast<std::size_t>(kDegree[static_cast<std::size_t>(pitchClass(note))]);
    const char* source = names == KeyNames::Letters ? kLetters[degree] : kSolfege[degree];
    return QCoreApplication::translate("KeyNames", source);
}

QColor noteColour(int note)
{
    const auto degree = static_cast<std::size_t>(kDegree[static_cast<std::size_t>(pitchClass(note))]);
    return QColor(isBlack(note) ? kBlackFaces[degree] : kWhiteFaces[degree]);
}

double relativeLuminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkOn(const QColor& face)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return contrastRatio(face, black) >= contrastRatio(face, white) ? black : white;
}

QRectF songDot(const QSizeF& key, bool blackKey)
{
    // Below where a black key ends on a white key, above the name; low on a
    // black key. Away from the middle, where the light's colour is read.
    const qreal side = blackKey ? 8 : 10;
    const qreal top = blackKey ? key.height() - 14 : key.height() - 45;
    return {key.width() / 2 - side / 2, top, side, side};
}

qreal pressFrameWidth(bool blackKey)
{
    return blackKey ? 2 : 3;
}

QRectF pressFrame(const QSizeF& key, bool blackKey)
{
    const qreal inset = blackKey ? 2 : 3;
    return QRectF(QPointF(0, 0), key).adjusted(inset, inset, -inset, -inset);
}

QRectF nameBox(const QSizeF& key)
{
    // Where a teacher puts the sticker: at the bottom of the key, the part a
    // child's finger does not cover.
    return {2, key.height() - 27, key.width() - 4, 20};
}

}  // namespace keyface
