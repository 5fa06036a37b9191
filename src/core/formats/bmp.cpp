/*
 * Handles only the 14-byte file header of a bitmap and leaves everything behind it to the DIB
 * functions of core/document. Reading checks the header, then passes on the rest with the pixel
 * offset counted from the end of that header. Writing puts both headers in front of the rows in
 * the sink's buffer and drains it piece by piece, while the variant for memory runs the same
 * writer through writeToMemory.
 */
#include "core/formats/bmp.h"

#include <algorithm>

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
    // Tested after the signature, so a short file with other first bytes counts as corrupt, not
    // truncated.
    if (file.size() < kFileHeaderSize) return unreadable(common::Reason::Truncated);
    // The pixel rows start at the offset field; the size field is not trusted for anything.
    const uint32_t offBits = common::getLE32(file.data() + 10);
    // Keeps the unsigned subtraction below from wrapping. An offset of 54 in the file becomes 40
    // in the span passed on.
    if (offBits < kFileHeaderSize) return unreadable(common::Reason::CorruptData);
    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    common::Outcome read =
        document::decodeDib(file.subspan(kFileHeaderSize), offBits - kFileHeaderSize, out.picture,
                            &progress, out.limits, out.release);
    if (read.reason() == common::Reason::DataTooShort) return dataTooShort();
    return std::move(read).withDefaultMessage(msg::kCannotRead);
}

common::Outcome writeBmpPicture(const document::Picture& picture, const vector::Drawing&,
                                const WriteOptions&, common::ByteSink& out,
                                common::Progress& progress) {
    common::ProgressScope scope(progress, msg::kProgressSavePicture);
    common::ByteBlock head;
    if (!document::packPictureHead(picture, head))
        return unwritable(common::Reason::NotPossibleForPicture);
    const uint64_t rowsBytes = uint64_t{picture.stride()} * picture.height();
    const uint64_t fileSize = kFileHeaderSize + uint64_t{head.size()} + rowsBytes;
    // The size field has 32 bits. The test comes before anything reaches the sink, so a refused
    // picture leaves it untouched.
    if (fileSize > 0xFFFFFFFFu) return unwritable(common::Reason::TooLarge);
    common::ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.le32(static_cast<uint32_t>(fileSize));
    w.le16(0);
    w.le16(0);
    // Offset of the pixel rows: 14 plus the packed head, so 1078 with a 40-byte header and 256
    // palette entries of 4 bytes.
    w.le32(static_cast<uint32_t>(fileSize - rowsBytes));
    w.bytes(head);
    // Not drained here: the headers leave together with the first piece of rows.
    common::ByteBlock& buf = out.buffer();
    buf.insert(buf.end(), w.buffer().begin(), w.buffer().end());
    // The rows as they are in memory, a piece at a time.
    const uint8_t* rows = picture.pixels.data();
    for (uint64_t done = 0; done < rowsBytes;) {
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>(rowsBytes - done, common::ByteSink::kFlushBytes));
        buf.insert(buf.end(), rows + done, rows + done + n);
        done += n;
        if (!out.drain()) return unwritable(common::Reason::WriteFailed);
    }
    scope.poll(100);
    return common::Outcome::done();
}

common::Outcome writeBmpPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress) {
    return writeToMemory(writeBmpPicture, picture, drawing, options, out, progress);
}

}  // namespace vistarel::formats
