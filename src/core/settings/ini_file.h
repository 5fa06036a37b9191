// An initialisation file of the classic form: [sections] with key=value lines. Sections and
// keys are found without regard to case, values are trimmed, every line we do not touch
// (comments, foreign keys, blank lines) is kept as it was, and new keys are appended to the
// end of their section.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vistarel::settings {

class IniFile {
public:
    static IniFile parse(const std::string& text);
    std::string serialize() const;

    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    void set(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Line {
        std::string text;     // the line as read (or as written by set)
        std::string section;  // section it belongs to ("" before the first header)
        std::string key;      // key when it is a key=value line, else ""
        bool header = false;
    };
    std::vector<Line> lines_;
};

}  // namespace vistarel::settings
