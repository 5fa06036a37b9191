// Whole-file reading and safe saving.
//
// Reading opens without blocking and reads only regular files: a named pipe, a device or a
// directory given as a file is refused at once instead of hanging the program.
//
// Saving writes the new content into a temporary file in the target's folder and puts it in
// place only when every byte is on disk, so a failed save never destroys the old file. The
// temporary file has no name (O_TMPFILE) until it is complete, so whatever ends the process
// (Ctrl-C, SIGTERM, SIGKILL, a crash) leaves nothing behind. Where the filesystem has no
// unnamed files a hidden named one is used instead, removed on failure and on SIGINT, SIGTERM
// and SIGHUP; only a SIGKILL during such a save can leave it behind.
//
// Saving over an existing file keeps what the user set up around it:
//   - a symbolic link stays a link; the file it points to gets the new content;
//   - the permission bits stay (a 0600 file stays 0600) and so does the group where the user
//     may set it; where the group cannot be kept, the group's permissions are dropped rather
//     than handed to another group. Root keeps the owner too;
//   - a file the user cannot write is refused, as other editors refuse it. Since root may
//     write anything, a file without any write bit counts as read-only for root as well;
//   - only a regular file is replaced: a directory, pipe or device in the target's place
//     refuses the save.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/common/byte_block.h"

namespace vistarel::common {

// Upper limit of a file we read whole (larger files are refused).
inline constexpr uint64_t kMaxInputFileBytes = uint64_t{1} << 31;

// The open descriptor of a regular file for reading (close-on-exec), -1 for anything else.
int openRegularFile(const std::string& path);

// False for anything but a regular file of at most maxBytes that could be read to its end.
bool readWholeFile(const std::string& path, ByteBlock& out, uint64_t maxBytes = kMaxInputFileBytes);

// How a save makes its temporary file: Unnamed tries O_TMPFILE first and falls back to a
// named file; Named goes straight to the fallback (for tests of it).
enum class SaveTemporary { Unnamed, Named };

bool writeFileAtomically(const std::string& path, std::span<const uint8_t> data,
                         SaveTemporary temporary = SaveTemporary::Unnamed);

// Writes a save's content into the temporary file's descriptor (open for writing, at its
// start); false when the content could not be written whole, which abandons the save and
// leaves the old file. Where the temporary file has to be made a second way, it is asked
// again, so it must be able to write the same content twice.
using FileContent = std::function<bool(int fd)>;
bool writeFileAtomically(const std::string& path, const FileContent& content,
                         SaveTemporary temporary = SaveTemporary::Unnamed);
bool fileExists(const std::string& path);

// Upper-cased extension with its dot (".TIF"), "" when the name has none.
std::string upperExtension(const std::string& path);
// File name without directory.
std::string fileTitleOf(const std::string& path);
// Directory part (without trailing slash), "." when none.
std::string directoryOf(const std::string& path);

}  // namespace vistarel::common
