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

#include "core/common/outcome.h"
#include "core/vector/vector_object.h"

namespace vistarel::vector {

inline constexpr size_t kVmgHeaderSize = 2;

// Decodes and checks a whole file into objects (selected flags cleared, links and groups as
// stored, broken contours split). Refused, with the "cannot read" text, for a negative count
// (CorruptData) or one above 2000 (TooLarge), a file shorter than the count says
// (Truncated), or records the validator refuses (CorruptData); objects is then left empty.
common::Outcome decodeVmg(std::span<const uint8_t> file, std::vector<VectorObject>& objects);

// "Grafik öffnen": replaces the drawing's objects with the file's. Anything but done leaves
// the drawing exactly as it was.
common::Outcome readVmg(std::span<const uint8_t> file, Drawing& drawing);

// "Grafik speichern": the whole table, each record written with selected = 0.
bool writeVmg(const Drawing& drawing, std::vector<uint8_t>& out);

// "Zuladen": appends the file's objects, selected. Group numbers of the file that the
// drawing already uses are moved above the drawing's highest group; links are broken (a
// merged contour falls apart into unfilled objects). Refused, with nothing changed, when the
// file cannot be read (as decodeVmg) or its objects would not fit into the table (TooLarge,
// without a text: the program skips such a file silently).
common::Outcome mergeVmg(std::span<const uint8_t> file, Drawing& drawing);

// Appends objects from outside (a VMG file, the clipboard) as a selected block: links are
// broken, groups renumbered as above when renumberGroups is set, and the records checked.
// Refused without a text, with nothing changed, when they would not fit (TooLarge) or a
// record is unusable (CorruptData).
common::Outcome mergeObjects(Drawing& drawing, std::vector<VectorObject> objects,
                             bool renumberGroups);

// Appends objects stored with a picture (TIFF, picture-part files) keeping their contours:
// they are checked as one table of their own (links are positions among them), then their
// links are moved to the positions the objects take in the drawing. selected is cleared.
// Refused without a text, with nothing changed, when they would not fit (TooLarge) or a
// record is unusable (CorruptData).
common::Outcome appendStoredObjects(Drawing& drawing, std::vector<VectorObject> objects);

// "Markiertes speichern": the selected objects only, each with selected = 0 and both links
// -1 (contours become separate objects; groups are kept).
bool writeSelectedVmg(const Drawing& drawing, std::vector<uint8_t>& out);

// The new group numbers of merged objects: table[i] is what fileGroups[i] becomes.
// A positive number up to the drawing's highest group g becomes number + g, other numbers
// stay. Where that would pass 32767 or fuse two of the file's groups into one, the group
// gets the smallest number no other group of the drawing or the file uses.
std::vector<int16_t> renumberMergedGroups(const Drawing& drawing,
                                          const std::vector<int16_t>& fileGroups);

// File-system forms for the commands and the batch tool (ReadFailed when the file cannot be
// read). Saving goes through a temporary file and a rename, so a failed save keeps the old
// file (WriteFailed, with the "save failed" text); only a complete save clears
// drawingModified.
common::Outcome loadVmgFile(const std::string& path, Drawing& drawing);
common::Outcome mergeVmgFile(const std::string& path, Drawing& drawing);
common::Outcome saveVmgFile(const std::string& path, Drawing& drawing);
common::Outcome saveSelectedVmgFile(const std::string& path, const Drawing& drawing);

}  // namespace vistarel::vector
