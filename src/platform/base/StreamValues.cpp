/*
 * Writes and reads fixed-layout values on a TStream, building each multi-byte value byte by byte
 * in little-endian order so the host's byte order never matters. Every reader goes through GetLE
 * or TextCount, which call NeedBytes first, so a short stream raises EReadError before anything is
 * read or a text buffer is allocated.
 */
#include "platform/base/StreamValues.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"

#include <algorithm>
#include <cstring>

namespace {

template <int N> void PutLE(TStream& S, std::uint64_t Bits) {
    Byte B[N];
    for (int I = 0; I < N; ++I)
        B[I] = Byte(Bits >> (8 * I));
    S.WriteBuffer(B, N);
}

template <int N> std::uint64_t GetLE(TStream& S) {
    NeedBytes(S, N);
    Byte B[N];
    S.ReadBuffer(B, N);
    std::uint64_t Bits = 0;
    for (int I = 0; I < N; ++I)
        Bits |= std::uint64_t(B[I]) << (8 * I);
    return Bits;
}

// A text's count: not negative, and no more units than bytes are left for them.
Int64 TextCount(TStream& S, int UnitSize) {
    const std::int32_t N = ReadInt32(S);
    if (N < 0) throw EReadError(Format(u"Invalid text length %d in the stream", {N}));
    // N is at most 2^31-1 and UnitSize is 1 or 2, so the product cannot overflow; a damaged count
    // of 1000000 with 10 bytes left is refused here.
    NeedBytes(S, Int64(N) * UnitSize);
    return N;
}

} // namespace

void NeedBytes(TStream& S, Int64 Count) {
    // Left is negative when the position is past the end, so the message clamps it to 0.
    const Int64 Left = S.Size() - S.Position();
    if (Left < Count)
        throw EReadError(
            Format(u"The stream ends early: %d bytes wanted, %d left", {Count, std::max<Int64>(Left, 0)}));
}

void WriteByteValue(TStream& S, Byte Value) {
    S.WriteBuffer(&Value, 1);
}

void WriteInt32(TStream& S, std::int32_t Value) {
    // The unsigned cast keeps the two's-complement bits, so -1 writes FF FF FF FF, and ReadInt32
    // casts back the same way.
    PutLE<4>(S, std::uint32_t(Value));
}

void WriteDouble(TStream& S, double Value) {
    std::uint64_t Bits;
    std::memcpy(&Bits, &Value, 8);
    PutLE<8>(S, Bits);
}

void WriteUnicodeText(TStream& S, const String& Value) {
    WriteInt32(S, std::int32_t(Value.size()));
    TBytes B(Value.size() * 2);
    for (std::size_t I = 0; I < Value.size(); ++I) {
        B[2 * I] = Byte(Value[I]);
        B[2 * I + 1] = Byte(Value[I] >> 8);
    }
    if (!B.empty()) S.WriteBuffer(B.data(), Int64(B.size()));
}

void WriteAnsiText(TStream& S, const String& Value) {
    const AnsiString B = EncodeText(Value);
    // The count is the encoded byte length, which can differ from Value.size().
    WriteInt32(S, std::int32_t(B.size()));
    if (!B.empty()) S.WriteBuffer(B.data(), Int64(B.size()));
}

Byte ReadByteValue(TStream& S) {
    return Byte(GetLE<1>(S));
}

std::int32_t ReadInt32(TStream& S) {
    return std::int32_t(std::uint32_t(GetLE<4>(S)));
}

double ReadDouble(TStream& S) {
    const std::uint64_t Bits = GetLE<8>(S);
    double D;
    std::memcpy(&D, &Bits, 8);
    return D;
}

bool ReadFlag(TStream& S, const char16_t* What) {
    const Byte B = ReadByteValue(S);
    if (B > 1) throw EReadError(Format(u"Invalid value %d for %s in the stream", {int(B), String(What)}));
    return B != 0;
}

String ReadUnicodeText(TStream& S) {
    const Int64 N = TextCount(S, 2);
    TBytes B(std::size_t(N) * 2);
    if (N > 0) S.ReadBuffer(B.data(), N * 2);
    String Result(std::size_t(N), u'\0');
    for (std::size_t I = 0; I < Result.size(); ++I)
        Result[I] = Char(B[2 * I] | B[2 * I + 1] << 8);
    return Result;
}

String ReadAnsiText(TStream& S) {
    const Int64 N = TextCount(S, 1);
    TBytes B(static_cast<std::size_t>(N));
    if (N > 0) S.ReadBuffer(B.data(), N);
    return DecodeText(B);
}
