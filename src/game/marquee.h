#pragma once
#include <string>

namespace plindor {

// Caption text of marquee frame k (0 to 14).
std::string marqueeFrame(int k);

}  // namespace plindor
