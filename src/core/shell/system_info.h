// Facts about the machine for the "Info" dialog and the picture bar's budget: free memory from
// /proc/meminfo, free disk space and the mount point of a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vistarel::shell {

// A field of /proc/meminfo ("MemAvailable") in bytes; nothing when absent or malformed.
std::optional<uint64_t> meminfoField(const std::string& meminfoText, const std::string& field);
// The same read from /proc/meminfo.
std::optional<uint64_t> readMeminfo(const std::string& field);

// The mount point a path lies on, from the text of /proc/self/mounts (the longest mount point
// that is a whole-component prefix of the path); "/" when none matches.
std::string mountPointOf(const std::string& absolutePath, const std::string& mountsText);

struct DiskSpace {
    uint64_t freeBytes = 0;  // available to this user
    std::string mountPoint;
};
// Free space of the file system holding `folder` (or its nearest existing parent).
std::optional<DiskSpace> diskSpaceOf(const std::string& folder);

// What the "Info" window shows, as its texts.
struct InfoInputs {
    bool hasPicture = false;
    uint32_t width = 0, height = 0;
    uint64_t imageBytes = 0;
    int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    const char* typeName = "";
    unsigned objectCount = 0;
    uint64_t freeDiskBytes = 0;
    std::string mountPoint;
    uint64_t freeMemoryBytes = 0;
};
struct InfoTexts {
    std::string size, memory, type, resolution;  // "-" without a picture
    std::string objects, disk, freeMemory;
};
InfoTexts infoTexts(const InfoInputs& in);

// Below this much free memory the "Info" window warns when it closes.
inline constexpr uint64_t kLowMemoryBytes = 6144000;

}  // namespace vistarel::shell
