/*
 * Walks a raw deflate stream bit by bit, without inflating it, to find where its final block
 * starts and ends, then patches the bytes so that more blocks can follow. endWithSyncFlush reads
 * each block's header and hands Huffman-coded blocks to skipCodes, with either the fixed codes or
 * those that skipDynamicBlock reads from the block itself. One Bits cursor runs through all these
 * steps, so each must consume exactly its own bits for the next to start in the right place.
 */
#include "formats/DeflateBlocks.h"

#include <array>
#include <stdexcept>

namespace tesvel::formats {

namespace {

[[noreturn]] void broken() {
    throw std::invalid_argument("the deflated piece is not a whole deflate stream");
}

// Reads bits as deflate packs them: from each byte's lowest bit up.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    unsigned bit() {
        if (position_ >= bytes_.size() * 8) {
            broken();
        }
        const unsigned value = (bytes_[position_ / 8] >> (position_ % 8)) & 1U;
        ++position_;
        return value;
    }

    // The first bit read is the lowest, whereas decode builds a Huffman code from its highest bit
    // down. A count of 0 reads nothing and gives 0.
    unsigned bits(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            value |= bit() << i;
        }
        return value;
    }

    void toByte() { position_ = (position_ + 7) / 8 * 8; }
    // May land past the last byte: the next bit() then throws, and after a final block
    // endWithSyncFlush checks the position itself.
    void skipBytes(std::size_t count) { position_ += 8 * count; }
    std::size_t position() const { return position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

constexpr int MaxBits = 15;

// A canonical Huffman code from its lengths: how many codes of each length, and the symbols
// in the order of their codes.
class Code {
public:
    // A counting sort: offsets[n] is where the symbols of length n go next, so equal lengths stay
    // in symbol order. Lengths 2, 1, 2 give symbols_ 1, 0, 2. Length 0 marks an unused symbol, and
    // none may exceed MaxBits, as lengths index counts_.
    explicit Code(std::span<const std::uint8_t> lengths) : symbols_(lengths.size()) {
        for (const std::uint8_t length : lengths) {
            ++counts_[length];
        }
        counts_[0] = 0;
        std::array<int, MaxBits + 2> offsets{};
        for (int length = 1; length <= MaxBits; ++length) {
            offsets[length + 1] = offsets[length] + counts_[length];
        }
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0) {
                symbols_[offsets[lengths[symbol]]++] = static_cast<int>(symbol);
            }
        }
    }

    // One symbol, read a bit at a time: the codes of each length follow those of the last.
    int decode(Bits& bits) const {
        // first is the lowest code of the current length, index the place of its symbol. With
        // lengths 2, 1, 2 and bits 1, 1: code 1 is not below count 1, so index becomes 1 and first
        // 2; then code 3 gives symbols_[1 + 3 - 2], symbol 2.
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= MaxBits; ++length) {
            code |= static_cast<int>(bits.bit());
            const int count = counts_[length];
            if (code - first < count) {
                return symbols_[index + code - first];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        broken();
    }

private:
    std::array<int, MaxBits + 1> counts_{};
    std::vector<int> symbols_;
};

constexpr std::array<int, 29> LengthBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> DistanceBits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads a block's codes up to its end, without making its bytes.
void skipCodes(Bits& bits, const Code& literals, const Code& distances) {
    for (;;) {
        const int symbol = literals.decode(bits);
        if (symbol < 256) {
            continue;
        }
        if (symbol == 256) {
            return;
        }
        // The fixed code includes symbols 286 and 287, which have no entry in LengthBits.
        if (symbol - 257 >= static_cast<int>(LengthBits.size())) {
            broken();
        }
        bits.bits(LengthBits[static_cast<std::size_t>(symbol - 257)]);
        const int distance = distances.decode(bits);
        // A dynamic block can declare up to 32 distance codes, but only 30 have an entry.
        if (distance >= static_cast<int>(DistanceBits.size())) {
            broken();
        }
        bits.bits(DistanceBits[static_cast<std::size_t>(distance)]);
    }
}

const Code& fixedLiterals() {
    // Built once, even if several threads arrive together, and only read afterwards.
    static const Code code = [] {
        // All 288 lengths count, even those of unusable symbols: 9-bit codes start at (48 + 152) *
        // 2 = 400, and leaving two out would shift them.
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        return Code(lengths);
    }();
    return code;
}

const Code& fixedDistances() {
    static const Code code = [] {
        std::array<std::uint8_t, 30> lengths{};
        lengths.fill(5);
        return Code(lengths);
    }();
    return code;
}

void skipDynamicBlock(Bits& bits) {
    const unsigned literalCount = bits.bits(5) + 257;
    const unsigned distanceCount = bits.bits(5) + 1;
    const unsigned lengthCodes = bits.bits(4) + 4;
    constexpr std::array<int, 19> Order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthLengths{};
    for (unsigned i = 0; i < lengthCodes; ++i) {
        lengthLengths[static_cast<std::size_t>(Order[i])] = static_cast<std::uint8_t>(bits.bits(3));
    }
    const Code lengthCode(lengthLengths);
    // One list for both codes, because a repeat may run from the literal lengths into the distance
    // lengths.
    std::vector<std::uint8_t> lengths;
    lengths.reserve(literalCount + distanceCount);
    while (lengths.size() < literalCount + distanceCount) {
        const int symbol = lengthCode.decode(bits);
        if (symbol < 16) {
            lengths.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 16 && lengths.empty()) {
            broken();
        }
        const std::uint8_t repeated = symbol == 16 ? lengths.back() : 0;
        const unsigned times = symbol == 16   ? 3 + bits.bits(2)
                               : symbol == 17 ? 3 + bits.bits(3)
                                              : 11 + bits.bits(7);
        lengths.insert(lengths.end(), times, repeated);
    }
    // The last repeat can overshoot the declared total.
    if (lengths.size() != literalCount + distanceCount) {
        broken();
    }
    const std::span all(lengths);
    skipCodes(bits, Code(all.first(literalCount)), Code(all.subspan(literalCount)));
}

}  // namespace

void endWithSyncFlush(std::vector<std::uint8_t>& out, std::size_t from) {
    Bits bits(std::span<const std::uint8_t>(out).subspan(from));
    std::size_t lastStart = 0;
    for (bool final = false; !final;) {
        // Noted before the header is read, so that after the loop it points at the final block's
        // own end-of-stream bit.
        lastStart = bits.position();
        final = bits.bit() == 1;
        switch (bits.bits(2)) {
            case 0: {
                bits.toByte();
                const unsigned length = bits.bits(16);
                bits.bits(16);
                bits.skipBytes(length);
                break;
            }
            case 1:
                skipCodes(bits, fixedLiterals(), fixedDistances());
                break;
            case 2:
                skipDynamicBlock(bits);
                break;
            default:
                broken();
        }
    }
    // Nothing in out has changed up to here, so a failed walk leaves it as it was. bits views
    // out's memory, which the resize below may move, so read no more bits from it.
    const std::size_t end = bits.position();
    if (end > (out.size() - from) * 8) {
        broken();
    }
    // The last block no longer ends the stream. After it, an empty stored block: three zero
    // bits, zeros to the byte boundary, and its length 0 with its complement.
    out[from + lastStart / 8] &= static_cast<std::uint8_t>(~(1U << (lastStart % 8)));
    // Room for the three header bits: an end at bit 13 still fits in 2 bytes, one at bit 14 needs
    // a third. Bytes beyond that are dropped.
    out.resize(from + (end + 3 + 7) / 8);
    if (end % 8 != 0) {
        out[from + end / 8] &= static_cast<std::uint8_t>((1U << (end % 8)) - 1);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(from + (end + 7) / 8), out.end(),
              std::uint8_t{0});
    out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
}

}  // namespace tesvel::formats
