/*
 * Builds TIFF files in memory, encodes bilevel rows as CCITT runs, and makes repeatable pictures,
 * vector objects and temporary files. TiffBuilder collects out-of-line values behind the header as
 * they are added, so their offsets are final at once, while directories stay as entry lists until
 * finish lays them out and links them. The row encoder passes runs through putRun into a BitSink,
 * and the pictures draw their noise from a seed, so a test can rebuild the same content. A missing
 * run code, picture or temporary directory aborts the process.
 */
#include "tiff_fixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "core/formats/ccitt.h"

namespace tifftest {

using namespace vistarel;

// The last four header bytes are a placeholder for the first directory's offset, which finish
// fills in.
TiffBuilder::TiffBuilder(bool big) : big_(big) {
    if (big)
        data_ = {'M', 'M', 0, 42, 0, 0, 0, 0};
    else
        data_ = {'I', 'I', 42, 0, 0, 0, 0, 0};
}

void TiffBuilder::put16(std::vector<uint8_t>& b, uint32_t v) const {
    if (big_)
        b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
}

void TiffBuilder::put32(std::vector<uint8_t>& b, uint32_t v) const {
    if (big_)
        b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

uint32_t TiffBuilder::blob(const std::vector<uint8_t>& bytes) {
    const auto at = static_cast<uint32_t>(data_.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return at;
}

void TiffBuilder::add(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values) {
    // Sizes are right for BYTE, SHORT and LONG only; an 8-byte RATIONAL goes through addRational.
    const size_t sz = type == 3 ? 2 : type == 1 ? 1 : 4;
    std::vector<uint8_t> packed;
    for (uint32_t v : values) {
        if (sz == 1)
            packed.push_back(uint8_t(v));
        else if (sz == 2)
            put16(packed, v);
        else
            put32(packed, v);
    }
    Entry e{tag, type, static_cast<uint32_t>(values.size()), {}};
    // Up to 4 bytes stay in the entry, left-aligned: a single SHORT 1 becomes 01 00 00 00 in a
    // little-endian file and 00 01 00 00 in a big-endian one. Three SHORTs take 6 bytes, so the
    // entry holds their offset instead.
    if (packed.size() <= 4) {
        packed.resize(4, 0);
        e.field = packed;
    } else {
        put32(e.field, blob(packed));
    }
    dirs_.back().push_back(e);
}

// Nothing checks count against the data, so a test can declare sizes or offsets that do not match.
// The field is written as one 32-bit number, so a big-endian SHORT must be passed shifted up by 16
// bits.
void TiffBuilder::addRaw(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
    Entry e{tag, type, count, {}};
    put32(e.field, field);
    dirs_.back().push_back(e);
}

void TiffBuilder::addRational(uint16_t tag, uint32_t num, uint32_t den) {
    std::vector<uint8_t> r;
    put32(r, num);
    put32(r, den);
    addRaw(tag, 5, 1, blob(r));
}

void TiffBuilder::nextDirectory() { dirs_.emplace_back(); }

// Works on a copy of the data, so the builder itself is unchanged. Entries keep the order they
// were added in; TIFF wants ascending tags, so callers add them that way.
std::vector<uint8_t> TiffBuilder::finish() {
    std::vector<uint8_t> out = data_;
    // TIFF directories start at even offsets. Each takes 2 + 12n + 4 bytes, so padding before the
    // first keeps the later ones even too.
    if (out.size() % 2) out.push_back(0);
    std::vector<uint8_t> first;
    put32(first, static_cast<uint32_t>(out.size()));
    std::copy(first.begin(), first.end(), out.begin() + 4);
    for (size_t d = 0; d < dirs_.size(); ++d) {
        const auto& entries = dirs_[d];
        put16(out, static_cast<uint32_t>(entries.size()));
        for (const auto& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            out.insert(out.end(), e.field.begin(), e.field.end());
        }
        const bool last = d + 1 == dirs_.size();
        // The size is taken before this link is appended, so adding its 4 bytes gives the start of
        // the next directory. Zero ends the chain.
        put32(out, last ? 0 : static_cast<uint32_t>(out.size() + 4));
    }
    return out;
}

// The rows become the single strip unchanged, so for a compressed file the caller passes bytes
// that are already encoded.
std::vector<uint8_t> simpleTiff(bool big, uint32_t w, uint32_t h, uint32_t spp, uint32_t bps,
                                uint32_t photometric, const std::vector<uint8_t>& rows,
                                uint32_t compression) {
    TiffBuilder b(big);
    const uint32_t at = b.blob(rows);
    b.addLong(256, w);
    b.addLong(257, h);
    // One depth per sample: three samples go out of line, one or two fit in the entry.
    b.add(258, 3, std::vector<uint32_t>(spp, bps));
    b.addShort(259, compression);
    b.addShort(262, photometric);
    b.addLong(273, at);
    b.addShort(277, spp);
    b.addLong(278, h);
    b.addLong(279, static_cast<uint32_t>(rows.size()));
    return b.finish();
}

namespace {

// Packs code patterns into bytes, first bit highest. A partly filled byte reaches the output only
// through align, which pads it with zeros: 101 becomes 0xA0.
class BitSink {
public:
    explicit BitSink(std::vector<uint8_t>& out) : out_(out) {}
    void put(const formats::CcittCode& c) {
        for (const char* p = c.pattern; *p; ++p) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | (*p == '1'));
            if (++bits_ == 8) {
                out_.push_back(acc_);
                bits_ = 0;
                acc_ = 0;
            }
        }
    }
    void align() {
        if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t acc_ = 0;
    int bits_ = 0;
};

const formats::CcittCode& findCode(std::span<const formats::CcittCode> codes, uint32_t run) {
    for (const auto& c : codes)
        if (c.run == run) return c;
    std::abort();
}

// Splits a run into make-up codes and a terminating code, which is sent even for 0 because it ends
// the run. 5200 becomes 2560, 2560, 64 and 16; exactly 2560 leaves the loop untouched and becomes
// 2560 and 0.
void putRun(BitSink& s, bool black, uint32_t run) {
    const auto codes = formats::ccittCodes(black);
    const auto extended = formats::ccittExtendedCodes();
    while (run > 2560) {
        s.put(findCode(extended, 2560));
        run -= 2560;
    }
    if (run >= 1792) {
        s.put(findCode(extended, run / 64 * 64));
        run %= 64;
    } else if (run >= 64) {
        s.put(findCode(codes, run / 64 * 64));
        run %= 64;
    }
    s.put(findCode(codes, run));
}

// Returns the upper half because the low bits of such a generator repeat after short periods.
uint32_t nextRandom(uint32_t& s) {
    s = s * 1103515245u + 12345u;
    return s >> 16;
}

}  // namespace

// Runs alternate starting with white, so a row that begins black first sends a white run of 0.
void ccittEncodeRow(const uint8_t* row, uint32_t width, std::vector<uint8_t>& out) {
    BitSink s(out);
    bool black = false;
    uint32_t x = 0;
    for (;;) {
        uint32_t end = x;
        while (end < width && (((row[end >> 3] >> (7 - (end & 7))) & 1) != 0) == black) ++end;
        putRun(s, black, end - x);
        x = end;
        if (x >= width) break;
        black = !black;
    }
    s.align();
}

document::Picture testPicture(document::PictureType t, uint32_t w, uint32_t h, uint32_t seed) {
    document::Picture p;
    if (!document::newPicture(p, t, w, h)) std::abort();
    std::memset(p.pixels.data(), 0, p.pixels.size());
    const size_t bpr = (size_t{w} * document::samplesFor(t) * document::bitsFor(t) + 7) / 8;
    uint32_t s = seed;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = p.pictureRow(y);
        for (size_t i = 0; i < bpr; ++i) {
            // Runs and noise, so every codec has both to chew on.
            const uint32_t r = nextRandom(s);
            row[i] = (i / 5 + y) % 3 == 0 ? static_cast<uint8_t>(r)
                                          : static_cast<uint8_t>(y * 7 + i / 9);
        }
        // Clears the bits past the width: at width 10 the last byte keeps its top two bits.
        if (t == document::PictureType::BlackWhite && (w & 7) != 0)
            row[bpr - 1] &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
    }
    if (t == document::PictureType::Palette)
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 7));
    return p;
}

// Unlike testPicture, this leaves noise in the bits past the width too.
void addTestMask(document::Picture& p, uint32_t seed) {
    uint32_t s = seed;
    const size_t bytes = (size_t{p.width()} + 7) / 8;
    for (uint32_t y = 0; y < p.height(); ++y)
        for (size_t i = 0; i < bytes; ++i) p.maskRow(y)[i] = static_cast<uint8_t>(nextRandom(s));
    p.maskState = 1;
}

std::vector<vector::VectorObject> testObjects(int n) {
    std::vector<vector::VectorObject> v;
    for (int i = 0; i < n; ++i) {
        vector::VectorObject o;
        o.kind = static_cast<int16_t>(i % 2 ? vector::ObjectKind::Polyline
                                            : vector::ObjectKind::Ellipse);
        o.pointCount = static_cast<int16_t>(i % 2 ? 3 : 1);
        o.lineWidth = 25.5f + i;
        o.penColour = 0x00112233u + i;
        for (int k = 0; k < o.pointCount; ++k) o.points[k] = {10.0f * k + i, 5.5f * k};
        o.selected = 1;
        v.push_back(o);
    }
    return v;
}

// Copies only the bytes that hold pixels, so row padding cannot affect a comparison.
std::vector<uint8_t> topDownRows(const document::Picture& p) {
    const size_t bpr =
        (size_t{p.width()} * p.descriptor.samplesPerPixel * p.descriptor.bitsPerSample + 7) / 8;
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < p.height(); ++y)
        v.insert(v.end(), p.pictureRow(y), p.pictureRow(y) + bpr);
    return v;
}

std::vector<uint8_t> maskRows(const document::Picture& p) {
    const size_t bpr = (size_t{p.width()} + 7) / 8;
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < p.height(); ++y) v.insert(v.end(), p.maskRow(y), p.maskRow(y) + bpr);
    return v;
}

TempDir::TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "vistarel-tiff-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    dir_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

int run(const std::string& command, std::string* out) {
    FILE* f = popen(command.c_str(), "r");
    if (!f) return -1;
    std::string text;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) text.append(buf.data(), n);
    const int status = pclose(f);
    if (out) *out = text;
    // A shell ended by a signal has no exit status and gives -1, as does a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tifftest
