#pragma once
// PDF documents made to harm a reader, written at test time: each small, each asking for much.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace morvane::testing {

// The parts of the documents below.
namespace pdf_parts {

inline constexpr std::string_view kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";

inline std::string reference(int number) { return std::to_string(number) + " 0 R"; }

// Objects by number, written out with a classic cross-reference table; 1 is the catalog.
inline std::string withTable(const std::map<int, std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects.rbegin()->first + 1;
    const std::size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int number = 1; number < size; ++number) {
        char entry[32];
        const auto found = offsets.find(number);
        std::snprintf(entry, sizeof entry, "%010zu 00000 %c \n",
                      found == offsets.end() ? 0 : found->second,
                      found == offsets.end() ? 'f' : 'n');
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

inline std::string catalog() { return "<< /Type /Catalog /Pages 2 0 R >>"; }

// Deflate's fixed codes, written by hand: the prefix as literals, then the zeros as one literal
// and matches of 258 bytes at distance 1, 13 bits for each 258 bytes.
class Deflated {
public:
    std::string bytes = std::string("\x78\x01", 2);

    void literal(unsigned char byte) {
        if (byte < 144)
            code(0x30 + byte, 8);
        else
            code(0x190 + byte - 144, 9);
    }
    void zeros(std::size_t count) {
        if (count == 0) return;
        literal(0);
        --count;
        for (; count >= 258; count -= 258) {
            code(0xC5, 8);  // length 258
            code(0, 5);     // distance 1
        }
        for (; count > 0; --count) literal(0);
    }
    void begin() { bits(0b011, 3); }  // the last block, of fixed codes
    void end(std::uint32_t adler) {
        code(0, 7);
        if (used_ > 0) bytes += static_cast<char>(pending_);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((adler >> shift) & 0xff);
    }

private:
    void bits(std::uint32_t value, int count) {
        for (int bit = 0; bit < count; ++bit) {
            pending_ |= ((value >> bit) & 1u) << used_;
            if (++used_ == 8) {
                bytes += static_cast<char>(pending_);
                pending_ = 0;
                used_ = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void code(std::uint32_t value, int count) {
        for (int bit = count - 1; bit >= 0; --bit) bits((value >> bit) & 1u, 1);
    }
    std::uint32_t pending_ = 0;
    int used_ = 0;
};

inline std::string zlibOf(std::string_view prefix, std::size_t zeros) {
    constexpr std::uint64_t kModulus = 65521;
    std::uint64_t low = 1, high = 0;
    Deflated out;
    out.begin();
    for (const char ch : prefix) {
        out.literal(static_cast<unsigned char>(ch));
        low = (low + static_cast<unsigned char>(ch)) % kModulus;
        high = (high + low) % kModulus;
    }
    out.zeros(zeros);
    high = (high + (zeros % kModulus) * low) % kModulus;
    out.end(static_cast<std::uint32_t>(high << 16 | low));
    return out.bytes;
}

}  // namespace pdf_parts

// A page tree `levels` nodes deep, one page at the bottom.
inline std::string deepPageTree(int levels) {
    std::map<int, std::string> objects{{1, pdf_parts::catalog()}};
    for (int level = 0; level < levels; ++level) {
        const int number = 2 + level;
        objects[number] = "<< /Type /Pages /Kids [" + pdf_parts::reference(number + 1) +
                          "] /Count 1" +
                          (level > 0 ? " /Parent " + pdf_parts::reference(number - 1) : "") + " >>";
    }
    objects[2 + levels] = "<< /Type /Page /Parent " + pdf_parts::reference(1 + levels) +
                          " /MediaBox [0 0 612 792] >>";
    return pdf_parts::withTable(objects);
}

// A page tree whose second node lists the first among its kids.
inline std::string loopingPageTree() {
    return pdf_parts::withTable({{1, pdf_parts::catalog()},
                                 {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                 {3, std::string(pdf_parts::kPage)},
                                 {4, "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>"}});
}

// One page that is a dictionary nested `levels` deep.
inline std::string deepDictionary(int levels) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Deep ";
    for (int level = 0; level < levels; ++level) page += "<< /A ";
    page += "1";
    for (int level = 0; level < levels; ++level) page += " >>";
    page += " >>";
    return pdf_parts::withTable(
        {{1, pdf_parts::catalog()}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, page}});
}

// One page object listed `count` times in the root's kids.
inline std::string oneObjectManyPages(std::uint64_t count) {
    std::string kids;
    kids.reserve(count * 6);
    for (std::uint64_t page = 0; page < count; ++page) kids += "3 0 R ";
    return pdf_parts::withTable(
        {{1, pdf_parts::catalog()},
         {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"},
         {3, std::string(pdf_parts::kPage)}});
}

// A page tree that counts `count` pages and holds none.
inline std::string pagesLost(int count) {
    return pdf_parts::withTable(
        {{1, pdf_parts::catalog()},
         {2, "<< /Type /Pages /Kids [] /Count " + std::to_string(count) + " >>"}});
}

// `streams` pages, each in an object stream of its own that decodes to `bytesEach` bytes (its
// page, then zeros): about 6.5 KB of file for each MiB.
inline std::string objectStreamBomb(int streams, std::size_t bytesEach) {
    // 1 the catalog, 2 the root, pages from 3, their object streams after them, and last the
    // cross-reference stream, which holds compressed objects as a table cannot.
    const int firstPage = 3, firstStream = 3 + streams, xref = 3 + 2 * streams;
    std::string pdf = "%PDF-1.5\n";
    std::map<int, std::size_t> offsets;
    auto add = [&](int number, const std::string& body) {
        offsets[number] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(1, pdf_parts::catalog());
    std::string kids;
    for (int page = 0; page < streams; ++page) kids += pdf_parts::reference(firstPage + page) + " ";
    add(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(streams) + " >>");
    for (int page = 0; page < streams; ++page) {
        std::string header = std::to_string(firstPage + page) + " 0 ";
        header.resize(16, ' ');
        const std::string prefix = header + std::string(pdf_parts::kPage);
        const std::string data = pdf_parts::zlibOf(prefix, bytesEach - prefix.size());
        add(firstStream + page, "<< /Type /ObjStm /N 1 /First 16 /Filter /FlateDecode /Length " +
                                    std::to_string(data.size()) + " >>\nstream\n" + data +
                                    "\nendstream");
    }
    // Entries of 1 + 4 + 2 bytes: type, offset or stream, generation or index.
    std::string entries;
    auto entry = [&](int type, std::uint32_t field, std::uint16_t index) {
        entries += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            entries += static_cast<char>((field >> shift) & 0xff);
        entries += static_cast<char>(index >> 8);
        entries += static_cast<char>(index & 0xff);
    };
    const std::size_t xrefOffset = pdf.size();
    offsets[xref] = xrefOffset;
    entry(0, 0, 65535);
    for (int number = 1; number <= xref; ++number) {
        if (number >= firstPage && number < firstStream)
            entry(2, static_cast<std::uint32_t>(firstStream + number - firstPage), 0);
        else
            entry(1, static_cast<std::uint32_t>(offsets.at(number)), 0);
    }
    pdf += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
           " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" +
           entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

}  // namespace morvane::testing
