#include "platform/media/mediaresult.h"

#include "platform/result/result.h"

namespace plat {

std::string mediaErrorText(MMResult code)
{
    if (const std::optional<ErrorKind> kind = errorKindOf(code))
        return errorText(*kind);
    if (code >= MM_MEDIA_UNKNOWN_COMMAND)
        return "Unknown media error " + std::to_string(code) + ".";
    return "Unknown MIDI output error " + std::to_string(code) + ".";
}

}  // namespace plat
