// Fixtures for the TIFF tests: a small file builder for hand-made files in either byte order,
// a CCITT modified-Huffman encoder (the program writes no such files), test pictures and
// ways to compare them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace tifftest {

// Builds a file: header, data blobs in the order added, then the directories, chained.
// Arrays longer than 4 bytes go out of line automatically (TIFF's rule).
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false);
    uint32_t blob(const std::vector<uint8_t>& bytes);  // returns its file offset
    void add(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values);
    void addShort(uint16_t tag, uint32_t v) { add(tag, 3, {v}); }
    void addLong(uint16_t tag, uint32_t v) { add(tag, 4, {v}); }
    void addRaw(uint16_t tag, uint16_t type, uint32_t count, uint32_t field);
    void addRational(uint16_t tag, uint32_t num, uint32_t den);
    void nextDirectory();  // entries after this go into a further directory
    std::vector<uint8_t> finish();

    uint16_t u16(uint32_t v) const { return static_cast<uint16_t>(v); }
    void put16(std::vector<uint8_t>& b, uint32_t v) const;
    void put32(std::vector<uint8_t>& b, uint32_t v) const;

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> field;  // exactly 4 bytes
    };
    bool big_;
    std::vector<uint8_t> data_;
    std::vector<std::vector<Entry>> dirs_{1};
};

// A plain single-strip file of one image: rows are the file's rows (top first, unpadded).
std::vector<uint8_t> simpleTiff(bool big, uint32_t w, uint32_t h, uint32_t spp, uint32_t bps,
                                uint32_t photometric, const std::vector<uint8_t>& rows,
                                uint32_t compression = 1);

// Modified-Huffman codes of one row (1 bits = black), byte aligned.
void ccittEncodeRow(const uint8_t* row, uint32_t width, std::vector<uint8_t>& out);

// A picture of the type filled with a deterministic pattern; a palette picture gets a
// palette of its own. Padding bytes are left 0.
vistarel::document::Picture testPicture(vistarel::document::PictureType t, uint32_t w, uint32_t h,
                                        uint32_t seed = 1);
void addTestMask(vistarel::document::Picture& p, uint32_t seed = 7);
std::vector<vistarel::vector::VectorObject> testObjects(int n);

// Rows of the picture, top first, bytes per row each (B, G, R for true colour).
std::vector<uint8_t> topDownRows(const vistarel::document::Picture& p);
std::vector<uint8_t> maskRows(const vistarel::document::Picture& p);

// Temporary directory removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, std::span<const uint8_t> bytes);
// Runs a shell command; returns its exit status, stdout in out (when given).
int run(const std::string& command, std::string* out = nullptr);

}  // namespace tifftest
