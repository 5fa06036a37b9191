// Reading "vcapini.ini": blank-separated key/value pairs up to the end of the file.
//
// Keys are compared in upper case. "IOADDR" is the board's base port in hexadecimal. Our own keys:
//   PORTS SIM|RAW       simulated board (default) or the x86 ports themselves
//   SIMSOURCE path      frames from a PGM/PPM file or a folder of them (path kept as written,
//                       relative to the working directory; no blanks)
//   SIMFAULT name       NOBOARD, NOACK, NOSTART, NOEND, NODETECT (the line standard is never
//                       known), or FLAKY (the decoder ignores the first two transfers); may
//                       be given more than once
//   SIMSTANDARD 50|60   line standard the simulated camera sends
// Unknown keys and their values are skipped.
#include <cctype>
#include <cstdio>
#include <string>

#include "norgrab/board.h"

namespace norgrab {

namespace {

// Longer tokens are not stored in full; they are marked and count as invalid values.
constexpr size_t kMaxToken = 4096;

struct Token {
    std::string text;
    bool tooLong = false;
};

bool readToken(std::FILE* file, Token& token) {
    token.text.clear();
    token.tooLong = false;
    int c;
    do {
        c = std::fgetc(file);
    } while (c != EOF && std::isspace(static_cast<unsigned char>(c)));
    if (c == EOF) return false;
    while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        if (token.text.size() < kMaxToken)
            token.text.push_back(static_cast<char>(c));
        else
            token.tooLong = true;
        c = std::fgetc(file);
    }
    return true;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whole token as hexadecimal, with an optional 0x; anything else is not a port address.
bool parseHex(const std::string& s, uint32_t& out) {
    size_t i = (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 2 : 0;
    if (i >= s.size()) return false;
    uint32_t v = 0;
    for (; i < s.size(); ++i) {
        const int c = std::toupper(static_cast<unsigned char>(s[i]));
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > 0xFFFFFu)
            v = 0x1000000u;  // saturate: far out of range either way
        else
            v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

}  // namespace

BoardConfig readBoardConfig(std::FILE* file) {
    BoardConfig cfg;
    if (!file) return cfg;
    Token key, value;
    while (readToken(file, key) && readToken(file, value)) {
        const std::string k = upper(key.text);
        if (key.tooLong) continue;
        const std::string v = upper(value.text);
        if (k == "IOADDR") {
            cfg.haveIoAddr = true;
            uint32_t addr = 0;
            if (!value.tooLong && parseHex(v, addr) && addr >= 0x200 && addr <= 0x3FF)
                cfg.ioAddr = static_cast<uint16_t>(addr);
            else
                cfg.ioAddrError = true;
        } else if (k == "PORTS") {
            cfg.rawPorts = (v == "RAW");
        } else if (k == "SIMSOURCE") {
            if (!value.tooLong) cfg.sim.source = value.text;
        } else if (k == "SIMFAULT") {
            if (v == "NOBOARD") cfg.sim.noBoard = true;
            if (v == "NOACK") cfg.sim.noAck = true;
            if (v == "NOSTART") cfg.sim.noStart = true;
            if (v == "NOEND") cfg.sim.noEnd = true;
            if (v == "NODETECT") cfg.sim.noDetect = true;
            if (v == "FLAKY") cfg.sim.refusedTransfers = 2;
        } else if (k == "SIMSTANDARD") {
            cfg.sim.standard60 = (v == "60");
        }
    }
    return cfg;
}

}  // namespace norgrab
