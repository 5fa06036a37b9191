// The "VCAP" capture board: an ISA board with a 1024 x 512 memory of 16-bit pixels (luminance in
// the high byte, chroma in the low byte: U on even, V on odd pixels), grab logic, and a video
// decoder on an I2C bus. Everything goes through the board's ports.
#include <array>
#include <cstring>
#include <new>

#include "norgrab/board.h"
#include "port_factory.h"
#include "qx_internal.h"

namespace norgrab {

namespace {

// Null means the board is closed or its ports were never opened; the callers test for this before
// each access.
PortIo* portsOf(DEV_T* dev) {
    PCG_T* board = vcapBoard(dev);
    return board ? board->io.get() : nullptr;
}

void outPort(DEV_T* dev, uint16_t offset, uint8_t value) {
    if (PortIo* io = portsOf(dev)) io->outb(static_cast<uint16_t>(dev->IOAddress + offset), value);
}

// Sets a bit field of a decoder register and sends it; transfer failures collect in acc.
uint16_t decoderField(DEV_T* dev, uint16_t& acc, DecoderField field, uint16_t value) {
    PCG_T* board = vcapBoard(dev);
    if (!board) {
        // A missing board counts as a failed transfer, so a caller that checks acc reports it as a
        // bus error.
        acc |= 1;
        return 0;
    }
    return dmsdGetSet(board->bus, static_cast<uint16_t>(dev->IOAddress + kPortI2c), acc,
                      board->dmsd, field.reg, field.weight, field.mask, value);
}

// One decoder status read; returns false when the transfer failed (status then 0).
bool decoderStatus(DEV_T* dev, uint16_t& acc, uint16_t& status) {
    PCG_T* board = vcapBoard(dev);
    if (!board) return false;
    // The local result keeps this transfer apart from failures already collected in acc. Testing
    // acc itself would make one early failure end every later polling loop.
    uint16_t result = 0;
    status = dmsdGet(board->bus, static_cast<uint16_t>(dev->IOAddress + kPortI2c), result, 1, 0xFF);
    acc |= result;
    return result == 0;
}

// Changes only the visible size. The area of interest in dev, which bounds the pixel and row
// methods, stays as it is.
void setVisible(DEV_T* dev, bool sixty) {
    dev->Glob->XVisi = sixty ? 640 : 768;
    dev->Glob->YVisi = sixty ? 480 : 512;
}

bool knownMode(uint16_t mode) {
    // Every value up to VCAP_MODE_SVIDEO passes. A mode added in that range also needs an entry in
    // kFixedModes or a branch in vcapSelVideoMode, or it gets only the common part.
    return mode <= VCAP_MODE_SVIDEO || mode == VCAP_MODE_COMMON_ONLY || mode == VCAP_MODE_PREVIOUS;
}

// Column address of absolute pixel x and row address of absolute row y.
void addressPixel(DEV_T* dev, PCG_T* board, unsigned x, unsigned y) {
    const unsigned pair = x / 2;
    board->columnAddress = static_cast<uint16_t>(pair);
    board->rowAddress = static_cast<uint16_t>(y);
    // The choice of port carries the ninth bit of the pair number and the lowest bit of the row.
    // Pixel 521 in row 301 is pair 260, sent as 4 to the high column port, and row value 150 to
    // the odd row port. Whether the even or the odd pixel of the pair is meant is decided later by
    // the data port.
    outPort(dev, x < 512 ? kPortColumnLow : kPortColumnHigh, static_cast<uint8_t>(pair & 0xFF));
    outPort(dev, (y & 1) ? kPortRowOdd : kPortRowEven, static_cast<uint8_t>((y / 2) & 0xFF));
}

// The 3-3-2 conversion tables: the chroma products for (value - 128), built at compile time.
template <int Factor>
constexpr std::array<int, 256> chromaTable() {
    std::array<int, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = Factor * (i - 128);
    return t;
}
constexpr auto kU443 = chromaTable<443>();
constexpr auto kUm86 = chromaTable<-86>();
constexpr auto kVm179 = chromaTable<-179>();
constexpr auto kV351 = chromaTable<351>();

inline int limit(int luma, int t) {
    const int v = (256 * luma + t) / 256;  // truncates toward zero
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The factors are scaled by 256, and u and v must be 0 ... 255 because they index the tables. For
// y = 100, u = 128, v = 200: red is (25600 + 25272) / 256 = 198, green (25600 - 12888) / 256 = 49
// and blue 100. Their top 3, 3 and 2 bits give 0xC0, 0x04 and 0x01, together 0xC5.
inline uint8_t rgb332(int y, int u, int v) {
    const int b = limit(y, kU443[u]);
    const int g = limit(y, kUm86[u] + kVm179[v]);
    const int r = limit(y, kV351[v]);
    return static_cast<uint8_t>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
}

// ---- board slots ----

int16_t vcapCloseBoard(DEV_T* dev) {
    if (dev && dev->Glob) {
        // Deleting the board also destroys its port object. Clearing the pointer makes a second
        // close harmless and lets vcapBoard report the board as closed to all later calls.
        delete static_cast<PCG_T*>(dev->Glob->PrivateData);
        dev->Glob->PrivateData = nullptr;
    }
    return 0;
}

uint16_t vcapSelInput(DEV_T* dev, uint16_t input) {
    const uint16_t previous = dev->Glob->Input;
    // Inputs count from 1 here and from 0 in the decoder field. The new number is stored even if
    // the transfer then fails; the caller learns of that through the error code.
    dev->Glob->Input = input;
    uint16_t acc = 0;
    decoderField(dev, acc, kDecoderInput, static_cast<uint16_t>(input - 1));
    if (acc) qxSetError(dev, QXERR_I2C);
    return previous;
}

// Line standard detection of mode 0.
void detectStandard(DEV_T* dev, uint16_t& acc) {
    // The simulated decoder starts detecting only when this bit goes from 0 to 1, so the common
    // part in vcapSelVideoMode has to clear it first.
    decoderField(dev, acc, kDecoderDetect, 1);
    decoderField(dev, acc, kDecoderSVideo, 1);
    decoderField(dev, acc, kDecoderEnable, 1);
    uint16_t status = 0;
    int polls = 0;
    // A failed transfer ends the polling: its status means nothing.
    while (polls < kDetectPolls) {
        ++polls;
        if (!decoderStatus(dev, acc, status) || !(status & kDecoderDetecting)) break;
    }
    // Only a last permitted read that still shows detection running is a timeout. The loop can
    // also end on its final round with a finished status, so the poll count alone does not tell.
    if ((status & kDecoderDetecting) && polls == kDetectPolls) {
        qxSetError(dev, QXERR_TIMEOUT);
        return;
    }
    const uint16_t s60 = (status & kDecoderFound60) ? 1 : 0;
    const bool locked = status & kDecoderLocked;
    // Decoder, control port and visible size must all name the same line standard; the control bit
    // is what sets the size of a simulated grab.
    decoderField(dev, acc, kDecoder60Hz, s60);
    vcapWritePortBits(dev, kPortControl, kControl60Hz, 1, s60);
    setVisible(dev, s60 != 0);
    // The first attempt ran with the S-Video field set. Without a lock the other input path gets
    // its own polling, and if that finds no signal either, the picture is switched to monochrome.
    // Running out of polls here is not an error.
    if (!locked) {
        decoderField(dev, acc, kDecoderSVideo, 0);
        for (int i = 0; i < kDetectPolls; ++i)
            if (!decoderStatus(dev, acc, status) || (status & kDecoderLocked)) break;
        decoderField(dev, acc, kDecoderMonochrome, (status & kDecoderLocked) ? 0 : 1);
    }
}

// The modes with a known line standard and input path, and the decoder fields each sets.
struct FixedMode {
    uint16_t mode;
    uint16_t sixty;       // kDecoder60Hz and the control port's 60-Hz bit
    uint16_t monochrome;  // kDecoderMonochrome
    // The two grey modes use -1, so they keep whatever path the mode before them chose.
    int sVideo;           // kDecoderSVideo, or -1 to leave it
    bool bypass;          // kDecoderBypass set last
};
constexpr FixedMode kFixedModes[] = {
    {VCAP_MODE_GREY50, 0, 1, -1, false},     {VCAP_MODE_GREY60, 1, 1, -1, false},
    {VCAP_MODE_COMPOSITE50, 0, 0, 0, false}, {VCAP_MODE_COMPOSITE60, 1, 0, 0, false},
    {VCAP_MODE_BYPASS, 0, 0, 0, true},       {VCAP_MODE_SVIDEO, 0, 0, 1, false},
};

// Returns null for modes without a table entry, such as detection and the common part alone. The
// pointer refers to the constant table and is never freed.
const FixedMode* fixedMode(uint16_t mode) {
    for (const auto& m : kFixedModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

// The fields are sent in this order; the decoder sees each change as one transfer.
void applyFixedMode(DEV_T* dev, uint16_t& acc, const FixedMode& m) {
    decoderField(dev, acc, kDecoder60Hz, m.sixty);
    decoderField(dev, acc, kDecoderMonochrome, m.monochrome);
    if (m.sVideo >= 0) decoderField(dev, acc, kDecoderSVideo, static_cast<uint16_t>(m.sVideo));
    decoderField(dev, acc, kDecoderEnable, 1);
    vcapWritePortBits(dev, kPortControl, kControl60Hz, 1, m.sixty);
    // The common part of vcapSelVideoMode clears this bit before every mode, so leaving the bypass
    // mode needs no step of its own.
    if (m.bypass) decoderField(dev, acc, kDecoderBypass, 1);
    setVisible(dev, m.sixty != 0);
}

uint16_t vcapSelVideoMode(DEV_T* dev, uint16_t mode) {
    GLOB_T* glob = dev->Glob;
    const uint16_t previous = glob->VideoMode;
    // Checked before any register changes, so an unknown mode leaves the board as it was.
    if (!knownMode(mode)) {
        qxSetError(dev, QXERR_PARAMETER);
        return previous;
    }
    // "Again the previous mode" is resolved here and never stored, so it cannot refer to itself.
    uint16_t apply = mode == VCAP_MODE_PREVIOUS ? previous : mode;
    // A stored mode that is not a known one falls back to the common part, so asking for the
    // previous mode always ends in something that can be applied.
    if (!knownMode(apply) || apply == VCAP_MODE_PREVIOUS) apply = VCAP_MODE_COMMON_ONLY;
    glob->VideoMode = apply;

    // Failures are gathered over the whole sequence and reported once at the end. A failed
    // transfer does not stop the remaining fields, and VideoMode already holds the new mode.
    uint16_t acc = 0;
    // Common part of every mode.
    decoderField(dev, acc, kDecoderBypass, 0);
    decoderField(dev, acc, kDecoderEnable, 1);
    decoderField(dev, acc, kDecoderDetect, 0);
    if (apply == VCAP_MODE_DETECT)
        detectStandard(dev, acc);
    else if (const FixedMode* fixed = fixedMode(apply))
        applyFixedMode(dev, acc, *fixed);
    if (acc) qxSetError(dev, QXERR_I2C);
    return previous;
}

// Starts a grab and, only when wait is 1, polls until it is finished. Any other value returns 0
// straight after the request, with the picture still to come. The waiting form returns the last
// status read, also after a timeout, so success has to be judged by the error code.
uint16_t vcapSingleSnap(DEV_T* dev, uint16_t wait) {
    vcapWritePortBits(dev, kPortControl, kControlGrab, 1, 1);
    if (wait != 1) return 0;
    PortIo* io = portsOf(dev);
    if (!io) {
        qxSetError(dev, QXERR_TIMEOUT);
        return 0;
    }
    const uint16_t statusPort = static_cast<uint16_t>(dev->IOAddress + kPortStatus);
    uint16_t status = 0;
    int polls = 0;
    // Wait for the grab to begin, asking again while the board still reads idle.
    for (; polls < kGrabPolls; ++polls) {
        status = io->inb(statusPort);
        if (!(status & kStatusIdle)) break;
        vcapWritePortBits(dev, kPortControl, kControlGrab, 1, 1);
    }
    // The break leaves polls below the limit, so equality means the board never left idle.
    if (polls == kGrabPolls) {
        qxSetError(dev, QXERR_TIMEOUT);
        return status;
    }
    // Waiting for idle makes sense only after the loop above has seen it go away; otherwise a grab
    // that has not begun would look finished.
    for (polls = 0; polls < kGrabPolls; ++polls) {
        status = io->inb(statusPort);
        if (status & kStatusIdle) break;
    }
    if (polls == kGrabPolls) qxSetError(dev, QXERR_TIMEOUT);
    return status;
}

// Coordinates are relative to the area of interest. A point outside it, a closed board or a mode
// meant for rows only returns 0, which cannot be told from a black pixel.
uint16_t vcapReadPixel(DEV_T* dev, uint16_t mode, int x, int y) {
    PCG_T* board = vcapBoard(dev);
    PortIo* io = portsOf(dev);
    if (!io || x < 0 || y < 0 || x >= dev->XAOISize || y >= dev->YAOISize) return 0;
    if (mode > VCAP_PIX_HIGH && mode != VCAP_PIX_WORD) return 0;
    const unsigned ax = static_cast<unsigned>(x) + dev->XAOILeft;
    const unsigned ay = static_cast<unsigned>(y) + dev->YAOIUpper;
    addressPixel(dev, board, ax, ay);
    // The port follows the absolute column, not x: with XAOILeft = 1, x = 0 is an odd pixel.
    const uint16_t data = static_cast<uint16_t>(dev->IOAddress + ((ax & 1) ? kPortOddData : 0));
    switch (mode) {
        case VCAP_PIX_CHROMA:
            return io->inb(data);
        case VCAP_PIX_LUMA:
            return io->inb(static_cast<uint16_t>(data + 1));
        case VCAP_PIX_LOW:
            // The low and high modes fetch the whole word and keep one half, while the chroma and
            // luma modes make a byte access.
            return io->inw(data) & 0xFF;
        case VCAP_PIX_HIGH:
            return io->inw(data) >> 8;
        default:
            return io->inw(data);
    }
}

void vcapWritePixel(DEV_T* dev, uint16_t mode, int x, int y, uint16_t value) {
    PCG_T* board = vcapBoard(dev);
    PortIo* io = portsOf(dev);
    if (!io || x < 0 || y < 0 || x >= dev->XAOISize || y >= dev->YAOISize) return;
    const unsigned ax = static_cast<unsigned>(x) + dev->XAOILeft;
    const unsigned ay = static_cast<unsigned>(y) + dev->YAOIUpper;
    addressPixel(dev, board, ax, ay);
    const uint16_t offset = (ax & 1) ? kPortOddData : kPortEvenData;
    const uint16_t data = static_cast<uint16_t>(dev->IOAddress + offset);
    // The mode number itself is the byte offset: 0 writes chroma, 1 luminance. All higher modes
    // write the full 16-bit word, whatever they select when reading.
    if (mode <= VCAP_PIX_LUMA) {
        // Byte writes are recorded, so vcapReadPortBits can return them later; word writes leave
        // the shadow alone.
        board->shadow[offset + mode] = value & 0xFF;
        io->outb(static_cast<uint16_t>(data + mode), static_cast<uint8_t>(value));
    } else {
        io->outw(data, value);
    }
}

// Reads up to count pixels of row y from x on, alternating between the even and the odd data
// port; step is not used by this board. Returns the number of pixels delivered.
int vcapReadRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int, void* dst) {
    PCG_T* board = vcapBoard(dev);
    PortIo* io = portsOf(dev);
    if (!io || !dst || x < 0 || y < 0 || y >= dev->YAOISize) return 0;
    // Clips at the right edge: with an area 768 wide, x = 760 and count = 20 leave 8 pixels. An x
    // beyond the edge makes count negative, and the next line returns 0.
    if (count > dev->XAOISize - x) count = dev->XAOISize - x;
    if (count <= 0) return 0;
    const unsigned ax = static_cast<unsigned>(x) + dev->XAOILeft;
    // The address is set once for the row. The board steps to the next pair after each access to
    // the odd data port, so the loops below must strictly alternate even and odd, starting with
    // the port that matches the absolute column.
    addressPixel(dev, board, ax, static_cast<unsigned>(y) + dev->YAOIUpper);
    const uint16_t even = dev->IOAddress;
    const uint16_t odd = static_cast<uint16_t>(dev->IOAddress + kPortOddData);
    auto* out = static_cast<uint8_t*>(dst);
    const unsigned first = ax & 1;
    switch (mode) {
        case VCAP_PIX_CHROMA:
        case VCAP_PIX_LUMA:
            for (int i = 0; i < count; ++i)
                out[i] = io->inb(static_cast<uint16_t>(((first + i) & 1 ? odd : even) + mode));
            break;
        case VCAP_PIX_LOW:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<uint8_t>(io->inw((first + i) & 1 ? odd : even));
            break;
        case VCAP_PIX_HIGH:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<uint8_t>(io->inw((first + i) & 1 ? odd : even) >> 8);
            break;
        case VCAP_PIX_WORD:
            for (int i = 0; i < count; ++i) {
                const uint16_t w = io->inw((first + i) & 1 ? odd : even);
                // Copied with memcpy because dst may not be aligned for 16-bit values. This mode
                // needs 2 * count bytes; the others need count.
                std::memcpy(out + 2 * i, &w, 2);
            }
            break;
        case VCAP_PIX_RGB332:
        case VCAP_PIX_RGB332B: {
            // Whole pairs: U comes from the even, V from the odd pixel. At an odd x the pair's
            // even pixel is read for its U but not delivered.
            int i = 0;
            while (i < count) {
                const uint16_t w0 = io->inw(even);
                const uint16_t w1 = io->inw(odd);
                const int u = w0 & 0xFF, v = w1 & 0xFF;
                // With an odd first column and count = 3, the first pair delivers only its odd
                // pixel and the second pair both, which makes three. At the other end, a row that
                // stops on an even pixel still reads the odd one, because that holds V.
                if (i > 0 || !first) out[i++] = rgb332(w0 >> 8, u, v);
                if (i < count) out[i++] = rgb332(w1 >> 8, u, v);
            }
            break;
        }
        default:
            return 0;
    }
    return count;
}

// The port is an offset from the board's base address. No range is checked, and a closed board
// gives 0.
uint16_t vcapReadRegisterWord(DEV_T* dev, uint16_t port) {
    PortIo* io = portsOf(dev);
    return io ? io->inw(static_cast<uint16_t>(dev->IOAddress + port)) : 0;
}

// Goes past the shadow, so a control port value written this way is not known to
// vcapWritePortBits, whose next call sends the older bits again. Returns value even when the board
// is closed.
uint16_t vcapWriteRegisterWord(DEV_T* dev, uint16_t port, uint16_t value) {
    if (PortIo* io = portsOf(dev)) io->outw(static_cast<uint16_t>(dev->IOAddress + port), value);
    return value;
}

void initialSettings(DEV_T* dev) {
    GLOB_T* g = dev->Glob;
    g->StructVersion = 16;
    g->DevType = 16;
    g->DevName = "VCAP";
    g->XSize = 1024;
    g->YSize = 512;
    g->LockPage = 0xFFFF;
    g->ColorOffset = 0;
    g->LineOffset = 1024;
    g->RowMode = 2;
    g->DisplaySource = 1;
    g->OverlayActive = 0;
    g->ColorMode = 0;
    g->InstCount = 1;
    g->LineAdrTbl = nullptr;
    dev->XAOILeft = 0;
    dev->YAOIUpper = 0;
    dev->XAOISize = 768;
    dev->YAOISize = 512;
    dev->XSnapStart = 0;
    dev->YSnapStart = 0;
}

// WriteBlock is not among these slots, yet initBoard calls it, so it must be filled in before
// _vcapLibInit runs.
void installBoardFunctions(DEV_T* dev) {
    dev->CloseBoard = vcapCloseBoard;
    dev->SelInput = vcapSelInput;
    dev->SelVideoMode = vcapSelVideoMode;
    dev->SingleSnap = vcapSingleSnap;
    dev->ReadPixel = vcapReadPixel;
    dev->WritePixel = vcapWritePixel;
    dev->ReadRow = vcapReadRow;
    dev->ReadRegisterWord = vcapReadRegisterWord;
    dev->WriteRegisterWord = vcapWriteRegisterWord;
}

void initBoard(DEV_T* dev, PCG_T* board) {
    // The shadow and the control port are set to zero together; later bit writes rely on the two
    // being equal.
    std::memset(board->shadow, 0, sizeof board->shadow);
    board->columnAddress = 0;
    board->rowAddress = 0;
    outPort(dev, kPortControl, 0);

    const uint16_t busPort = static_cast<uint16_t>(dev->IOAddress + kPortI2c);
    // The bus only borrows this pointer. The board owns the port object, so replacing io means
    // setting this again.
    board->bus.io = board->io.get();
    uint16_t acc = 0;
    dmsdInit(board->bus, busPort, acc, board->dmsd);  // a first attempt wakes the bus up
    // Without this reset a failure of the wake-up attempt would be counted against the real one.
    acc = 0;
    if (dmsdInit(board->bus, busPort, acc, board->dmsd)) qxSetError(dev, QXERR_I2C);
    // _vcapLibInit gets here only with a zero error code, so a nonzero one now comes from the
    // decoder setup. It is cleared for one last attempt, which sets it again on failure.
    if (dev->ErrorCode != 0) {
        dev->ErrorCode = 0;
        acc = 0;
        if (dmsdInit(board->bus, busPort, acc, board->dmsd)) qxSetError(dev, QXERR_I2C);
    }
    // The input has to be chosen before detection, which judges the signal on the selected input.
    dev->SelInput(dev, 1);
    dev->SelVideoMode(dev, VCAP_MODE_DETECT);

    // Clear the memory outside the picture: the left two columns, rows 509 and 510, and the
    // columns right of 768, as whole pixel words.
    const uint8_t zero = 0;
    dev->WriteBlock(dev, VCAP_PIX_LOW, 0, 0, 2, 512, 0, &zero);
    dev->WriteBlock(dev, VCAP_PIX_LOW, 0, 509, 1024, 2, 0, &zero);
    dev->WriteBlock(dev, VCAP_PIX_LOW, 768, 0, 256, 512, 0, &zero);
    dev->SelInput(dev, 1);
}

}  // namespace

// Accepts a null device and a closed board; the other functions rely on the null result to skip
// their work.
PCG_T* vcapBoard(DEV_T* dev) {
    return dev && dev->Glob ? static_cast<PCG_T*>(dev->Glob->PrivateData) : nullptr;
}

// weight is the value of the field's lowest bit and mask its width in ones. With the shadow at
// 0x61, weight 4, mask 3 and value 2 clear bits 2 and 3 and set bit 3, giving 0x69. The
// neighbouring bits come from the shadow, never from a port read, so fields that share a port must
// all be written through here.
void vcapWritePortBits(DEV_T* dev, uint16_t port, uint16_t weight, uint16_t mask, uint16_t value) {
    PCG_T* board = vcapBoard(dev);
    if (!board || port >= kPortCount) return;
    const uint16_t field = static_cast<uint16_t>(weight * mask);
    board->shadow[port] =
        static_cast<uint16_t>((board->shadow[port] & ~field) | ((value & mask) * weight));
    outPort(dev, port, static_cast<uint8_t>(board->shadow[port] & 0xFF));
}

// Returns what was last recorded in the shadow, not the state of the board: 0x69 with weight 4 and
// mask 3 gives 26 & 3 = 2. A zero weight is refused because it is the divisor.
uint16_t vcapReadPortBits(DEV_T* dev, uint16_t port, uint16_t weight, uint16_t mask) {
    PCG_T* board = vcapBoard(dev);
    if (!board || port >= kPortCount || weight == 0) return 0;
    return static_cast<uint16_t>((board->shadow[port] / weight) & mask);
}

// Asks the board itself, so the read has the port's side effects; on the odd data port it steps to
// the next pixel pair.
uint16_t vcapReadPortBitsHard(DEV_T* dev, uint16_t port, uint16_t weight, uint16_t mask) {
    PortIo* io = portsOf(dev);
    if (!io || port >= kPortCount || weight == 0) return 0;
    return static_cast<uint16_t>((io->inb(static_cast<uint16_t>(dev->IOAddress + port)) / weight) &
                                 mask);
}

// The 8-bit parameters keep the table indexes of rgb332 in range for outside callers.
uint8_t vcapRgb332(uint8_t y, uint8_t u, uint8_t v) { return rgb332(y, u, v); }

}  // namespace norgrab

using namespace norgrab;

extern "C" {

// Returns 0 on success, otherwise the error code. After a failure past the allocation the board
// record stays attached to dev, and CloseBoard, set before the configuration is read, is there to
// free it.
NORGRAB_API uint16_t _vcapLibInit(DEV_T* dev, FILE* config, uint16_t, uint16_t) {
    if (!dev || !dev->Glob) return QXERR_PARAMETER;
    dev->IOAddress = 0;
    dev->MemAddress = 0;
    dev->NoTest = 0;
    auto* board = new (std::nothrow) PCG_T;
    if (!board) {
        qxSetError(dev, QXERR_NO_MEMORY);
        return dev->ErrorCode;
    }
    // A repeated init frees the earlier board here, before new ports are opened. The order matters
    // with raw ports: their destructor gives up the port rights and would otherwise take away
    // those just granted.
    delete static_cast<PCG_T*>(dev->Glob->PrivateData);
    dev->Glob->PrivateData = board;
    dev->CloseBoard = vcapCloseBoard;

    const BoardConfig cfg = readBoardConfig(config);
    if (cfg.ioAddrError) qxSetError(dev, QXERR_IOADDR_RANGE);
    if (cfg.haveIoAddr) dev->IOAddress = cfg.ioAddr;
    if (!cfg.haveIoAddr) qxSetError(dev, QXERR_NO_IOADDR);
    // An error code left in dev from before the call also ends the init here.
    if (dev->ErrorCode != 0) return dev->ErrorCode;

    installBoardFunctions(dev);
    initialSettings(dev);
    // Turns a failed allocation into an error code, since an exception must not run through the C
    // interface.
    try {
        board->io = cfg.rawPorts ? makeRawPorts(dev->IOAddress)
                                 : makeSimulatedPorts(dev->IOAddress, cfg.sim);
    } catch (const std::bad_alloc&) {
        qxSetError(dev, QXERR_NO_MEMORY);
        return dev->ErrorCode;
    }
    // Null comes from raw ports: either the system refused access or this build has no support for
    // them.
    if (!board->io) {
        qxSetError(dev, QXERR_NO_PORT_ACCESS);
        return dev->ErrorCode;
    }
    initBoard(dev, board);
    if (dev->ErrorCode == 0) dev->SelVideoMode(dev, VCAP_MODE_DETECT);
    return dev->ErrorCode;
}

// Takes an absolute port address, unlike vcapReadRegisterWord, which adds the base. A closed board
// reads 0xFF, like an empty bus.
NORGRAB_API uint8_t vcapReadPortByte(DEV_T* dev, uint16_t port) {
    PCG_T* board = vcapBoard(dev);
    return board && board->io ? board->io->inb(port) : 0xFF;
}

// Reads count bytes from one absolute port. With the board closed the buffer is filled with 0xFF,
// so the caller never sees uninitialised bytes.
NORGRAB_API void vcapReadPortString(DEV_T* dev, uint16_t port, uint8_t* dst, uint32_t count) {
    if (!dst) return;
    PCG_T* board = vcapBoard(dev);
    if (board && board->io)
        board->io->insb(port, dst, count);
    else
        std::memset(dst, 0xFF, count);
}

}  // extern "C"
