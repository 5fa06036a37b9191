// What a reader, a writer or an operation reports back to the command that ran it.
//
// Four endings: done; refused, with a reason the code can act on and the text the program
// shows for it; cancelled by the user (Esc), which shows nothing; out of memory, which shows
// the out-of-memory box. The reason is for code and tests, the message for the user: two
// refusals may share a text ("Diese Datei kann nicht gelesen werden !") and differ in reason.
// A refusal's message may be empty where the program shows nothing (a drawing format it does
// not know, stored objects that do not fit beside the drawing).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

namespace vistarel::common {

enum class Reason : uint8_t {
    None,                   // not refused
    UnknownFormat,          // no reader or writer for the file name's extension
    ReadFailed,             // the file could not be opened or read
    Truncated,              // the data ends before what its headers promise
    CorruptData,            // values, codes or structure that no valid file has
    UnsupportedVariant,     // a valid file of a variant this program does not read
    TooLarge,               // beyond what the program holds (picture size, object table)
    DataTooShort,           // a large picture its file's data could never fill
    NotPossibleForPicture,  // the picture's type or size does not take this format or operation
    OutOfRange,             // a setting (size, placement, resolution) outside what is accepted
    WriteFailed,            // the output could not be written completely
    NoDevice,               // the capture driver or its board is not there
    DeviceError,            // the capture board reported an error
};

// The enumerator's name ("CorruptData"), for test output and diagnostics.
const char* reasonName(Reason reason);

// Why a file could not be opened, in the user's words ("Datei zu kurz"), shown below the
// refusal's own text; "" where the reason adds nothing to it.
const char* openRefusalDetail(Reason reason);

class [[nodiscard]] Outcome {
public:
    enum class Kind : uint8_t { Done, Refused, Cancelled, OutOfMemory };

    Outcome() = default;  // done
    static Outcome done() { return {}; }
    static Outcome refused(Reason reason, std::string message = {}) {
        return Outcome(Kind::Refused, reason, std::move(message));
    }
    static Outcome cancelled() { return Outcome(Kind::Cancelled, Reason::None, {}); }
    static Outcome outOfMemory();

    Kind kind() const { return kind_; }
    bool isDone() const { return kind_ == Kind::Done; }
    bool isRefused() const { return kind_ == Kind::Refused; }
    bool isCancelled() const { return kind_ == Kind::Cancelled; }
    bool isOutOfMemory() const { return kind_ == Kind::OutOfMemory; }
    // Reason::None unless refused.
    Reason reason() const { return reason_; }
    // The text the program shows: a refusal's own, the out-of-memory text, else "".
    const std::string& message() const { return message_; }

    // A refusal without a text of its own gets the caller's standard one (the codec steps
    // know why they refuse, the command knows what it says about it).
    Outcome withDefaultMessage(const char* text) && {
        if (kind_ == Kind::Refused && message_.empty()) message_ = text;
        return std::move(*this);
    }

    friend bool operator==(const Outcome&, const Outcome&) = default;

private:
    Outcome(Kind kind, Reason reason, std::string message)
        : kind_(kind), reason_(reason), message_(std::move(message)) {}

    Kind kind_ = Kind::Done;
    Reason reason_ = Reason::None;
    std::string message_;
};

// "refused(CorruptData): Diese Datei ...", for test output.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

}  // namespace vistarel::common
