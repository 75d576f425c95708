#pragma once

#include "PortOpenAdvice.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <memory>

// What serves CComPort's bytes: the operating system's serial port, one
// implementation per platform (SerialDevicePosix.cpp, SerialDeviceWin32.cpp),
// or a serial server on the network (SerialDeviceRfc2217, SerialDeviceSocket);
// PortFactory.h picks one for a port name. A device object is open from a
// successful Open until it is destroyed (a failed Open leaves it closed, and
// every operation of a closed device fails). One thread at a time.
class CSerialDevice
{
public:
    virtual ~CSerialDevice() = default;

    // Opens path for exclusive use at bitRate with raw 8N1 line settings, no
    // flow control, DTR on and RTS off where the device has modem lines. On
    // failure returns false and sets errorText to a short lower-case reason.
    virtual bool Open(const wxString& path, int bitRate, wxString& errorText) = 0;
    virtual bool SetBitRate(int bitRate) = 0;
    // Waits up to timeoutMs (0: not at all) for received bytes and takes up to
    // size of them. Returns the count (> 0), 0 when nothing came in time, or -1
    // on a read error, a hang-up (an adapter unplugged, a server that closed
    // the connection) or a closed device; after -1 the caller takes the port
    // for gone (CComPort::HasPortFailed).
    virtual int ReadSome(unsigned char* buffer, int size, int timeoutMs) = 0;
    // Writes every byte, waiting until the driver has taken them all, but no
    // longer than timeoutMs in all. Stores how many bytes the driver took in
    // *written. True only if all of them went before the time was up.
    virtual bool WriteAll(const unsigned char* data, int length, int timeoutMs, int& written) = 0;
    // Discards both driver queues.
    virtual bool Purge() = 0;
    virtual bool SetBreak() = 0;
    virtual bool ClearBreak() = 0;
    // Whether bit rate changes and breaks reach the line (not over raw TCP,
    // socket://, where SetBitRate and the breaks do nothing).
    virtual bool CanControlLine() const { return true; }
    // For a serial server on the network: "HOST:PORT" as the user wrote it,
    // and the round trip to it in milliseconds, measured when the port was
    // opened without the unit's help. Empty and 0 for a local port.
    virtual wxString ServerAddress() const { return wxString(); }
    virtual int RoundTripMs() const { return 0; }
    // Whether the connection to such a server ended (it cannot come back by
    // itself; a new Open makes a new one). False for a local port.
    virtual bool ConnectionLost() const { return false; }
    // The reason of the last failed Open in parts, for a page in the user's
    // language (its Text() is the errorText Open gave). Empty after a
    // successful Open, and for a device that gives its reasons in errorText
    // alone (then that text is shown as it is).
    const CPortOpenAdvice& GetOpenAdvice() const { return m_openAdvice; }

    // A closed device of this platform.
    static std::unique_ptr<CSerialDevice> Create();
    // Appends the system's serial ports to ports, sorted.
    static void Enumerate(wxArrayString& ports);
    // The path to open for a port name as the user wrote it.
    static wxString PathForName(const wxString& name);

protected:
    // Notes why Open failed (advice) and sets errorText to its English text;
    // returns false, for "return Fail(...)" in Open.
    bool Fail(const CPortOpenAdvice& advice, wxString& errorText)
    {
        m_openAdvice = advice;
        errorText = advice.Text();
        return false;
    }
    // For a successful Open.
    void ClearAdvice() { m_openAdvice = CPortOpenAdvice(); }

private:
    CPortOpenAdvice m_openAdvice;
};
