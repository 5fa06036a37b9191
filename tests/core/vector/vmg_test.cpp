/*
 * Checks that a drawing survives the trip through the .vmg bytes, and that reading or merging bad
 * input leaves the target drawing as it was. Most tests turn sampleDrawing into bytes with
 * bytesOf, patch them at fixed offsets, then read or merge them and write the result again. The
 * layout they rely on is a little-endian 16-bit count followed by records of 208 bytes. Drawings
 * are compared through their written bytes because NaN never equals itself. The selected flag is
 * written as 0, so the selection has to be checked separately.
 */
#include "core/vector/vmg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/common/endian.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/vector/validate.h"
#include "vector_test_util.h"

using namespace vistarel::vector;
using namespace vistarel::vector::testing;
using vistarel::common::getLE16;
using vistarel::common::Outcome;
using vistarel::common::putLE16;
using vistarel::common::Reason;

namespace {

// A drawing that uses every field: a rotated arc, a three-member contour, a grouped
// free-form curve, a rounded rectangle without pen, and odd bit patterns in unused slots.
Drawing sampleDrawing() {
    // Many tests depend on the order built here: 0 is the ellipse, 1 to 3 the contour, 4 the
    // free-form curve and 5 the rectangle. Adding or moving an object changes the record offsets
    // and expected counts further down.
    Drawing d;
    VectorObject e = frame(ObjectKind::Ellipse, 120.5f, 80.25f, 40, 22, 33.5f);
    e.arcStart = -45.0f;
    e.arcEnd = 200.0f;
    e.penColour = 0x00123456;
    e.fillColour = 0x00ABCDEF;
    e.filled = e.closed = 1;
    e.spare = -7;
    e.lineWidth = 12.75f;
    // An ellipse does not use the slots from 2 on, so a reader must keep these bits and not refuse
    // them, although a NaN in a used point is refused.
    e.points[2] = {floatFromBits(0x7FA00001), floatFromBits(0xFFC12345)};  // signalling, quiet NaN
    e.points[3] = {floatFromBits(0x7F800000), floatFromBits(0x80000000)};  // +inf, -0
    e.points[19] = {floatFromBits(0x00000001), floatFromBits(0xDEADBEEF)};
    d.objects.push_back(e);
    std::vector<VectorObject> contour = {polyline({{0, 0}, {10, 0}}, 2),
                                         polyline({{10, 0}, {10, 10}, {5, 12}}, 2),
                                         polyline({{5, 12}, {0, 0}}, 2)};
    // The links set here are indices within the local vector, 0 to 2, not yet positions in the
    // drawing.
    linkContour(contour, 0, 2);
    for (auto& o : contour) {
        // The ellipse already takes index 0, so each link moves up by one while -1 stays the end
        // mark. The pairs (-1,1), (0,2), (1,-1) become (-1,2), (1,3), (2,-1).
        o.prevLink = static_cast<int16_t>(o.prevLink == -1 ? -1 : o.prevLink + 1);
        o.nextLink = static_cast<int16_t>(o.nextLink == -1 ? -1 : o.nextLink + 1);
        o.fillColour = 0x0000FF00;
        d.objects.push_back(o);
    }
    VectorObject ff = polyline({{1, 1}, {30, 40}, {60, 5}, {90, 50}}, 5);
    ff.kind = static_cast<int16_t>(ObjectKind::FreeForm);
    ff.selected = 1;
    // The curve has four points, so slot 7 is unused and may hold any bits.
    ff.points[7].x = floatFromBits(0x7FFFFFFF);
    d.objects.push_back(ff);
    VectorObject r = frame(ObjectKind::Rectangle, 300, 200, 60, 30, -12);
    r.rounded = 1;
    r.cornerRadius = 12;
    r.penStyle = 5;
    r.penColour = 0xFFFFFFFF;
    r.selected = 1;
    d.objects.push_back(r);
    // push_back does not maintain the count, so it is set by hand and must match the two objects
    // with selected = 1, the curve and the rectangle.
    d.selectedCount = 2;
    return d;
}

std::vector<uint8_t> bytesOf(const Drawing& d) {
    std::vector<uint8_t> out;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(writeVmg(d, out));
    return out;
}

std::string runCommand(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    // The caller sees an empty output and fails on its first missing line.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A non-zero exit status fails the test, which is how a failed assert inside the Python script
    // is noticed.
    EXPECT_EQ(::pclose(p), 0) << cmd;
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening this way also truncates an existing file, so a test can overwrite one of another
    // length.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(VmgFile, SaveAndReopenIsByteExact) {
    const Drawing d = sampleDrawing();
    const auto bytes = bytesOf(d);
    // Six objects give 2 + 208 * 6 = 1250 bytes, with no padding or trailer.
    ASSERT_EQ(bytes.size(), 2 + 208 * d.objects.size());
    EXPECT_EQ(getLE16(bytes.data()), d.objects.size());
    // Only selected differs from the table: it is written as 0.
    for (size_t i = 0; i < d.objects.size(); ++i) {
        std::array<uint8_t, kRecordSize> rec{};
        VectorObject o = d.objects[i];
        // The table keeps its flags, so they are cleared on a copy before encoding; otherwise
        // records 4 and 5 would differ from the file.
        o.selected = 0;
        encodeObject(o, rec.data());
        EXPECT_TRUE(std::equal(rec.begin(), rec.end(), bytes.begin() + 2 + 208 * i)) << i;
    }
    Drawing back;
    // The target starts with a selected object to show that reading replaces the table and resets
    // the count rather than appending.
    back.objects.push_back(polyline({{0, 0}}));
    back.selectedCount = 1;
    ASSERT_EQ(readVmg(bytes, back), Outcome::done());
    EXPECT_EQ(back.selectedCount, 0);
    EXPECT_EQ(bytesOf(back), bytes);
    // Compared as bits, since a float comparison with NaN is false and would also hide a changed
    // payload.
    EXPECT_EQ(bitsOf(back.objects[0].points[2].x), 0x7FA00001u);
    EXPECT_EQ(bitsOf(back.objects[0].points[19].y), 0xDEADBEEFu);
    EXPECT_EQ(back.objects[0].spare, -7);
    // A contour opened with "Grafik öffnen" stays a contour.
    EXPECT_EQ(back.objects[1].nextLink, 2);
    EXPECT_EQ(back.objects[3].prevLink, 2);
    EXPECT_EQ(back.objects[1].filled, 1);
}

TEST(VmgFile, ArbitraryBytesInUnusedSlotsSurviveAReadWriteCycle) {
    auto bytes = bytesOf(sampleDrawing());
    // A fixed start value makes the same bytes on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (size_t rec = 0; rec < 6; ++rec) {
        const size_t base = 2 + 208 * rec;
        // pointCount sits at offset 32 of the record. At least two points are spared, so no frame
        // has its two points overwritten.
        const int used = std::max<int>(getLE16(&bytes[base + 32]), 2);
        // Points start at offset 46 with 8 bytes each, and the group number starts at 206. With
        // three used points the noise covers offsets 70 to 205.
        for (size_t i = 46 + 8 * static_cast<size_t>(used); i < 206; ++i) {
            // The byte is taken from bits 16 to 23, because the low bits of such a generator
            // repeat after short periods.
            state = state * 1103515245u + 12345u;
            bytes[base + i] = static_cast<uint8_t>(state >> 16);
        }
        bytes[base + 26] = 0xA5;  // spare
        bytes[base + 27] = 0x5A;
    }
    Drawing d;
    ASSERT_EQ(readVmg(bytes, d), Outcome::done());
    EXPECT_EQ(bytesOf(d), bytes);
}

// A Python script unpacks the file by its own description of the layout, so an offset error shared
// by writeVmg and readVmg would show here.
TEST(VmgFile, IndependentReaderAgreesOnEveryField) {
    TempDir dir;
    const Drawing d = sampleDrawing();
    const auto bytes = bytesOf(d);
    const std::string path = dir.file("fields.vmg");
    writeFile(path, bytes);
    const std::string script = dir.file("read.py");
    {
        // The inner block closes the stream before the script is run, so the text is flushed to
        // disk by then.
        std::ofstream py(script);
        // The "<" in the format means little-endian without padding, which is what makes 208
        // bytes. Each record is printed twice: as values, and with the floats read as integers in
        // hex, so that NaN payloads can be compared too. The mask turns negative shorts into
        // unsigned hex.
        py << "import struct, sys\n"
              "data = open(sys.argv[1], 'rb').read()\n"
              "n = struct.unpack_from('<h', data, 0)[0]\n"
              "assert struct.calcsize('<6hfhIIhhhhfff40fh') == 208\n"
              "for i in range(n):\n"
              "    v = struct.unpack_from('<6hfhIIhhhhfff40fh', data, 2 + 208 * i)\n"
              "    b = struct.unpack_from('<6hIhIIhhhhIII40Ih', data, 2 + 208 * i)\n"
              "    print(' '.join(repr(x) for x in v))\n"
              "    print(' '.join('%x' % (x & 0xffffffff) for x in b))\n";
    }
    std::istringstream lines(runCommand("/usr/bin/python3 " + script + " " + path));
    for (const auto& original : d.objects) {
        VectorObject o = original;
        o.selected = 0;
        std::string valueLine, bitLine;
        // ASSERT, because a missing line would leave the vectors below empty and the indexing out
        // of range.
        ASSERT_TRUE(std::getline(lines, valueLine));
        ASSERT_TRUE(std::getline(lines, bitLine));
        std::istringstream vs(valueLine), bs(bitLine);
        std::vector<std::string> values, bits;
        for (std::string w; vs >> w;) values.push_back(w);
        for (std::string w; bs >> w;) bits.push_back(w);
        // 6 shorts, the line width, the pen style, 2 colours, 4 shorts, 3 angles, 40 coordinates
        // and the group make 58 fields.
        ASSERT_EQ(values.size(), 58u);
        ASSERT_EQ(bits.size(), 58u);
        const int16_t ints[] = {o.prevLink, o.nextLink, o.kind, o.selected, o.closed, o.filled};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(std::stoi(values[i]), ints[i]) << i;
        // Index 6 is skipped here because it is the line width, which is checked with the other
        // floats.
        EXPECT_EQ(std::stoi(values[7]), o.penStyle);
        // stoul is needed because the rectangle's pen colour 0xFFFFFFFF does not fit an int.
        EXPECT_EQ(std::stoul(values[8]), o.penColour);
        EXPECT_EQ(std::stoul(values[9]), o.fillColour);
        const int16_t more[] = {o.spare, o.rounded, o.cornerRadius, o.pointCount};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::stoi(values[10 + i]), more[i]) << i;
        EXPECT_EQ(std::stoi(values[57]), o.group);
        std::vector<std::pair<int, float>> floats = {
            {6, o.lineWidth}, {14, o.rotation}, {15, o.arcStart}, {16, o.arcEnd}};
        // Point p lies at fields 17 + 2p and 18 + 2p, so the last point, 19, ends at field 56,
        // just before the group.
        for (int p = 0; p < kMaxPoints; ++p) {
            floats.push_back({17 + 2 * p, o.points[static_cast<size_t>(p)].x});
            floats.push_back({18 + 2 * p, o.points[static_cast<size_t>(p)].y});
        }
        for (const auto& [at, f] : floats) {
            EXPECT_EQ(std::stoul(bits[static_cast<size_t>(at)], nullptr, 16), bitsOf(f)) << at;
            // strtod understands the "nan" and "inf" that Python prints. The text of a NaN has no
            // payload, so only its being NaN is compared; the bits were checked above.
            const double theirs = std::strtod(values[static_cast<size_t>(at)].c_str(), nullptr);
            if (std::isnan(f)) {
                EXPECT_TRUE(std::isnan(theirs)) << at;
            } else {
                // Exact equality holds, because Python prints a double with enough digits to read
                // back the same value.
                EXPECT_EQ(theirs, static_cast<double>(f)) << at;
            }
        }
    }
}

TEST(VmgFile, EmptyDrawingIsTwoBytesAndEmptiesOnOpen) {
    Drawing empty;
    EXPECT_EQ(bytesOf(empty), (std::vector<uint8_t>{0, 0}));
    // Starts from a full drawing to show that a count of 0 empties the table and the selection.
    Drawing d = sampleDrawing();
    ASSERT_EQ(readVmg(std::vector<uint8_t>{0, 0}, d), Outcome::done());
    EXPECT_EQ(d.objectCount(), 0);
    EXPECT_EQ(d.selectedCount, 0);
}

// Reading and merging must refuse each input with the same reason and text. Both are tried on the
// same drawing, so a change left by the first would also show in the second.
TEST(VmgFile, HostileFilesAreRefusedAndTheDrawingIsKept) {
    const auto good = bytesOf(sampleDrawing());
    struct Case {
        const char* what;
        Reason reason;
        std::vector<uint8_t> bytes;
    };
    // The count is a signed 16-bit number: FF FF is -1, and D1 07 is 0x07D1 = 2001, one above the
    // limit. Rows 6 to 9 are only completed below by index, so a row inserted before them shifts
    // those indices.
    std::vector<Case> cases = {
        {"empty file", Reason::Truncated, {}},
        {"one byte", Reason::Truncated, {1}},
        {"negative count", Reason::CorruptData, {0xFF, 0xFF}},
        {"count 2001", Reason::TooLarge, {0xD1, 0x07}},
        {"count 32767", Reason::TooLarge, {0xFF, 0x7F}},
        {"truncated record", Reason::Truncated, {good.begin(), good.end() - 1}},
        {"count larger than the records", Reason::Truncated, {}},
        {"pointCount 21", Reason::CorruptData, good},
        {"NaN in a used point", Reason::CorruptData, good},
        {"huge coordinate", Reason::CorruptData, good},
    };
    cases[6].bytes = good;
    // Claims seven records where the data holds six.
    putLE16(cases[6].bytes.data(), 7);
    // Offset 32 of record 1 is its pointCount; 21 is one more than the slots an object has.
    putLE16(&cases[7].bytes[2 + 208 * 1 + 32], 21);
    // Offset 46 + 4 is the y of the first point, and + 2 its upper half. All exponent bits and the
    // top mantissa bit are then set, which makes a NaN whatever the lower half holds.
    putLE16(&cases[8].bytes[2 + 208 * 2 + 46 + 4 + 2], 0xFFC0);  // points[0].y of record 2
    vistarel::common::putLE32(&cases[9].bytes[2 + 208 * 0 + 46], 0x7E000000);  // centre x ~ 4e37
    for (const auto& c : cases) {
        Drawing d = sampleDrawing();
        const auto before = bytesOf(d);
        const auto unreadable = Outcome::refused(c.reason, vistarel::msg::kCannotRead);
        EXPECT_EQ(readVmg(c.bytes, d), unreadable) << c.what;
        EXPECT_EQ(bytesOf(d), before) << c.what;
        // The bytes compared above hold no selection, so the count is checked on its own.
        EXPECT_EQ(d.selectedCount, 2) << c.what;
        EXPECT_EQ(mergeVmg(c.bytes, d), unreadable) << c.what;
        EXPECT_EQ(bytesOf(d), before) << c.what;
    }
}

TEST(VmgFile, BrokenLinksInAFileBecomeSeparateUnfilledObjects) {
    auto bytes = bytesOf(sampleDrawing());
    // One bad link dissolves the whole chain, so the loop expects all three members to be on their
    // own, including those whose own links were in range.
    putLE16(&bytes[2 + 208 * 2 + 2], 40);  // middle member's nextLink out of range
    Drawing d;
    ASSERT_EQ(readVmg(bytes, d), Outcome::done());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(d.objects[static_cast<size_t>(i)].prevLink, -1) << i;
        EXPECT_EQ(d.objects[static_cast<size_t>(i)].nextLink, -1) << i;
        EXPECT_EQ(d.objects[static_cast<size_t>(i)].filled, 0) << i;
    }
    // The ellipse never belonged to the contour, so its fill must survive the repair.
    EXPECT_EQ(d.objects[0].filled, 1);
}

TEST(VmgFile, TrailingBytesAfterTheRecordsAreIgnored) {
    auto bytes = bytesOf(sampleDrawing());
    const auto exact = bytes;
    // The count alone decides where the data ends; three extra bytes are too few for a record and
    // must not cause a refusal.
    bytes.insert(bytes.end(), {1, 2, 3});
    Drawing d;
    ASSERT_EQ(readVmg(bytes, d), Outcome::done());
    EXPECT_EQ(bytesOf(d), exact);
}

TEST(VmgMerge, AppendsSelectedWithGroupsMovedAboveTheDrawing) {
    Drawing file;
    // The highest group in the drawing is 3, so the file's groups 1 and 2 move to 4 and 5. Group 7
    // is already above it and stays, and 0, which means no group, is left alone.
    file.objects = {polyline({{0, 0}, {1, 1}}, 1), polyline({{0, 0}, {2, 2}}, 2),
                    polyline({{0, 0}, {3, 3}}, 2), polyline({{0, 0}, {4, 4}}, 7),
                    polyline({{0, 0}, {5, 5}}, 0)};
    const auto bytes = bytesOf(file);

    Drawing d;
    d.objects = {polyline({{9, 9}, {8, 8}}, 3), polyline({{9, 9}, {7, 7}}, 0)};
    // An object already selected stays so, which gives 1 + 5 = 6 selected after the merge.
    d.objects[1].selected = 1;
    d.selectedCount = 1;
    ASSERT_EQ(mergeVmg(bytes, d), Outcome::done());
    ASSERT_EQ(d.objectCount(), 7);
    const int16_t groups[] = {3, 0, 4, 5, 5, 7, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.objects[static_cast<size_t>(i)].group, groups[i]) << i;
    for (int i = 1; i < 7; ++i) EXPECT_EQ(d.objects[static_cast<size_t>(i)].selected, 1) << i;
    EXPECT_EQ(d.objects[0].selected, 0);
    EXPECT_EQ(d.selectedCount, 6);
}

TEST(VmgMerge, ContoursFallApartAndOpenKeepsThem) {
    const auto bytes = bytesOf(sampleDrawing());
    Drawing d;
    // Merging into an empty drawing shows that the contour is dissolved by the merge itself and
    // not by a clash with existing objects.
    ASSERT_EQ(mergeVmg(bytes, d), Outcome::done());
    for (const auto& o : d.objects) {
        EXPECT_EQ(o.prevLink, -1);
        EXPECT_EQ(o.nextLink, -1);
    }
    EXPECT_EQ(d.objects[1].filled, 0);  // the former contour head
    EXPECT_EQ(d.objects[0].filled, 1);  // a plain filled ellipse stays filled
    EXPECT_EQ(d.selectedCount, 6);
}

TEST(VmgMerge, RefusesWhatDoesNotFitAndChangesNothing) {
    Drawing file;
    // 1990 + 11 would make 2001 objects; with one removed, 1989 + 11 reaches the limit of 2000
    // exactly, which is allowed.
    file.objects.assign(11, polyline({{0, 0}, {1, 1}}));
    const auto bytes = bytesOf(file);
    Drawing d;
    d.objects.assign(1990, polyline({{0, 0}, {1, 1}}, 4));
    // No text: the program skips a file that does not fit without a word.
    EXPECT_EQ(mergeVmg(bytes, d), Outcome::refused(Reason::TooLarge));
    EXPECT_EQ(d.objectCount(), 1990);
    EXPECT_EQ(d.selectedCount, 0);
    d.objects.pop_back();
    EXPECT_EQ(mergeVmg(bytes, d), Outcome::done());
    EXPECT_EQ(d.objectCount(), 2000);
}

// Objects that share a group in the file must share one afterwards, and no file group may join a
// group of the drawing or another of the file. Zero and negative numbers pass through. In the
// second case 3000 + 30000 would overflow, so it gets 3, as 1 and 2 are taken. In the last case no
// shift fits, so both 5s become 2, because 1 belongs to the file itself.
TEST(VmgMerge, GroupNumbersNeverWrapOrFuse) {
    struct Case {
        const char* what;
        std::vector<int16_t> table, file, expected;
    } cases[] = {
        {"plain shift", {3, 1}, {1, 2, 7, 0, -4}, {4, 5, 7, 0, -4}},
        {"shift would pass 32767", {30000, 1, 2}, {1, 2760, 3000}, {30001, 32760, 3}},
        // 1 -> 4 is the plain shift; 3 -> 6 would join the file's own group 6, so group 3
        // takes the smallest number nobody uses.
        {"shift would fuse with a kept group", {1, 2, 3}, {3, 6, 1}, {5, 6, 4}},
        {"highest group 32767", {32767}, {5, 5, 32767, 1}, {2, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        Drawing d;
        for (int16_t g : c.table) d.objects.push_back(polyline({{0, 0}, {1, 1}}, g));
        EXPECT_EQ(renumberMergedGroups(d, c.file), c.expected) << c.what;
    }
}

TEST(VmgSelected, WritesOnlySelectedObjectsUnlinked) {
    Drawing none = sampleDrawing();
    for (auto& o : none.objects) o.selected = 0;
    none.selectedCount = 0;
    std::vector<uint8_t> out;
    // Nothing selected is not an error: the result is a valid empty drawing.
    ASSERT_TRUE(writeSelectedVmg(none, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0}));

    Drawing d = sampleDrawing();
    // The contour is added to the two objects selected already, leaving only the ellipse out. The
    // flags are set directly, so recountSelected has to follow.
    for (int i = 1; i <= 3; ++i) d.objects[static_cast<size_t>(i)].selected = 1;
    d.recountSelected();
    ASSERT_EQ(d.selectedCount, 5);
    ASSERT_TRUE(writeSelectedVmg(d, out));
    ASSERT_EQ(out.size(), 2u + 208 * 5);
    EXPECT_EQ(getLE16(out.data()), 5);
    Drawing back;
    ASSERT_EQ(readVmg(out, back), Outcome::done());
    for (size_t i = 0; i < 5; ++i) {
        const auto& o = back.objects[i];
        // The unselected ellipse at index 0 is skipped, so written object i comes from source
        // object i + 1.
        const auto& src = d.objects[i + 1];
        EXPECT_EQ(o.prevLink, -1);
        EXPECT_EQ(o.nextLink, -1);
        EXPECT_EQ(o.selected, 0);
        EXPECT_EQ(o.group, src.group);
        // The head of the contour keeps its fill here, unlike in a merge, which clears it when it
        // dissolves the links.
        EXPECT_EQ(o.filled, src.filled);
    }
}

TEST(VmgFiles, SaveClearsTheModifiedFlagOnlyWhenComplete) {
    TempDir dir;
    Drawing d = sampleDrawing();
    d.drawingModified = true;
    // The folder does not exist, so the write fails; the flag must stay set, or unsaved work would
    // pass as saved.
    EXPECT_EQ(saveVmgFile(dir.file("missing/sub/x.vmg"), d),
              Outcome::refused(Reason::WriteFailed, vistarel::msg::kSaveFailed));
    EXPECT_TRUE(d.drawingModified);
    const std::string path = dir.file("x.vmg");
    // An existing shorter file must be replaced completely.
    writeFile(path, {1, 2, 3});
    ASSERT_EQ(saveVmgFile(path, d), Outcome::done());
    EXPECT_FALSE(d.drawingModified);
    vistarel::common::ByteBlock onDisk;
    ASSERT_TRUE(vistarel::common::readWholeFile(path, onDisk));
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), bytesOf(d));

    Drawing loaded;
    ASSERT_EQ(loadVmgFile(path, loaded), Outcome::done());
    EXPECT_EQ(bytesOf(loaded), std::vector<uint8_t>(onDisk.begin(), onDisk.end()));
    EXPECT_EQ(loadVmgFile(dir.file("nothing.vmg"), loaded),
              Outcome::refused(Reason::ReadFailed, vistarel::msg::kCannotRead));
    // A failed load leaves the drawing from the earlier load in place.
    EXPECT_EQ(bytesOf(loaded), std::vector<uint8_t>(onDisk.begin(), onDisk.end()));
    // Loading left nothing selected, so after this merge only the six added objects are, and the
    // selected-only save below writes a count of 6.
    ASSERT_EQ(mergeVmgFile(path, loaded), Outcome::done());
    EXPECT_EQ(loaded.objectCount(), 12);
    ASSERT_EQ(saveSelectedVmgFile(dir.file("sel.vmg"), loaded), Outcome::done());
    ASSERT_TRUE(vistarel::common::readWholeFile(dir.file("sel.vmg"), onDisk));
    EXPECT_EQ(getLE16(onDisk.data()), 6);
}

TEST(VmgMerge, ObjectsFromTheClipboardKeepTheirGroups) {
    Drawing d = sampleDrawing();
    std::vector<VectorObject> pasted(d.objects.begin() + 1, d.objects.begin() + 4);
    // With false as the last argument the group numbers are not changed, so the pasted members
    // stay in group 2 together with their originals.
    ASSERT_EQ(mergeObjects(d, pasted, false), Outcome::done());
    ASSERT_EQ(d.objectCount(), 9);
    for (int i = 6; i < 9; ++i) {
        const auto& o = d.objects[static_cast<size_t>(i)];
        EXPECT_EQ(o.group, 2);
        EXPECT_EQ(o.selected, 1);
        EXPECT_EQ(o.prevLink, -1);
        EXPECT_EQ(o.nextLink, -1);
        EXPECT_EQ(o.filled, 0);
    }
    // The two objects selected before stay selected beside the three pasted ones.
    EXPECT_EQ(d.selectedCount, 5);
}

TEST(VmgMerge, StoredObjectsKeepTheirContoursAtTheirNewPositions) {
    Drawing d = sampleDrawing();
    const Drawing stored = sampleDrawing();
    // Unlike a merge, this keeps contours: each link moves up by the six objects already present,
    // so the chain 1-2-3 becomes 7-8-9.
    ASSERT_EQ(appendStoredObjects(d, stored.objects), Outcome::done());
    ASSERT_EQ(d.objectCount(), 12);
    EXPECT_EQ(d.objects[7].prevLink, -1);
    EXPECT_EQ(d.objects[7].nextLink, 8);
    EXPECT_EQ(d.objects[8].prevLink, 7);
    EXPECT_EQ(d.objects[9].prevLink, 8);
    EXPECT_EQ(d.objects[7].filled, 1);
    // Its source, the free-form curve, was selected; the appended copy is not, and the count stays
    // at 2.
    EXPECT_EQ(d.objects[10].selected, 0);
    EXPECT_EQ(d.selectedCount, 2);
    // The combined table passes the check unchanged.
    auto copy = d.objects;
    EXPECT_EQ(validateObjects(copy).brokenLinks, 0);

    std::vector<VectorObject> bad = stored.objects;
    // One bad object refuses the whole batch, so none of the five good ones is appended.
    bad[1].pointCount = 30;
    EXPECT_EQ(appendStoredObjects(d, bad), Outcome::refused(Reason::CorruptData));
    EXPECT_EQ(d.objectCount(), 12);
    d.objects.resize(1995);  // six more would make 2001
    EXPECT_EQ(appendStoredObjects(d, stored.objects), Outcome::refused(Reason::TooLarge));
    EXPECT_EQ(d.objectCount(), 1995);
}
