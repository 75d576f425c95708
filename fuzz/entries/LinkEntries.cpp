// What comes in over the serial link: the line reader, the text protocol's
// query and wait, and the byte replies of the boot ROM and the module loaders.
// The input is what the unit sends; it reaches a real CComPort through a
// pseudo-terminal, as on a cable, and is read with a time-out of 0 (all of it
// is queued before the reading starts), so a run takes no waiting.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "CComPort.h"
#include "TelnetStream.h"
#include "UnitProtocol.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rxx4fuzz
{

namespace
{

// A pseudo-terminal holds a few KiB each way; libFuzzer's inputs stay below
// this by default, longer ones are cut here.
constexpr size_t kMaxInput = 4000;
// Line bound of the port under test: low, so that short inputs reach it.
constexpr int kLineMax = 64;

// One pseudo-terminal and one port on its far end for the whole process.
struct Cable
{
    int master = -1;
    int slave = -1;
    CComPort port;

    Cable()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0 ||
            !port.Open(wxString::FromUTF8(name), 115200))
            std::abort();
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        port.SetLineBounds(kLineMax, 1000);
        port.SetWaitBounds(50, 10000);
    }

    // Empties both directions, then queues the unit's bytes at the port.
    std::string Queue(const uint8_t* data, size_t size)
    {
        port.Purge();
        char sink[4096];
        while (::read(master, sink, sizeof sink) > 0)
        {
        }
        const std::string bytes =
            size > 0 ? std::string(reinterpret_cast<const char*>(data), std::min(size, kMaxInput))
                     : std::string();
        size_t done = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (done < bytes.size() && std::chrono::steady_clock::now() < end)
        {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Until the port's side has all of it: "already received".
        while (std::chrono::steady_clock::now() < end)
        {
            int queued = 0;
            if (::ioctl(slave, FIONREAD, &queued) == 0 && queued >= static_cast<int>(done))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return bytes.substr(0, done);
    }

    // What the port sent since the last Queue (its queries and blocks).
    void DrainSent()
    {
        char sink[4096];
        while (::read(master, sink, sizeof sink) > 0)
        {
        }
    }
};

Cable& TheCable()
{
    static Cable* const cable = new Cable; // never destroyed: the port outlives every run
    return *cable;
}

// The pieces the line reader hands out for these bytes, worked out on its own:
// lines split at CR and LF (empty ones skipped), and a line that reaches the
// bound ends there, its rest a piece of its own.
std::vector<std::string> ExpectedPieces(const std::string& bytes)
{
    std::vector<std::string> pieces;
    std::string current;
    for (const char c : bytes)
    {
        if (c == '\r' || c == '\n')
        {
            if (!current.empty())
                pieces.push_back(current);
            current.clear();
            continue;
        }
        if (static_cast<int>(current.size()) >= kLineMax)
        {
            pieces.push_back(current);
            current.clear();
        }
        current += c;
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

std::string Bytes(const wxString& text)
{
    std::string out;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUint32 c = (*it).GetValue();
        if (c > 0xFF)
            return std::string("\x01invalid", 8); // no received byte makes this
        out += static_cast<char>(c);
    }
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

bool SerialLines(const uint8_t* data, size_t size)
{
    Cable& cable = TheCable();
    const std::string bytes = cable.Queue(data, size);
    // Every piece, complete line or not, in the order the bytes came: nothing
    // lost, nothing made up, no line end inside, none longer than the bound.
    std::vector<std::string> pieces;
    for (int guard = 0; guard <= static_cast<int>(bytes.size()) + 1; ++guard)
    {
        wxString line;
        const bool complete = cable.port.ReadLine(line, 0);
        if (!complete && line.empty())
            break;
        pieces.push_back(Bytes(line));
    }
    return pieces == ExpectedPieces(bytes);
}

bool UnitReplies(const uint8_t* data, size_t size)
{
    Cable& cable = TheCable();
    const std::string bytes = cable.Queue(data, size);
    const std::vector<std::string> pieces = ExpectedPieces(bytes);
    const auto isPiece = [&](const std::string& text)
    { return std::find(pieces.begin(), pieces.end(), text) != pieces.end(); };
    bool ok = true;

    // A value comes only from a line of the key, "=" and that very value.
    const std::string value = Bytes(UnitProtocol::QueryValue(cable.port, wxS("Main.Version"), 0));
    if (!value.empty())
    {
        bool found = false;
        for (const std::string& piece : pieces)
            found = found || (StartsWithNoCase(piece, "Main.Version=") &&
                              piece.substr(piece.find('=') + 1) == value);
        ok = ok && found;
    }
    ok = ok && value.find_first_of("\r\n") == std::string::npos;

    // What the hand-over and the loaders wait for: a matched line is one the
    // unit sent; an unmatched wait hands back no line of a later match.
    for (const wxString& pattern : {wxString(wxS("^Main\\.Upgrade=OK$")),
                                    wxString(wxS("^Main\\.Upgrade=(DSP|ZN782|ZN782M|MCU)$")),
                                    wxString(wxS("^Main\\.Model="))})
    {
        wxString line;
        const bool matched = cable.port.WaitForLine(line, pattern, true, 0);
        const std::string text = Bytes(line);
        if (matched)
            ok = ok && isPiece(text) && StartsWithNoCase(text, "Main.");
        ok = ok && text.find_first_of("\r\n") == std::string::npos &&
             static_cast<int>(text.size()) <= kLineMax;
    }
    cable.DrainSent();
    return ok;
}

bool LoaderReplies(const uint8_t* data, size_t size)
{
    if (size < 1)
        return true;
    // The first byte picks the operations, two bits each; the rest is what the
    // boot ROM or the loader sends back.
    const uint8_t script = data[0];
    Cable& cable = TheCable();
    const std::string stream = cable.Queue(data + 1, size - 1);
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(stream[i]); };
    size_t at = 0; // what the operations have taken so far, worked out here
    bool ok = true;

    for (int op = 0; op < 4; ++op)
    {
        const size_t left = stream.size() - at;
        switch ((script >> (2 * op)) & 3)
        {
        case 0:
        {
            // A sector CRC or a checksum: four bytes, most significant first.
            uint32_t value = 0xDEADBEEF;
            const bool read = UnitProtocol::ReadUInt32(cable.port, value, 0);
            if (left >= 4)
            {
                const uint32_t expected = (uint32_t{byteAt(at)} << 24) |
                                          (uint32_t{byteAt(at + 1)} << 16) |
                                          (uint32_t{byteAt(at + 2)} << 8) | byteAt(at + 3);
                ok = ok && read && value == expected;
                at += 4;
            }
            else
            {
                ok = ok && !read && value == 0xDEADBEEF;
                at = stream.size();
            }
            break;
        }
        case 1:
        {
            // A loader's "OK" before the next image or after a start byte.
            const bool acknowledged = cable.port.Expect("OK", 2, 0);
            ok = ok && acknowledged == (left >= 2 && byteAt(at) == 'O' && byteAt(at + 1) == 'K');
            at += std::min<size_t>(left, 2);
            break;
        }
        case 2:
        {
            // The boot ROM's status: exactly SRD and SRD1, SRD's bit 7 = ready.
            unsigned char reply[256];
            int got = -1;
            cable.port.Read(reply, sizeof reply, &got, 0);
            const size_t expected = std::min<size_t>(left, sizeof reply);
            ok = ok && got == static_cast<int>(expected) &&
                 std::memcmp(reply, stream.data() + at, expected) == 0;
            at += expected;
            break;
        }
        case 3:
        {
            // Three blocks, one outstanding at a time: true only for three
            // "OK"s in a row; the acknowledgements are taken up to the first
            // that is not one.
            static const unsigned char blocks[3 * 4] = {};
            const bool sent =
                UnitProtocol::SendBlocks(cable.port, blocks, sizeof blocks, 4, 4, 0, nullptr);
            bool expected = true;
            for (int k = 0; k < 3 && expected; ++k)
            {
                const size_t remaining = stream.size() - at;
                expected = remaining >= 2 && byteAt(at) == 'O' && byteAt(at + 1) == 'K';
                at += std::min<size_t>(remaining, 2);
            }
            ok = ok && sent == expected;
            break;
        }
        }
    }
    cable.DrainSent();
    return ok;
}

bool TelnetServerBytes(const uint8_t* data, size_t size)
{
    using Event = CTelnetStream::Event;
    using Bytes = std::vector<uint8_t>;
    // The whole input at once.
    CTelnetStream whole;
    Bytes wholeData;
    std::vector<Event> wholeEvents;
    whole.Take(data, size, wholeData, wholeEvents);

    // The same input cut as TCP might cut it: piece lengths from the input's
    // own bytes. Data and commands must not depend on the cuts.
    CTelnetStream cut;
    Bytes cutData;
    std::vector<Event> cutEvents;
    for (size_t at = 0; at < size;)
    {
        const size_t piece = std::min<size_t>(1 + data[at] % 7, size - at);
        const size_t before = cutData.size();
        std::vector<Event> events;
        cut.Take(data + at, piece, cutData, events);
        for (Event& e : events)
        {
            e.dataBefore += before;
            cutEvents.push_back(e);
        }
        at += piece;
    }
    bool ok =
        cutData == wholeData && cutEvents.size() == wholeEvents.size() && wholeData.size() <= size;
    for (size_t i = 0; ok && i < wholeEvents.size(); ++i)
    {
        const Event& a = wholeEvents[i];
        const Event& b = cutEvents[i];
        ok = a.kind == b.kind && a.option == b.option && a.payload == b.payload &&
             a.dataBefore == b.dataBefore && a.dataBefore <= wholeData.size() &&
             a.payload.size() <= CTelnetStream::kMaxSubnegotiation;
    }

    // The input as the unit's bytes, escaped as the program sends them, reads
    // back unchanged and without commands.
    Bytes wire;
    CTelnetStream::EscapeData(data, size, wire);
    CTelnetStream back;
    Bytes backData;
    std::vector<Event> backEvents;
    back.Take(wire.data(), wire.size(), backData, backEvents);
    return ok && backEvents.empty() && backData == Bytes(data, data + size);
}

} // namespace rxx4fuzz
