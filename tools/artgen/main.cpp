// Writes the program's pictures. Usage: artgen <picture dir> [<demo dir>]
// The button pictures and the icon go to the first directory, the window's
// background tile fon.bmp to the second (the first when it is not given).
#include "tools/artgen/backdrop.h"
#include "tools/artgen/buttonart.h"
#include "tools/artgen/iconart.h"
#include "tools/artgen/keyart.h"

#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

bool save(const QImage& img, const QDir& dir, const char* name, const char* format)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (img.save(path, format))
        return true;
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: artgen <picture dir> [<demo dir>]\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir demo(QString::fromLocal8Bit(argv[argc - 1]));
    if (!pictures.exists() || !demo.exists()) {
        std::fprintf(stderr, "artgen: the directory does not exist\n");
        return 2;
    }
    bool ok = save(artgen::songPicture(), pictures, "song.png", "PNG");
    ok = save(artgen::stopPicture(), pictures, "stop.png", "PNG") && ok;
    ok = save(artgen::instrumentPicture(), pictures, "instrument.png", "PNG") && ok;
    ok = save(artgen::whiteKeyPicture(), pictures, "whitekey.png", "PNG") && ok;
    ok = save(artgen::blackKeyPicture(), pictures, "blackkey.png", "PNG") && ok;
    ok = save(artgen::iconPicture(), pictures, "icon.png", "PNG") && ok;
    ok = save(artgen::backgroundTile(), demo, "fon.bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
