#include "tests/desktop/xtestmain.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace desktoptest {

int runWithXvfb(QObject& test, int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("SKIP: Xvfb is not installed (Debian package xvfb); the desktop calls need an X server.\n");
        return 77;
    }
    return QTest::qExec(&test, argc, argv);
}

}  // namespace desktoptest
