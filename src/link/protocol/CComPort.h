#pragma once

#include "PortOpenAdvice.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <chrono>
#include <memory>

class CSerialDevice;

// One serial port of the PC, opened for exclusive use with fixed line settings
// (8 data bits, no parity, 1 stop bit, no flow control, DTR on, RTS off).
//
// Time-outs are in milliseconds and given per call. A time-out of 0 means: take
// only what has already been received, do not wait. Every operation that needs
// the port returns false at once, without calling the system, when the port is
// closed (SendBreak still sleeps). No operation logs, shows a message or throws,
// except that Write, ReadLine and WaitForLine log one line when one of their
// bounds is hit (see SetWriteBound, SetLineBounds, SetWaitBounds).
//
// Threads: no lock; one thread uses a given port at a time (the worker of the
// current step). Received bytes are kept in a small read-ahead buffer inside the
// object, so that a fast transfer costs one system call per chunk, not per byte.
//
// Byte trace: while the process-wide CByteTrace runs, every port feeds it its
// open, speed changes and close, the bytes it writes and the bytes it receives
// from the device.
//
// Text: received lines are wide strings with one character per byte (codes
// 0..255); text sent is one byte per character, characters of 128 and above go
// out as "_" (WriteCommandLatin1 alone sends 128..255 as they are).
class CComPort
{
public:
    CComPort();
    virtual ~CComPort(); // closes the port
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Appends the serial ports the system has (device paths such as
    // /dev/ttyUSB0 on POSIX) to ports, sorted by name, then the ports named in
    // the environment variable RXX4_EXTRA_PORTS (":"-separated, for example the
    // pseudo-terminals of a serial-over-network bridge). When RXX4_PORTS is set,
    // only its ports are listed and the system is not asked (tests use it so
    // that nothing reaches a real port). PortList.h has the details. Leaves the
    // list unchanged when the system cannot be asked and neither variable is set.
    static void EnumeratePorts(wxArrayString& ports);

    // Closes the port if open, then opens portName (a device path, kept exactly
    // as written; a name without "/" is taken under /dev/; or a serial server
    // on the network, rfc2217://HOST:PORT or socket://HOST:PORT, see
    // NetworkPort.h and SerialDeviceRfc2217.h) at bitRate with the
    // fixed line settings and a read time-out of 1000 ms. Returns false and
    // leaves the port closed on failure; GetLastErrorText() then says why.
    bool Open(const wxString& portName, int bitRate);
    // Closes the port if open; no effect if closed.
    void Close();
    bool IsOpen() const;
    // Whether bit rate changes and breaks reach the line: true for a local
    // port and an rfc2217:// one, false for a raw TCP port (socket://), over
    // which they succeed without effect (logged once). False when closed.
    bool CanControlLine() const;
    // For a port on a serial server on the network: the round trip measured
    // when it was opened (ms), by which the answer windows that are sized for
    // a cable (detection's model answer, the boot ROM's echo, a setting's
    // confirmation) are widened. Open logs it once ("round trip to HOST:PORT
    // 84 ms: answer windows widened by 84 ms") when it is 1 ms or more. 0 for
    // a local port or a closed one.
    int AnswerSlackMs() const { return m_answerSlackMs; }
    // Whether the open port is a serial server on the network.
    bool IsNetwork() const;
    // For a network port whose connection was lost (HasPortFailed, or the
    // connection ended since, also after a Purge cleared the failure): opens it
    // again by the same name at the same bit rate, logged ("reconnecting to
    // ..." and, on failure, "error opening ...: <reason>"). True when the
    // port is usable afterwards: it had not failed, or the reconnect worked.
    // A local port that failed is left as it is (false).
    bool ReconnectIfLost();
    // The name given to the last successful Open (empty when never opened).
    const wxString& GetPortName() const { return m_portName; }
    // Why the last Open failed and what to do, as a short lower-case text that
    // follows the port's name in a log line ("error opening /dev/ttyUSB0: " and
    // then "permission denied; the device belongs to the group dialout: add the
    // user to it (sudo adduser $USER dialout), then log out and in again", "in
    // use by another program", "no such file or directory; the adapter was
    // unplugged or the port name is wrong", "not a serial device", ...). A name
    // that was looked for under /dev/ starts with that path ("/dev/unit: no
    // such file or directory; ..."). Empty after a successful Open.
    const wxString& GetLastErrorText() const { return m_lastError; }
    // The same reason in parts, for a page in the user's language
    // (UserText()); its Text() is GetLastErrorText(). Empty after a
    // successful Open.
    const CPortOpenAdvice& GetLastOpenAdvice() const { return m_lastAdvice; }

    // Changes only the bit rate of the open port.
    bool SetBaudRate(int bitRate);
    // Sets the time-out of the following reads; every timed read below sets its
    // own time-out first, so this matters only to callers that keep one.
    bool SetReadTimeout(int timeoutMs);

    // True only if every byte was written; waits until the driver took them all,
    // but not for ever: a peer that stops reading holds the bytes back, and the
    // write gives up (false, logged once with the port and the bytes still to go)
    // when they have not all gone within the time they take at the port's bit
    // rate plus a margin (see SetWriteBound).
    // A port that once failed a write takes no more bytes: every later write
    // fails at once, without waiting and without another log line, until the
    // queues are purged (Purge) or the port is opened again. A peer that stopped
    // reading would otherwise cost each following write its whole bound.
    bool Write(const void* data, int length);
    // Whether a write failed since the port was opened or last purged.
    bool HasWriteFailed() const { return m_writeFailed; }
    // Whether the port itself failed since it was opened or last purged: a
    // read or write error or a hang-up (a USB adapter unplugged), not a peer
    // that was slow or silent. Logged once ("port ... went away: ...", for a
    // network port "... went away: the serial server at HOST:PORT closed the
    // connection").
    bool HasPortFailed() const { return m_portFailed; }
    // Writes the low 8 bits of value as one byte.
    bool WriteByte(int value);
    // Writes text as one block, framed by the requested carriage returns.
    bool WriteCommand(const wxString& text, bool crBefore = true, bool crAfter = true);
    // WriteCommand for text that came from the unit: characters 128..255 go out
    // as those very bytes (Latin-1), so a value read from the unit is written
    // back unchanged. Only characters above 255 (which no received byte makes)
    // become "_". Used by the settings restore only.
    bool WriteCommandLatin1(const wxString& text, bool crBefore = true, bool crAfter = true);

    // Reads up to length bytes within timeoutMs. Stores the number received in
    // *received when given; true only if exactly length bytes arrived in time.
    bool Read(void* buffer, int length, int* received, int timeoutMs);
    bool Read(void* buffer, int length, int timeoutMs)
    {
        return Read(buffer, length, nullptr, timeoutMs);
    }
    // Reads one non-empty line ended by CR or LF (empty lines, and so the LF of a
    // CR LF pair, are skipped). The time-out bounds the whole line, but bytes that
    // are already queued are still taken after it has passed. On false, line
    // holds the characters received so far (the rest arrives as a line of its own).
    // A peer that floods bytes without a line end cannot hold the read: it stops
    // taking bytes (false, logged once) when the time-out plus a margin has passed
    // or the line has grown to a maximum length (see SetLineBounds).
    bool ReadLine(wxString& line, int timeoutMs);
    // Reads lines until one matches pattern (POSIX extended regular expression,
    // searched anywhere in the line; "^" and "$" refer to the line's text). The
    // time-out bounds each line; the whole wait is also bounded (see
    // SetWaitBounds). On false, line holds the partial text of the last read
    // (empty when the overall bound ended the wait).
    bool WaitForLine(wxString& line, const wxString& pattern, bool ignoreCase, int timeoutMs);
    bool WaitFor(const wxString& pattern, bool ignoreCase, int timeoutMs);
    // Reads length bytes and compares them with expected.
    bool Expect(const void* expected, int length, int timeoutMs);
    bool ExpectByte(int value, int timeoutMs);

    // Discards everything queued in both directions, including the read-ahead,
    // and lets writes try again after a failed one.
    bool Purge();
    bool SetBreak();
    bool ClearBreak();
    // SetBreak, sleep durationMs, ClearBreak (both always tried); true only if
    // both succeeded. Sleeps also when the port is closed, then returns false.
    bool SendBreak(int durationMs);

    // Overall bound of WaitForLine: it gives up after maxLines non-matching lines
    // or maxTotalMs in all, and logs that it did. Defaults are far above what a
    // unit sends (10000 lines, 120000 ms); tests lower them.
    void SetWaitBounds(int maxLines, int maxTotalMs);
    static constexpr int kDefaultWaitMaxLines = 10000;
    static constexpr int kDefaultWaitMaxTotalMs = 120000;

    // Bound of Write: the bytes must have gone within marginMs, plus the time
    // they take on the line at the port's bit rate (10 bits a byte) when
    // withLineTime is set. Default: line time plus 30000 ms, far above what the
    // driver of a real port needs; tests lower it.
    void SetWriteBound(int marginMs, bool withLineTime = true);
    static constexpr int kDefaultWriteMarginMs = 30000;

    // Bounds of ReadLine: it takes no more bytes once lateMarginMs have passed
    // after its time-out, nor into a line of maxBytes characters. Defaults far
    // above any reply of a unit (65536 bytes, 1000 ms); tests lower them.
    void SetLineBounds(int maxBytes, int lateMarginMs);
    static constexpr int kDefaultLineMaxBytes = 65536;
    static constexpr int kDefaultLineLateMarginMs = 1000;

private:
    // Refills the empty read-ahead buffer, waiting at most timeoutMs (0: only
    // what is queued). Returns false when nothing came (time-out or read error).
    bool Fill(int timeoutMs);
    // Notes (and logs once) that the device itself failed.
    void PortFailed();
    // Frames text with the requested carriage returns and writes it, one byte per
    // character; characters from firstReplaced on go out as "_".
    bool WriteText(const wxString& text, bool crBefore, bool crAfter, unsigned firstReplaced);

    std::unique_ptr<CSerialDevice> m_device; // null when closed
    wxString m_portName;
    std::chrono::steady_clock::time_point m_openedAt; // time base of the byte trace
    CPortOpenAdvice m_lastAdvice;
    wxString m_lastError;
    int m_readTimeout = 1000;
    int m_waitMaxLines = kDefaultWaitMaxLines;
    int m_waitMaxTotalMs = kDefaultWaitMaxTotalMs;
    int m_bitRate = 0;
    int m_answerSlackMs = 0;
    int m_writeMarginMs = kDefaultWriteMarginMs;
    bool m_writeWithLineTime = true;
    bool m_writeFailed = false; // see Write
    bool m_portFailed = false;  // see HasPortFailed
    int m_lineMaxBytes = kDefaultLineMaxBytes;
    int m_lineLateMarginMs = kDefaultLineLateMarginMs;

    static constexpr int kBufferSize = 4096;
    unsigned char m_buffer[kBufferSize];
    int m_bufferPos = 0; // next unread byte
    int m_bufferEnd = 0; // one past the last valid byte
};
