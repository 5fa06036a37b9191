// Whole-file reading and safe saving. Saving writes a temporary file in the target's
// directory and renames it over the target only after every byte is on disk, so a failed
// save never destroys the old file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/byte_block.h"

namespace vistarel::common {

// Upper limit of a file we read whole (larger files are refused).
inline constexpr uint64_t kMaxInputFileBytes = uint64_t{1} << 31;

bool readWholeFile(const std::string& path, ByteBlock& out);
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> data);
bool fileExists(const std::string& path);

// Upper-cased extension with its dot (".TIF"), "" when the name has none.
std::string upperExtension(const std::string& path);
// File name without directory.
std::string fileTitleOf(const std::string& path);
// Directory part (without trailing slash), "." when none.
std::string directoryOf(const std::string& path);

}  // namespace vistarel::common
