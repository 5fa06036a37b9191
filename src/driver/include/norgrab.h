/* NORGRAB: frame-grabber driver library.
 *
 * One uniform handle (DEV_T) per opened board. Every operation is called through the handle's
 * slot table with the handle as first argument; errors land in the handle's ErrorCode, which keeps
 * the first error until the caller writes 0 to it.
 *
 *     uint16_t err = 0;
 *     DEV_T* dev = _qxOpenDevice("vcapini.ini", 0, 0, &err, _vcapLibInit);
 *     dev->SelVideoMode(dev, 3);
 *     dev->SingleSnap(dev, 1);
 *     dev->ReadRow(dev, 3, 0, y, 768, 1, row);
 *     _qxCloseDevice(dev);
 *
 * The records are in-memory records of this library, not a byte format: their field order is
 * kept, their sizes follow the platform's pointers.
 */
#ifndef NORGRAB_H
#define NORGRAB_H

#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32)
#define NORGRAB_API __declspec(dllexport)
#else
#define NORGRAB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes (ErrorCode of a handle, and the code returned by _qxOpenDevice). */
enum {
    QXERR_NONE = 0,
    QXERR_NO_MEMORY = 1,       /* handle, shared record or board record */
    QXERR_FILE_CREATE = 2,     /* image file cannot be created */
    QXERR_FILE_WRITE = 4,      /* image file write failed */
    QXERR_FILE_OPEN = 5,       /* image file cannot be opened */
    QXERR_FILE_READ = 6,       /* image file read failed or too short */
    QXERR_CONFIG_OPEN = 10,    /* configuration file cannot be opened */
    QXERR_NO_IOADDR = 13,      /* configuration file has no IOADDR line */
    QXERR_PARAMETER = 20,      /* no configuration path; unknown video mode; null handle */
    QXERR_IOADDR_RANGE = 21,   /* IOADDR outside 0x200 ... 0x3FF */
    QXERR_LUT_NUMBER = 23,     /* look-up table number or size not supported */
    QXERR_NOT_QXIFF = 24,      /* image file has no QXIFF header */
    QXERR_NO_PORT_ACCESS = 34, /* raw ports asked for, but the process may not use them */
    QXERR_NOT_AVAILABLE = 50,  /* operation not available on this board */
    QXERR_I2C = 51,            /* I2C transfer to the video decoder failed */
    QXERR_TIMEOUT = 100,       /* the board did not signal in time */
    QXERR_AOI_CLIPPED = 1000   /* area of interest clipped to the board memory */
};

/* Video modes of the capture board (SelVideoMode). */
enum {
    VCAP_MODE_DETECT = 0,
    VCAP_MODE_GREY50 = 1,
    VCAP_MODE_GREY60 = 2,
    VCAP_MODE_COMPOSITE50 = 3,
    VCAP_MODE_COMPOSITE60 = 4,
    VCAP_MODE_BYPASS = 5,
    VCAP_MODE_SVIDEO = 6,
    VCAP_MODE_COMMON_ONLY = 0x4000,
    VCAP_MODE_PREVIOUS = 0x4001
};

/* Pixel modes of the capture board's ReadPixel/WritePixel/ReadRow. */
enum {
    VCAP_PIX_CHROMA = 0,  /* chroma byte (U on even, V on odd pixels) */
    VCAP_PIX_LUMA = 1,    /* luminance byte */
    VCAP_PIX_LOW = 2,     /* low byte of the pixel word (writes: the whole word) */
    VCAP_PIX_HIGH = 3,    /* high byte of the pixel word (luminance) */
    VCAP_PIX_RGB332 = 4,  /* rows only: pixel pairs as 3-3-2 colour bytes */
    VCAP_PIX_RGB332B = 5, /* rows only: the same */
    VCAP_PIX_WORD = 8     /* the raw 16-bit pixel word */
};

typedef struct DEV_T DEV_T;
typedef struct GLOB_T GLOB_T;

typedef struct LUT_T {
    uint16_t Size;       /* entry count */
    uint16_t Resolution; /* output range */
    uint16_t* LUTPtr;
} LUT_T;

/* One pixel position of a pixel array. */
typedef struct VECT_T {
    int16_t x;
    int16_t y;
} VECT_T;

/* Board information record (GetInfo). Texts are NUL-terminated when they fit. */
typedef struct INFO_T {
    uint16_t CheckSum;
    uint16_t StructSize;
    char SerialNumber[16];
    char Revision[10];
    char BoardType[20];
    uint16_t DispMem;
    uint16_t SysMem;
    uint16_t AqrMem;
    uint16_t Color;
    char DriverName[10];
    char DriverRevision[15];
} INFO_T;

enum { QX_INFO_SIZE = 83 /* bytes of the board's information block */ };

/* Slot signatures. Every slot has exactly one of these types; the null function exists once per
 * type, so no call ever goes through a mismatched pointer. */
typedef int16_t (*QxBoardFn)(DEV_T* dev);
typedef uint16_t (*QxSelectFn)(DEV_T* dev, uint16_t value);
typedef int16_t (*QxLutFn)(DEV_T* dev, int16_t table);
typedef int16_t (*QxLutBinFn)(DEV_T* dev, int16_t table, int16_t threshold);
typedef int16_t (*QxLutRampFn)(DEV_T* dev, int16_t table, int16_t x1, int16_t y1, int16_t x2,
                               int16_t y2);
typedef int16_t (*QxLutWriteEntriesFn)(DEV_T* dev, int16_t table, int16_t start, int16_t count,
                                       const uint16_t* entries);
typedef int16_t (*QxLutReadEntriesFn)(DEV_T* dev, int16_t table, int16_t start, int16_t count,
                                      uint16_t* entries);
typedef void (*QxAoiFn)(DEV_T* dev, int x, int y, int width, int height);
typedef uint16_t (*QxReadPixelFn)(DEV_T* dev, uint16_t mode, int x, int y);
typedef void (*QxWritePixelFn)(DEV_T* dev, uint16_t mode, int x, int y, uint16_t value);
typedef int (*QxReadArrayFn)(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                             uint8_t* dst);
typedef int (*QxWriteArrayFn)(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                              const uint8_t* src);
/* Rows and columns; dst receives bytes, or 16-bit words in mode 8 of the capture board's ReadRow.
 */
typedef int (*QxReadRowFn)(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, void* dst);
typedef int (*QxWriteRowFn)(DEV_T* dev, uint16_t mode, int x, int y, int count, int step,
                            const void* src);
typedef int (*QxReadLineFn)(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step,
                            uint8_t* dst);
typedef int (*QxWriteLineFn)(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step,
                             const uint8_t* src);
typedef int (*QxReadBlockFn)(DEV_T* dev, uint16_t mode, int x, int y, int width, int height,
                             int step, uint8_t* dst);
typedef int (*QxWriteBlockFn)(DEV_T* dev, uint16_t mode, int x, int y, int width, int height,
                              int step, const uint8_t* src);
typedef int (*QxFileFn)(DEV_T* dev, uint16_t mode, int x, int y, int width, int height,
                        const char* path, int header);
typedef uint8_t* (*QxGetRowAdrFn)(DEV_T* dev, uint16_t mode, int y);
typedef int (*QxReleaseRowAdrFn)(DEV_T* dev, uint16_t mode, int y, uint8_t* address);
typedef int (*QxCopyDevFn)(DEV_T* dev, DEV_T* dst);
typedef uint16_t (*QxReadRegFn)(DEV_T* dev, uint16_t port);
typedef uint16_t (*QxWriteRegFn)(DEV_T* dev, uint16_t port, uint16_t value);
typedef int (*QxReadEepromFn)(DEV_T* dev, uint16_t address, uint16_t count, uint8_t* dst);
typedef int (*QxWriteEepromFn)(DEV_T* dev, uint16_t address, uint16_t count, const uint8_t* src);
typedef uint16_t (*QxReadDigIoFn)(DEV_T* dev);
typedef void (*QxGetInfoFn)(DEV_T* dev, INFO_T* info);

/* Board initialisation handed to _qxOpenDevice: reads the open configuration file, sets up the
 * board and installs its slots; returns the handle's ErrorCode. */
typedef uint16_t (*QxBoardInitFn)(DEV_T* dev, FILE* config, uint16_t param1, uint16_t param2);

struct GLOB_T {
    uint8_t StructVersion;
    uint8_t DevType;
    const char* DevName;
    uint16_t XSize, YSize; /* board memory in pixels */
    uint16_t XVisi, YVisi; /* visible size of the current video mode */
    uint16_t LockPage;
    uint16_t ColorOffset;
    uint16_t LineOffset;
    uint16_t RowMode;
    uint16_t VideoMode;
    uint16_t DisplaySource;
    int16_t OverlayActive;
    uint16_t Input;
    uint16_t InputClk, ExtTrig, Intr, OutputSyncPol, OutputSyncLine, ColorMode;
    int16_t InstCount; /* open handles on this record */
    void* LineAdrTbl;
    void* PrivateData; /* the board's own record */
    LUT_T LUT[16];
};

struct DEV_T {
    GLOB_T* Glob;
    uint16_t IOAddress;
    uint32_t MemAddress;
    uint32_t PhysAddress;
    void* SegMemAddress;
    uint16_t NoTest;
    uint16_t AHInc;
    uint16_t Selectors;
    uint8_t free[40];
    uint16_t XAOILeft, YAOIUpper;
    uint16_t XAOISize, YAOISize;
    uint16_t XSnapStart, YSnapStart;
    uint16_t ErrorCode;

    QxBoardFn First;
    QxBoardFn CloseBoard;
    QxSelectFn SelInput;
    QxSelectFn SelOverlay;
    QxSelectFn SelVideoMode;
    QxSelectFn SelDisplaySource;
    QxSelectFn SelColorMode;
    QxSelectFn SelSnapStart;
    QxSelectFn SelInputLUT;
    QxSelectFn SelInputClk;
    QxSelectFn SelExtTrig;
    QxSelectFn SelIntr;
    QxSelectFn SelOutputSyncPol;
    QxSelectFn SelOutputSyncLine;
    QxBoardFn Func1;
    QxBoardFn Func2;
    QxSelectFn MultipleSnap;
    QxSelectFn SingleSnap;
    QxBoardFn ContinousSnap;
    QxBoardFn StopContinousSnap;
    QxLutFn WriteLUTLin;
    QxLutFn WriteLUTLinInv;
    QxLutBinFn WriteLUTBin;
    QxLutBinFn WriteLUTBinInv;
    QxLutRampFn WriteLUTRamp;
    QxLutFn WriteLUT332;
    QxLutFn WriteLUTEGACol;
    QxLutFn WriteLUTVGACol;
    QxLutWriteEntriesFn WriteLUTEntrys;
    QxLutReadEntriesFn ReadLUTEntrys;
    QxAoiFn SetAOI;
    QxReadPixelFn ReadPixel;
    QxWritePixelFn WritePixel;
    QxReadArrayFn ReadPixelArray;
    QxWriteArrayFn WritePixelArray;
    QxReadRowFn ReadRow;
    QxWriteRowFn WriteRow;
    QxReadRowFn ReadCol;
    QxWriteRowFn WriteCol;
    QxReadLineFn ReadLine;
    QxWriteLineFn WriteLine;
    QxReadBlockFn ReadBlock;
    QxWriteBlockFn WriteBlock;
    QxFileFn LoadFromFile;
    QxFileFn SaveToFile;
    QxGetRowAdrFn GetRowAdr;
    QxReleaseRowAdrFn ReleaseRowAdr;
    QxCopyDevFn CopyDev;
    QxBoardFn Func4, Func5, Func6, Func7, Func8, Func9;
    QxReadRegFn ReadRegisterWord;
    QxWriteRegFn WriteRegisterWord;
    QxReadEepromFn ReadEEPROM;
    QxWriteEepromFn WriteEEPROM;
    QxReadDigIoFn ReadDigIO;
    QxSelectFn WriteDigIO;
    QxGetInfoFn GetInfo;
    QxBoardFn Func24, Func25, Func26, Func27, Func28, Func29;
    QxBoardFn Func34, Func35, Func36, Func37, Func38, Func39;
    QxBoardFn Last;
};

/* Exports (ordinals 1 to 5 of the original module). */
NORGRAB_API uint16_t _vcapLibInit(DEV_T* dev, FILE* config, uint16_t param1, uint16_t param2);
NORGRAB_API DEV_T* _qxOpenDevice(const char* configPath, uint16_t param1, uint16_t param2,
                                 uint16_t* errorCode, QxBoardInitFn boardInit);
NORGRAB_API uint16_t _qxCloseDevice(DEV_T* dev);
NORGRAB_API DEV_T* _qxDuplicateDeviceHandle(DEV_T* dev);
NORGRAB_API int WEP(int exitType);

/* Port access of the capture board behind a handle (port = IOAddress + offset), for readers
 * that stream the data port themselves: the live view reads luminance bytes with one string read.
 * Without a board behind the handle a read gives 0xFF bytes, like an empty bus. */
NORGRAB_API uint8_t vcapReadPortByte(DEV_T* dev, uint16_t port);
NORGRAB_API void vcapReadPortString(DEV_T* dev, uint16_t port, uint8_t* dst, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif /* NORGRAB_H */
