/*
 * Looks a name up among the test values first, then in the process environment.
 */
#include "machine/Environment.h"

#include <cstdlib>
#include <map>

namespace pc {
namespace {

std::map<std::string, std::string, std::less<>> testEnvironment;

} // namespace

std::string GetEnv(std::string_view name)
{
    // An empty test value still counts as found, so it hides the host's variable of that name.
    if (auto it = testEnvironment.find(name); it != testEnvironment.end())
        return it->second;
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
}

void SetTestEnvironment(std::string_view name, std::string_view value)
{
    testEnvironment[std::string(name)] = std::string(value);
}

void ClearTestEnvironment() { testEnvironment.clear(); }

} // namespace pc
