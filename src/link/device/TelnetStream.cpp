/*
 * Separates telnet commands from serial data on the way in, and escapes data and builds commands
 * on the way out. Take() runs the bytes through a state machine whose state lives in the members,
 * so input may be cut at any point between calls. The sending helpers keep no state: a caller
 * escapes a block with EscapeData() and, after a partial send, has DataBytesSent() turn the wire
 * count back into data bytes.
 */
#include "TelnetStream.h"

namespace
{

CTelnetStream::Event::Kind KindOf(uint8_t verb)
{
    switch (verb)
    {
    case CTelnetStream::kWill:
        return CTelnetStream::Event::Kind::Will;
    case CTelnetStream::kWont:
        return CTelnetStream::Event::Kind::Wont;
    case CTelnetStream::kDo:
        return CTelnetStream::Event::Kind::Do;
    // Only kDont is left for this case: Take() stores no verb but the four.
    default:
        return CTelnetStream::Event::Kind::Dont;
    }
}

} // namespace

void CTelnetStream::Take(const uint8_t* bytes, size_t length, std::vector<uint8_t>& data,
                         std::vector<Event>& events)
{
    // data may already hold bytes from earlier calls, which dataBefore must not count: with 10
    // there, the input 0x41 0x42 IAC WILL 0 gives 12 - 10 = 2.
    const size_t start = data.size();
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t b = bytes[i];
        switch (m_state)
        {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac)
            {
                data.push_back(kIac);
                m_state = State::Data;
            }
            else if (b == kWill || b == kWont || b == kDo || b == kDont)
            {
                m_verb = b;
                m_state = State::Verb;
            }
            else if (b == kSb)
            {
                m_state = State::SbOption;
            }
            else
            {
                // NOP, go-ahead, a stray SE and the like: nothing for the unit.
                m_state = State::Data;
            }
            break;
        case State::Verb:
            events.push_back(Event{KindOf(m_verb), b, {}, data.size() - start});
            m_state = State::Data;
            break;
        case State::SbOption:
            m_sbOption = b;
            m_sb.clear();
            m_sbTooLong = false;
            m_state = State::Sb;
            break;
        case State::Sb:
            // A full buffer alone does not mean too long: 256 bytes are still reported, and only a
            // 257th sets m_sbTooLong, which suppresses the event at the end.
            if (b == kIac)
                m_state = State::SbIac;
            else if (m_sb.size() < kMaxSubnegotiation)
                m_sb.push_back(b);
            else
                m_sbTooLong = true;
            break;
        case State::SbIac:
            if (b == kIac)
            {
                if (m_sb.size() < kMaxSubnegotiation)
                    m_sb.push_back(kIac);
                else
                    m_sbTooLong = true;
                m_state = State::Sb;
            }
            else
            {
                // IAC SE ends it; any other command ends it as well (a server
                // that forgot the SE) and is then read as a command of its own.
                if (!m_sbTooLong)
                    events.push_back(
                        Event{Event::Kind::Subnegotiation, m_sbOption, m_sb, data.size() - start});
                m_sb.clear();
                m_state = State::Data;
                if (b != kSe)
                {
                    // Example: IAC SB 44 1 IAC WILL 0 reports the payload {1}, then reads WILL
                    // again in state Iac, and the 0 completes a Will event.
                    m_state = State::Iac;
                    --i; // the same byte again, now after IAC (unsigned wrap is undone by ++i)
                }
            }
            break;
        }
    }
}

void CTelnetStream::Reset()
{
    m_state = State::Data;
    m_sb.clear();
    m_sbTooLong = false;
}

void CTelnetStream::EscapeData(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out)
{
    // bytes must not point into out, since growing out may move its storage.
    out.reserve(out.size() + length + 16);
    for (size_t i = 0; i < length; ++i)
    {
        out.push_back(bytes[i]);
        if (bytes[i] == kIac)
            out.push_back(kIac);
    }
}

// Example: 0x41 0xFF 0x42 goes out as 0x41 0xFF 0xFF 0x42. The result is 2 for a wireSent of 2 and
// of 3; only halfEscaped, true for 2, shows that one 0xFF is still owed.
size_t CTelnetStream::DataBytesSent(const uint8_t* data, size_t length, size_t wireSent,
                                    bool& halfEscaped)
{
    halfEscaped = false;
    size_t wire = 0;
    size_t count = 0;
    while (count < length && wire < wireSent)
    {
        const size_t size = data[count] == kIac ? 2 : 1;
        if (wire + size > wireSent)
        {
            halfEscaped = true;
            return count + 1;
        }
        wire += size;
        ++count;
    }
    return count;
}

void CTelnetStream::AppendCommand(uint8_t verb, uint8_t option, std::vector<uint8_t>& out)
{
    out.push_back(kIac);
    out.push_back(verb);
    out.push_back(option);
}

// The payload is escaped so that an IAC SE inside it cannot end the command early: option 44 with
// {1, 255} gives 255 250 44 1 255 255 255 240.
void CTelnetStream::AppendSubnegotiation(uint8_t option, const std::vector<uint8_t>& payload,
                                         std::vector<uint8_t>& out)
{
    out.push_back(kIac);
    out.push_back(kSb);
    out.push_back(option);
    EscapeData(payload.data(), payload.size(), out);
    out.push_back(kIac);
    out.push_back(kSe);
}
