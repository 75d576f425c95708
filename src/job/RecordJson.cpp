/*
 * Writes UTF-8 text as JSON string literals, and flattens one JSON object into a list of named
 * values. Flatten empties the caller's list and runs a Reader over the line: Line takes the outer
 * object, Object and Array call Value for each member, and Value either descends again or appends
 * one field. These methods share one position, m_at, which only moves forward; Object, Array and
 * String are entered with it on their opening character. The first failure puts its text in why
 * and returns false up through the callers, so fields read before it stay in the list.
 */
#include "RecordJson.h"

#include <cstdio>

namespace
{

// Bounds the recursion of Value through Object and Array, so that a line of thousands of opening
// brackets is refused before it exhausts the stack. Members of the outer object count as depth 0.
constexpr int kMaxDepth = 32;

// A strict reader of one JSON text, flattening as it goes.
class Reader
{
public:
    // Both arguments are kept as references and must outlive the reader. Flatten meets this by
    // using a temporary within one expression.
    Reader(const std::string& text, std::vector<RecordJson::Field>& fields)
        : m_text(text), m_fields(fields)
    {
    }

    bool Line(std::string& why)
    {
        Blanks();
        if (Peek() != '{')
            return Fail("is no JSON object", why);
        if (!Object(std::string(), 0, why))
            return false;
        // Blanks such as a line's trailing "\r" are passed over first; then m_at must be at the
        // very end. For {"a":1} x it stops on the x and the line is refused, although the field a
        // is already stored.
        Blanks();
        if (m_at != m_text.size())
            return Fail("has text after its object", why);
        return true;
    }

private:
    // Gives '\0' at the end, so callers can compare characters without a bounds check. A zero byte
    // in the text looks the same here; AtEnd tells the two apart when a message is chosen.
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool AtEnd() const { return m_at >= m_text.size(); }
    void Blanks()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n'))
            ++m_at;
    }
    static bool Fail(const char* text, std::string& why)
    {
        // The constant false lets a caller set the reason and leave in one return statement.
        why = text;
        return false;
    }
    static std::string Joined(const std::string& prefix, const std::string& key)
    {
        // The outer object has an empty prefix, so its keys stand without a leading "_". Different
        // paths can meet in one name: a key "a_b" and a key "b" inside "a" both give "a_b".
        return prefix.empty() ? key : prefix + "_" + key;
    }

    bool Value(const std::string& name, int depth, std::string& why)
    {
        if (depth > kMaxDepth)
            return Fail("is nested too deeply", why);
        Blanks();
        const char c = Peek();
        if (c == '{')
            return Object(name, depth + 1, why);
        if (c == '[')
            return Array(name, depth + 1, why);
        std::string value;
        if (c == '"')
        {
            if (!String(value, why))
                return false;
        }
        else if (!Word(value, why))
            return false;
        // Objects and arrays have returned above, so an empty one leaves no field at all. Names
        // are not checked for duplicates: {"a":1,"a":2} gives two fields named "a", in that order.
        m_fields.push_back({name, value});
        return true;
    }

    bool Object(const std::string& prefix, int depth, std::string& why)
    {
        ++m_at; // {
        Blanks();
        if (Peek() == '}')
        {
            ++m_at;
            return true;
        }
        // After a comma the loop starts again at a key, so a trailing comma as in {"a":1,} fails:
        // the closing brace is no string.
        for (;;)
        {
            Blanks();
            std::string key;
            if (Peek() != '"')
                return Fail(AtEnd() ? "ends inside an object" : "has a key that is no string", why);
            if (!String(key, why))
                return false;
            Blanks();
            if (Peek() != ':')
                return Fail(AtEnd() ? "ends inside an object" : "lacks a colon after a key", why);
            ++m_at;
            // The depth goes on unchanged because Value itself adds one when it enters a nested
            // object or array.
            if (!Value(Joined(prefix, key), depth, why))
                return false;
            Blanks();
            if (Peek() == ',')
            {
                ++m_at;
                continue;
            }
            if (Peek() == '}')
            {
                ++m_at;
                return true;
            }
            return Fail(AtEnd() ? "ends inside an object" : "lacks a comma in an object", why);
        }
    }

    bool Array(const std::string& prefix, int depth, std::string& why)
    {
        ++m_at; // [
        Blanks();
        if (Peek() == ']')
        {
            ++m_at;
            return true;
        }
        // The continue after a comma still runs ++index, so [7,8] under "files" gives "files_1"
        // and "files_2".
        for (int index = 1;; ++index)
        {
            if (!Value(Joined(prefix, std::to_string(index)), depth, why))
                return false;
            Blanks();
            if (Peek() == ',')
            {
                ++m_at;
                continue;
            }
            if (Peek() == ']')
            {
                ++m_at;
                return true;
            }
            return Fail(AtEnd() ? "ends inside an array" : "lacks a comma in an array", why);
        }
    }

    // true, false, null or a number, checked against JSON's grammar.
    bool Word(std::string& value, std::string& why)
    {
        // Only the word's own length is compared. In "truex" the word is taken and the x is left
        // to the caller, which refuses it because neither a comma nor a closing bracket follows.
        for (const char* word : {"true", "false", "null"})
        {
            const std::string w(word);
            if (m_text.compare(m_at, w.size(), w) == 0)
            {
                m_at += w.size();
                // In the fields null can then no longer be told from an empty string.
                value = w == "null" ? std::string() : w;
                return true;
            }
        }
        const size_t start = m_at;
        auto digits = [this]
        {
            const size_t from = m_at;
            while (Peek() >= '0' && Peek() <= '9')
                ++m_at;
            return m_at > from;
        };
        if (Peek() == '-')
            ++m_at;
        // A leading zero must stand alone, as JSON demands: 012 is read as 0, and the caller then
        // fails on the 1 where it looks for a comma.
        if (Peek() == '0')
            ++m_at;
        else if (!digits())
            return Fail(AtEnd() ? "ends where a value should be" : "has a value that is no JSON",
                        why);
        if (Peek() == '.')
        {
            ++m_at;
            if (!digits())
                return Fail("has a malformed number", why);
        }
        if (Peek() == 'e' || Peek() == 'E')
        {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (!digits())
                return Fail("has a malformed number", why);
        }
        // The number stays text, so 1.40 keeps its last zero and a long number meets no range
        // limit or rounding.
        value = m_text.substr(start, m_at - start);
        return true;
    }

    // Reads four hexadecimal digits of either case, the highest first: "00e9" gives 0xE9. On false
    // m_at may already have moved, which does no harm as String then gives up the whole line.
    bool Hex4(unsigned& code)
    {
        if (m_at + 4 > m_text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = m_text[m_at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Appends one code point as one to four bytes, the first carrying the high bits and each later
    // one six more. U+00E9 becomes C3 (0xC0 | 3) and A9 (0x80 | 0x29). String has replaced lone
    // surrogates before it calls this.
    static void Utf8(unsigned code, std::string& out)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out, std::string& why)
    {
        ++m_at; // "
        for (;;)
        {
            if (AtEnd())
                return Fail("ends inside a string", why);
            // Unsigned, because with a signed char the bytes of a UTF-8 sequence would be negative
            // and fail the control character test below. They are copied one by one, without a
            // check of the sequence.
            const unsigned char c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return Fail("has a control character in a string", why);
            if (c != '\\')
            {
                out += static_cast<char>(c);
                continue;
            }
            if (AtEnd())
                return Fail("ends inside a string", why);
            const char e = m_text[m_at++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                unsigned code = 0;
                if (!Hex4(code))
                    return Fail("has a malformed \\u escape", why);
                // A surrogate pair gives one character beyond the first plane.
                if (code >= 0xD800 && code < 0xDC00 && m_text.compare(m_at, 2, "\\u") == 0)
                {
                    m_at += 2;
                    unsigned low = 0;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("has a malformed \\u escape", why);
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                else if (code >= 0xD800 && code <= 0xDFFF)
                    code = 0xFFFD; // a lone half of a pair
                Utf8(code, out);
                break;
            }
            default:
                return Fail("has an unknown escape in a string", why);
            }
        }
    }

    const std::string& m_text;
    std::vector<RecordJson::Field>& m_fields;
    // Never passes m_text.size(), since each step follows a check that the characters are there.
    // The compare and substr calls rely on this: they throw for a start beyond the end.
    size_t m_at = 0;
};

} // namespace

// The result holds no raw line break, so a record built from such literals stays on one line.
// Reader undoes each escape written here.
std::string RecordJson::Quoted(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
        {
            // C1 controls (U+0080..U+009F) are two bytes in UTF-8: C2 80..C2 9F.
            const unsigned char next =
                i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            // 0x100 lies above every code escaped below and means that the byte is copied as it
            // is.
            unsigned code = 0x100;
            if (c < 0x20 || c == 0x7f)
                code = c;
            else if (c == 0xC2 && next >= 0x80 && next <= 0x9F)
            {
                code = next;
                ++i;
            }
            if (code < 0x100)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
                out += escaped;
            }
            else
                out += static_cast<char>(c);
        }
        }
    }
    return out + "\"";
}

bool RecordJson::Flatten(const std::string& line, std::vector<Field>& fields, std::string& why)
{
    // Done before reading, so a failed call leaves no fields of an earlier line behind.
    fields.clear();
    return Reader(line, fields).Line(why);
}
