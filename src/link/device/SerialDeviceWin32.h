#pragma once

#include "SerialDevice.h"

#include <windows.h>

// A serial device on Windows: a COM port opened as "\\.\" + name for exclusive,
// synchronous (non-overlapped) use. The line settings are built from zero at
// every open (8N1, binary, DTR on, RTS off, no flow control); a port without
// modem lines is not an error. Timed reads are ReadFile calls under a time-out
// record set just before them; writes are bounded by the write time-out.
class CSerialDeviceWin32 : public CSerialDevice
{
public:
    CSerialDeviceWin32() = default;
    ~CSerialDeviceWin32() override; // closes the handle
    CSerialDeviceWin32(const CSerialDeviceWin32&) = delete;
    CSerialDeviceWin32& operator=(const CSerialDeviceWin32&) = delete;

    bool Open(const wxString& path, int bitRate, wxString& errorText) override;
    bool SetBitRate(int bitRate) override;
    int ReadSome(unsigned char* buffer, int size, int timeoutMs) override;
    bool WriteAll(const unsigned char* data, int length, int timeoutMs, int& written) override;
    bool Purge() override;
    bool SetBreak() override;
    bool ClearBreak() override;

    // The read part of the time-out record for a read time-out of timeoutMs:
    // a total of timeoutMs, or for 0 "return at once with what is queued"
    // (interval MAXDWORD, both totals 0). The write part stays as it is.
    static void SetReadTimeouts(COMMTIMEOUTS& record, int timeoutMs);
    // Why CreateFileW refused a port and what to do, for the log line that
    // names it (Text()) and the page the user reads (UserText()).
    static CPortOpenAdvice OpenErrorAdvice(DWORD error);
    // Appends the values of type REG_SZ under key, in the registry's order.
    static void ReadPortNames(HKEY key, wxArrayString& ports);
    // Orders port names by their text, and names that differ only in their
    // number by its value (COM2 before COM10).
    static void SortPortNames(wxArrayString& ports);

private:
    bool ApplyTimeouts(const COMMTIMEOUTS& record);
    bool ApplyState(const DCB& dcb);
    void CloseHandle();

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    COMMTIMEOUTS m_timeouts = {};
    bool m_timeoutsApplied = false;
};
