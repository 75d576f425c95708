// The Win32 serial device: its time-out records, why an open fails, the port
// list from the registry, and the contract of CSerialDevice against the
// simulated unit on a COM port. scripts/windows --test runs this under Wine
// with the unit's pseudo-terminal linked into the Wine prefix as the port
// named by RXX4_TEST_COM; without that variable the unit's tests are skipped.
//
// Wine is slower than Windows at some of these calls (a read may wait its
// whole time-out even when bytes are there): the tests check what happens,
// with bounds far from the time-outs, never how fast.
#include "SerialDeviceWin32.h"
#include "CComPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SerialDeviceWin32, ReadTimeoutRecords)
{
    struct Case
    {
        int timeoutMs;
        DWORD interval, multiplier, total;
    } const cases[] = {
        {0, MAXDWORD, 0, 0}, // at once, with what is queued
        {1, 0, 0, 1},
        {1000, 0, 0, 1000},
        {60000, 0, 0, 60000},
    };
    for (const Case& c : cases)
    {
        COMMTIMEOUTS record = {7, 7, 7, 5, 250};
        CSerialDeviceWin32::SetReadTimeouts(record, c.timeoutMs);
        EXPECT_EQ(record.ReadIntervalTimeout, c.interval) << c.timeoutMs;
        EXPECT_EQ(record.ReadTotalTimeoutMultiplier, c.multiplier) << c.timeoutMs;
        EXPECT_EQ(record.ReadTotalTimeoutConstant, c.total) << c.timeoutMs;
        // The write bound is the writes' business.
        EXPECT_EQ(record.WriteTotalTimeoutMultiplier, 5u);
        EXPECT_EQ(record.WriteTotalTimeoutConstant, 250u);
    }
}

TEST(SerialDeviceWin32, OpenFailuresSayWhy)
{
    // Wine lets a second program open a port that one holds (Windows does
    // not): what the system answers then is mapped here.
    EXPECT_TRUE(CSerialDeviceWin32::OpenErrorAdvice(ERROR_ACCESS_DENIED)
                    .Text()
                    .StartsWith("access denied"));
    EXPECT_TRUE(CSerialDeviceWin32::OpenErrorAdvice(ERROR_SHARING_VIOLATION)
                    .Text()
                    .StartsWith("access denied"));
    EXPECT_TRUE(
        CSerialDeviceWin32::OpenErrorAdvice(ERROR_FILE_NOT_FOUND).Text().StartsWith("not found"));

    CSerialDeviceWin32 device;
    wxString why;
    EXPECT_FALSE(device.Open(CSerialDevice::PathForName("COM199"), 115200, why));
    EXPECT_TRUE(why.StartsWith("not found")) << why;

    CComPort port;
    EXPECT_FALSE(port.Open("COM199", 115200));
    // The port's name is on the log line already: the reason does not repeat
    // it as the device path it was opened by.
    EXPECT_TRUE(port.GetLastErrorText().StartsWith("not found")) << port.GetLastErrorText();
}

TEST(SerialDeviceWin32, TwoDigitPortsAreOpenedByTheirDevicePath)
{
    EXPECT_EQ(CSerialDevice::PathForName("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(CSerialDevice::PathForName("COM10"), "\\\\.\\COM10");
    EXPECT_EQ(CSerialDevice::PathForName("\\\\.\\COM4"), "\\\\.\\COM4");
}

// A registry key of the test's own, removed again.
class RegistryKey
{
public:
    RegistryKey(HKEY root, const wchar_t* path) : m_root(root), m_path(path)
    {
        ::RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &m_key, nullptr);
    }
    ~RegistryKey()
    {
        if (m_key)
            ::RegCloseKey(m_key);
        ::RegDeleteKeyW(m_root, m_path);
    }
    HKEY Key() const { return m_key; }
    void SetText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
    {
        ::RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void SetNumber(const wchar_t* name, DWORD value)
    {
        ::RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof value);
    }

private:
    HKEY m_root;
    const wchar_t* m_path;
    HKEY m_key = nullptr;
};

TEST(SerialDeviceWin32, PortListTakesTheTextValuesInNumberOrder)
{
    RegistryKey key(HKEY_CURRENT_USER, L"Software\\rxx4-loader-test-serialcomm");
    ASSERT_NE(key.Key(), nullptr);
    key.SetText(L"\\Device\\Serial10", L"COM10");
    key.SetText(L"\\Device\\Serial2", L"COM2");
    key.SetNumber(L"\\Device\\Number", 3);                      // not a name
    key.SetText(L"\\Device\\Expand", L"COM%X%", REG_EXPAND_SZ); // not REG_SZ
    key.SetText(L"\\Device\\VCP0", L"COM1");

    wxArrayString ports;
    CSerialDeviceWin32::ReadPortNames(key.Key(), ports);
    ASSERT_EQ(ports.size(), 3u);
    CSerialDeviceWin32::SortPortNames(ports);
    EXPECT_EQ(ports[0], "COM1");
    EXPECT_EQ(ports[1], "COM2");
    EXPECT_EQ(ports[2], "COM10");
}

TEST(SerialDeviceWin32, EnumerateReadsTheSystemsKey)
{
    // The key is the system's: the test adds one value and takes it away.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring name = L"COM87";
    ::RegSetValueExW(key, L"\\Device\\rxx4test", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(name.c_str()),
                     static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    wxArrayString ports;
    ports.Add("kept");
    CSerialDevice::Enumerate(ports);
    ::RegDeleteValueW(key, L"\\Device\\rxx4test");
    ::RegCloseKey(key);
    EXPECT_EQ(ports[0], "kept");
    EXPECT_NE(ports.Index("COM87"), wxNOT_FOUND);
}

// The simulated unit on the COM port of RXX4_TEST_COM.
class SimulatedUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("RXX4_TEST_COM");
        if (name == nullptr || *name == '\0')
            GTEST_SKIP() << "RXX4_TEST_COM names no port with the simulated unit";
        m_name = name;
        m_device = std::make_unique<CSerialDeviceWin32>();
        wxString why;
        ASSERT_TRUE(m_device->Open(CSerialDevice::PathForName(m_name), 115200, why)) << why;
        ASSERT_TRUE(m_device->Purge());
    }

    // Sends the model query and waits, patiently, until its answer must be there.
    void AskForTheModel()
    {
        const std::string query = "\rMain.Model?\r";
        int written = 0;
        ASSERT_TRUE(m_device->WriteAll(reinterpret_cast<const unsigned char*>(query.data()),
                                       static_cast<int>(query.size()), 5000, written));
        ASSERT_EQ(written, static_cast<int>(query.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }

    std::string TakeQueued()
    {
        unsigned char buffer[512];
        std::string text;
        for (int n; (n = m_device->ReadSome(buffer, sizeof buffer, 0)) > 0;)
            text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        return text;
    }

    wxString m_name;
    std::unique_ptr<CSerialDeviceWin32> m_device;
};

TEST_F(SimulatedUnit, TimeoutZeroTakesWhatIsThereAndWaitsForNothing)
{
    unsigned char buffer[512];
    const Clock::time_point empty = Clock::now();
    EXPECT_EQ(m_device->ReadSome(buffer, sizeof buffer, 0), 0);
    EXPECT_LT(MsSince(empty), 900) << "a time-out of 0 does not wait";

    AskForTheModel();
    const Clock::time_point start = Clock::now();
    const std::string reply = TakeQueued();
    EXPECT_LT(MsSince(start), 900);
    EXPECT_NE(reply.find("Main.Model=R514"), std::string::npos) << reply;
}

TEST_F(SimulatedUnit, TimedReadReturnsWithTheFirstBytesOrAtItsDeadline)
{
    unsigned char buffer[512];
    Clock::time_point start = Clock::now();
    EXPECT_EQ(m_device->ReadSome(buffer, sizeof buffer, 400), 0);
    const long long waited = MsSince(start);
    EXPECT_GE(waited, 390);
    EXPECT_LT(waited, 10000);

    // Bytes that are there end the wait well before a long deadline.
    AskForTheModel();
    start = Clock::now();
    const int n = m_device->ReadSome(buffer, sizeof buffer, 20000);
    EXPECT_GT(n, 0);
    EXPECT_LT(MsSince(start), 10000);
}

TEST_F(SimulatedUnit, PurgeDiscardsWhatWasReceived)
{
    AskForTheModel();
    ASSERT_TRUE(m_device->Purge());
    EXPECT_EQ(TakeQueued(), "");
}

TEST_F(SimulatedUnit, PortAnswersLinesBreaksAndChangesSpeed)
{
    m_device.reset(); // the port is one program's at a time
    CComPort port;
    ASSERT_TRUE(port.Open(m_name, 9600)) << port.GetLastErrorText();
    ASSERT_TRUE(port.SetBaudRate(115200));
    ASSERT_TRUE(port.WriteCommand("Main.Model?", true, true));
    wxString line;
    ASSERT_TRUE(port.WaitForLine(line, "^Main\\.Model=", true, 10000));
    EXPECT_EQ(line, "Main.Model=R514");

    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(port.SendBreak(50));
    EXPECT_GE(MsSince(start), 50);
}

} // namespace
