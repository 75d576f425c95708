// The telnet layer of an rfc2217:// port: what the server sends is split into
// the unit's bytes and the server's own commands, whichever way TCP cuts it.

#include "TelnetStream.h"
#include "TelnetBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using Event = CTelnetStream::Event;

// The events as short texts ("DO 44", "SB 44 65 00 01 c2 00 @3").
std::string Describe(const Event& e)
{
    // Indexed by the numeric value of the event's kind, so the order here must match the
    // enumerators of Event::Kind.
    static const char* const kinds[] = {"WILL", "WONT", "DO", "DONT", "SB"};
    std::string text =
        kinds[static_cast<int>(e.kind)] + std::string(" ") + std::to_string(e.option);
    for (uint8_t b : e.payload)
    {
        // Exactly a space, two hex digits and the terminating null; a uint8_t never needs more.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", b);
        text += hex;
    }
    return text + " @" + std::to_string(e.dataBefore);
}

struct Result
{
    Bytes data;
    std::vector<std::string> events;
};

// Feeds input in pieces of the given size (0: all at once).
Result Feed(const Bytes& input, size_t piece = 0)
{
    // One stream object takes all pieces, since a command cut in two can only be completed from
    // the state kept between calls.
    CTelnetStream stream;
    Result result;
    // With empty input the step would be 0, but the loop below then never runs.
    const size_t step = piece == 0 ? input.size() : piece;
    for (size_t at = 0; at < input.size(); at += step)
    {
        std::vector<Event> events;
        const size_t before = result.data.size();
        stream.Take(input.data() + at, std::min(step, input.size() - at), result.data, events);
        for (Event& e : events)
        {
            // An event's position counts from the start of its own Take call. Fed byte by byte,
            // "WILL 1" in the option-request case completes in a call that yields no data, so its
            // 0 becomes 2 by adding the two bytes already collected.
            e.dataBefore += before; // positions in the whole stream
            result.events.push_back(Describe(e));
        }
    }
    return result;
}

TEST(TelnetStream, ServerBytesSplitIntoDataAndCommandsWhereverTheyAreCut)
{
    struct Case
    {
        const char* what;
        Bytes input;
        Bytes data;
        std::vector<std::string> events;
    };
    // Expected payloads are in hex with the escaping removed: code 101 prints as 65, and a doubled
    // 0xFF inside a sub-negotiation prints as a single ff.
    const Case cases[] = {
        {"plain data", {'O', 'K', 0x0D, 0x00, 0xFE}, {'O', 'K', 0x0D, 0x00, 0xFE}, {}},
        {"escaped 0xFF", {0x01, IAC, IAC, IAC, IAC, 0x02}, {0x01, 0xFF, 0xFF, 0x02}, {}},
        {"option requests between data",
         {'a', IAC, CTelnetStream::kDo, COM, 'b', IAC, CTelnetStream::kWill, 1},
         {'a', 'b'},
         {"DO 44 @1", "WILL 1 @2"}},
        {"baud-rate answer with an escaped 0xFF inside",
         {'x', IAC, SB, COM, 101, 0x00, IAC, IAC, 0xC2, 0x00, IAC, SE, 'y'},
         {'x', 'y'},
         {"SB 44 65 00 ff c2 00 @1"}},
        {"modem-state notice and a purge answer, data on both sides",
         {'1', IAC, SB, COM, 107, 0x30, IAC, SE, '2', IAC, SB, COM, 112, 3, IAC, SE, '3'},
         {'1', '2', '3'},
         {"SB 44 6b 30 @1", "SB 44 70 03 @2"}},
        {"NOP, go-ahead and a stray SE are dropped",
         {'a', IAC, 241, IAC, 249, IAC, SE, 'b'},
         {'a', 'b'},
         {}},
        {"a sub-negotiation without its SE ends at the next command",
         {IAC, SB, COM, 108, IAC, CTelnetStream::kWont, 3, 'z'},
         {'z'},
         {"SB 44 6c @0", "WONT 3 @0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Size 1 parts every IAC from the byte after it; sizes 2 and 3 move the cuts to other
        // places in the same input. The result must not depend on the size.
        for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}})
        {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            const Result r = Feed(c.input, piece);
            EXPECT_EQ(r.data, c.data);
            EXPECT_EQ(r.events, c.events);
        }
    }
}

TEST(TelnetStream, AnOverlongSubnegotiationIsDroppedAndTheStreamGoesOn)
{
    Bytes input = {IAC, SB, COM, 106};
    // With the leading 106 the payload is 11 bytes over the limit. The filler is the letter A, so
    // a parser that left the sub-negotiation early would let it show up in the data.
    input.insert(input.end(), CTelnetStream::kMaxSubnegotiation + 10, 0x41);
    input.insert(input.end(), {IAC, SE, 'o', 'k'});
    const Result r = Feed(input);
    EXPECT_EQ(r.data, (Bytes{'o', 'k'}));
    // The overlong command is dropped whole; not even a shortened event is reported.
    EXPECT_TRUE(r.events.empty());
}

TEST(TelnetStream, EscapedDataAndCommandsReadBackAsSent)
{
    // Image-like data: long runs of 0xFF among random bytes.
    std::mt19937 random(7);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    Bytes data(5000);
    for (uint8_t& b : data)
        b = random() % 3 == 0 ? 0xFF : static_cast<uint8_t>(random());
    Bytes wire;
    CTelnetStream::EscapeData(data.data(), 2500, wire);
    // The two 0xFF payload bytes take four bytes on the wire and must read back as two.
    CTelnetStream::AppendSubnegotiation(COM, {1, 0x00, 0x00, 0xFF, 0xFF}, wire);
    CTelnetStream::AppendCommand(CTelnetStream::kDont, 1, wire);
    CTelnetStream::EscapeData(data.data() + 2500, 2500, wire);
    for (size_t piece : {size_t{0}, size_t{1}, size_t{7}, size_t{1460}})
    {
        const Result r = Feed(wire, piece);
        EXPECT_EQ(r.data, data);
        // Both commands sit between the halves, so both report 2500: positions count data bytes
        // after unescaping, not the longer wire bytes.
        EXPECT_EQ(r.events,
                  (std::vector<std::string>{"SB 44 01 00 00 ff ff @2500", "DONT 1 @2500"}));
    }
}

TEST(TelnetStream, APartlySentWriteCountsTheUnitsBytesThatWent)
{
    const Bytes data = {'a', 0xFF, 'b', 0xFF}; // on the wire: a FF FF b FF FF
    struct Case
    {
        size_t wireSent;
        size_t bytes;
        bool half;
    };
    // After 2 wire bytes, a and the first FF are out: the 0xFF already counts, giving 2 bytes, and
    // half says that its second FF is still owed. The third wire byte completes the pair, so the
    // count stays 2 and half turns false.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, true}, {3, 2, false},
                          {4, 3, false}, {5, 4, true},  {6, 4, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wireSent);
        // Starts as the opposite of the expected value, so a call that left it unset would fail
        // the check.
        bool half = !c.half;
        EXPECT_EQ(CTelnetStream::DataBytesSent(data.data(), data.size(), c.wireSent, half),
                  c.bytes);
        EXPECT_EQ(half, c.half);
    }
}

} // namespace
