// Writes the firmware blobs that the build links into the program: the twelve main-MCU
// images, the DSP image sets, the two video board images, the four module loaders and the
// two Renesas boot-loader commands.
//
//   rxx4-firmware-blobs --out DIR --id-code HEX14 [--from DIR]
//
// Without --from every image and loader is a deterministic pseudo-random placeholder of
// the real size (different content per blob, so checksums and sector differences mean
// something); each placeholder loader carries its announcement line at offset 16. With
// --from the real files are taken from the folder (names below) and checked for size.
// DSP words are written in host order; in the folder they are most significant byte
// first, as the DSP loader receives them. A blob whose content did not change is not
// rewritten, so the objects that embed it are not rebuilt.
//
// Folder of real images:
//   <build>.bin            main-MCU images, 196,608 bytes each (e.g. R514_ZN782_XM.bin)
//   <board>_master.bin     DSP master image, 32-bit words (e.g. KD600_master.bin)
//   <board>_slave.bin      DSP slave image (KD600 and KD600nz only)
//   ZN782.bin, ZN782M.bin  video board images, 524,288 and 7,340,032 bytes
//   McuLoader.bin, DspLoader.bin, ZN782Loader.bin, ZN782MLoader.bin
//   RenesasRamProgram.bin  the 165-byte RAM program of the Renesas download command
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

const char* const McuBuilds[12] = {
    "R224_ZN782M_DAB", "R224_ZN782M_XM", "R514_ZN782_DAB",  "R514_ZN782_XM",
    "R514_ZN782M_DAB", "R514_ZN782M_XM", "R516_ZN782M_DAB", "R516_ZN782M_NONE",
    "R534_ZN782M_DAB", "R534_ZN782M_XM", "R544_ZN782M_DAB", "R544_ZN782M_XM",
};
constexpr size_t McuImageBytes = 196608;

struct DspSet
{
    const char* board;
    size_t masterWords;
    size_t slaveWords;
};
const DspSet DspSets[4] = {
    {"KD300", 242209, 0},
    {"KD300nz", 242209, 0},
    {"KD600", 193561, 98107},
    {"KD600nz", 193561, 98107},
};

struct Loader
{
    const char* file;
    size_t size;
    const char* announcement;
};
const Loader Loaders[4] = {
    {"McuLoader", 2683, "Main.Upgrade=MCU\r"},
    {"DspLoader", 2261, "Main.Upgrade=DSP\r"},
    {"ZN782Loader", 2297, "Main.Upgrade=ZN782\r"},
    {"ZN782MLoader", 2443, "Main.Upgrade=ZN782M\r"},
};
constexpr size_t AnnouncementOffset = 16;
constexpr size_t RamProgramBytes = 165;

// splitmix64, seeded from the blob's name: the same name always gives the same bytes.
Bytes Placeholder(const std::string& name, size_t size)
{
    uint64_t state = 1469598103934665603ull;
    for (unsigned char c : name)
        state = (state ^ c) * 1099511628211ull;
    Bytes bytes(size);
    for (size_t i = 0; i < size; i += 8)
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < size; ++k)
            bytes[i + k] = static_cast<uint8_t>(z >> (8 * k));
    }
    return bytes;
}

bool ReadFile(const std::string& path, size_t expected, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::cerr << "missing firmware file: " << path << "\n";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() != expected)
    {
        std::cerr << "firmware file " << path << " is " << bytes.size() << " bytes, expected "
                  << expected << "\n";
        return false;
    }
    return true;
}

bool WriteIfChanged(const std::string& path, const Bytes& bytes)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            const Bytes old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

// DSP words: most significant byte first in the folder, host order in the blob.
Bytes WordsToHostOrder(const Bytes& bigEndian)
{
    Bytes host(bigEndian.size());
    for (size_t i = 0; i + 4 <= bigEndian.size(); i += 4)
    {
        const uint32_t word = (uint32_t{bigEndian[i]} << 24) | (uint32_t{bigEndian[i + 1]} << 16) |
                              (uint32_t{bigEndian[i + 2]} << 8) | uint32_t{bigEndian[i + 3]};
        std::memcpy(&host[i], &word, 4);
    }
    return host;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::string out, from, idCode;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--out")
            out = argv[i + 1];
        else if (option == "--from")
            from = argv[i + 1];
        else if (option == "--id-code")
            idCode = argv[i + 1];
        else
        {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    if (out.empty() || idCode.size() != 14)
    {
        std::cerr << "usage: rxx4-firmware-blobs --out DIR --id-code HEX14 [--from DIR]\n";
        return 2;
    }

    bool ok = true;
    // Takes a blob from the folder, or makes its placeholder, and writes it.
    auto emit = [&](const std::string& blob, const std::string& source, size_t size, bool dspWords)
    {
        Bytes bytes;
        if (from.empty())
            bytes = Placeholder(blob, size);
        else if (!ReadFile(from + "/" + source + ".bin", size, bytes))
        {
            ok = false;
            return;
        }
        else if (dspWords)
            bytes = WordsToHostOrder(bytes);
        ok = WriteIfChanged(out + "/" + blob + ".bin", bytes) && ok;
    };

    for (int row = 0; row < 12; ++row)
        emit("mcu_image_" + std::to_string(row), McuBuilds[row], McuImageBytes, false);
    for (int row = 0; row < 4; ++row)
    {
        const DspSet& set = DspSets[row];
        const std::string prefix = "dsp_" + std::to_string(row);
        emit(prefix + "_master", std::string(set.board) + "_master", set.masterWords * 4, true);
        if (set.slaveWords != 0)
            emit(prefix + "_slave", std::string(set.board) + "_slave", set.slaveWords * 4, true);
    }
    emit("zn782_image", "ZN782", 524288, false);
    emit("zn782m_image", "ZN782M", 7340032, false);

    for (const Loader& loader : Loaders)
    {
        Bytes bytes;
        if (from.empty())
        {
            bytes = Placeholder(loader.file, loader.size);
            std::memcpy(&bytes[AnnouncementOffset], loader.announcement,
                        std::strlen(loader.announcement));
        }
        else if (!ReadFile(from + "/" + loader.file + ".bin", loader.size, bytes))
        {
            ok = false;
            continue;
        }
        ok = WriteIfChanged(out + "/" + loader.file + ".bin", bytes) && ok;
    }

    // Renesas download command: 0xFA, program length low byte first, check byte (sum of the
    // program bytes modulo 256), then the RAM program.
    Bytes program;
    if (from.empty())
        program = Placeholder("RenesasRamProgram", RamProgramBytes);
    else if (!ReadFile(from + "/RenesasRamProgram.bin", RamProgramBytes, program))
        ok = false;
    if (program.size() == RamProgramBytes)
    {
        unsigned sum = 0;
        for (uint8_t b : program)
            sum += b;
        Bytes command = {0xFA, static_cast<uint8_t>(RamProgramBytes & 0xFF),
                         static_cast<uint8_t>(RamProgramBytes >> 8), static_cast<uint8_t>(sum)};
        command.insert(command.end(), program.begin(), program.end());
        ok = WriteIfChanged(out + "/RenesasDownloadCommand.bin", command) && ok;
    }

    // Renesas ID check command: 0xF5, address 0x0FFFDF low byte first, length 7, ID code.
    Bytes idCheck = {0xF5, 0xDF, 0xFF, 0x0F, 0x07};
    for (size_t i = 0; i < 14; i += 2)
    {
        const int high = HexValue(idCode[i]);
        const int low = HexValue(idCode[i + 1]);
        if (high < 0 || low < 0)
        {
            std::cerr << "the MCU ID code must be 14 hexadecimal digits\n";
            return 2;
        }
        idCheck.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    ok = WriteIfChanged(out + "/RenesasIdCheckCommand.bin", idCheck) && ok;

    return ok ? 0 : 1;
}
