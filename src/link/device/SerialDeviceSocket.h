#pragma once

#include "LinePacer.h"
#include "SerialDevice.h"
#include "TcpConnection.h"

// A serial port behind a serial server, reached as socket://HOST:PORT: a raw
// TCP byte stream. The server's own line settings hold: the bit rate cannot
// change and no break can be sent. Such requests succeed without effect and
// are logged once per open ("... is raw TCP: ..."), so that detection and
// module loads still run at the server's speed; the boot ROM, which needs
// 9600 bit/s, is refused above (CComPort::CanControlLine). Purge discards what
// has arrived. A connection that ends reads and writes as a port that went
// away.
//
// Writes take the line's time at the bit rate last asked for (CLinePacer),
// as over rfc2217://: the server's line is expected to run at the speed the
// program would set. The round trip (RoundTripMs) is the time the connection
// took to be accepted, the only exchange with the server that needs no unit.
//
// One thread at a time.
class CSerialDeviceSocket : public CSerialDevice
{
public:
    bool Open(const wxString& path, int bitRate, wxString& errorText) override;
    bool SetBitRate(int bitRate) override;
    int ReadSome(unsigned char* buffer, int size, int timeoutMs) override;
    bool WriteAll(const unsigned char* data, int length, int timeoutMs, int& written) override;
    bool Purge() override;
    bool SetBreak() override;
    bool ClearBreak() override;
    bool CanControlLine() const override { return false; }
    wxString ServerAddress() const override { return m_address; }
    int RoundTripMs() const override { return m_roundTripMs; }
    bool ConnectionLost() const override { return !m_connection.IsOpen(); }

private:
    void SayNoLineControl();

    CLinePacer m_pacer;
    wxString m_address;
    int m_roundTripMs = 0;

    CTcpConnection m_connection;
    wxString m_name;
    bool m_said = false;
};
