#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own, with a null sink at 48 kHz as its
// only output, on a socket in a temporary directory, as the black-box
// tests' session has it (tests/blackbox/lib.sh). start() points this
// process's sound clients at it (PULSE_SERVER, a client configuration that
// never spawns a server, a cookie file of its own), so the user's sound and
// settings are never touched. Ends the server when it goes.
class PrivateSoundServer {
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // False, with why(), when pulseaudio is not installed or does not answer.
    bool start();
    const QString& why() const { return why_; }

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString why_;
};
