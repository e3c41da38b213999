// The key decoder on any bytes, arriving in any pieces with any pauses between them. A pause
// shorter than the Esc wait settles nothing, so how the bytes were cut into reads must not change
// the keys: the same bytes fed in one piece up to each long pause must decode the same. After the
// terminal has gone quiet for good nothing may be left pending.
//
// Input: pieces of [length byte][that many bytes][pause byte, in milliseconds 0-63].

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_decoder.hpp"

namespace {

using morvane::DecodedInput;
using morvane::KeyDecoder;
using std::chrono::milliseconds;

void require(bool holds) {
    if (!holds) std::abort();
}

struct Piece {
    std::string_view bytes;
    milliseconds pause{0};
};

std::vector<Piece> piecesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<Piece> pieces;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t wanted = data[at++];
        const std::size_t length = std::min(wanted, size - at);
        Piece piece{{reinterpret_cast<const char*>(data + at), length}, milliseconds{0}};
        at += length;
        if (at < size) piece.pause = milliseconds{data[at++] & 63};
        pieces.push_back(piece);
    }
    return pieces;
}

void requireSane(const DecodedInput& input) {
    using Kind = DecodedInput::Kind;
    if (input.kind == Kind::CursorStyle) {
        require(input.cursorStyle >= -1 && input.cursorStyle <= 99);
    } else {
        require(input.cursorStyle == -1);
    }
    if (input.kind != Kind::Key) require(input.key == morvane::Key{});
}

void drain(KeyDecoder& decoder, milliseconds quietFor, std::vector<DecodedInput>& out) {
    while (auto input = decoder.next(quietFor)) {
        requireSane(*input);
        out.push_back(*input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Piece> pieces = piecesOf(data, size);

    // As the bytes came: a read for each piece, the decoder asked at once and after the pause.
    KeyDecoder asRead;
    std::vector<DecodedInput> keysAsRead;
    for (const Piece& piece : pieces) {
        asRead.feed(piece.bytes);
        drain(asRead, milliseconds{0}, keysAsRead);
        drain(asRead, piece.pause, keysAsRead);
    }
    drain(asRead, KeyDecoder::kEscapeWait, keysAsRead);
    require(!asRead.holdsPartial());

    // The same bytes in one read up to every pause long enough to settle an Esc.
    KeyDecoder joined;
    std::vector<DecodedInput> keysJoined;
    std::string run;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.append(pieces[i].bytes);
        const bool last = i + 1 == pieces.size();
        if (!last && pieces[i].pause < KeyDecoder::kEscapeWait) continue;
        joined.feed(run);
        run.clear();
        drain(joined, milliseconds{0}, keysJoined);
        drain(joined, pieces[i].pause, keysJoined);
    }
    drain(joined, KeyDecoder::kEscapeWait, keysJoined);
    require(!joined.holdsPartial());

    require(keysAsRead == keysJoined);
    return 0;
}
