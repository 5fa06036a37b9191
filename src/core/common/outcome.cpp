/*
 * Turns outcomes and their reasons into text: enumerator names for tests and diagnostics,
 * sentences from messages.h for the user. The stream operator builds on reasonName, while
 * openRefusalDetail maps the reasons separately. Both mappings return string constants, which the
 * caller may keep and must not free.
 */
#include "core/common/outcome.h"

#include <ostream>

#include "core/common/messages.h"

namespace vistarel::common {

// There is no default, so a compiler that checks enum switches can point out a Reason added
// without a name; "?" is left for values outside the enumerators.
const char* reasonName(Reason reason) {
    switch (reason) {
        case Reason::None:
            return "None";
        case Reason::UnknownFormat:
            return "UnknownFormat";
        case Reason::ReadFailed:
            return "ReadFailed";
        case Reason::Truncated:
            return "Truncated";
        case Reason::CorruptData:
            return "CorruptData";
        case Reason::UnsupportedVariant:
            return "UnsupportedVariant";
        case Reason::TooLarge:
            return "TooLarge";
        case Reason::DataTooShort:
            return "DataTooShort";
        case Reason::NotPossibleForPicture:
            return "NotPossibleForPicture";
        case Reason::OutOfRange:
            return "OutOfRange";
        case Reason::WriteFailed:
            return "WriteFailed";
        case Reason::NoDevice:
            return "NoDevice";
        case Reason::DeviceError:
            return "DeviceError";
    }
    return "?";
}

// Defined here rather than inline, which keeps messages.h out of outcome.h.
Outcome Outcome::outOfMemory() {
    return Outcome(Kind::OutOfMemory, Reason::None, msg::kOutOfMemory);
}

const char* openRefusalDetail(Reason reason) {
    switch (reason) {
        case Reason::UnknownFormat:
            return msg::kRefusedUnknownFormat;
        case Reason::ReadFailed:
            return msg::kRefusedReadFailed;
        case Reason::Truncated:
            return msg::kRefusedTruncated;
        case Reason::CorruptData:
            return msg::kRefusedCorrupt;
        case Reason::UnsupportedVariant:
            return msg::kRefusedVariant;
        case Reason::TooLarge:
            return msg::kRefusedTooLarge;
        // Reasons such as WriteFailed or DataTooShort end here, and so does a new one until it
        // gets a case.
        default:
            return "";
    }
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    switch (outcome.kind()) {
        case Outcome::Kind::Done:
            return out << "done";
        case Outcome::Kind::Cancelled:
            return out << "cancelled";
        case Outcome::Kind::OutOfMemory:
            return out << "out of memory";
        case Outcome::Kind::Refused:
            break;
    }
    // Refusals leave the switch for this line; one for TooLarge without a text prints
    // refused(TooLarge): "".
    return out << "refused(" << reasonName(outcome.reason()) << "): \"" << outcome.message() << '"';
}

}  // namespace vistarel::common
