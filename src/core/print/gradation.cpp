#include "core/print/gradation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace vistarel::print {

namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t'; }

// A decimal integer with optional sign, saturated at +-1000 (well past the clamp); trailing
// characters are ignored as the classic reader ignored them. False when no digit leads.
bool parseLevel(std::string_view token, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i >= token.size() || token[i] < '0' || token[i] > '9') return false;
    int v = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        v = std::min(1000, v * 10 + (token[i] - '0'));
    out = negative ? -v : v;
    return true;
}

}  // namespace

processing::GradationTable gradationFromText(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kGradationFileBytes));
    int level[12] = {};
    int count = 0;
    size_t i = 0;
    while (count < 11 && i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isSeparator(text[i])) ++i;
        if (start == i) break;
        int v = 0;
        if (!parseLevel(text.substr(start, i - start), v)) break;
        level[count++] = std::clamp(v, 0, 255);
    }
    if (count < 11) return processing::identityGradation();

    processing::GradationTable table{};
    for (int d = 0; d < 256; ++d) {
        const int e = static_cast<int>(d / 25.5);
        const double v = 2.5 * level[e] + 0.1 * (d - 25 * e) * (level[e + 1] - level[e]);
        table[d] = static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
    }
    table[254] = table[255] = 255;
    return table;
}

processing::GradationTable loadGradation(const std::string& path) {
    // Opened without blocking and checked on the open descriptor: a directory, a device or a
    // FIFO (whose read would hang) is no gradation file.
    if (path.empty()) return processing::identityGradation();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return processing::identityGradation();
    struct stat st {};
    char buf[kGradationFileBytes];
    size_t n = 0;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    while (ok && n < sizeof buf) {
        const ssize_t got = ::read(fd, buf + n, sizeof buf - n);
        if (got < 0) ok = false;
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    ::close(fd);
    return ok ? gradationFromText(std::string_view(buf, n)) : processing::identityGradation();
}

}  // namespace vistarel::print
