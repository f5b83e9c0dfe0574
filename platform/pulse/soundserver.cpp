/*
 * Works out from environment variables which local socket a sound server would use, and whether a
 * server is likely to come at all. The second question reuses the first answer, then falls back to
 * looking for server programs along PATH. Environment and file system come in as functions, and
 * the last two functions here supply the real ones.
 */
#include "platform/pulse/soundserver.h"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace plat {
namespace {

// An unset variable and an empty one count as the same for the callers.
std::string nonEmpty(const EnvironmentLookup& env, const std::string& name)
{
    return env(name).value_or(std::string());
}

}  // namespace

std::string pulseSocketPath(const EnvironmentLookup& env)
{
    const std::string servers = nonEmpty(env, "PULSE_SERVER");
    if (!servers.empty()) {
        std::istringstream list(servers);
        std::string entry;
        while (list >> entry) {
            // An entry may be limited to one machine: "{machine-id}unix:/path".
            if (entry.front() == '{') {
                const std::size_t close = entry.find('}');
                if (close == std::string::npos)
                    continue;
                // "{abc}unix:/run/p" becomes "unix:/run/p", from which "/run/p" is returned below.
                entry.erase(0, close + 1);
            }
            if (entry.rfind("unix:", 0) == 0)
                return entry.substr(5);
            if (entry.front() == '/')
                return entry;
        }
        // A set PULSE_SERVER without a local entry ends the search here; the runtime directories
        // are not consulted.
        return {};
    }
    if (const std::string runtime = nonEmpty(env, "PULSE_RUNTIME_PATH"); !runtime.empty())
        return runtime + "/native";
    if (const std::string runtime = nonEmpty(env, "XDG_RUNTIME_DIR"); !runtime.empty())
        return runtime + "/pulse/native";
    return {};
}

bool soundServerExpected(const EnvironmentLookup& env, const PathExists& exists)
{
    // Even a purely network setting counts, though pulseSocketPath() returns empty for it.
    if (!nonEmpty(env, "PULSE_SERVER").empty())
        return true;
    if (const std::string socket = pulseSocketPath(env); !socket.empty() && exists(socket))
        return true;
    std::string path = nonEmpty(env, "PATH");
    if (path.empty())
        path = "/usr/local/bin:/usr/bin:/bin";
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        for (const char* server : {"pulseaudio", "pipewire-pulse"}) {
            if (exists(dir + "/" + server))
                return true;
        }
    }
    return false;
}

EnvironmentLookup processEnvironment()
{
    return [](const std::string& name) -> std::optional<std::string> {
        // The value is copied because a later change to the environment may overwrite getenv's
        // storage.
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    };
}

PathExists pathExists()
{
    return [](const std::string& path) {
        struct stat st {};
        // stat follows symbolic links, so a dangling link counts as absent.
        return ::stat(path.c_str(), &st) == 0;
    };
}

}  // namespace plat
