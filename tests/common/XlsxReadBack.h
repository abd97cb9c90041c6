/*
 * Unpacks a saved workbook without a zip or XML library, so that tests can compare its cells as
 * plain text. `XlsxParts` finds the zip's end record, walks the central directory from there and
 * inflates each entry into a map by name. `SavedWorkbook` takes the shared strings from that map
 * first, since cells refer to them by index, then the sheet list, then each sheet's cells. It
 * searches for literal markup instead of parsing, so it relies on the attribute order it searches
 * for and leaves XML escapes such as &amp; as they are.
 */
#pragma once

// A saved .xlsx read back for tests: the archive's entries inflated with zlib and the sheets' cells
// as text.

#include "LandweaveTestSupport.h"

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace LandweaveTest
{
/// The entries of a zip archive, inflated with zlib; empty when it cannot be read.
inline std::map<std::string, std::string> XlsxParts(const std::string& path)
{
    std::map<std::string, std::string> entries;
    const std::string data = LandweaveTest::ReadTextFile(path);
    const auto u16 = [&](std::size_t at)
    {
        // Zip numbers are little-endian: bytes 34 12 (hex) give 0x1234. The cast to unsigned keeps
        // bytes from 0x80 up from turning negative.
        return std::uint32_t(std::uint8_t(data[at]) | std::uint8_t(data[at + 1]) << 8);
    };
    const auto u32 = [&](std::size_t at)
    {
        return u16(at) | u16(at + 2) << 16;
    };
    if (data.size() < 22)
        return entries;
    // The end record takes 22 bytes and may be followed by a comment, so the search starts at the
    // last possible place and moves backwards.
    std::size_t end = data.size() - 22;
    while (end > 0 && u32(end) != 0x06054b50)
        --end;
    if (u32(end) != 0x06054b50)
        return entries;
    const std::uint32_t count = u16(end + 10);
    std::size_t at = u32(end + 16);
    // 46 is the fixed part of a directory header; the length test keeps reads of its fields inside
    // the data.
    for (std::uint32_t i = 0; i < count && at + 46 <= data.size() && u32(at) == 0x02014b50; ++i)
    {
        const std::uint32_t method = u16(at + 10);
        const std::uint32_t packed = u32(at + 20);
        const std::uint32_t size = u32(at + 24);
        const std::uint32_t nameLength = u16(at + 28);
        const std::string name = data.substr(at + 46, nameLength);
        const std::size_t local = u32(at + 42);
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the directory's. With a 20-byte name and no extra field the data starts 50 bytes
        // after `local`.
        const std::size_t start = local + 30 + u16(local + 26) + u16(local + 28);
        std::string content(size, '\0');
        if (method == 0)
            content = data.substr(start, size);
        else
        {
            z_stream stream{};
            // Negative window bits select raw deflate, as zip entries carry no zlib header.
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + start));
            stream.avail_in = packed;
            stream.next_out = reinterpret_cast<Bytef*>(&content[0]);
            stream.avail_out = size;
            // One call suffices because the buffer has the full unpacked size; any result but a
            // complete stream becomes a marker text that a test's comparison will show.
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            if (result != Z_STREAM_END)
                content = "<inflate failed>";
        }
        entries[name] = content;
        // Name, extra field and comment follow the fixed part, so a 20-byte name alone makes a
        // step of 66.
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

/// A saved workbook read back: its sheet names in order and each cell as text ("#" before a
/// number), by sheet and cell name.
struct SavedWorkbook
{
    explicit SavedWorkbook(const std::string& path)
    {
        const std::map<std::string, std::string> parts = XlsxParts(path);
        std::vector<std::string> strings;
        const auto sharedPart = parts.find("xl/sharedStrings.xml");
        const std::string shared = sharedPart == parts.end() ? std::string() : sharedPart->second;
        for (std::size_t at = shared.find("<si>"); at != std::string::npos; at = shared.find("<si>", at + 1))
        {
            // Looking for '>' after "<t" skips attributes such as xml:space. Only the first text
            // of an item is kept, so an item still takes exactly one index.
            const std::size_t start = shared.find('>', shared.find("<t", at)) + 1;
            strings.push_back(shared.substr(start, shared.find("</t>", start) - start));
        }
        const auto bookPart = parts.find("xl/workbook.xml");
        const std::string book = bookPart == parts.end() ? std::string() : bookPart->second;
        for (std::size_t at = book.find("<sheet name=\""); at != std::string::npos;
             at = book.find("<sheet name=\"", at + 1))
        {
            const std::size_t start = at + 13;
            const std::string name = book.substr(start, book.find('"', start) - start);
            names.push_back(name);
            // The nth sheet listed is taken to be sheetN.xml; `at` throws when that part is
            // missing.
            const std::string& xml = parts.at("xl/worksheets/sheet" + std::to_string(names.size()) + ".xml");
            std::map<std::string, std::string>& sheet = cells[name];
            for (std::size_t c = xml.find("<c r=\""); c != std::string::npos; c = xml.find("<c r=\"", c + 1))
            {
                const std::string cell = xml.substr(c, xml.find("</c>", c) - c);
                const std::string ref = cell.substr(6, cell.find('"', 6) - 6);
                const std::size_t v = cell.find("<v>") + 3;
                const std::string value = cell.substr(v, cell.find("</v>", v) - v);
                // With t="s" the value is an index: <c r="B2" t="s"><v>0</v> stores the first
                // shared string under "B2". Without it, 12.5 is stored as "#12.5", which keeps it
                // apart from the text "12.5".
                sheet[ref] =
                    cell.find(" t=\"s\"") == std::string::npos ? "#" + value : strings.at(std::stoul(value));
            }
        }
    }
    // An absent cell gives an empty string, while an unknown sheet gives a marker, so a misspelt
    // sheet name does not pass for an empty cell.
    std::string At(const std::string& sheet, const std::string& cell) const
    {
        const auto s = cells.find(sheet);
        if (s == cells.end())
            return "<no sheet>";
        const auto c = s->second.find(cell);
        return c == s->second.end() ? std::string() : c->second;
    }

    std::vector<std::string> names;
    std::map<std::string, std::map<std::string, std::string>> cells;
};
} // namespace LandweaveTest
