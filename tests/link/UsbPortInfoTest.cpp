// The USB details of a port, read from a sysfs tree made in a scratch folder:
// a USB-serial converter (device two levels up), a CDC-ACM modem (one level
// up, no serial number), a built-in UART (none, even with ids lying at the
// tree's root), a port reached through a by-id link, and names that are no
// local device.
#include "UsbPortInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using rxx4test::TempDir;

namespace
{

namespace fs = std::filesystem;

// A USB device folder with its attributes (an empty value: none written).
void UsbDevice(const TempDir& root, const std::string& folder, const std::string& vendor,
               const std::string& product, const std::string& name, const std::string& serial)
{
    fs::create_directories(root.File(folder));
    root.Write(folder + "/idVendor", vendor + "\n");
    root.Write(folder + "/idProduct", product + "\n");
    if (!name.empty())
        root.Write(folder + "/product", name + "\n");
    if (!serial.empty())
        root.Write(folder + "/serial", serial + "\n");
}

// /sys/class/tty/<tty>/device linking to the port's device folder.
void TtyEntry(const TempDir& root, const std::string& tty, const std::string& deviceFolder)
{
    fs::create_directories(root.File(deviceFolder));
    fs::create_directories(root.File("class/tty/" + tty));
    fs::create_symlink("../../../" + deviceFolder, root.File("class/tty/" + tty + "/device"));
}

} // namespace

TEST(UsbPortInfo, ReadsTheUsbDeviceAboveThePortAndNothingElse)
{
    TempDir root("sysfs");
    ASSERT_FALSE(root.Path().empty());
    const std::string bus = "devices/pci0000:00/0000:00:14.0/usb1";
    UsbDevice(root, bus, "1d6b", "0002", "xHCI Host Controller", "0000:00:14.0");
    UsbDevice(root, bus + "/1-1", "0403", "6001", "FT232R USB UART", "A10K1234");
    TtyEntry(root, "ttyUSB0", bus + "/1-1/1-1:1.0/ttyUSB0");
    UsbDevice(root, bus + "/1-2", "2341", "0043", "", "");
    TtyEntry(root, "ttyACM0", bus + "/1-2/1-2:1.0");
    TtyEntry(root, "ttyS0", "devices/platform/serial8250");
    // Ids at the tree's root belong to no device: the walk stops below it.
    root.Write("idVendor", "dead\n");

    // A by-id link names its port by its target.
    fs::create_directories(root.File("dev/serial/by-id"));
    root.Write("dev/ttyUSB0", "");
    fs::create_symlink("../../ttyUSB0", root.File("dev/serial/by-id/usb-FTDI_A10K1234-if00"));

    struct Case
    {
        std::string port;
        bool known;
        const char* vendor;
        const char* product;
        const char* name;
        const char* serial;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", true, "0403", "6001", "FT232R USB UART", "A10K1234"},
        {root.File("dev/serial/by-id/usb-FTDI_A10K1234-if00"), true, "0403", "6001",
         "FT232R USB UART", "A10K1234"},
        {"/dev/ttyACM0", true, "2341", "0043", "", ""},
        {"/dev/ttyS0", false, "", "", "", ""},
        {"/dev/pts/7", false, "", "", "", ""},
        {"rfc2217://127.0.0.1:7000", false, "", "", "", ""},
        {"", false, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        const UsbPortInfo info =
            UsbPortDetails::Read(wxString::FromUTF8(c.port.c_str()), root.Path());
        EXPECT_EQ(info.known, c.known);
        EXPECT_EQ(info.vendorId, c.vendor);
        EXPECT_EQ(info.productId, c.product);
        EXPECT_EQ(info.product, c.name);
        EXPECT_EQ(info.serial, c.serial);
    }
    // A sysfs that is not there knows nothing.
    EXPECT_FALSE(UsbPortDetails::Read("/dev/ttyUSB0", root.File("no-such-sys")).known);
}
