// The numbers of TIFF that our reader and writer use: header, tags, field types and the
// values of the fields we interpret. Compressions are TiffCompression (registry.h).
#pragma once

#include <cstdint>

#include "core/formats/registry.h"

namespace vistarel::formats::tiff {

// Header: byte order mark, then the version.
inline constexpr uint16_t kLittleEndian = 0x4949;  // "II"
inline constexpr uint16_t kBigEndian = 0x4D4D;     // "MM"
inline constexpr uint16_t kVersion = 42;
inline constexpr uint16_t kBigTiffVersion = 43;  // 64-bit offsets: not read
inline constexpr uint32_t kHeaderSize = 8;
inline constexpr uint32_t kEntrySize = 12;  // tag, type, count, value field

// Tags.
inline constexpr uint16_t kTagNewSubfileType = 254;
inline constexpr uint16_t kTagSubfileType = 255;
inline constexpr uint16_t kTagImageWidth = 256;
inline constexpr uint16_t kTagImageLength = 257;
inline constexpr uint16_t kTagBitsPerSample = 258;
inline constexpr uint16_t kTagCompression = 259;
inline constexpr uint16_t kTagPhotometric = 262;
inline constexpr uint16_t kTagCellWidth = 264;
inline constexpr uint16_t kTagCellLength = 265;
inline constexpr uint16_t kTagFillOrder = 266;
inline constexpr uint16_t kTagStripOffsets = 273;
inline constexpr uint16_t kTagOrientation = 274;
inline constexpr uint16_t kTagSamplesPerPixel = 277;
inline constexpr uint16_t kTagRowsPerStrip = 278;
inline constexpr uint16_t kTagStripByteCounts = 279;
inline constexpr uint16_t kTagXResolution = 282;
inline constexpr uint16_t kTagYResolution = 283;
inline constexpr uint16_t kTagPlanarConfiguration = 284;
inline constexpr uint16_t kTagResolutionUnit = 296;
inline constexpr uint16_t kTagSoftware = 305;
inline constexpr uint16_t kTagPredictor = 317;
inline constexpr uint16_t kTagColorMap = 320;
inline constexpr uint16_t kTagTileOffsets = 324;  // tiled files: not read
// Our private tag: the drawing's object records. Typed SHORT, its count is the number of
// 208-byte records and its value always their offset.
inline constexpr uint16_t kTagDrawingObjects = 32700;

// Field types.
inline constexpr uint16_t kTypeByte = 1;
inline constexpr uint16_t kTypeAscii = 2;
inline constexpr uint16_t kTypeShort = 3;
inline constexpr uint16_t kTypeLong = 4;
inline constexpr uint16_t kTypeRational = 5;
inline constexpr uint16_t kTypeSByte = 6;
inline constexpr uint16_t kTypeUndefined = 7;
inline constexpr uint16_t kTypeSShort = 8;
inline constexpr uint16_t kTypeSLong = 9;
inline constexpr uint16_t kTypeSRational = 10;
inline constexpr uint16_t kTypeFloat = 11;
inline constexpr uint16_t kTypeDouble = 12;

// PhotometricInterpretation.
inline constexpr uint16_t kPhotometricWhiteIsZero = 0;
inline constexpr uint16_t kPhotometricBlackIsZero = 1;
inline constexpr uint16_t kPhotometricRgb = 2;
inline constexpr uint16_t kPhotometricPalette = 3;

// PlanarConfiguration: samples of a pixel side by side (the only one we read).
inline constexpr uint16_t kPlanarContiguous = 1;

// Predictor.
inline constexpr uint16_t kPredictorNone = 1;
inline constexpr uint16_t kPredictorHorizontal = 2;

// ResolutionUnit.
inline constexpr uint16_t kUnitNone = 1;
inline constexpr uint16_t kUnitInch = 2;
inline constexpr uint16_t kUnitCentimetre = 3;

// The compression field's value.
constexpr uint16_t code(TiffCompression c) { return static_cast<uint16_t>(c); }

}  // namespace vistarel::formats::tiff
