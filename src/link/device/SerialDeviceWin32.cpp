#include "SerialDeviceWin32.h"
#include "SystemErrorText.h"

#include "CDeadline.h"

#include <wx/translation.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <vector>

namespace
{

const wchar_t* const kPortsKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
// Each value's name and data fit in 512 bytes; longer ones are skipped.
const DWORD kRegistryBufferBytes = 512;

// The line settings of every open, from zero: 8 data bits, no parity, one
// stop bit, binary mode; DTR on (the unit's interface draws its power from
// it) and RTS off; neither CTS nor DSR watched, no XON/XOFF, transmission
// going on after an XOFF; no error-character replacement, no null stripping,
// no abort on error; limits and special characters zero.
DCB LineSettings(int bitRate)
{
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<DWORD>(bitRate);
    dcb.fBinary = TRUE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return dcb;
}

// Digits compare by value, the rest by text: COM2, COM10.
bool PortNameLess(const wxString& a, const wxString& b)
{
    size_t i = 0, j = 0;
    while (i < a.length() && j < b.length())
    {
        if (wxIsdigit(a[i]) && wxIsdigit(b[j]))
        {
            size_t ei = i, ej = j;
            while (ei < a.length() && wxIsdigit(a[ei]))
                ++ei;
            while (ej < b.length() && wxIsdigit(b[ej]))
                ++ej;
            // Leading zeros do not count; a longer number is the greater one.
            wxString na = a.Mid(i, ei - i), nb = b.Mid(j, ej - j);
            while (na.length() > 1 && na[0] == '0')
                na.Remove(0, 1);
            while (nb.length() > 1 && nb[0] == '0')
                nb.Remove(0, 1);
            if (na.length() != nb.length())
                return na.length() < nb.length();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        const wxUniChar ca = wxToupper(a[i]), cb = wxToupper(b[j]);
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (a.length() - i != b.length() - j)
        return a.length() - i < b.length() - j;
    return a < b;
}

} // namespace

std::unique_ptr<CSerialDevice> CSerialDevice::Create()
{
    return std::make_unique<CSerialDeviceWin32>();
}

wxString CSerialDevice::PathForName(const wxString& name)
{
    // "\\.\" reaches every port, COM10 and above included (a bare "COM10" is a
    // file name to CreateFileW). A name that is already a device path stays.
    if (name.StartsWith("\\\\"))
        return name;
    return "\\\\.\\" + name;
}

void CSerialDevice::Enumerate(wxArrayString& ports)
{
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    wxArrayString found;
    CSerialDeviceWin32::ReadPortNames(key, found);
    ::RegCloseKey(key);
    CSerialDeviceWin32::SortPortNames(found);
    for (const wxString& p : found)
        ports.Add(p);
}

void CSerialDeviceWin32::ReadPortNames(HKEY key, wxArrayString& ports)
{
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[kRegistryBufferBytes / sizeof(wchar_t)];
        wchar_t data[kRegistryBufferBytes / sizeof(wchar_t) + 1];
        DWORD nameLength = kRegistryBufferBytes / sizeof(wchar_t);
        DWORD dataBytes = kRegistryBufferBytes;
        DWORD type = 0;
        // Ends at the last value (ERROR_NO_MORE_ITEMS) or at any failure.
        if (::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                            reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        // The stored string need not end in a terminator.
        size_t length = dataBytes / sizeof(wchar_t);
        data[length] = L'\0';
        while (length > 0 && data[length - 1] == L'\0')
            --length;
        if (length > 0)
            ports.Add(wxString(data, length));
    }
}

void CSerialDeviceWin32::SortPortNames(wxArrayString& ports)
{
    std::vector<wxString> names(ports.begin(), ports.end());
    std::stable_sort(names.begin(), names.end(), PortNameLess);
    ports.clear();
    for (const wxString& n : names)
        ports.Add(n);
}

CPortOpenAdvice CSerialDeviceWin32::OpenErrorAdvice(DWORD error)
{
    switch (error)
    {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return CPortOpenAdvice(wxTRANSLATE("access denied"),
                               wxTRANSLATE("another program holds the port: close it and try "
                                           "again"));
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return CPortOpenAdvice(wxTRANSLATE("not found"),
                               wxTRANSLATE("the adapter was unplugged or the port name is wrong"));
    default:
        return CPortOpenAdvice::SystemText(SystemText(error));
    }
}

void CSerialDeviceWin32::SetReadTimeouts(COMMTIMEOUTS& record, int timeoutMs)
{
    record.ReadIntervalTimeout = 0;
    record.ReadTotalTimeoutMultiplier = 0;
    record.ReadTotalTimeoutConstant = 0;
    if (timeoutMs > 0)
        record.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
    else
        record.ReadIntervalTimeout = MAXDWORD;
}

CSerialDeviceWin32::~CSerialDeviceWin32()
{
    CloseHandle();
}

void CSerialDeviceWin32::CloseHandle()
{
    if (m_handle != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    m_timeoutsApplied = false;
}

bool CSerialDeviceWin32::ApplyTimeouts(const COMMTIMEOUTS& record)
{
    if (m_timeoutsApplied && m_timeouts.ReadIntervalTimeout == record.ReadIntervalTimeout &&
        m_timeouts.ReadTotalTimeoutMultiplier == record.ReadTotalTimeoutMultiplier &&
        m_timeouts.ReadTotalTimeoutConstant == record.ReadTotalTimeoutConstant &&
        m_timeouts.WriteTotalTimeoutMultiplier == record.WriteTotalTimeoutMultiplier &&
        m_timeouts.WriteTotalTimeoutConstant == record.WriteTotalTimeoutConstant)
        return true;
    COMMTIMEOUTS copy = record;
    if (!::SetCommTimeouts(m_handle, &copy))
    {
        m_timeoutsApplied = false;
        return false;
    }
    m_timeouts = record;
    m_timeoutsApplied = true;
    return true;
}

bool CSerialDeviceWin32::ApplyState(const DCB& dcb)
{
    DCB copy = dcb;
    if (::SetCommState(m_handle, &copy))
        return true;
    // A port without modem lines (a virtual one) may refuse the DTR and RTS
    // part of the record after it took the rest: that is not an error as long
    // as the speed and the framing are what was asked for.
    DCB now;
    ZeroMemory(&now, sizeof now);
    now.DCBlength = sizeof now;
    return ::GetCommState(m_handle, &now) && now.BaudRate == dcb.BaudRate &&
           now.ByteSize == dcb.ByteSize && now.Parity == dcb.Parity && now.StopBits == dcb.StopBits;
}

bool CSerialDeviceWin32::Open(const wxString& path, int bitRate, wxString& errorText)
{
    CloseHandle();
    if (bitRate <= 0)
    {
        return Fail(CPortOpenAdvice(wxTRANSLATE("unsupported bit rate <RATE>"))
                        .Set("<RATE>", wxString::Format("%d", bitRate)),
                    errorText);
    }
    // Exclusive (no sharing), an existing device, synchronous.
    const HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(OpenErrorAdvice(::GetLastError()), errorText);
    m_handle = handle;
    DCB current;
    ZeroMemory(&current, sizeof current);
    current.DCBlength = sizeof current;
    if (!::GetCommState(m_handle, &current))
    {
        CloseHandle();
        return Fail(CPortOpenAdvice(wxTRANSLATE("not a serial device")), errorText);
    }
    // Queues of 64 KiB for receiving and 1 KiB for sending; then the line
    // settings from zero (nothing of the port's previous user survives) and a
    // read time-out of one second until the first timed read sets its own.
    COMMTIMEOUTS timeouts = {};
    SetReadTimeouts(timeouts, 1000);
    if (!::SetupComm(m_handle, 65536, 1024) || !ApplyState(LineSettings(bitRate)) ||
        !ApplyTimeouts(timeouts))
    {
        const DWORD error = ::GetLastError();
        CloseHandle();
        return Fail(CPortOpenAdvice(wxTRANSLATE("cannot configure the port: <SYSTEM>"))
                        .Set("<SYSTEM>", SystemText(error)),
                    errorText);
    }
    errorText.clear();
    ClearAdvice();
    return true;
}

bool CSerialDeviceWin32::SetBitRate(int bitRate)
{
    if (m_handle == INVALID_HANDLE_VALUE || bitRate <= 0)
        return false;
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_handle, &dcb))
        return false;
    dcb.BaudRate = static_cast<DWORD>(bitRate);
    return ApplyState(dcb);
}

int CSerialDeviceWin32::ReadSome(unsigned char* buffer, int size, int timeoutMs)
{
    if (m_handle == INVALID_HANDLE_VALUE || size <= 0)
        return -1;
    // A timed wait is one ReadFile of one byte under a total read time-out: it
    // returns as soon as a byte is there (or at the deadline with none).
    // Whatever else is queued then is taken with the time-out of 0, which
    // returns at once. Asking the driver for the whole buffer under a total
    // time-out would wait until the buffer is full or the time is up.
    int got = 0;
    COMMTIMEOUTS timeouts = m_timeouts;
    DWORD n = 0;
    if (timeoutMs > 0)
    {
        SetReadTimeouts(timeouts, timeoutMs);
        if (!ApplyTimeouts(timeouts) || !::ReadFile(m_handle, buffer, 1, &n, nullptr))
            return -1;
        if (n == 0)
            return 0;
        got = 1;
        if (size == 1)
            return 1;
    }
    SetReadTimeouts(timeouts, 0);
    n = 0;
    if (!ApplyTimeouts(timeouts) ||
        !::ReadFile(m_handle, buffer + got, static_cast<DWORD>(size - got), &n, nullptr))
        return got > 0 ? got : -1;
    return got + static_cast<int>(n);
}

bool CSerialDeviceWin32::WriteAll(const unsigned char* data, int length, int timeoutMs,
                                  int& written)
{
    written = 0;
    if (m_handle == INVALID_HANDLE_VALUE || length < 0)
        return false;
    if (length == 0)
        return true;
    // A write waits until the driver has taken every byte, but a line held by
    // the far end must not keep the caller here for ever: the total write
    // time-out bounds it (0 would mean no bound at all to the driver).
    COMMTIMEOUTS timeouts = m_timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(std::max(timeoutMs, 1));
    if (!ApplyTimeouts(timeouts))
        return false;
    DWORD n = 0;
    const BOOL ok = ::WriteFile(m_handle, data, static_cast<DWORD>(length), &n, nullptr);
    written = static_cast<int>(n);
    return ok && written == length;
}

bool CSerialDeviceWin32::Purge()
{
    return m_handle != INVALID_HANDLE_VALUE &&
           ::PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
}

bool CSerialDeviceWin32::SetBreak()
{
    return m_handle != INVALID_HANDLE_VALUE && ::SetCommBreak(m_handle);
}

bool CSerialDeviceWin32::ClearBreak()
{
    return m_handle != INVALID_HANDLE_VALUE && ::ClearCommBreak(m_handle);
}
