// What the technician types: firmware versions, the configuration word and the
// command line.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "CBuildInfo.h"
#include "CUpgradeSetup.h"
#include "NameTables.h"
#include "Versions.h"

#include <cstdio>
#include <unistd.h>

namespace rxx4fuzz
{

namespace
{

// One line of the input as text (the piece before the first line end).
wxString LineAt(const std::vector<std::string>& lines, size_t index)
{
    return index < lines.size() ? Latin1(lines[index].data(), lines[index].size()) : wxString();
}

bool IsHexDigit(wxChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An S2 record line with a correct count and checksum.
std::string S2Line(uint32_t address, const std::vector<uint8_t>& bytes)
{
    const unsigned count = static_cast<unsigned>(bytes.size()) + 4;
    unsigned sum = count + ((address >> 16) & 0xFF) + ((address >> 8) & 0xFF) + (address & 0xFF);
    char head[16];
    std::snprintf(head, sizeof head, "S2%02X%06X", count, address & 0xFFFFFF);
    std::string line = head;
    for (uint8_t b : bytes)
    {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    char check[3];
    std::snprintf(check, sizeof check, "%02X", ~sum & 0xFF);
    return line + check + "\n";
}

// Files the command line may name: a main image, a word list, a video image.
void LayOutFiles()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string mcu = "S0030000FC\n" + S2Line(0x0D0000, {1, 2, 3, 4}) + "S804000000FB\n";
    WriteTempFile("m.s28", reinterpret_cast<const uint8_t*>(mcu.data()), mcu.size());
    const std::string video = S2Line(0x000000, {5, 6, 7, 8});
    WriteTempFile("v.s28", reinterpret_cast<const uint8_t*>(video.data()), video.size());
    const std::string dsp = "// words\nheader,1\n0x12345678,\n17,\n";
    WriteTempFile("d.txt", reinterpret_cast<const uint8_t*>(dsp.data()), dsp.size());
}

} // namespace

bool Versions(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = SplitLines(data, size, true);
    const wxString a = LineAt(lines, 0);
    const wxString b = LineAt(lines, 1);
    const wxString c = LineAt(lines, 2);
    int major = 0, minor = 0, beta = 0;
    wxChar letter = 0;
    bool ok = true;
    if (ParseVersion(a, major, minor, beta, letter))
        ok = ok && major >= 1 && major <= 9 && minor >= 0 && minor <= 99 && beta >= 0 &&
             CompareVersions(a, a) == 0;
    const int ab = CompareVersions(a, b);
    const int ba = CompareVersions(b, a);
    ok = ok && (ab == -1 || ab == 0 || ab == 1);
    // Two comparable versions order the same way from either side.
    int m2 = 0, n2 = 0, b2 = 0;
    wxChar l2 = 0;
    const bool comparable = ParseVersion(a, major, minor, beta, letter) &&
                            ParseVersion(b, m2, n2, b2, l2) && letter == l2;
    if (comparable)
        ok = ok && ab == -ba;
    // And transitively: a < b and b < c make a < c.
    if (ab == -1 && CompareVersions(b, c) == -1)
        ok = ok && CompareVersions(a, c) == -1;
    return ok;
}

bool HardwareConfig(const uint8_t* data, size_t size)
{
    const wxString text = Latin1(reinterpret_cast<const char*>(data), size);
    CBuildInfo info;
    info.Clear();
    const bool taken = info.ParseHardwareConfig(text);
    bool eightHex = text.length() == 8;
    for (size_t i = 0; eightHex && i < text.length(); ++i)
        eightHex = IsHexDigit(text[i]);
    if (taken != eightHex)
        return false;
    if (!taken)
        return info.m_hardwareConfig == 0;
    // The word written back is the word read.
    return wxString::Format("%08X", info.m_hardwareConfig) == text.Upper();
}

bool CommandLine(const uint8_t* data, size_t size)
{
    LayOutFiles();
    // Relative file names are looked up in the private folder; no argument can
    // name a path outside it (a "/" becomes "_"), so nothing but its files is
    // ever read, and the command line itself writes nothing.
    if (::chdir(TempFolder().c_str()) != 0)
        return false;
    std::vector<wxString> args{wxS("rxx4-loader")};
    for (const std::string& piece : SplitLines(data, size, true))
    {
        wxString arg = Latin1(piece.data(), piece.size());
        arg.Replace(wxS("/"), wxS("_"));
        args.push_back(arg);
        if (args.size() > 64)
            break;
    }
    std::vector<const wxChar*> argv;
    for (const wxString& arg : args)
        argv.push_back(arg.wc_str());
    argv.push_back(nullptr);

    CUpgradeSetup setup;
    const CommandLineOutcome outcome =
        setup.ApplyCommandLine(static_cast<int>(args.size()), argv.data());
    if (outcome != CommandLineOutcome::Go)
        return outcome == CommandLineOutcome::Help || outcome == CommandLineOutcome::Refused;
    bool ok = true;
    if (!setup.m_forcedModel.empty())
        ok = ok && FindName(setup.m_forcedModel, ModelNames, MODEL_COUNT) >= 0;
    // A module loaded from a file has an image to send.
    if (setup.m_loadModule[MODULE_DSP])
        ok = ok && setup.m_dspData.GetImageCount() > 0;
    if (setup.m_loadModule[MODULE_MAIN])
        ok = ok && setup.m_mcuData.GetImageData(0) != nullptr;
    return ok;
}

} // namespace rxx4fuzz
