#pragma once

#include <string>

// A JACK server of a test's own on the dummy driver (no sound card), under a
// name of its own so tests running at once do not meet; the clients the
// test opens afterwards find it through JACK_DEFAULT_SERVER. Ended with the
// object.
class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Whether it answered; else why not, for the test's skip message.
    bool running() const { return running_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& name() const { return name_; }
    // Ends the server under whoever uses it.
    void stop();

private:
    std::string name_;
    int pid_ = -1;
    bool running_ = false;
    std::string whyNot_;
};
