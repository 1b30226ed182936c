#pragma once
// Fixed-layout binary records in streams: little-endian integers, doubles, flags and
// length-prefixed texts, whatever the host's byte order. The readers check what they read
// against the bytes the stream has left, so a damaged count never allocates and a truncated
// record is refused with an error that says so (EReadError).

#include "platform/base/Types.h"

#include <cstdint>

class TStream;

void WriteByteValue(TStream& S, Byte Value);
void WriteInt32(TStream& S, std::int32_t Value);
void WriteDouble(TStream& S, double Value);
// Int32 n, then n UTF-16 code units.
void WriteUnicodeText(TStream& S, const String& Value);
// Int32 n, then the text's n bytes in the system code page: written as UTF-8, read by the one
// rule of bytes with no encoding named (Encoding.h).
void WriteAnsiText(TStream& S, const String& Value);

Byte ReadByteValue(TStream& S);
std::int32_t ReadInt32(TStream& S);
double ReadDouble(TStream& S);
// A byte that must be 0 or 1; anything else is a damaged record (EReadError naming What).
bool ReadFlag(TStream& S, const char16_t* What);
String ReadUnicodeText(TStream& S);
String ReadAnsiText(TStream& S);
// Raises EReadError unless at least Count bytes are left after the position.
void NeedBytes(TStream& S, Int64 Count);
