/*
 * Looks up readers and writers by upper-case dotted extension, and checks that GIF, PCX, IMG and
 * MAC have a reader but no writer.
 */
#include "core/formats/registry.h"

#include <gtest/gtest.h>

using namespace vistarel::formats;

TEST(Registry, OpenAndSaveFlowsFindTheseFormats) {
    for (const char* ext : {".GIF", ".BMP", ".VID", ".PGM", ".PPM", ".PCX", ".IMG", ".MAC", ".PNG"})
        EXPECT_NE(findReader(ext), nullptr) << ext;
    for (const char* ext : {".BMP", ".VID", ".PNG"}) EXPECT_NE(findWriter(ext), nullptr) << ext;
    for (const char* ext : {".GIF", ".PCX", ".IMG", ".MAC"})
        EXPECT_EQ(findWriter(ext), nullptr) << ext;
}
