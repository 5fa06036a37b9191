// Marker and segment parsing of the JPEG reader, up to and including the scan header.
//
// Every length, count and table number is checked against the file's end and the limits of
// the JPEG standard before it is used; a segment whose contents do not fill it exactly is
// damage. Markers that we do not need are skipped by their length. Each step answers
// Reason::None or why it refuses: damage, a file cut short, or a variant we do not read.

#include <algorithm>
#include <cstring>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_tables.h"

namespace vistarel::formats::jpeg {

namespace {

using common::Reason;

class Segments {
public:
    explicit Segments(std::span<const uint8_t> file) : d_(file) {}

    // Skips to the next marker: bytes up to 0xFF, fill bytes 0xFF, then a non-zero code.
    // 0 at the end of the file.
    uint8_t nextMarker() {
        while (pos_ < d_.size()) {
            if (d_[pos_++] != 0xFF) continue;
            while (pos_ < d_.size() && d_[pos_] == 0xFF) ++pos_;
            if (pos_ >= d_.size()) return 0;
            const uint8_t code = d_[pos_++];
            if (code != 0) return code;
        }
        return 0;
    }

    // Reads a segment's length and hands out its contents; refused when the length is below
    // 2 or runs past the end of the file.
    Reason segment(std::span<const uint8_t>& body) {
        if (d_.size() - pos_ < 2) return Reason::Truncated;
        const size_t length = (size_t{d_[pos_]} << 8) | d_[pos_ + 1];
        if (length < 2) return Reason::CorruptData;
        if (length > d_.size() - pos_) return Reason::Truncated;
        body = d_.subspan(pos_ + 2, length - 2);
        pos_ += length;
        return Reason::None;
    }

    size_t pos() const { return pos_; }

private:
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
};

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

Reason readQuantTables(std::span<const uint8_t> s, Frame& f) {
    size_t i = 0;
    while (i < s.size()) {
        const int precision = s[i] >> 4, number = s[i] & 15;
        ++i;
        if (precision > 1 || number >= kMaxTables) return Reason::CorruptData;
        const size_t bytes = precision ? 128 : 64;
        if (s.size() - i < bytes) return Reason::CorruptData;
        QuantTable& q = f.quant[number];
        for (int k = 0; k < 64; ++k) q.values[k] = precision ? be16(&s[i + 2 * k]) : s[i + k];
        q.defined = true;
        i += bytes;
    }
    return Reason::None;
}

Reason readHuffmanTables(std::span<const uint8_t> s, Frame& f) {
    size_t i = 0;
    while (i < s.size()) {
        if (s.size() - i < 17) return Reason::CorruptData;
        const int tableClass = s[i] >> 4, number = s[i] & 15;
        if (tableClass > 1 || number >= kMaxTables) return Reason::CorruptData;
        HuffmanTable& t = tableClass ? f.ac[number] : f.dc[number];
        int total = 0;
        for (int l = 1; l <= 16; ++l) {
            t.counts[l] = s[i + l];
            total += t.counts[l];
        }
        i += 17;
        if (total > 256 || s.size() - i < static_cast<size_t>(total)) return Reason::CorruptData;
        std::memcpy(t.symbols, &s[i], static_cast<size_t>(total));
        t.symbolCount = total;
        t.defined = true;
        i += static_cast<size_t>(total);
    }
    return Reason::None;
}

Reason readJfif(std::span<const uint8_t> s, Frame& f) {
    // Length 16 and more, "JFIF" and a zero: version, units and densities follow.
    if (s.size() < 14 || std::memcmp(s.data(), "JFIF", 5) != 0) return Reason::None;
    if (s[5] != 1) return Reason::UnsupportedVariant;  // a major version we do not know
    f.jfif = true;
    f.densityUnits = s[7];
    f.xDensity = be16(&s[8]);
    f.yDensity = be16(&s[10]);
    return Reason::None;
}

Reason readFrame(std::span<const uint8_t> s, Frame& f) {
    if (s.size() < 6) return Reason::CorruptData;
    const int count = s[5];
    // 12-bit samples, CMYK and two-component files are JPEG, but not ours to read.
    if (s[0] != 8 || (count != 1 && count != 3)) return Reason::UnsupportedVariant;
    if (s.size() != 6 + 3 * size_t(count)) return Reason::CorruptData;
    f.height = be16(&s[1]);
    f.width = be16(&s[3]);
    if (f.width == 0) return Reason::CorruptData;
    if (f.height == 0) return Reason::UnsupportedVariant;  // the height would follow the scan
    f.componentCount = count;
    int blocks = 0;
    for (int c = 0; c < count; ++c) {
        Component& comp = f.components[c];
        const uint8_t* p = &s[6 + 3 * c];
        comp.id = p[0];
        comp.h = p[1] >> 4;
        comp.v = p[1] & 15;
        comp.quantTable = p[2];
        if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4 || comp.quantTable >= kMaxTables)
            return Reason::CorruptData;
        f.hMax = std::max(f.hMax, comp.h);
        f.vMax = std::max(f.vMax, comp.v);
        blocks += comp.h * comp.v;
    }
    if (count == 1) {
        // A lone component is its own scale: one block per MCU, whatever it states.
        f.hMax = f.components[0].h;
        f.vMax = f.components[0].v;
        return Reason::None;
    }
    if (blocks > kMaxBlocksPerMcu) return Reason::CorruptData;
    // Upsampling replicates whole samples: only integral ratios.
    for (int c = 0; c < count; ++c)
        if (f.hMax % f.components[c].h || f.vMax % f.components[c].v)
            return Reason::UnsupportedVariant;
    return Reason::None;
}

Reason readScan(std::span<const uint8_t> s, Frame& f) {
    if (s.empty()) return Reason::CorruptData;
    const int count = s[0];
    // One scan per component is sequential JPEG too; we read a single interleaved scan.
    if (count != f.componentCount) return Reason::UnsupportedVariant;
    if (s.size() != 4 + 2 * size_t(count)) return Reason::CorruptData;
    for (int j = 0; j < count; ++j) {
        const uint8_t id = s[1 + 2 * j], tables = s[2 + 2 * j];
        int found = -1;
        for (int c = 0; c < f.componentCount && found < 0; ++c)
            if (f.components[c].id == id && f.components[c].scanOrder < 0) found = c;
        if (found < 0) return Reason::CorruptData;
        Component& comp = f.components[found];
        comp.scanOrder = j;
        comp.dcTable = tables >> 4;
        comp.acTable = tables & 15;
        if (comp.dcTable >= kMaxTables || comp.acTable >= kMaxTables) return Reason::CorruptData;
        f.scanComponents[j] = found;
    }
    // Spectral selection and successive approximation are not looked at: the frame type
    // already says sequential.
    return Reason::None;
}

bool isUnsupportedFrame(uint8_t m) { return m >= 0xC2 && m <= 0xCF && m != kDht && m != kDac; }

}  // namespace

Reason readHeaders(std::span<const uint8_t> file, Frame& f) {
    Segments in(file);
    if (in.nextMarker() != kSoi) return Reason::CorruptData;
    bool haveFrame = false;
    for (;;) {
        const uint8_t m = in.nextMarker();
        if (m == 0) return Reason::Truncated;
        if (m == kSoi || m == kEoi) return Reason::CorruptData;  // no picture before its end
        if (isUnsupportedFrame(m)) return Reason::UnsupportedVariant;
        if ((m >= kRst0 && m <= kRst7) || m == kTem) continue;  // no length
        std::span<const uint8_t> body;
        if (const Reason r = in.segment(body); r != Reason::None) return r;
        Reason r = Reason::None;
        switch (m) {
            case kSof0:
            case kSof1:
                r = haveFrame ? Reason::CorruptData : readFrame(body, f);
                haveFrame = true;
                break;
            case kDht:
                r = readHuffmanTables(body, f);
                break;
            case kDqt:
                r = readQuantTables(body, f);
                break;
            case kDri:
                if (body.size() != 2) return Reason::CorruptData;
                f.restartInterval = be16(body.data());
                break;
            case kApp0:
                r = readJfif(body, f);
                break;
            case kSos:
                if (!haveFrame) return Reason::CorruptData;
                if (const Reason scan = readScan(body, f); scan != Reason::None) return scan;
                // Restart intervals are not supported.
                if (f.restartInterval != 0) return Reason::UnsupportedVariant;
                f.scanDataOffset = in.pos();
                return Reason::None;
            default:
                break;  // other segments (APPn, COM, DAC, ...) carry nothing we use
        }
        if (r != Reason::None) return r;
    }
}

}  // namespace vistarel::formats::jpeg
