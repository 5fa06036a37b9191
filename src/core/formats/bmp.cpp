#include "core/formats/bmp.h"

#include "core/common/bytes.h"
#include "core/common/messages.h"
#include "core/document/clipboard_dib.h"

namespace vistarel::formats {

namespace {
constexpr size_t kFileHeaderSize = 14;
}

common::Outcome readBmpPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
        return unreadable(common::Reason::CorruptData);
    if (file.size() < kFileHeaderSize) return unreadable(common::Reason::Truncated);
    // The pixel rows start at the offset field; the size field is not trusted for anything.
    const uint32_t offBits = common::getLE32(file.data() + 10);
    if (offBits < kFileHeaderSize) return unreadable(common::Reason::CorruptData);
    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    common::Outcome read =
        document::decodeDib(file.subspan(kFileHeaderSize), offBits - kFileHeaderSize, out.picture,
                            &progress, out.limits, out.release);
    if (read.reason() == common::Reason::DataTooShort) return dataTooShort();
    return std::move(read).withDefaultMessage(msg::kCannotRead);
}

common::Outcome writeBmpPicture(const document::Picture& picture, const vector::Drawing&,
                                const WriteOptions&, common::ByteBlock& out,
                                common::Progress& progress) {
    common::ProgressScope scope(progress, msg::kProgressSavePicture);
    common::ByteBlock block;
    if (!document::packPicture(picture, block))
        return unwritable(common::Reason::NotPossibleForPicture);
    const uint64_t fileSize = kFileHeaderSize + uint64_t{block.size()};
    if (fileSize > 0xFFFFFFFFu) return unwritable(common::Reason::TooLarge);
    const uint32_t rowsBytes = static_cast<uint32_t>(uint64_t{picture.stride()} * picture.height());
    common::ByteWriter w;
    w.buffer().reserve(static_cast<size_t>(fileSize));
    w.u8('B');
    w.u8('M');
    w.le32(static_cast<uint32_t>(fileSize));
    w.le16(0);
    w.le16(0);
    w.le32(static_cast<uint32_t>(fileSize) - rowsBytes);
    w.bytes(block);
    scope.poll(100);
    out = std::move(w.buffer());
    return common::Outcome::done();
}

}  // namespace vistarel::formats
