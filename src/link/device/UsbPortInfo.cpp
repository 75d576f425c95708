#include "UsbPortInfo.h"

#ifndef _WIN32
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#endif

#ifndef _WIN32
namespace
{

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsFile(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One attribute of a sysfs folder: its first line, without the line end;
// sysfs texts are short. Names from a device's descriptors are UTF-8 as a
// rule; anything else is taken byte for byte.
wxString Attribute(const std::string& folder, const char* name)
{
    std::FILE* file = std::fopen((folder + "/" + name).c_str(), "r");
    if (file == nullptr)
        return wxString();
    char buffer[256] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    if (!read)
        return wxString();
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    wxString value = wxString::FromUTF8(text.c_str());
    if (value.empty() && !text.empty())
        value = wxString::From8BitData(text.c_str());
    return value;
}

} // namespace
#endif

namespace UsbPortDetails
{

UsbPortInfo Read(const wxString& port, const wxString& sysRoot)
{
    UsbPortInfo info;
#ifdef _WIN32
    (void)port;
    (void)sysRoot;
#else
    const std::string name(port.utf8_str());
    if (name.empty() || name.find("://") != std::string::npos)
        return info;
    // A link (/dev/serial/by-id/...) names its tty by its target.
    std::string device = RealPath(name);
    if (device.empty())
        device = name;
    const std::string tty = device.substr(device.find_last_of('/') + 1);
    const std::string root = RealPath(std::string(sysRoot.utf8_str()));
    if (tty.empty() || root.empty())
        return info;
    std::string folder = RealPath(root + "/class/tty/" + tty + "/device");
    // Up from the port's device, never above sysfs itself.
    for (int depth = 0; depth < 16 && folder.size() > root.size() &&
                        folder.compare(0, root.size() + 1, root + "/") == 0;
         ++depth)
    {
        if (IsFile(folder + "/idVendor"))
        {
            info.known = true;
            info.vendorId = Attribute(folder, "idVendor");
            info.productId = Attribute(folder, "idProduct");
            info.manufacturer = Attribute(folder, "manufacturer");
            info.product = Attribute(folder, "product");
            info.serial = Attribute(folder, "serial");
            return info;
        }
        folder = folder.substr(0, folder.find_last_of('/'));
    }
#endif
    return info;
}

} // namespace UsbPortDetails
