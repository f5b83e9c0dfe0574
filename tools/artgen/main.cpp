// Writes the program's pictures. Usage: artgen <picture dir> [<demo dir>]
// The button pictures and the window icon go to the first directory, the
// window's background tile fon.bmp to the second (the first when it is not
// given). Every button picture and the tile come at 1x and again at 2x, 3x
// and 4x ("song@2x.png", "fon@3x.bmp"), drawn anew from their outlines for
// screens scaled that far; the window icon comes as icon.png (32 pixels) and
// icon-N.png at the desktop's other icon sizes.
// With --icons <dir> it writes the desktop's icons instead: icon-N.png for
// each size a menu or a dock asks for, and icon.svg.
#include "tools/artgen/backdrop.h"
#include "tools/artgen/buttonart.h"
#include "tools/artgen/familyart.h"
#include "tools/artgen/iconart.h"
#include "tools/artgen/keyart.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <functional>

namespace {

// Every size an icon theme or a dock asks for; 32 is the window icon's own.
constexpr int kIconSides[] = {16, 32, 48, 64, 128, 256};

// The scales the pictures are drawn at: the 1x picture and one for each
// whole scale factor up to the largest zoom the program offers.
constexpr int kScales[] = {1, 2, 3, 4};

bool save(const QImage& img, const QDir& dir, const QString& name, const char* format)
{
    const QString path = dir.filePath(name);
    if (img.save(path, format))
        return true;
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
}

// "song" and "png" make song.png at 1x and song@2x.png and so on above it.
bool saveScaled(const std::function<QImage(int)>& draw, const QDir& dir, const char* stem, const char* suffix,
                const char* format)
{
    bool ok = true;
    for (int scale : kScales) {
        const QString at = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        ok = save(draw(scale), dir, QStringLiteral("%1%2.%3").arg(QLatin1String(stem), at, QLatin1String(suffix)),
                  format)
             && ok;
    }
    return ok;
}

QString iconName(int side)
{
    return QStringLiteral("icon-%1.png").arg(side);
}

int writeIcons(const QDir& dir)
{
    if (!dir.exists()) {
        std::fprintf(stderr, "artgen: the directory %s does not exist\n", qPrintable(dir.path()));
        return 2;
    }
    bool ok = true;
    for (int side : kIconSides)
        ok = save(artgen::iconPicture(side), dir, iconName(side), "PNG") && ok;
    QFile svg(dir.filePath(QStringLiteral("icon.svg")));
    const QByteArray text = artgen::iconSvg();
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size()) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(svg.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--icons")
        return writeIcons(QDir(QString::fromLocal8Bit(argv[2])));
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: artgen <picture dir> [<demo dir>]\n       artgen --icons <dir>\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir demo(QString::fromLocal8Bit(argv[argc - 1]));
    if (!pictures.exists() || !demo.exists()) {
        std::fprintf(stderr, "artgen: the directory does not exist\n");
        return 2;
    }
    bool ok = saveScaled(artgen::songPicture, pictures, "song", "png", "PNG");
    ok = saveScaled(artgen::stopPicture, pictures, "stop", "png", "PNG") && ok;
    ok = saveScaled(artgen::instrumentPicture, pictures, "instrument", "png", "PNG") && ok;
    for (int family = 0; family < artgen::kFamilyCount; ++family)
        ok = saveScaled([family](int scale) { return artgen::familyPicture(family, scale); }, pictures,
                        artgen::familyStem(family), "png", "PNG")
             && ok;
    ok = saveScaled(artgen::whiteKeyPicture, pictures, "whitekey", "png", "PNG") && ok;
    ok = saveScaled(artgen::blackKeyPicture, pictures, "blackkey", "png", "PNG") && ok;
    ok = save(artgen::iconPicture(), pictures, QStringLiteral("icon.png"), "PNG") && ok;
    for (int side : kIconSides) {
        if (side != 32)
            ok = save(artgen::iconPicture(side), pictures, iconName(side), "PNG") && ok;
    }
    ok = saveScaled(artgen::backgroundTile, demo, "fon", "bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
