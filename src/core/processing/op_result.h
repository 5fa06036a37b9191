// What a picture operation reports back to the command that ran it: a common::Outcome.
//   done       finished (the picture may be unchanged when there was nothing to do);
//   cancelled  Esc: the picture is back as it was and the undo copy is gone;
//   out of memory: a work buffer could not be had; the picture is unchanged;
//   refused    NotPossibleForPicture: no picture, or its type does not take the operation.
#pragma once

#include "core/common/messages.h"
#include "core/common/outcome.h"

namespace vistarel::processing {

// The refusal of an operation the picture does not take. The program greys such commands
// out; the batch tool says so in these words.
inline common::Outcome notForThisPicture() {
    return common::Outcome::refused(common::Reason::NotPossibleForPicture, msg::kNotForPictureType);
}

}  // namespace vistarel::processing
