/*
 * Has a child process draw the first page and puts the result in the web folder.
 * DrawCallersPicture writes the list into a scratch folder, runs the preview on it, reads the size
 * from the PNG header and only then publishes the file. The steps share nothing but the scratch
 * folder, and each relies on the one before. A step that fails ends the drawing through BadInput
 * before the old picture is replaced.
 */
#include "callers/WebPicture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "callers/CallersError.h"
#include "host/ChildProgram.h"

// POSIX leaves it to the program to declare this; the child is handed our environment through it.
extern char** environ;

namespace callers {
namespace {

constexpr const char* PreviewName = "kestriva-preview";
constexpr const char* PagePrefix = "page";
// Goes with PagePrefix: the preview is given "page" as its --out and the first page is looked for
// as "page-1.png", so change the two together.
constexpr const char* FirstPageFile = "page-1.png";
constexpr const char* ListFile = "LASTCALL.BBS";
constexpr int MillisecondsPerSecond = 1000;

// A PNG's signature, then the IHDR chunk: length, type, width, height.
constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 8 bytes of signature, 4 of length and 4 of type put the width at 16 and the height at 20; four
// bytes more end at 24.
constexpr std::size_t PngHeaderSize = 24;
constexpr std::size_t PngWidthAt = 16, PngHeightAt = 20;

// The bytes 00 00 02 80 give 2 * 256 + 128 = 640. Each byte is widened before its shift, so a high
// first byte does not land in the sign of an int.
uint32_t bigEndian(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The picture's size, read from its header.
WebPicture pictureOf(const ScratchFolder& scratch, const std::string& name)
{
    // Opened relative to the scratch folder's descriptor, and refused when the name is a link.
    int fd = ::openat(scratch.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        BadInput("kestriva-preview drew no first page");
    std::array<uint8_t, PngHeaderSize> header{};
    ssize_t n = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    // The length is tested first: a file shorter than 24 bytes would leave zeros where the size is
    // read.
    if (n != static_cast<ssize_t>(header.size()) || !std::equal(PngSignature.begin(), PngSignature.end(), header.begin()))
        BadInput("kestriva-preview's first page is not a PNG picture");
    WebPicture picture;
    // The name the page will link to, which the file bears only after publish, not its name in the
    // scratch folder.
    picture.file = PictureFileName;
    picture.width = bigEndian(header.data() + PngWidthAt);
    picture.height = bigEndian(header.data() + PngHeightAt);
    return picture;
}

// The door's folder as the door's first argument names it: with its
// closing separator, so that KESTRIVA.DAT can be appended.
std::string doorArgument(const std::string& doorFolder)
{
    // Either kind of separator counts as closing, so "/bbs/door" gets a slash and "/bbs/door/"
    // stays as it is.
    if (!doorFolder.empty() && (doorFolder.back() == '/' || doorFolder.back() == '\\'))
        return doorFolder;
    return doorFolder + "/";
}

std::string describedEnd(int status)
{
    if (WIFEXITED(status))
        return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("was ended by signal ") + ::strsignal(WTERMSIG(status));
    return "ended";
}

// Waits for the child, stopping it when it takes too long; its wait status.
int waitFor(pid_t child, const std::string& program)
{
    // The descriptor becomes readable when the child ends, which lets poll wait with a time limit;
    // waitpid has none. The limit rests on getting this descriptor.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        int polled;
        do
            polled = ::poll(&ready, 1, LongestPreviewSeconds * MillisecondsPerSecond);
        while (polled < 0 && errno == EINTR);
        ::close(pidfd);
        // Zero means that the time ran out with the child still running.
        if (polled == 0) {
            ::kill(child, SIGKILL);
            // A killed child must still be waited for, or it stays behind as a zombie. Its status
            // is of no interest here.
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            BadInput(program + " took longer than " + std::to_string(LongestPreviewSeconds) + " seconds; stopped");
        }
    }
    // Collects the status of a child that poll saw end; only an interrupted call is repeated.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            BadInput("cannot wait for " + program + ": " + std::strerror(errno));
    }
    return status;
}

void runPreview(const std::vector<std::string>& arguments)
{
    // argv holds pointers into the strings of arguments, which must therefore stay alive and
    // unchanged until the spawn call has returned.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // It reads nothing, and the names of the files it wrote are no news
    // to anyone; its complaints go to our standard error.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string& program = arguments.front();
    // A bare name is searched for on PATH, while one with a slash is started as the path it is.
    bool onPath = program.find('/') == std::string::npos;
    pid_t child = -1;
    int error = onPath ? ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                       : ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number itself, so errno is not asked.
    if (error != 0)
        BadInput("cannot start " + program + ": " + std::strerror(error));
    int status = waitFor(child, program);
    // A picture left by a preview that then failed is not used: only exit code 0 goes on to
    // pictureOf.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        BadInput(program + " " + describedEnd(status));
}

// The list the preview shows, as a file in the scratch folder.
std::string listFile(const ScratchFolder& scratch, std::string_view bytes)
{
    std::string path = scratch.path() + "/" + ListFile;
    // O_EXCL makes the call fail if the name is already there, and mode 0600 keeps the list to our
    // own user.
    int fd = ::openat(scratch.descriptor(), ListFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        BadInput("cannot write " + path + ": " + std::strerror(errno));
    // write may take only part of the bytes, so what it took is cut off the front until none are
    // left. An empty list makes an empty file.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is kept before close can change it. A write that took nothing sets no errno,
            // so EIO stands in for it.
            int error = n < 0 ? errno : EIO;
            ::close(fd);
            BadInput("cannot write " + path + ": " + std::strerror(error));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
    return path;
}

} // namespace

std::string PreviewProgram()
{
    const char* searchPath = std::getenv("PATH");
    // With no program found the bare name is returned, and the failure shows when runPreview tries
    // to start it.
    return host::FindProgram(PreviewName, searchPath ? searchPath : "").value_or(PreviewName);
}

WebPicture DrawCallersPicture(const WebFolder& folder, const std::string& doorFolder, std::string_view listBytes)
{
    // Lives until the function is left, by return or by exception, and takes the list and any
    // unpublished pages with it.
    ScratchFolder scratch(folder);
    runPreview({PreviewProgram(), doorArgument(doorFolder), "--lastcall", listFile(scratch, listBytes), "--out",
                scratch.path() + "/" + PagePrefix, "--page", "1"});
    // The size must be read before publish, which moves the file out of the scratch folder; a file
    // that is no PNG so never reaches the page.
    WebPicture picture = pictureOf(scratch, FirstPageFile);
    scratch.publish(FirstPageFile, PictureFileName);
    return picture;
}

} // namespace callers
