#pragma once
// DOS file services: binary files of fixed-size records and text files read
// line by line. Names are DOS paths (dos/DosPath.h). Errors are reported as
// DOS error codes, never thrown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class DosError : int {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    ReadFault = 30,
    WriteFault = 29,
    DiskFull = 101,    // reported by the runtime library as "disk write error"
    ReadPastEnd = 100, // "disk read error": a record read beyond the end
};

const char* DosErrorText(DosError error);

enum class OpenMode { ReadOnly, ReadWrite };

class DosFile {
public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    DosError open(std::string_view dosName, OpenMode mode);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // Not a regular file: a device, a FIFO, a socket (DOS's device bit).
    bool isDevice() const;

    uint64_t size() const;
    // Reads exactly count bytes at offset; fewer available is ReadPastEnd.
    DosError readAt(uint64_t offset, uint8_t* buffer, std::size_t count);
    // Writes count bytes at offset and makes them durable on disk.
    DosError writeAt(uint64_t offset, const uint8_t* buffer, std::size_t count);
    // Sequential byte reads; -1 at the end of the file.
    int readByte();

    const std::string& hostName() const { return hostName_; }

private:
    std::FILE* file_ = nullptr;
    std::string hostName_;
};

// Text lines end with CR LF, a lone LF or a lone CR; byte 26 ends the file.
class DosTextFile {
public:
    DosTextFile() = default;
    ~DosTextFile();
    DosTextFile(const DosTextFile&) = delete;
    DosTextFile& operator=(const DosTextFile&) = delete;

    DosError open(std::string_view dosName);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    bool isDevice() const;   // as DosFile::isDevice
    bool eof();
    // Reads the next line, keeping at most maxLength characters of it (the
    // rest of a longer line is skipped). False at the end of the file.
    bool readLine(std::string& line, std::size_t maxLength = 255);

private:
    int next();
    int peek();
    std::FILE* file_ = nullptr;
    bool ended_ = false;
};

// True when the named file can be opened for reading.
bool DosFileExists(std::string_view dosName);
// True when the name is that of a directory.
bool DosDirectoryExists(std::string_view dosName);

// An I/O error on one of the program's own files: the report names the file
// and the DOS error; the program ends with a non-zero exit code. The lines
// of explanation follow the report after the program ends (not on the
// local screen).
[[noreturn]] void IoErrorHalt(std::string_view dosName, int dosErrorCode, std::string_view what,
                              const std::vector<std::string>& explanation = {});

} // namespace dos
