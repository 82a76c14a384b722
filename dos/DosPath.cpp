/*
 * Maps DOS names to host paths and looks the result up in a table of redirected files, so a
 * redirection holds for each DOS spelling that gives the same host path.
 */
#include "dos/DosPath.h"

#include <unistd.h>

#include <map>
#include <vector>

#include "dos/DosProcess.h"

namespace dos {
namespace {

std::map<std::string, std::string>& redirections()
{
    static std::map<std::string, std::string> table;
    return table;
}

} // namespace

std::string HostPath(std::string_view dosPath)
{
    std::string path = bbsfiles::LinuxPath(dosPath, [](char letter) { return pc::GetEnv(bbsfiles::DriveVariable(letter)); });
    auto redirected = redirections().find(path);
    // Looked up once: with A sent to B and B to C, A gives B.
    return redirected == redirections().end() ? path : redirected->second;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

void RedirectFile(const std::string& hostPath, const std::string& target) { redirections()[hostPath] = target; }

void ClearFileRedirections() { redirections().clear(); }

} // namespace dos
