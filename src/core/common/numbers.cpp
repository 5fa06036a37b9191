/*
 * Trims blanks, checks each character and turns a comma into a point, then lets std::from_chars
 * convert the copy whatever the locale.
 */
#include "core/common/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vistarel::common {

std::optional<double> parseTypedDecimal(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string s(text);
    // from_chars takes no leading plus, so it is dropped here; "+-5" would then pass as -5, hence
    // the second test.
    if (!s.empty() && s[0] == '+') {
        s.erase(0, 1);
        if (!s.empty() && s[0] == '-') return std::nullopt;
    }
    bool separator = false;
    for (char& c : s) {
        if (c == ',' || c == '.') {
            if (separator) return std::nullopt;
            separator = true;
            c = '.';
        } else if (!(c >= '0' && c <= '9') && !(&c == &s[0] && c == '-')) {
            return std::nullopt;
        }
    }
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    // A lone "-" or "." gets through the loop and fails here, as from_chars finds no digits.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace vistarel::common
