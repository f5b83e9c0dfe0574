#pragma once

#include <functional>
#include <optional>
#include <string>

// Where the desktop's sound server is to be found, and whether one is to be
// expected at all: the stream waits for an expected server, and only where
// none is expected does it take the sound card straight away.
namespace plat {

// An environment variable's value; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
using PathExists = std::function<bool(const std::string& path)>;

// The local socket a PulseAudio client connects to, looked for as the
// client library looks for it: the first local entry of PULSE_SERVER, else
// the runtime directory's "pulse/native". Empty when the server is reached
// over the network or no place can be told.
std::string pulseSocketPath(const EnvironmentLookup& env);

// True when a PulseAudio-compatible server (PulseAudio, or PipeWire's
// PulseAudio service) is configured, installed or already listening, so
// that one that does not answer yet is starting, not missing.
bool soundServerExpected(const EnvironmentLookup& env, const PathExists& exists);

// The process's own environment and file system.
EnvironmentLookup processEnvironment();
PathExists pathExists();

}  // namespace plat
