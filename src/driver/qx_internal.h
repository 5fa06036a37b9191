// Internal declarations shared by the driver's modules (not exported).
#pragma once

#include "norgrab.h"

namespace norgrab {

// Keeps the first error: ErrorCode is written only while it is 0.
inline void qxSetError(DEV_T* dev, uint16_t code) {
    // A null handle is ignored. Later codes are dropped: if memSetAOI has clipped and a file then
    // fails to open, ErrorCode still holds QXERR_AOI_CLIPPED.
    if (dev && dev->ErrorCode == 0) dev->ErrorCode = code;
}

// Overwrites the slots it sets, so it has to run before a board puts in its own functions.
void SetupDefFunc(DEV_T* dev);
// The block comes back zeroed, and a new handle relies on that: ErrorCode 0 means that no error
// has been recorded yet.
void* wcalloc(size_t count, size_t size);
void wfree(void* block);

// Generic image memory services.
void memSetAOI(DEV_T* dev, int x, int y, int width, int height);
// In the array, row, column and line services the i-th pixel moved sits at byte i * step of the
// buffer. Step 0 uses the first byte for all of them; a negative step moves nothing.
int memReadPixelArray(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                      uint8_t* dst);
int memWritePixelArray(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                       const uint8_t* src);
int memReadRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, void* dst);
int memWriteRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, const void* src);
int memReadCol(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, void* dst);
int memWriteCol(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, const void* src);
int memReadLine(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step, uint8_t* dst);
int memWriteLine(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step,
                 const uint8_t* src);
int memReadBlock(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, int step,
                 uint8_t* dst);
int memWriteBlock(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, int step,
                  const uint8_t* src);
// Both file services return 0 on success and on failure alike. Only ErrorCode tells the two apart,
// and it may still hold an earlier error.
int memLoadFromFile(DEV_T* dev, uint16_t mode, int x, int y, int width, int height,
                    const char* path, int header);
int memSaveToFile(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, const char* path,
                  int header);
// This pair only refuses. A board that sets RowMode 1 has to supply its own, because row transfers
// then go through those slots.
uint8_t* memGetRowAdr(DEV_T* dev, uint16_t mode, int y);
int memReleaseRowAdr(DEV_T* dev, uint16_t mode, int y, uint8_t* address);
int memCopyDev(DEV_T* dev, DEV_T* dst);
void memGetInfo(DEV_T* dev, INFO_T* info);

// Generic look-up-table services.
int16_t lutWriteLUTLin(DEV_T* dev, int16_t table);
int16_t lutWriteLUTLinInv(DEV_T* dev, int16_t table);
int16_t lutWriteLUTBin(DEV_T* dev, int16_t table, int16_t threshold);
int16_t lutWriteLUTBinInv(DEV_T* dev, int16_t table, int16_t threshold);
int16_t lutWriteLUTRamp(DEV_T* dev, int16_t table, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t lutWriteLUT332(DEV_T* dev, int16_t table);
int16_t lutWriteLUTEGACol(DEV_T* dev, int16_t table);
int16_t lutWriteLUTVGACol(DEV_T* dev, int16_t table);

}  // namespace norgrab
