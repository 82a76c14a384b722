#pragma once
// The environment the machine and its programs are started with: Linux's
// own, with values that tests lay over it.
#include <string>
#include <string_view>

namespace pc {

std::string GetEnv(std::string_view name);
void SetTestEnvironment(std::string_view name, std::string_view value);
void ClearTestEnvironment();

} // namespace pc
