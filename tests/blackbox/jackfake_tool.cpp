// A keyboard or a synthesizer on the JACK server, for the black-box tests.
//   jackfake keyboard NAME  sends each line of standard input, bytes in
//                           hex ("90 3c 64"), from a port marked physical
//   jackfake synth NAME     prints each message its port receives, in hex
// Ends at the end of its input (keyboard) or when killed (synth).
#include "tests/support/jackfake.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s keyboard|synth NAME\n", argv[0]);
        return 2;
    }
    const std::string role = argv[1];
    const auto fake = JackFake::open(argv[2], role == "synth" ? JackFake::Role::Synth : JackFake::Role::Keyboard);
    if (!fake) {
        std::fprintf(stderr, "no JACK server answers\n");
        return 1;
    }
    std::printf("%s\n", fake->portName().c_str());
    std::fflush(stdout);
    if (role == "synth") {
        for (;;) {
            for (const std::vector<std::uint8_t>& message : fake->take()) {
                for (std::size_t i = 0; i < message.size(); ++i)
                    std::printf("%s%02x", i ? " " : "", message[i]);
                std::printf("\n");
            }
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::uint8_t> message;
        unsigned byte = 0;
        while (in >> std::hex >> byte)
            message.push_back(static_cast<std::uint8_t>(byte));
        if (!message.empty())
            fake->send(message);
    }
    // The last message leaves at the next period.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
