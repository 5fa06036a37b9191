/*
 * Keeps an INI text as a list of lines, each tagged with its lower-case section and key, so that
 * it can be searched and changed without losing the original wording. parse builds the tags, get
 * and set compare against them, and serialize joins the line texts again. set must therefore keep
 * text and tags in step.
 */
#include "core/settings/ini_file.h"

#include <algorithm>
#include <cctype>

namespace vistarel::settings {

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

IniFile IniFile::parse(const std::string& text) {
    IniFile f;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(pos, end - pos);
        // Line ends of any system; every carriage return at the end goes, or each save would
        // take one more off a line that has several.
        while (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Steps past the line end, or past the text when the last line has none; serialize then
        // adds the missing one.
        pos = end + 1;
        Line line{raw, section, "", false};
        const std::string t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            const auto close = t.find(']');
            if (close != std::string::npos) {
                // Takes what lies between the brackets: "[Print] x" gives "print". A line without
                // a closing bracket stays in the current section with no key.
                section = lower(trim(t.substr(1, close - 1)));
                line.section = section;
                line.header = true;
            }
        } else if (!t.empty() && t.front() != ';') {
            const auto eq = t.find('=');
            if (eq != std::string::npos) line.key = lower(trim(t.substr(0, eq)));
        }
        f.lines_.push_back(std::move(line));
    }
    return f;
}

std::string IniFile::serialize() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l.text;
        out += '\n';
    }
    return out;
}

std::optional<std::string> IniFile::get(const std::string& section, const std::string& key) const {
    const std::string s = lower(section), k = lower(key);
    for (const auto& l : lines_) {
        if (!l.header && l.section == s && l.key == k) {
            // Splits at the first equals sign, so later ones belong to the value. Of duplicate
            // keys the first counts, here as in set.
            const auto eq = l.text.find('=');
            return trim(l.text.substr(eq + 1));
        }
    }
    return std::nullopt;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value) {
    const std::string s = lower(section), k = lower(key);
    const std::string text = key + "=" + value;
    int lastInSection = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto& l = lines_[i];
        if (l.section != s) continue;
        if (!l.header && l.key == k) {
            l.text = text;
            return;
        }
        // Append after the last non-blank line of the section.
        if (l.header || !trim(l.text).empty()) lastInSection = static_cast<int>(i);
    }
    Line line{text, s, k, false};
    if (lastInSection < 0) {
        // A new section is set off by one blank line unless the file is empty or already ends with
        // one.
        if (!lines_.empty() && !trim(lines_.back().text).empty())
            lines_.push_back({"", lines_.back().section, "", false});
        lines_.push_back({"[" + section + "]", s, "", true});
        lines_.push_back(line);
    } else {
        // Inserting after the last non-blank line leaves the blank lines before the next header in
        // place.
        lines_.insert(lines_.begin() + lastInSection + 1, line);
    }
}

}  // namespace vistarel::settings
