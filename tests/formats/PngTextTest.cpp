// The recipe's text chunk: written after the header by the encoder, found again before the image
// data by the reader, whatever a hostile file claims.
#include "formats/ImageWriter.h"
#include "formats/PngText.h"
#include "tests/formats/Pattern.h"
#include "tests/support/PngReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesvel::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = PngText::Status;
using test::patterned;

// Fourteen bytes long, so a text chunk holding "hello" under it is 12 + 14 + 1 + 5 = 32 bytes.
constexpr std::string_view Keyword = "tesvel:colours";

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

void appendU32(Bytes& out, std::uint32_t value) {
    // Most significant byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D. The cast
    // keeps the low eight bits of each shifted value.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A chunk as a file holds it: length, type, data, CRC of type and data (or `crc` where given).
Bytes chunk(std::string_view type, std::string_view data,
            std::optional<std::uint32_t> crc = std::nullopt) {
    Bytes out;
    // The length counts the data alone, so a whole chunk is 12 bytes longer than its data: 4 of
    // length, 4 of type and 4 of CRC.
    appendU32(out, static_cast<std::uint32_t>(data.size()));
    const Bytes body = bytesOf(std::string(type) + std::string(data));
    out.insert(out.end(), body.begin(), body.end());
    appendU32(out, crc.value_or(static_cast<std::uint32_t>(crc32_z(0, body.data(), body.size()))));
    return out;
}

Bytes text(std::string_view keyword, std::string_view content) {
    // The NUL is added as a char, since the literal "\0" would append nothing.
    return chunk("tEXt", std::string(keyword) + '\0' + std::string(content));
}

// Width 2, height 1, 8 bits a channel and colour type 2, which is RGB. The explicit 13 is needed
// because the first byte is NUL, where a conversion from the literal alone would stop.
const std::string Header("\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 13);
const std::string Signature("\x89PNG\r\n\x1a\n");

// The signature, then the chunks.
Bytes png(std::initializer_list<Bytes> chunks) {
    Bytes out = bytesOf(Signature);
    for (const Bytes& c : chunks) {
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes withoutLast(Bytes bytes, std::size_t count) {
    // The count must not exceed the size, or the unsigned subtraction wraps round and resize asks
    // for a huge vector.
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Built at program start in the order of definition, so Header has to stand above this line. The
// chunk is 12 + 13 = 25 bytes.
const Bytes Ihdr = chunk("IHDR", Header);
// No image could be decoded from these two bytes. They are enough, as the finder stops at this
// chunk's type.
const Bytes Idat = chunk("IDAT", "\x78\x01");
const Bytes Iend = chunk("IEND", "");

// A reader of the bytes that counts what it hands out, a few at a time as a pipe would.
struct Counted {
    Bytes bytes;
    // Both the count of bytes handed out and the offset of the next one.
    std::size_t given = 0;

    ByteReader reader() {
        // The lambda holds a pointer to this object, so the object must stay in place for as long
        // as the reader is used.
        return [this](std::span<std::uint8_t> out) -> std::optional<std::size_t> {
            // At most 7 bytes a call, so even the 8-byte signature takes two calls, and a finder
            // that took one short read for the whole would fail. Once the bytes run out this gives
            // 0, the end of the file, where nullopt means a failed read.
            const std::size_t n = std::min({out.size(), bytes.size() - given, std::size_t{7}});
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(given), n, out.begin());
            given += n;
            return n;
        };
    }
};

PngText find(Bytes bytes, std::string_view keyword = Keyword) {
    Counted counted{std::move(bytes)};
    return findPngText(counted.reader(), keyword);
}

struct FindCase {
    const char* name;
    Bytes bytes;
    PngText expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// bytes.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class FindTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTest, GivesWhatTheChunksBeforeTheImageDataHold) {
    // The whole result is compared, so the text must also be empty wherever the status is not
    // Found.
    EXPECT_EQ(find(GetParam().bytes), GetParam().expected);
}

// One byte over the longest keyword that is read, 79.
const std::string LongKeyword(80, 'k');
const std::string Bad(4, '\0');

// A tEXt chunk with an unusable keyword is passed over and the search goes on, but a wrong CRC, a
// misplaced chunk or a cut ends it as Damaged, even with a good text further on. The cuts are
// counted from the end: Idat is 14 bytes, so dropping 14 - 6 = 8 leaves its length and two letters
// of its type; dropping 6 from the "abc" chunk takes the CRC and "bc"; dropping 2 leaves half a
// CRC. The last two cases stand on either side of MaxText.
INSTANTIATE_TEST_SUITE_P(
    Files, FindTest,
    testing::Values(
        FindCase{"found", png({Ihdr, text(Keyword, "hello"), Idat, Iend}), {Status::Found, "hello"}},
        FindCase{"found among others",
                 png({Ihdr, text("Title", "x"), chunk("gAMA", "\0\0\xb1\x8f"),
                      text(Keyword, "b"), Idat}),
                 {Status::Found, "b"}},
        FindCase{"the first of two", png({Ihdr, text(Keyword, "1"), text(Keyword, "2"), Idat}),
                 {Status::Found, "1"}},
        FindCase{"empty text", png({Ihdr, text(Keyword, ""), Idat}), {Status::Found, ""}},
        FindCase{"only after the image data", png({Ihdr, Idat, text(Keyword, "late"), Iend}),
                 {Status::Missing, ""}},
        FindCase{"none", png({Ihdr, Idat, Iend}), {Status::Missing, ""}},
        FindCase{"another keyword", png({Ihdr, text("tesvel:colour", "x"), Idat}),
                 {Status::Missing, ""}},
        FindCase{"keyword of 80 bytes",
                 png({Ihdr, chunk("tEXt", LongKeyword + '\0' + "x"), text(Keyword, "ok"), Idat}),
                 {Status::Found, "ok"}},
        FindCase{"empty keyword",
                 png({Ihdr, chunk("tEXt", std::string("\0x", 2)), text(Keyword, "ok"), Idat}),
                 {Status::Found, "ok"}},
        FindCase{"no NUL", png({Ihdr, chunk("tEXt", "tesvel:colours"), Idat}),
                 {Status::Missing, ""}},
        FindCase{"a BMP", bytesOf("BM\x36\0\0\0\0\0\0\0"), {Status::Bmp, ""}},
        FindCase{"two bytes of BMP", bytesOf("BM"), {Status::Bmp, ""}},
        FindCase{"a GIF", bytesOf("GIF89a\x01\0\x01\0\0\0\0"), {Status::NotPng, ""}},
        FindCase{"nothing", {}, {Status::NotPng, ""}},
        FindCase{"part of the signature", bytesOf("\x89PNG"), {Status::NotPng, ""}},
        FindCase{"the signature alone", png({}), {Status::Damaged, ""}},
        FindCase{"cut in a chunk's header", png({Ihdr, withoutLast(Idat, Idat.size() - 6)}),
                 {Status::Damaged, ""}},
        FindCase{"cut in a chunk's data",
                 png({Ihdr, withoutLast(text(Keyword, "abc"), 6)}),
                 {Status::Damaged, ""}},
        FindCase{"cut in a chunk's CRC",
                 png({Ihdr, withoutLast(text(Keyword, "abc"), 2)}),
                 {Status::Damaged, ""}},
        FindCase{"the text's CRC wrong",
                 png({Ihdr, chunk("tEXt", std::string(Keyword) + '\0' + "a", 1), Idat}),
                 {Status::Damaged, ""}},
        FindCase{"another chunk's CRC wrong",
                 png({Ihdr, chunk("gAMA", "\0\0\xb1\x8f", 0), text(Keyword, "a"), Idat}),
                 {Status::Damaged, ""}},
        FindCase{"IHDR's CRC wrong",
                 png({chunk("IHDR", Header, 7), text(Keyword, "a"), Idat}), {Status::Damaged, ""}},
        FindCase{"IHDR not first", png({text(Keyword, "a"), Ihdr, Idat}), {Status::Damaged, ""}},
        FindCase{"IHDR twice", png({Ihdr, Ihdr, text(Keyword, "a"), Idat}),
                 {Status::Damaged, ""}},
        FindCase{"IHDR too short",
                 png({chunk("IHDR", Header.substr(0, 12)), text(Keyword, "a"), Idat}),
                 {Status::Damaged, ""}},
        FindCase{"IEND before the image data", png({Ihdr, Iend, text(Keyword, "a")}),
                 {Status::Damaged, ""}},
        FindCase{"a type that is no name", png({Ihdr, chunk("tE1t", "x"), Idat}),
                 {Status::Damaged, ""}},
        FindCase{"a length over 2^31 - 1",
                 [] {
                     // Laid down by hand because chunk() takes the length from the data and cannot
                     // lie about it. 0x80000000 is 2^31, one more than the longest chunk PNG
                     // allows.
                     Bytes b = png({Ihdr});
                     appendU32(b, 0x8000'0000);
                     const Bytes rest = bytesOf("tEXt" + Bad);
                     b.insert(b.end(), rest.begin(), rest.end());
                     return b;
                 }(),
                 {Status::Damaged, ""}},
        FindCase{"a text too long for a recipe",
                 png({Ihdr, text(Keyword, std::string(PngText::MaxText + 1, 'a')), Idat}),
                 {Status::TooLarge, ""}},
        FindCase{"the longest text",
                 png({Ihdr, text(Keyword, std::string(PngText::MaxText, 'a')), Idat}),
                 {Status::Found, std::string(PngText::MaxText, 'a')}}),
    [](const testing::TestParamInfo<FindCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so "no NUL"
        // becomes "no_NUL". They must also stay unique: two case names that differ in punctuation
        // alone would clash.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast matters for bytes above 0x7F, which may be negative as char and are then
            // undefined input to isalnum.
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// libpng's reader takes a keyword of 1 to 79 bytes before the NUL, and passes over others.
TEST(PngTextTest, KeywordsOfOneTo79BytesAreRead) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{79}, std::size_t{80}}) {
        const std::string keyword(size, 'k');
        // The same keyword is written and searched for, so Missing at 80 can come only from its
        // length, not from a mismatch.
        EXPECT_EQ(find(png({Ihdr, text(keyword, "t"), Idat}), keyword),
                  (size <= 79 ? PngText{Status::Found, "t"} : PngText{Status::Missing, ""}))
            << size;
    }
}

// The bytes before the image data only: the reader stops at the first IDAT's type, and at a
// chunk that would take it past MaxHead before reading that chunk.
TEST(PngTextTest, ReadsNothingOfTheImageDataNorPastItsLimit) {
    Counted plain{png({Ihdr, text("Title", "x"), Idat, Iend})};
    EXPECT_EQ(findPngText(plain.reader(), Keyword).status, Status::Missing);
    // The 8 are the length and type of IDAT. In numbers: 8 of signature, 25 of IHDR, 19 of the
    // "Title" chunk and these 8 make 60, and a finder that read ahead by one byte would fail.
    EXPECT_EQ(plain.given, png({Ihdr, text("Title", "x")}).size() + 8);

    // A chunk that claims 2 GiB, and then nothing: refused from its length alone.
    Counted claims{png({Ihdr})};
    // 2^31 - 1 is still a legal length, so the answer is TooLarge, where 0x80000000 in the table
    // above gives Damaged.
    appendU32(claims.bytes, 0x7FFF'FFFF);
    const Bytes type = bytesOf("zzZz");
    claims.bytes.insert(claims.bytes.end(), type.begin(), type.end());
    EXPECT_EQ(findPngText(claims.reader(), Keyword).status, Status::TooLarge);
    EXPECT_EQ(claims.given, claims.bytes.size());
}

// A file that never ends: chunks of 64 KiB, right in every way, for ever.
TEST(PngTextTest, AnEndlessRunOfChunksEndsAtTheLimit) {
    const Bytes head = png({Ihdr});
    const Bytes filler = chunk("zzZz", std::string(65536, 'f'));
    std::size_t given = 0;
    const ByteReader endless = [&](std::span<std::uint8_t> out) -> std::optional<std::size_t> {
        for (std::uint8_t& b : out) {
            // The head once, then the filler over and over: the modulo brings byte head.size() +
            // filler.size() back to filler[0], the start of a new chunk.
            b = given < head.size() ? head[given] : filler[(given - head.size()) % filler.size()];
            ++given;
        }
        // Every request is met in full and the end is never signalled, so only the finder's own
        // limit can stop the loop.
        return out.size();
    };
    EXPECT_EQ(findPngText(endless, Keyword).status, Status::TooLarge);
    EXPECT_LE(given, head.size() + PngText::MaxHead);
    // The lower bound catches a finder that gives up too early: it may stop short of MaxHead by
    // less than one filler chunk.
    EXPECT_GT(given, PngText::MaxHead - filler.size());
}

TEST(PngTextTest, AFailedReadIsSaidAsSuch) {
    const Bytes whole = png({Ihdr, text(Keyword, "hello"), Idat});
    // Failing at every point: the signature, the header, a chunk, its CRC.
    for (const std::size_t failAt :
         {std::size_t{0}, std::size_t{8}, std::size_t{20}, std::size_t{34}, std::size_t{48}}) {
        // The text chunk starts at 8 + 25 = 33, so 20 falls in IHDR's data, 34 in the text chunk's
        // length and 48 in its keyword.
        std::size_t given = 0;
        const ByteReader failing = [&](std::span<std::uint8_t> out) -> std::optional<std::size_t> {
            if (given >= failAt) {
                return std::nullopt;
            }
            // Everything before failAt is handed out first, so the failure comes at exactly that
            // byte. A return of 0 there would be a file cut short, which has other statuses.
            const std::size_t n = std::min(out.size(), failAt - given);
            std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(given), n, out.begin());
            given += n;
            return n;
        };
        EXPECT_EQ(findPngText(failing, Keyword).status, Status::ReadError) << failAt;
    }
}

TEST(PngTextTest, TheEncoderWritesTheTextsAfterTheHeaderAndChangesNothingElse) {
    const Raster raster = patterned(301, 57);
    ImageFile file{301, 57, Format::Png};
    // Written before the texts are set, as the file to compare with; raster and settings are the
    // same for both.
    const test::Written plain = test::writeAll(file, raster, 3);
    // 0xE9 is a Latin-1 letter, the character set of tEXt, and must come back as that single byte.
    file.texts = {{"tesvel:colours", "-s 301x57 '#ffffff'"}, {"Comment", "\xe9t\xe9"}};
    const test::Written marked = test::writeAll(file, raster, 3);

    const auto texts = test::pngTexts(marked.bytes);
    ASSERT_TRUE(texts.has_value()) << "libpng reads the file";
    EXPECT_EQ(*texts, (std::vector<std::pair<std::string, std::string>>{
                          {"tesvel:colours", "-s 301x57 '#ffffff'"}, {"Comment", "\xe9t\xe9"}}));
    const std::vector<std::string> types = test::pngChunkTypes(marked.bytes);
    // An assertion that ends the test, since begin() + 4 below is valid only with four types or
    // more.
    ASSERT_GE(types.size(), 4U);
    EXPECT_EQ(std::vector(types.begin(), types.begin() + 4),
              (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "IDAT"}));
    EXPECT_EQ(test::decodePng(marked.bytes), raster);

    // Without its text chunks the file is the one written without them, byte for byte.
    const std::size_t afterHeader = 8 + 25;
    // The first chunk is 12 + 14 + 1 + 19 = 46 bytes and the second 12 + 7 + 1 + 3 = 23, so the 69
    // bytes from offset 33 on are cut out.
    const std::size_t texted =
        text("tesvel:colours", "-s 301x57 '#ffffff'").size() + text("Comment", "\xe9t\xe9").size();
    Bytes without(marked.bytes.begin(), marked.bytes.begin() + afterHeader);
    without.insert(without.end(), marked.bytes.begin() + afterHeader + texted, marked.bytes.end());
    EXPECT_EQ(without, plain.bytes);
    EXPECT_EQ(find(marked.bytes), (PngText{Status::Found, "-s 301x57 '#ffffff'"}));
}

TEST(PngTextTest, OnlyKeywordsAndTextsThatLibpngWouldWriteAreWritten) {
    struct Case {
        std::string keyword;
        std::string text;
        bool writable;
    };
    // The refused keywords break one rule each: length 1 to 79, no space at either end, no two
    // spaces in a row, no control character and no 0xA0. The last case has a NUL in the text, kept
    // there by the explicit length 3.
    const Case cases[] = {
        {"tesvel:colours", "-s 1x1", true},
        {"k", "", true},
        {std::string(79, 'k'), "t", true},
        {"Caf\xe9 au lait", "t", true},
        {"", "t", false},
        {std::string(80, 'k'), "t", false},
        {" lead", "t", false},
        {"trail ", "t", false},
        {"two  spaces", "t", false},
        {"tab\there", "t", false},
        {"del\x7f", "t", false},
        {"nbsp\xa0", "t", false},
        {"k", std::string("a\0b", 3), false},
    };
    const Raster raster = patterned(2, 2);
    for (const Case& c : cases) {
        // The check and the encoder are held to the same table, so neither can become stricter or
        // laxer alone.
        EXPECT_EQ(writableText(c.keyword, c.text), c.writable) << c.keyword;
        const ImageFile file{2, 2, Format::Png, Compression::Fast, {{c.keyword, c.text}}};
        if (c.writable) {
            EXPECT_TRUE(test::writeAll(file, raster, 1).finished) << c.keyword;
        } else {
            // The encoder must refuse such a text with an exception, not drop it and write the
            // image without it.
            EXPECT_THROW(test::writeAll(file, raster, 1), std::invalid_argument) << c.keyword;
        }
    }
}

}  // namespace
}  // namespace tesvel::formats
