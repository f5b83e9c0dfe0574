#pragma once

#include <QObject>

namespace desktoptest {

// The main of a desktop test: runs the test object's QtTest functions, or,
// when Xvfb is not installed, says so and returns 77, which CTest counts as
// skipped.
int runWithXvfb(QObject& test, int argc, char** argv);

}  // namespace desktoptest
