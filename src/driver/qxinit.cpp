// Handle life cycle: open, duplicate, close, and the default slot table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "file_read.h"
#include "norgrab.h"
#include "qx_internal.h"

namespace norgrab {

void* wcalloc(size_t count, size_t size) { return std::calloc(count, size); }
void wfree(void* block) { std::free(block); }

namespace {

// The null function, once per slot signature: it reads only the handle, records "not available"
// and returns 0, so that no call goes through a pointer of the wrong type.
void notAvailable(DEV_T* dev) { qxSetError(dev, QXERR_NOT_AVAILABLE); }

// The comma runs the void call first and then yields 0 as the result. The other arguments are
// unnamed and never looked at, so their values do not matter here.
int16_t nullBoard(DEV_T* dev) { return notAvailable(dev), 0; }
uint16_t nullSelect(DEV_T* dev, uint16_t) { return notAvailable(dev), 0; }
int16_t nullLutWriteEntries(DEV_T* dev, int16_t, int16_t, int16_t, const uint16_t*) {
    return notAvailable(dev), 0;
}
// The caller's entry buffer is left untouched, so after this call it still holds whatever was in
// it before.
int16_t nullLutReadEntries(DEV_T* dev, int16_t, int16_t, int16_t, uint16_t*) {
    return notAvailable(dev), 0;
}
uint16_t nullReadPixel(DEV_T* dev, uint16_t, int, int) { return notAvailable(dev), 0; }
void nullWritePixel(DEV_T* dev, uint16_t, int, int, uint16_t) { notAvailable(dev); }
uint16_t nullReadReg(DEV_T* dev, uint16_t) { return notAvailable(dev), 0; }
uint16_t nullWriteReg(DEV_T* dev, uint16_t, uint16_t) { return notAvailable(dev), 0; }
// The 0 counts as "no bytes read": memGetInfo compares it with QX_INFO_SIZE and then leaves the
// board fields of its result empty.
int nullReadEeprom(DEV_T* dev, uint16_t, uint16_t, uint8_t*) { return notAvailable(dev), 0; }
int nullWriteEeprom(DEV_T* dev, uint16_t, uint16_t, const uint8_t*) { return notAvailable(dev), 0; }
uint16_t nullReadDigIo(DEV_T* dev) { return notAvailable(dev), 0; }

}  // namespace

// Fills the table in two passes: refusing functions for what depends on the hardware, then working
// generic ones. A slot without a line here would stay the null pointer left by wcalloc, so a new
// slot needs its default in this function.
void SetupDefFunc(DEV_T* dev) {
    // Every slot from First to Func39 starts as the null function of its type.
    dev->First = nullBoard;
    // _qxCloseDevice calls this slot without a null test, also when board set-up stopped early, so
    // it must be callable from the start.
    dev->CloseBoard = nullBoard;
    // The list holds addresses of slots that share one signature, so a slot of another type put
    // here does not compile.
    for (QxSelectFn* s :
         {&dev->SelInput, &dev->SelOverlay, &dev->SelVideoMode, &dev->SelDisplaySource,
          &dev->SelColorMode, &dev->SelSnapStart, &dev->SelInputLUT, &dev->SelInputClk,
          &dev->SelExtTrig, &dev->SelIntr, &dev->SelOutputSyncPol, &dev->SelOutputSyncLine,
          &dev->MultipleSnap, &dev->SingleSnap, &dev->WriteDigIO})
        *s = nullSelect;
    for (QxBoardFn* s : {&dev->Func1,  &dev->Func2,  &dev->ContinousSnap, &dev->StopContinousSnap,
                         &dev->Func4,  &dev->Func5,  &dev->Func6,         &dev->Func7,
                         &dev->Func8,  &dev->Func9,  &dev->Func24,        &dev->Func25,
                         &dev->Func26, &dev->Func27, &dev->Func28,        &dev->Func29,
                         &dev->Func34, &dev->Func35, &dev->Func36,        &dev->Func37,
                         &dev->Func38, &dev->Func39})
        *s = nullBoard;
    dev->WriteLUTEntrys = nullLutWriteEntries;
    dev->ReadLUTEntrys = nullLutReadEntries;
    dev->ReadPixel = nullReadPixel;
    dev->WritePixel = nullWritePixel;
    dev->ReadRegisterWord = nullReadReg;
    dev->WriteRegisterWord = nullWriteReg;
    dev->ReadEEPROM = nullReadEeprom;
    dev->WriteEEPROM = nullWriteEeprom;
    dev->ReadDigIO = nullReadDigIo;

    // Generic implementations that work on any board through its pixel slots.
    dev->WriteLUTLin = lutWriteLUTLin;
    dev->WriteLUTLinInv = lutWriteLUTLinInv;
    dev->WriteLUTBin = lutWriteLUTBin;
    dev->WriteLUTBinInv = lutWriteLUTBinInv;
    dev->WriteLUTRamp = lutWriteLUTRamp;
    dev->WriteLUT332 = lutWriteLUT332;
    dev->WriteLUTEGACol = lutWriteLUTEGACol;
    dev->WriteLUTVGACol = lutWriteLUTVGACol;
    dev->SetAOI = memSetAOI;
    // The services call each other through the slots: WriteBlock uses WriteRow, which uses
    // WritePixelArray, which uses WritePixel. A board that replaces one of them changes every
    // service above it as well.
    dev->ReadPixelArray = memReadPixelArray;
    dev->WritePixelArray = memWritePixelArray;
    dev->ReadRow = memReadRow;
    dev->WriteRow = memWriteRow;
    dev->ReadCol = memReadCol;
    dev->WriteCol = memWriteCol;
    dev->ReadLine = memReadLine;
    dev->WriteLine = memWriteLine;
    dev->ReadBlock = memReadBlock;
    dev->WriteBlock = memWriteBlock;
    dev->LoadFromFile = memLoadFromFile;
    dev->SaveToFile = memSaveToFile;
    dev->GetRowAdr = memGetRowAdr;
    dev->ReleaseRowAdr = memReleaseRowAdr;
    dev->CopyDev = memCopyDev;
    dev->GetInfo = memGetInfo;
}

}  // namespace norgrab

using namespace norgrab;

extern "C" {

// Builds a handle in a fixed order: configuration file, memory, default slots, board set-up. A
// null return means that one of the first two failed; an error from boardInit still returns a
// handle, which the caller has to close.
NORGRAB_API DEV_T* _qxOpenDevice(const char* configPath, uint16_t param1, uint16_t param2,
                                 uint16_t* errorCode, QxBoardInitFn boardInit) {
    auto report = [errorCode](uint16_t code) {
        if (errorCode) *errorCode = code;
    };
    if (!configPath) {
        report(QXERR_PARAMETER);
        return nullptr;
    }
    std::FILE* file = openRegularFile(configPath);
    if (!file) {
        report(QXERR_CONFIG_OPEN);
        return nullptr;
    }
    auto* dev = static_cast<DEV_T*>(wcalloc(1, sizeof(DEV_T)));
    auto* glob = dev ? static_cast<GLOB_T*>(wcalloc(1, sizeof(GLOB_T))) : nullptr;
    // glob is only asked for once dev exists, so dev is the one block that may need freeing here,
    // and freeing null does nothing.
    if (!dev || !glob) {
        wfree(dev);
        std::fclose(file);
        report(QXERR_NO_MEMORY);
        return nullptr;
    }
    dev->Glob = glob;
    // Counted here rather than in the board's settings, which a configuration error skips:
    // closing such a handle must still release everything.
    glob->InstCount = 1;
    SetupDefFunc(dev);
    // Runs after SetupDefFunc so that the board's functions replace the defaults and not the other
    // way round. The file is closed right after, so boardInit must finish reading it before it
    // returns.
    if (boardInit) boardInit(dev, file, param1, param2);
    report(dev->ErrorCode);
    std::fclose(file);
    return dev;
}

// The copy gets its own area of interest, slots and ErrorCode, including an error already recorded
// in the original, but shares the GLOB_T block.
NORGRAB_API DEV_T* _qxDuplicateDeviceHandle(DEV_T* dev) {
    if (!dev) return nullptr;
    auto* copy = static_cast<DEV_T*>(wcalloc(1, sizeof(DEV_T)));
    if (!copy) {
        qxSetError(dev, QXERR_NO_MEMORY);
        return nullptr;
    }
    std::memcpy(copy, dev, sizeof(DEV_T));
    // The count keeps the shared block alive: after open it is 1, after one duplicate 2, and
    // closing either handle brings it back to 1.
    if (dev->Glob) ++dev->Glob->InstCount;
    return copy;
}

NORGRAB_API uint16_t _qxCloseDevice(DEV_T* dev) {
    if (!dev) return QXERR_PARAMETER;
    if (GLOB_T* glob = dev->Glob) {
        if (--glob->InstCount <= 0) {
            // Only the last handle shuts the board down, and it does so before glob is freed,
            // because CloseBoard is given a handle that still points to it.
            dev->CloseBoard(dev);
            wfree(glob);
        }
    }
    // The handle's own block goes on every close, whether or not other handles still share the
    // board.
    wfree(dev);
    return 0;
}

NORGRAB_API int WEP(int) { return 1; }

}  // extern "C"
