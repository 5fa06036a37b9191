// The texts of the picture-part commands, the positioning tool and the distortion, beside
// messages.h (in the same namespace) so that the many files that show other texts do not
// depend on them.
#pragma once

namespace vistarel::msg {

inline constexpr const char* kFourBitPart = "4-Bit Bitmaps lassen sich nicht laden !";
inline constexpr const char* kSavePart = "Bildteil speichern";
inline constexpr const char* kOpenPart = "Bildteil öffnen";
inline constexpr const char* kPlacePart = "Bildteil positionieren";
inline constexpr const char* kDistortMemory =
    "Für diese Operation steht nicht genug Speicher zur Verfügung";

}  // namespace vistarel::msg
