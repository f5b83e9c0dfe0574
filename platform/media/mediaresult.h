#pragma once

#include "platform/result/mmresult.h"

#include <string>

namespace plat {

// A sentence for any code the media call returns, including the synthesizer
// start-up failures it passes on.
std::string mediaErrorText(MMResult code);

}  // namespace plat
