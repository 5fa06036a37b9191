/*
 * Codes and decodes PackBits one row at a time, keeping no state between calls. The decoder
 * follows control bytes until the row is full; the coder looks for runs near the row's start, then
 * sends the remainder as literals.
 */
#include "core/formats/packbits.h"

#include <algorithm>
#include <cstring>

namespace vistarel::formats {

bool packBitsDecodeRow(std::span<const uint8_t> in, size_t& pos, std::span<uint8_t> row) {
    const size_t n = in.size();
    size_t done = 0;
    while (done < row.size()) {
        if (pos >= n) return false;
        // 128 matches neither branch below and is just skipped. A pad byte after a full row stays
        // unread until the next call passes over it.
        const uint8_t control = in[pos++];
        if (control < 128) {
            const size_t count = size_t{control} + 1;
            const size_t take = std::min(count, row.size() - done);
            if (n - pos < take) return false;
            std::memcpy(row.data() + done, in.data() + pos, take);
            done += take;
            // The rest of a literal that overshoots the row is dropped.
            pos += std::min(count, n - pos);
        } else if (control > 128) {
            if (pos >= n) return false;
            // Control 254 means 3 copies.
            const size_t count = 257 - size_t{control};
            const size_t take = std::min(count, row.size() - done);
            std::memset(row.data() + done, in[pos++], take);
            done += take;
        }
    }
    return true;
}

namespace {

constexpr size_t kMaxLiterals = 71;
constexpr size_t kRunWindow = 71;

void flushLiterals(const uint8_t* lit, size_t count, common::ByteBlock& out) {
    if (count == 0) return;
    out.push_back(static_cast<uint8_t>(count - 1));
    out.insert(out.end(), lit, lit + count);
}

}  // namespace

size_t packBitsRow(std::span<const uint8_t> row, common::ByteBlock& out) {
    const size_t start = out.size();
    const size_t length = row.size();
    const uint8_t* b = row.data();
    size_t literalStart = 0, literalCount = 0;
    size_t i = 0;
    while (i < length && i < kRunWindow) {
        size_t j = 0;
        // j counts the repeats after the first byte, so even a pair becomes a run: 5 5 9 is coded
        // as 255 5 0 9.
        if (i + 1 < length && b[i + 1] == b[i]) {
            // The run stays inside the row: it covers bytes i .. i + j.
            while (i + j < kRunWindow && i + j + 1 < length && b[i + j] == b[i + j + 1]) ++j;
        }
        if (j == 0 && literalCount < kMaxLiterals) {
            if (literalCount == 0) literalStart = i;
            ++literalCount;
            ++i;
            continue;
        }
        // Pending literals precede the run in the row, so they must go out first.
        flushLiterals(b + literalStart, literalCount, out);
        literalCount = 0;
        if (j > 0) {
            out.push_back(static_cast<uint8_t>(256 - j));
            out.push_back(b[i]);
            i += j + 1;
        }
    }
    // Past the window no run is looked for: the rest of the row goes out as literal chunks,
    // the first one topping up what is pending.
    while (i < length) {
        // A row of 200 bytes without repeats becomes chunks of 71, 71 and 58, which makes 203
        // bytes with their controls and 204 with the pad.
        if (literalCount == kMaxLiterals) {
            flushLiterals(b + literalStart, literalCount, out);
            literalCount = 0;
        }
        if (literalCount == 0) literalStart = i;
        const size_t take = std::min(kMaxLiterals - literalCount, length - i);
        literalCount += take;
        i += take;
    }
    flushLiterals(b + literalStart, literalCount, out);
    // Evenness is measured from start, whatever out held before.
    if ((out.size() - start) % 2 != 0) out.push_back(128);
    return out.size() - start;
}

}  // namespace vistarel::formats
