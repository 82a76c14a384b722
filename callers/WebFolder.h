#pragma once
// The folder a web server serves the page from, which others may write
// too. Every file is written whole under a fresh name of its own, made
// exclusively and never through a link, given its mode on our own
// descriptor, made durable and only then renamed to its name; a web server
// reading the folder meanwhile serves the old file or the new one. Names
// are reached through the folder's own descriptor, and no other file of
// the folder is touched.
#include <string>
#include <string_view>

namespace callers {

// The files of the page are for everyone to read.
constexpr unsigned WebFileMode = 0644;

class WebFolder {
public:
    // Bad input when path is not a folder that can be opened.
    explicit WebFolder(std::string path);
    ~WebFolder();
    WebFolder(const WebFolder&) = delete;
    WebFolder& operator=(const WebFolder&) = delete;

    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }

    // Replaces the file name with bytes; bad input when it cannot.
    void writeFile(const std::string& name, std::string_view bytes) const;

    // The page is drawn by one program at a time: the lock is taken on the
    // folder itself (no file of its own in it). tryLock takes it only when
    // it is free; waitForLock waits at most seconds, then bad input.
    bool tryLock() const;
    void waitForLock(int seconds) const;
    void unlock() const;

private:
    std::string path_;
    int fd_ = -1;
};

// A fresh folder inside a web folder, only ours (mode 0700), for the files
// another program writes; removed with what is in it when it goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const WebFolder& folder);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return folder_.path() + "/" + name_; }
    int descriptor() const { return fd_; }
    // Moves the file name of this folder into the web folder as target,
    // durable and with the web files' mode; bad input when it cannot.
    void publish(const std::string& name, const std::string& target) const;

private:
    const WebFolder& folder_;
    std::string name_;
    int fd_ = -1;
};

// A name no file is likely to have: prefix and random letters.
std::string FreshName(const std::string& prefix);

} // namespace callers
