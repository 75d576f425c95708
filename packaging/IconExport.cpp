// Writes the program's icon (an XPM file with one character per pixel and
// "#RRGGBB" or "None" colours) as a PNG of its own size, for the desktop's icon
// theme, or as a Windows icon (.ico) holding that PNG, for the program's icon
// resource. Runs at build time. (The scalable icon is drawn as shapes by hand:
// rxx4-loader.svg beside this file.)
//
// usage: rxx4-icon-export ICON.xpm OUT.png|OUT.ico

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // row by row
};

// The quoted strings of the XPM's C array, in order.
std::vector<std::string> QuotedStrings(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    // Comments may hold quotes: skip them.
    while (pos < text.size())
    {
        if (text.compare(pos, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", pos + 2);
            pos = end == std::string::npos ? text.size() : end + 2;
        }
        else if (text[pos] == '"')
        {
            const size_t end = text.find('"', pos + 1);
            if (end == std::string::npos)
                break;
            out.push_back(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        }
        else
            ++pos;
    }
    return out;
}

bool ReadXpm(const char* path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::vector<std::string> lines = QuotedStrings(buffer.str());
    if (lines.empty())
        return false;
    int colours = 0, perPixel = 0;
    if (std::sscanf(lines[0].c_str(), "%d %d %d %d", &picture.width, &picture.height, &colours,
                    &perPixel) != 4 ||
        perPixel != 1 || picture.width <= 0 || picture.height <= 0 ||
        lines.size() < size_t(1 + colours + picture.height))
        return false;

    std::map<char, std::string> table;
    for (int i = 1; i <= colours; ++i)
    {
        const std::string& line = lines[i];
        const size_t c = line.find(" c ");
        if (line.empty() || c == std::string::npos)
            return false;
        std::string value = line.substr(c + 3);
        if (value == "None")
            value.clear();
        else if (value.size() != 7 || value[0] != '#')
            return false;
        table[line[0]] = value;
    }
    for (int y = 0; y < picture.height; ++y)
    {
        const std::string& row = lines[1 + colours + y];
        if (int(row.size()) != picture.width)
            return false;
        for (char key : row)
        {
            const auto found = table.find(key);
            if (found == table.end())
                return false;
            Rgba pixel;
            if (!found->second.empty())
            {
                const unsigned long rgb = std::stoul(found->second.substr(1), nullptr, 16);
                pixel = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
            }
            picture.pixels.push_back(pixel);
        }
    }
    return true;
}

void PutBE32(std::string& out, uint32_t v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void Chunk(std::string& png, const char* type, const std::string& data)
{
    PutBE32(png, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutBE32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string PngBytes(const Picture& picture)
{
    std::string raw; // each row: filter byte 0, then RGBA
    for (int y = 0; y < picture.height; ++y)
    {
        raw += '\0';
        for (int x = 0; x < picture.width; ++x)
        {
            const Rgba& p = picture.pixels[size_t(y) * picture.width + x];
            raw += char(p.r);
            raw += char(p.g);
            raw += char(p.b);
            raw += char(p.a);
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
        return std::string();
    packed.resize(packedSize);

    std::string header;
    PutBE32(header, uint32_t(picture.width));
    PutBE32(header, uint32_t(picture.height));
    header += "\x08\x06\x00\x00\x00"; // 8 bits, RGBA, deflate, no filter set, no interlace
    header.resize(13);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", std::string());
    return png;
}

void PutLE16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void PutLE32(std::string& out, uint32_t v)
{
    PutLE16(out, uint16_t(v & 0xFFFF));
    PutLE16(out, uint16_t(v >> 16));
}

// An icon file with one image stored as PNG (Windows reads those since Vista):
// the header, one directory entry, the PNG.
std::string IcoBytes(const Picture& picture, const std::string& png)
{
    std::string ico;
    PutLE16(ico, 0); // reserved
    PutLE16(ico, 1); // an icon
    PutLE16(ico, 1); // one image
    ico += char(picture.width >= 256 ? 0 : picture.width);
    ico += char(picture.height >= 256 ? 0 : picture.height);
    ico += '\0';      // no palette
    ico += '\0';      // reserved
    PutLE16(ico, 1);  // colour planes
    PutLE16(ico, 32); // bits per pixel
    PutLE32(ico, uint32_t(png.size()));
    PutLE32(ico, uint32_t(ico.size() + 4));
    return ico + png;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WriteIcon(const char* path, const Picture& picture)
{
    const std::string png = PngBytes(picture);
    if (png.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out << (EndsWith(path, ".ico") ? IcoBytes(picture, png) : png);
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s ICON.xpm OUT.png|OUT.ico\n", argv[0]);
        return 2;
    }
    Picture picture;
    if (!ReadXpm(argv[1], picture))
    {
        std::fprintf(stderr, "%s: not an XPM with one character per pixel\n", argv[1]);
        return 1;
    }
    if (!WriteIcon(argv[2], picture))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
