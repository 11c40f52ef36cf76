#pragma once

#include <array>
#include <optional>

#include <dirent.h>

// The entries of one directory as the system lists them, "." and ".." left
// out. On Linux they are read straight from the kernel into a buffer of this
// object: a scan lists thousands of small directories, and the C library's
// stream would allocate and free a large buffer for each.
class DirectoryEntries {
public:
    struct Entry {
        const char* name;
        // A DT_ value; DT_UNKNOWN when the file system does not tell.
        unsigned char type;
    };

    explicit DirectoryEntries(const char* path);
    ~DirectoryEntries();
    DirectoryEntries(const DirectoryEntries&) = delete;
    DirectoryEntries& operator=(const DirectoryEntries&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // The directory's descriptor, to look at an entry relative to it.
    int descriptor() const { return m_descriptor; }
    // The next entry; valid until the following call. Absent at the end or on an error.
    std::optional<Entry> next();

private:
    int m_descriptor = -1;
    // Each platform's file uses its own members.
    // Linux: what the last read of entries left, and how far it was taken.
    [[maybe_unused]] alignas(8) std::array<char, 8192> m_buffer {};
    [[maybe_unused]] long m_filled = 0;
    [[maybe_unused]] long m_offset = 0;
    // macOS: the C library's stream over the descriptor.
    [[maybe_unused]] DIR* m_stream = nullptr;
};
