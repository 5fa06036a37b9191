/*
 * Reads free memory and disk space from the system and turns such facts into display strings. The
 * parsers take the text of the /proc files as an argument, and thin wrappers feed them the live
 * files. A value that cannot be found comes back as an empty optional, so zero stays a real
 * measurement. infoTexts asks the system for nothing: the caller gathers the numbers first and
 * passes them in.
 */
#include "core/shell/system_info.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/document/picture.h"

namespace vistarel::shell {

namespace {

// A file that cannot be opened gives an empty string, in which the parsers below find no match.
std::string readText(const char* path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// /proc/self/mounts writes blanks and tabs in mount points as octal escapes ("\040").
std::string unescapeMountField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
        // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits
        // after it is kept as it stands.
        if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Matches whole components: "/home" covers "/home/a" but not "/homework". The root needs its own
// case because no second slash follows it.
bool isPathPrefix(const std::string& mount, const std::string& path) {
    if (mount == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mount.size(), mount) != 0) return false;
    return path.size() == mount.size() || path[mount.size()] == '/';
}

}  // namespace

std::optional<uint64_t> meminfoField(const std::string& text, const std::string& field) {
    std::istringstream lines(text);
    std::string line;
    // The colon makes the name match in full, so "Mem" does not find "MemTotal:".
    const std::string key = field + ":";
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        size_t i = key.size();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), value);
        // Covers both a missing number and one too large for 64 bits. The search ends here,
        // without trying later lines.
        if (ec != std::errc() || end == line.data() + i) return std::nullopt;
        const std::string unit = line.substr(static_cast<size_t>(end - line.data()));
        if (unit.find("kB") == std::string::npos) return value;
        // Tested before multiplying, because an unsigned product would wrap silently.
        if (value > UINT64_MAX / 1024) return std::nullopt;
        return value * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> readMeminfo(const std::string& field) {
    return meminfoField(readText("/proc/meminfo"), field);
}

std::string mountPointOf(const std::string& path, const std::string& mountsText) {
    std::istringstream lines(mountsText);
    std::string line, best = "/";
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount;
        if (!(fields >> device >> mount)) continue;
        // Decoded only after the line is split, since a decoded blank would break the field in
        // two.
        mount = unescapeMountField(mount);
        if (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        if (isPathPrefix(mount, path) && mount.size() > best.size()) best = mount;
    }
    return best;
}

std::optional<DiskSpace> diskSpaceOf(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) return std::nullopt;
    while (!fs::exists(p, ec) && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
    // Symbolic links are resolved so that the mount point is looked up for the real location.
    const fs::path real = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    const fs::space_info info = fs::space(real, ec);
    // The library reports an unknown amount as -1 converted to unsigned.
    if (ec || info.available == static_cast<uintmax_t>(-1)) return std::nullopt;
    return DiskSpace{static_cast<uint64_t>(info.available),
                     mountPointOf(real.string(), readText("/proc/self/mounts"))};
}

InfoTexts infoTexts(const InfoInputs& in) {
    InfoTexts t;
    char buf[160];
    // snprintf cuts a long mount point to fit buf. The division rounds down, so 1536 bytes show as
    // 1 kByte.
    std::snprintf(buf, sizeof buf, "%llu kByte -> %s",
                  static_cast<unsigned long long>(in.freeDiskBytes / 1024), in.mountPoint.c_str());
    t.disk = buf;
    std::snprintf(buf, sizeof buf, "%llu kByte",
                  static_cast<unsigned long long>(in.freeMemoryBytes / 1024));
    t.freeMemory = buf;
    t.objects = std::to_string(in.objectCount);
    if (!in.hasPicture) {
        t.size = t.memory = t.type = t.resolution = "-";
        return t;
    }
    std::snprintf(buf, sizeof buf, "%u x %u Pixel", in.width, in.height);
    t.size = buf;
    std::snprintf(buf, sizeof buf, "%llu kByte",
                  static_cast<unsigned long long>(in.imageBytes / 1024));
    t.memory = buf;
    // No decimals are printed, so the locale's decimal mark never shows.
    std::snprintf(buf, sizeof buf, "%.0f x %.0f dpi",
                  in.xPixelsPerMetre * document::kDpiPerPixelsPerMetre,
                  in.yPixelsPerMetre * document::kDpiPerPixelsPerMetre);
    t.resolution = buf;
    t.type = in.typeName;
    return t;
}

}  // namespace vistarel::shell
