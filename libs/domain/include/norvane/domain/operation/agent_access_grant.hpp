#pragma once

#include <string_view>

namespace norvane_domain::operation {

// An access token the user hands over for an agent: 16 to 128 bytes of ASCII letters, digits, "-", ".",
// "_" and "~".
bool valid_user_agent_token(std::string_view token);

}  // namespace norvane_domain::operation
