#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Processes the desktop tests run on their own X server. Each owner ends its
// process when it goes, so a failed check never leaves a server behind.
namespace desktoptest {

// A child process that is ended with its owner.
class Child {
public:
    Child() = default;
    Child(const QString& program, const QStringList& arguments, const QString& display);
    ~Child();
    Child(Child&&) noexcept = default;
    Child& operator=(Child&&) = delete;

    bool isRunning() const;
    QProcess& process() { return *process_; }
    // Ends the process now and waits for it.
    void stop();

private:
    std::unique_ptr<QProcess> process_;
};

// An Xvfb of 1024x768 on a display number the server picks itself among the
// free ones, ready for connections once constructed (unless error() says why not).
class XvfbServer {
public:
    explicit XvfbServer(const QStringList& extraArguments = {});

    const QString& displayName() const { return displayName_; }
    const QString& error() const { return error_; }
    // Ends the server at once, as a crash would, and waits for its end.
    void crash();

private:
    Child server_;
    QString displayName_;
    QString error_;
};

// Openbox managing the given display, ready once constructed (unless error() says why not).
class Openbox {
public:
    explicit Openbox(const QString& display);

    const QString& error() const { return error_; }

private:
    Child wm_;
    QString error_;
};

// Runs a program on the display to its end; true when it exited with 0.
bool runTool(const QString& display, const QString& program, const QStringList& arguments);

}  // namespace desktoptest
