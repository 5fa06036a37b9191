// VMG drawing files: a signed 16-bit object count followed by that many 208-byte object
// records, little-endian, exactly as they lie in the table. No signature, no trailer.
//
// The codec works on byte buffers; the *File functions below add the file system for the
// menu commands and the batch tool. A file is decoded and checked completely into a local
// table before anything of the drawing changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::vector {

inline constexpr size_t kVmgHeaderSize = 2;

// Decodes and checks a whole file into objects (selected flags cleared, links and groups as
// stored, broken contours split). False for a count outside 0..2000, a file shorter than the
// count says, or records the validator refuses; objects is then left empty.
bool decodeVmg(std::span<const uint8_t> file, std::vector<VectorObject>& objects);

// "Grafik öffnen": replaces the drawing's objects with the file's. On failure the drawing is
// left exactly as it was.
bool readVmg(std::span<const uint8_t> file, Drawing& drawing);

// "Grafik speichern": the whole table, each record written with selected = 0.
bool writeVmg(const Drawing& drawing, std::vector<uint8_t>& out);

// "Zuladen": appends the file's objects, selected. Group numbers of the file that the
// drawing already uses are moved above the drawing's highest group; links are broken (a
// merged contour falls apart into unfilled objects). False, with nothing changed, when the
// file cannot be read or its objects would not fit into the table.
bool mergeVmg(std::span<const uint8_t> file, Drawing& drawing);

// Appends objects from outside (a VMG file, the clipboard) as a selected block: links are
// broken, groups renumbered as above when renumberGroups is set, and the records checked.
// False, with nothing changed, when they would not fit or a record is unusable.
bool mergeObjects(Drawing& drawing, std::vector<VectorObject> objects, bool renumberGroups);

// Appends objects stored with a picture (TIFF, picture-part files) keeping their contours:
// they are checked as one table of their own (links are positions among them), then their
// links are moved to the positions the objects take in the drawing. selected is cleared.
// False, with nothing changed, when they would not fit or a record is unusable.
bool appendStoredObjects(Drawing& drawing, std::vector<VectorObject> objects);

// "Markiertes speichern": the selected objects only, each with selected = 0 and both links
// -1 (contours become separate objects; groups are kept).
bool writeSelectedVmg(const Drawing& drawing, std::vector<uint8_t>& out);

// The new group numbers of merged objects: table[i] is what fileGroups[i] becomes.
// A positive number up to the drawing's highest group g becomes number + g, other numbers
// stay. Where that would pass 32767 or fuse two of the file's groups into one, the group
// gets the smallest number no other group of the drawing or the file uses.
std::vector<int16_t> renumberMergedGroups(const Drawing& drawing,
                                          const std::vector<int16_t>& fileGroups);

// File-system forms for the commands and the batch tool. Saving goes through a temporary
// file and a rename, so a failed save keeps the old file; only a complete save clears
// drawingModified.
bool loadVmgFile(const std::string& path, Drawing& drawing);
bool mergeVmgFile(const std::string& path, Drawing& drawing);
bool saveVmgFile(const std::string& path, Drawing& drawing);
bool saveSelectedVmgFile(const std::string& path, const Drawing& drawing);

}  // namespace vistarel::vector
