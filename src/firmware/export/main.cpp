// rxx4-export-images: writes the firmware images built into the loader as the image files
// its command line takes, for tests, the demo and service technicians.
//
//   rxx4-export-images OUTDIR [NAME...]
//
// OUTDIR is made when it is missing (with the folders above it). NAME is a main-MCU build (e.g.
// R514_ZN782_XM), a DSP board (e.g. KD600), ZN782 or ZN782M; without names everything is written:
//   <build>.s28          main-MCU image, S2 records at 0xD0000 to 0xFFFFF (as built, without
//                        a hardware configuration word of its own)
//   <board>_master.txt   DSP word lists (and <board>_slave.txt for two-DSP boards)
//   ZN782.bin            raw ZN782 image (for -hx400)
//   ZN782M.s28           ZN782M image, S2 records at 0x100000 to 0x7FFFFF (for -hx450)
#include <cstdio>
#include <set>
#include <string>

#include <wx/string.h>

#include "CImageExporter.h"
#include "FirmwareImages.h"

namespace
{
bool Wanted(const std::set<std::string>& names, const std::string& name)
{
    return names.empty() || names.count(name) != 0;
}

bool Report(bool ok, const std::string& path)
{
    std::printf("%s %s\n", ok ? "wrote" : "FAILED to write", path.c_str());
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
    {
        std::fprintf(stderr,
                     "usage: rxx4-export-images OUTDIR [BUILD|DSP BOARD|ZN782|ZN782M...]\n");
        return 2;
    }
    // A missing folder is made, as "mkdir -p" would; one that cannot be is said once.
    std::string why;
    if (!CImageExporter::MakeFolder(argv[1], why))
    {
        std::fprintf(stderr, "cannot use the folder %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const std::string dir = std::string(argv[1]) + "/";
    std::set<std::string> names(argv + 2, argv + argc);
    std::set<std::string> unknown = names;
    bool ok = true;

    for (const McuImageEntry& entry : McuImageTable)
    {
        const std::string name = wxString(entry.name).ToStdString();
        if (!Wanted(names, name))
            continue;
        unknown.erase(name);
        const std::string path = dir + name + ".s28";
        ok = Report(CImageExporter::WriteSRecordFile(path, entry.data, entry.size,
                                                     McuImageBaseAddress, name),
                    path) &&
             ok;
    }
    for (const DspImageEntry& entry : DspImageTable)
    {
        const std::string name = wxString(entry.name).ToStdString();
        if (!Wanted(names, name))
            continue;
        unknown.erase(name);
        const std::string version = wxString(entry.version).ToStdString();
        const char* const roles[2] = {"master", "slave"};
        for (int i = 0; i < 2; ++i)
        {
            if (!entry.data[i])
                continue;
            const std::string path = dir + name + "_" + roles[i] + ".txt";
            std::string header = "DSP image,";
            header.append(name).append(" ").append(roles[i]).append(" ").append(version);
            ok = Report(
                     CImageExporter::WriteDspWordList(path, entry.data[i], entry.words[i], header),
                     path) &&
                 ok;
        }
    }
    if (Wanted(names, "ZN782"))
    {
        unknown.erase("ZN782");
        const std::string path = dir + "ZN782.bin";
        ok = Report(CImageExporter::WriteRawFile(path, ZN782Image, ZN782ImageSize), path) && ok;
    }
    if (Wanted(names, "ZN782M"))
    {
        unknown.erase("ZN782M");
        const std::string path = dir + "ZN782M.s28";
        ok = Report(CImageExporter::WriteSRecordFile(path, ZN782MImage, ZN782MImageSize,
                                                     ZN782MImageBaseAddress, "ZN782M"),
                    path) &&
             ok;
    }
    for (const std::string& name : unknown)
    {
        std::fprintf(stderr, "unknown image name: %s\n", name.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
