// Numbers as people type them into a field: blanks around, a sign, and a decimal comma or point
// ("1,5" and "1.5" alike), whatever the process locale.
#pragma once

#include <optional>
#include <string_view>

namespace vistarel::common {

// The number the whole text spells; nothing when the text is empty, holds anything else (a
// second separator, letters, "1e5") or the value is not finite.
std::optional<double> parseTypedDecimal(std::string_view text);

}  // namespace vistarel::common
