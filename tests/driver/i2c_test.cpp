// The hand-driven I2C bus and the decoder routines, against the simulated decoder and against an
// outside decoder of the recorded line levels.
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>

#include "driver_fixture.h"

using namespace norgrab;

namespace {

constexpr uint16_t kBase = 0x300;
constexpr uint16_t kBusPort = kBase + kPortI2c;

struct BusRig {
    SimBoard sim;
    I2cBus bus;
    uint16_t shadow[kDecoderRegisters] = {};
    explicit BusRig(SimSettings s = {}) : sim(kBase, s) { bus.io = &sim; }
    uint64_t busWrites() const { return sim.writes(kPortI2c); }
};

// A bus whose data line reads from a script: one level per read, released (1) when it runs out.
class ScriptedBus : public PortIo {
public:
    std::deque<uint8_t> sda;
    uint8_t inb(uint16_t) override {
        if (sda.empty()) return 1;
        const uint8_t v = sda.front();
        sda.pop_front();
        return v;
    }
    uint16_t inw(uint16_t p) override { return inb(p); }
    void outb(uint16_t, uint8_t) override {}
    void outw(uint16_t, uint16_t) override {}
    void insb(uint16_t p, uint8_t* d, size_t n) override {
        for (size_t i = 0; i < n; ++i) d[i] = inb(p);
    }
};

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(I2c, GetSetChangesOneFieldAndSendsOneRegister) {
    BusRig rig;
    uint16_t acc = 0;
    ASSERT_EQ(dmsdInit(rig.bus, kBusPort, acc, rig.shadow), 0);
    ASSERT_EQ(rig.shadow[14], 0x78);
    EXPECT_EQ(dmsdGetSet(rig.bus, kBusPort, acc, rig.shadow, 14, 0x80, 1, 1), 0);
    EXPECT_EQ(rig.shadow[14], 0xF8);
    EXPECT_EQ(rig.sim.decoder().registers()[14], 0xF8);
    // A value wider than its field changes only that field.
    EXPECT_EQ(dmsdGetSet(rig.bus, kBusPort, acc, rig.shadow, 14, 1, 3, 0xFFFE), 0);
    EXPECT_EQ(rig.shadow[14], 0xFA);
    EXPECT_EQ(rig.sim.decoder().registers()[14], 0xFA);
    // Read only: nothing on the bus, the field from the shadow.
    const uint64_t writes = rig.busWrites();
    EXPECT_EQ(dmsdGetSet(rig.bus, kBusPort, acc, rig.shadow, 14, 0x10, 7, kReadOnly), 7);
    EXPECT_EQ(rig.busWrites(), writes);
    EXPECT_EQ(acc, 0);
    // No register 25.
    EXPECT_EQ(dmsdGetSet(rig.bus, kBusPort, acc, rig.shadow, 25, 1, 1, 1), 0);
    EXPECT_EQ(acc, 1);
    for (int r = 0; r < kDecoderRegisters; ++r)
        EXPECT_EQ(rig.shadow[r] & 0xFF, rig.sim.decoder().registers()[r]) << r;
}

TEST(I2c, StatusByteAndDetectionBit) {
    SimSettings sixty;
    sixty.standard60 = true;
    BusRig rig(sixty);
    uint16_t acc = 0;
    dmsdInit(rig.bus, kBusPort, acc, rig.shadow);  // register 15 bit 7 set: detection runs
    int busyReads = 0;
    while (dmsdGet(rig.bus, kBusPort, acc, 0x40, 1) && busyReads < 100) ++busyReads;
    EXPECT_GT(busyReads, 0);
    EXPECT_LT(busyReads, 100);
    EXPECT_EQ(dmsdGet(rig.bus, kBusPort, acc, 1, 0xFF), 0x21);  // 60 Hz, locked
    EXPECT_EQ(acc, 0);
}

TEST(I2c, MissingAcknowledge) {
    SimSettings silent;
    silent.noAck = true;
    BusRig rig(silent);
    uint16_t acc = 0;
    EXPECT_EQ(dmsdInit(rig.bus, kBusPort, acc, rig.shadow), 1);
    EXPECT_EQ(acc, 1);
    for (int r = 0; r < kDecoderRegisters; ++r) EXPECT_EQ(rig.shadow[r], kDecoderDefaults[r]);
    acc = 0;
    EXPECT_EQ(dmsdGet(rig.bus, kBusPort, acc, 1, 0xFF), 0);  // never an unread value
    EXPECT_EQ(acc, 1);
    // The transfer ends with a stop: both lines released.
    EXPECT_EQ(rig.bus.lines, 3);
}

TEST(I2c, DeviceAddressBitZeroIgnoresDataAcknowledges) {
    ScriptedBus script;
    I2cBus bus;
    bus.io = &script;
    const uint16_t values[2] = {0x11, 0x22};
    // Acknowledge of the address, then none for the subaddress and the data.
    const std::deque<uint8_t> addressOnly = {0, 1, 1, 1};
    script.sda = addressOnly;
    EXPECT_EQ(I2CSendData(bus, kBusPort, 0x8F, 5, 2, values), 0);
    script.sda = addressOnly;
    EXPECT_EQ(I2CSendData(bus, kBusPort, 0x8E, 5, 2, values), 1);
    script.sda = {1};  // the address itself unanswered fails either way
    EXPECT_EQ(I2CSendData(bus, kBusPort, 0x8F, 5, 2, values), 1);
    script.sda = {0, 0, 0, 0};
    EXPECT_EQ(I2CSendData(bus, kBusPort, 0x8E, kNoSubaddress, 2, values), 0);
}

TEST(I2c, ReceiveKeepsHighBytes) {
    ScriptedBus script;
    I2cBus bus;
    bus.io = &script;
    // Address acknowledged, then the bits of 0xA5 and 0x3C.
    script.sda = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    uint16_t dst[2] = {0xAB00, 0xCD00};
    EXPECT_EQ(I2CReceiveData(bus, kBusPort, 0x8E, kNoSubaddress, 2, dst), 0);
    EXPECT_EQ(dst[0], 0xABA5);
    EXPECT_EQ(dst[1], 0xCD3C);
}

// The recorded line levels decoded by sigrok's I2C decoder: the transfers are well formed and
// carry what the driver meant to send.
TEST(I2c, LineLevelsDecodeAsI2cTransfers) {
    BusRig rig;
    rig.sim.recordBus(true);
    uint16_t acc = 0;
    dmsdInit(rig.bus, kBusPort, acc, rig.shadow);
    dmsdGetSet(rig.bus, kBusPort, acc, rig.shadow, 6, 0x80, 1, 1);
    const uint16_t status = dmsdGet(rig.bus, kBusPort, acc, 1, 0xFF);
    ASSERT_EQ(acc, 0);
    drivertest::TempDir dir;
    const std::string trace = dir.file("bus.bin");
    std::ofstream(trace, std::ios::binary)
        .write(reinterpret_cast<const char*>(rig.sim.busTrace().data()),
               static_cast<std::streamsize>(rig.sim.busTrace().size()));
    const std::string out =
        run("/usr/bin/sigrok-cli -I binary:numchannels=2:samplerate=1000000 -i '" + trace +
            "' -P i2c:scl=1:sda=0 -A i2c=start:stop:ack:nack:address-read:address-write:"
            "data-read:data-write 2>&1");
    std::string expected = "Start|Address write: 47|ACK|Data write: 00|ACK|";
    for (uint8_t v : kDecoderDefaults) {
        char b[32];
        std::snprintf(b, sizeof b, "Data write: %02X|ACK|", v);
        expected += b;
    }
    expected += "Stop|Start|Address write: 47|ACK|Data write: 06|ACK|Data write: 81|ACK|Stop|";
    char b[64];
    std::snprintf(b, sizeof b, "Start|Address read: 47|ACK|Data read: %02X|NACK|Stop|", status);
    expected += b;
    std::string got;
    size_t pos = 0;
    while ((pos = out.find("i2c-1: ", pos)) != std::string::npos) {
        pos += 7;
        const size_t end = out.find('\n', pos);
        const std::string item = out.substr(pos, end - pos);
        if (item != "Write" && item != "Read") got += item + "|";
        pos = end;
    }
    EXPECT_EQ(got, expected) << out;
}
