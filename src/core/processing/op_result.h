// What a picture operation reports back to the command that ran it.
#pragma once

namespace vistarel::processing {

enum class OpResult {
    Done,           // finished (the picture may be unchanged when there was nothing to do)
    Cancelled,      // Esc: the picture is back as it was and the undo copy is gone
    OutOfMemory,    // a work buffer could not be obtained; the picture is unchanged
    NotApplicable,  // no picture, or the picture type does not take this operation
};

}  // namespace vistarel::processing
