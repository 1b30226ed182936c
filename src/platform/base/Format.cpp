/*
 * Turns numbers and argument lists into text under a TFormatSettings: Format parses "%"
 * directives, FloatToStrF and FloatToStr render doubles in the named float formats, and
 * FormatFloat applies a picture format such as "#,##0.00". Every float path first reduces the
 * value to a TFloatRec of decimal digits through FloatToDecimal. That function takes the shortest
 * round-trip text of the double and rounds it half away from zero, with RoundDigits doing the
 * carries. The Append helpers then lay those digits out in fixed, scientific, general or currency
 * form. FloatToStr tries two one-buffer shortcuts before the general path, and FormatFloat splits
 * the picture into ';' sections before laying out one of them.
 */
#include "platform/base/Format.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The settings that each overload without a TFormatSettings argument uses.
TFormatSettings FormatSettings;

namespace {

// Passed as Decimals to FloatToDecimal, it means no cut after the decimal point, since no format
// asks for that many decimals.
constexpr int NoDecimalLimit = 9999;
// Digits holds one byte beyond this count.
constexpr int MaxDoubleDigits = 17; // the longest shortest text of a double

// A finite double as decimal digits: value = 0.D1D2...Dn × 10^Exponent. Zero has no digits.
struct TFloatRec {
    // Exponent places the point: 0.D1D2...Dn × 10^Exponent, so 12.5 has digits "125" and Exponent
    // 2; Count 0 stands for zero with Exponent 0.
    int Exponent = 0;
    bool Negative = false;
    int Count = 0;
    char Digits[MaxDoubleDigits + 1];
};

// Rounds R to its first Keep digits, half away from zero.
void RoundDigits(TFloatRec& R, int Keep) {
    // A negative Keep means the first digit lies at least two places below the last one kept, so
    // the value is under half a unit and drops to zero.
    if (Keep < 0) {
        R.Count = 0;
        return;
    }
    if (Keep >= R.Count) return;
    const bool Up = R.Digits[Keep] >= '5';
    R.Count = Keep;
    if (!Up) return;
    int I = Keep - 1;
    while (I >= 0 && R.Digits[I] == '9')
        --I;
    // Every kept digit was a 9: "999" kept to 2 becomes "1" with Exponent one higher (99.9 gives
    // 100).
    if (I < 0) {
        R.Digits[0] = '1';
        R.Count = 1;
        ++R.Exponent;
    } else {
        ++R.Digits[I];
        R.Count = I + 1;
    }
}

// The decimal digits of Value are those of its shortest text that reads back as the same
// double (so 1.005 is 1.005, not 1.00499999999999989...). Of those, at most Precision
// significant digits are kept and none beyond Decimals after the point, rounding half away
// from zero. Trailing zeros are dropped.
void FloatToDecimal(TFloatRec& R, double Value, int Precision, int Decimals) {
    R.Exponent = 0;
    R.Negative = false;
    R.Count = 0;
    // -0 compares equal to 0 as well, so it also comes out with no digits and no sign.
    if (Value == 0) return;
    char Buf[48];
    // to_chars without a precision gives the shortest text that reads back as the same double;
    // fabs keeps the sign out of it, and 48 characters cover any double.
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific);
    const char* C = Buf;
    R.Digits[R.Count++] = *C++; // "d[.ddd]e[+-]xx"
    if (*C == '.')
        for (++C; *C != 'e'; ++C)
            R.Digits[R.Count++] = *C;
    int E10 = 0;
    // from_chars does not accept a leading '+', so the exponent is read after it; C sits on the
    // 'e'.
    std::from_chars(C + 1 + (C[1] == '+'), Res.ptr, E10);
    // Scientific text reads d.ddd × 10^E10, which is 0.dddd × 10^(E10+1).
    R.Exponent = E10 + 1;
    R.Negative = std::signbit(Value);
    RoundDigits(R, std::max(Precision, 1));
    // Exponent digits lie before the point, so Exponent + Decimals digits reach the last allowed
    // decimal. Example: 1.005 gives "1005" with Exponent 1; Decimals 2 keeps 3 digits, and '5'
    // rounds up to "101", that is 1.01.
    if (Decimals < NoDecimalLimit) RoundDigits(R, R.Exponent + Decimals);
    while (R.Count > 0 && R.Digits[R.Count - 1] == '0')
        --R.Count;
    // Everything rounded away, for example 0.001 with Decimals 2, so the record becomes a plain
    // zero.
    if (R.Count == 0) {
        R.Exponent = 0;
        R.Negative = false; // no "-0"
    }
}

void AppendAscii(String& Out, const char* S) {
    while (*S)
        Out.push_back(static_cast<Char>(*S++));
}

// Digits of V, zero-padded to MinDigits.
void AppendUnsigned(String& Out, UInt64 V, int MinDigits, unsigned Base = 10) {
    Char Buf[64];
    int N = 0;
    do {
        Buf[63 - N++] = u"0123456789ABCDEF"[V % Base];
        V /= Base;
    } while (V);
    if (MinDigits > N) Out.append(static_cast<size_t>(MinDigits - N), u'0');
    Out.append(Buf + 64 - N, Buf + 64);
}

// The integer part (with thousand separators when Thousands is not #0), then Decimals
// decimals.
void AppendFixed(String& Out, const TFloatRec& R, int Decimals, Char Thousands, Char DecimalSep) {
    // With Exponent 0 or below there are no integer digits, so a single '0' stands before the
    // point.
    if (R.Exponent <= 0) {
        Out.push_back(u'0');
    } else {
        for (int K = 0; K < R.Exponent; ++K) {
            // A separator goes where a multiple of three digits remains, never before the first
            // digit: Exponent 7 gives "1,234,567". Positions past Count are zeros.
            if (Thousands && K > 0 && (R.Exponent - K) % 3 == 0) Out.push_back(Thousands);
            Out.push_back(K < R.Count ? static_cast<Char>(R.Digits[K]) : u'0');
        }
    }
    if (Decimals > 0) {
        Out.push_back(DecimalSep);
        for (int K = 0; K < Decimals; ++K) {
            const int I = R.Exponent + K;
            Out.push_back(I >= 0 && I < R.Count ? static_cast<Char>(R.Digits[I]) : u'0');
        }
    }
}

// "d.ddd" with MantissaDigits digits, "E", the exponent's sign ('+' only with PlusSign) and at
// least ExpDigits exponent digits.
void AppendScientific(String& Out, const TFloatRec& R, int MantissaDigits, int ExpDigits, bool PlusSign,
                      Char DecimalSep) {
    MantissaDigits = std::max(MantissaDigits, 1);
    Out.push_back(R.Count > 0 ? static_cast<Char>(R.Digits[0]) : u'0');
    if (MantissaDigits > 1) {
        Out.push_back(DecimalSep);
        for (int K = 1; K < MantissaDigits; ++K)
            Out.push_back(K < R.Count ? static_cast<Char>(R.Digits[K]) : u'0');
    }
    Out.push_back(u'E');
    // Mantissa d.ddd is the record shifted by one place, so 1234 (Exponent 4) gives E3; zero gets
    // E0.
    const int E = R.Count > 0 ? R.Exponent - 1 : 0;
    if (E < 0)
        Out.push_back(u'-');
    else if (PlusSign)
        Out.push_back(u'+');
    AppendUnsigned(Out, static_cast<UInt64>(E < 0 ? -E : E), ExpDigits);
}

// Switches to scientific form when the integer digits outnumber Precision or the value lies below
// 0.0001. For example, 0.0001 (Exponent -3) stays "0.0001", while 0.00001 (Exponent -4) becomes
// "1E-5". The fixed form shows exactly the digits there are.
void AppendGeneral(String& Out, const TFloatRec& R, int Precision, int ExpDigits, Char DecimalSep) {
    if (R.Negative) Out.push_back(u'-');
    if (R.Count == 0)
        Out.push_back(u'0');
    else if (R.Exponent > Precision || R.Exponent < -3)
        AppendScientific(Out, R, R.Count, ExpDigits, false, DecimalSep);
    else
        AppendFixed(Out, R, std::max(R.Count - R.Exponent, 0), 0, DecimalSep);
}

void AppendCurrency(String& Out, const TFloatRec& R, int Decimals, int Precision, const TFormatSettings& FS) {
    // In these patterns '$' stands for CurrencyString, '1' for the number and every other
    // character is copied. An index outside either table falls back to pattern 0.
    static const char* const Positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const Negative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                           "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char* Pattern = R.Negative ? Negative[FS.NegCurrFormat < 16 ? FS.NegCurrFormat : 0]
                                     : Positive[FS.CurrencyFormat < 4 ? FS.CurrencyFormat : 0];
    // The sign comes from the pattern, so the number itself is laid out without one.
    TFloatRec Abs = R;
    Abs.Negative = false;
    for (const char* P = Pattern; *P; ++P) {
        if (*P == '$')
            Out += FS.CurrencyString;
        else if (*P != '1')
            Out.push_back(static_cast<Char>(*P));
        else if (Abs.Exponent > Precision)
            AppendGeneral(Out, Abs, Precision, 0, FS.DecimalSeparator);
        else
            AppendFixed(Out, Abs, Decimals, FS.ThousandSeparator, FS.DecimalSeparator);
    }
}

void AppendFloat(String& Out, double Value, TFloatFormat Fmt, int Precision, int Digits,
                 const TFormatSettings& FS) {
    if (std::isnan(Value)) {
        AppendAscii(Out, "NAN");
        return;
    }
    if (std::isinf(Value)) {
        AppendAscii(Out, Value < 0 ? "-INF" : "INF");
        return;
    }
    // Outside 1..18 Precision is clamped; below, Digits is clamped to 0..4 exponent digits for the
    // scientific forms and to 0..18 decimals for the fixed ones.
    Precision = std::clamp(Precision, 1, 18);
    TFloatRec R;
    switch (Fmt) {
    case ffGeneral:
        FloatToDecimal(R, Value, Precision, NoDecimalLimit);
        AppendGeneral(Out, R, Precision, std::clamp(Digits, 0, 4), FS.DecimalSeparator);
        return;
    case ffExponent:
        FloatToDecimal(R, Value, Precision, NoDecimalLimit);
        // AppendScientific writes no sign, so it is added here; the mantissa is padded with zeros
        // to Precision digits.
        if (R.Negative) Out.push_back(u'-');
        AppendScientific(Out, R, Precision, std::clamp(Digits, 0, 4), true, FS.DecimalSeparator);
        return;
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        Digits = std::clamp(Digits, 0, 18);
        FloatToDecimal(R, Value, Precision, Digits);
        if (Fmt == ffCurrency) {
            AppendCurrency(Out, R, Digits, Precision, FS);
        } else if (R.Exponent > Precision) {
            AppendGeneral(Out, R, Precision, 0, FS.DecimalSeparator);
        } else {
            if (R.Negative) Out.push_back(u'-');
            // Only ffNumber groups thousands; a Char of 0 tells AppendFixed to insert none.
            AppendFixed(Out, R, Digits, Fmt == ffNumber ? FS.ThousandSeparator : Char(0),
                        FS.DecimalSeparator);
        }
        return;
    }
    }
}

// The message holds the whole format string, not only the directive that failed.
[[noreturn]] void FormatError(StringView Fmt) {
    String Msg = u"Format '";
    Msg.append(Fmt);
    Msg += u"' invalid or incompatible with argument";
    throw EConvertError(std::move(Msg));
}

// Parses each directive as '%' [index ':'] ['-'] [width] ['.' precision] type and consumes the
// arguments in order. FArgIndex is shared by all directives, so an index moves the position from
// which every later directive takes its argument.
class TFormatter {
public:
    TFormatter(StringView Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& FS)
        : FFmt(Fmt), FArgs(Args.begin()), FCount(Args.size()), FFS(FS) {}

    String Run() {
        String Out;
        // A guess at the result's length that avoids most regrowth.
        Out.reserve(FFmt.size() + 16 * FCount);
        const size_t N = FFmt.size();
        size_t I = 0;
        while (I < N) {
            const size_t P = FFmt.find(u'%', I);
            if (P == StringView::npos) {
                Out.append(FFmt.substr(I));
                break;
            }
            Out.append(FFmt.substr(I, P - I));
            // Directive starts just past the '%' and leaves FPos after the type letter.
            FPos = P + 1;
            Directive(Out);
            I = FPos;
        }
        return Out;
    }

private:
    [[noreturn]] void Fail() const { FormatError(FFmt); }

    // Returns 0 at the end of the format, which matches no digit or marker, so parsing stops and
    // the type check at the end fails.
    Char Peek() const { return FPos < FFmt.size() ? FFmt[FPos] : Char(0); }

    const TVarRec& NextArg() {
        // Asking for more arguments than were given is a format error.
        if (FArgIndex >= FCount) Fail();
        return FArgs[FArgIndex++];
    }

    // Digits, or '*' for the next argument; -1 stands for a negative '*' value.
    bool Number(int& Value) {
        // A '*' takes its number from the next argument, which must be a 32-bit integer or an
        // Int64 in int range. A negative value becomes -1, meaning "not given".
        if (Peek() == u'*') {
            ++FPos;
            const TVarRec& A = NextArg();
            Int64 V;
            if (A.VType() == TVarRec::vtInteger)
                V = A.VInteger();
            else if (A.VType() == TVarRec::vtInt64 && A.VInt64() <= INT32_MAX && A.VInt64() >= INT32_MIN)
                V = A.VInt64();
            else
                Fail();
            if (V > MaxFormatWidth) Fail();
            Value = V < 0 ? -1 : static_cast<int>(V);
            return true;
        }
        if (Peek() < u'0' || Peek() > u'9') return false;
        Int64 V = 0;
        while (Peek() >= u'0' && Peek() <= u'9') {
            V = V * 10 + (FFmt[FPos++] - u'0');
            // Checked after each digit, so a long run of digits fails before it can overflow V.
            if (V > MaxFormatWidth) Fail();
        }
        Value = static_cast<int>(V);
        return true;
    }

    void Directive(String& Out) {
        // "%%" writes one '%' and takes no argument.
        if (Peek() == u'%') {
            ++FPos;
            Out.push_back(u'%');
            return;
        }
        int Num = 0;
        bool Has = Number(Num);
        // A number followed by ':' is an argument index, counted from 0: "%1:s" takes the second
        // argument and later directives go on from there. Width can still follow, and "-" is
        // allowed only here or at the very start.
        if (Has && Peek() == u':') {
            if (Num < 0) Fail();
            FArgIndex = static_cast<size_t>(Num);
            ++FPos;
            Has = false;
        }
        bool Left = false;
        if (!Has) {
            if (Peek() == u'-') {
                Left = true;
                ++FPos;
            }
            Has = Number(Num);
        }
        const int Width = Has ? Num : -1;
        int Prec = -1;
        if (Peek() == u'.') {
            ++FPos;
            // A '.' with no digits after it means precision 0.
            if (!Number(Prec)) Prec = 0;
        }
        if (FPos >= FFmt.size()) Fail();
        Char Type = FFmt[FPos++];
        // ASCII lowercase to uppercase, so "%d" and "%D" are the same directive.
        if (Type >= u'a' && Type <= u'z') Type = static_cast<Char>(Type - 32);
        // The value is taken only after any '*' arguments that width or precision consumed.
        const TVarRec& A = NextArg();
        const size_t Start = Out.size();
        switch (Type) {
        case u'D':
        case u'U':
        case u'X':
            Integer(Out, A, Type, Prec);
            break;
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M':
            Float(Out, A, Type, Prec);
            break;
        case u'S':
            Text(Out, A, Prec);
            break;
        case u'P':
            // A pointer is written in hexadecimal, padded to two digits for each of its bytes.
            AppendUnsigned(Out, reinterpret_cast<std::uintptr_t>(PointerOf(A)), 2 * sizeof(void*), 16);
            break;
        default:
            Fail();
        }
        const size_t Len = Out.size() - Start;
        // Padding counts the whole converted text, sign included. With "%5d" of 42 the result is "
        // 42", and "%-5d" gives "42   ".
        if (Width > 0 && static_cast<size_t>(Width) > Len) {
            if (Left)
                Out.append(Width - Len, u' ');
            else
                Out.insert(Start, Width - Len, u' ');
        }
    }

    // Only pointer-like arguments qualify; any other type fails the format.
    const void* PointerOf(const TVarRec& A) const {
        switch (A.VType()) {
        case TVarRec::vtPointer:
            return A.VPointer();
        case TVarRec::vtPChar:
            return A.VPChar();
        case TVarRec::vtPWideChar:
            return A.VPWideChar();
        default:
            Fail();
        }
    }

    void Integer(String& Out, const TVarRec& A, Char Type, int Prec) {
        bool Negative = false;
        UInt64 Bits; // the value's two's complement in its own width
        UInt64 Magnitude;
        switch (A.VType()) {
        case TVarRec::vtInteger:
            // Bits keeps a 32-bit argument in 32 bits, so "%x" of -1 gives FFFFFFFF and "%u" gives
            // 4294967295 rather than 64-bit values.
            Bits = static_cast<std::uint32_t>(A.VInteger());
            Negative = A.VInteger() < 0;
            // The negation is done in 64 bits, so the smallest int gets its true magnitude.
            Magnitude = Negative ? 0 - static_cast<UInt64>(static_cast<Int64>(A.VInteger())) : Bits;
            break;
        case TVarRec::vtInt64:
            Bits = static_cast<UInt64>(A.VInt64());
            Negative = A.VInt64() < 0;
            Magnitude = Negative ? 0 - Bits : Bits;
            break;
        case TVarRec::vtUInt64:
            Bits = Magnitude = A.VUInt64();
            break;
        default:
            Fail();
        }
        if (Type == u'D') {
            // The '-' precedes the zero padding: "%.4d" of -5 gives "-0005".
            if (Negative) Out.push_back(u'-');
            AppendUnsigned(Out, Magnitude, Prec);
        } else {
            AppendUnsigned(Out, Bits, Prec, Type == u'X' ? 16 : 10);
        }
    }

    void Float(String& Out, const TVarRec& A, Char Type, int Prec) {
        // Only a floating argument is accepted; an integer passed to "%f" fails.
        if (A.VType() != TVarRec::vtExtended) Fail();
        const double V = A.VExtended();
        switch (Type) {
        case u'E':
            // "%e" of 1000 gives "1.00000000000000E+003": 15 mantissa digits by default and an
            // exponent of at least three digits.
            AppendFloat(Out, V, ffExponent, Prec < 0 || Prec > 15 ? 15 : Prec, 3, FFS);
            break;
        case u'G':
            AppendFloat(Out, V, ffGeneral, Prec < 0 || Prec > 15 ? 15 : Prec, 0, FFS);
            break;
        case u'F':
            // For F, N and M the precision is the number of decimals, 2 by default
            // (CurrencyDecimals for M), and 18 significant digits are allowed.
            AppendFloat(Out, V, ffFixed, 18, Prec < 0 ? 2 : Prec, FFS);
            break;
        case u'N':
            AppendFloat(Out, V, ffNumber, 18, Prec < 0 ? 2 : Prec, FFS);
            break;
        default:
            AppendFloat(Out, V, ffCurrency, 18, Prec < 0 ? FFS.CurrencyDecimals : Prec, FFS);
            break;
        }
    }

    void Text(String& Out, const TVarRec& A, int Prec) {
        const size_t Start = Out.size();
        switch (A.VType()) {
        case TVarRec::vtChar:
            // A single byte above 0x7F is not valid UTF-8 on its own, so it becomes U+FFFD.
            Out.push_back(static_cast<unsigned char>(A.VChar()) < 0x80 ? Char(A.VChar()) : Char(0xFFFD));
            break;
        case TVarRec::vtWideChar:
            Out.push_back(A.VWideChar());
            break;
        case TVarRec::vtPChar:
            if (A.VPChar()) AppendUtf8(Out, A.VPChar());
            break;
        case TVarRec::vtAnsiString:
            AppendUtf8(Out, A.VAnsiString());
            break;
        case TVarRec::vtPWideChar:
            if (A.VPWideChar()) Out.append(A.VPWideChar());
            break;
        case TVarRec::vtUnicodeString: {
            StringView S = A.VUnicodeString();
            // The view is cut before appending, so characters past Prec are never copied.
            Out.append(Prec >= 0 ? S.substr(0, static_cast<size_t>(Prec)) : S);
            return;
        }
        default:
            Fail();
        }
        // Precision caps the text's length in UTF-16 units, counted from this directive's start.
        if (Prec >= 0 && Out.size() - Start > static_cast<size_t>(Prec))
            Out.resize(Start + static_cast<size_t>(Prec));
    }

    StringView FFmt;
    // Points into the caller's initializer list, which lives only as long as the Format call.
    const TVarRec* FArgs;
    size_t FCount;
    const TFormatSettings& FFS;
    size_t FPos = 0;
    size_t FArgIndex = 0;
};

} // namespace

// Builds a formatter for this single call; it holds views into Fmt and Args.
String Format(StringView Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& FS) {
    return TFormatter(Fmt, Args, FS).Run();
}

String Format(StringView Fmt, std::initializer_list<TVarRec> Args) {
    return Format(Fmt, Args, FormatSettings);
}

String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& FS) {
    String Out;
    AppendFloat(Out, Value, Format, Precision, Digits, FS);
    return Out;
}

String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
    return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

// A value that reads back from at most five decimals and lies below 2^33 (prices, measures):
// there a step between doubles is under a tenth of the fifth decimal's, so that text is the
// shortest that reads back, and the only one of its length. Made without the digit search.
static bool FewDecimalsText(double Value, Char DecimalSep, String& Out) {
    const double A = std::fabs(Value);
    if (!(A >= 1e-4 && A < 8589934592.0)) return false; // plain form; NaN fails too
    const double Scaled = std::nearbyint(A * 100000.0);
    // The scaled count must read back as exactly this double; otherwise the value has more digits
    // than five decimals.
    if (Scaled / 100000.0 != A) return false;
    const UInt64 N = UInt64(Scaled);
    UInt64 Whole = N / 100000, Frac = N % 100000;
    Char Buf[32];
    int L = 0;
    if (Value < 0) Buf[L++] = u'-';
    char Digits[24];
    const auto R = std::to_chars(Digits, Digits + sizeof Digits, Whole);
    for (const char* P = Digits; P != R.ptr; ++P)
        Buf[L++] = Char(*P);
    if (Frac != 0) {
        Buf[L++] = DecimalSep;
        int Places = 5;
        while (Frac % 10 == 0) {
            Frac /= 10;
            --Places;
        }
        // Digits are written from the last place backwards, so leading zeros of the fraction come
        // out as '0'.
        for (int K = Places - 1; K >= 0; --K) {
            Buf[L + K] = Char(u'0' + Frac % 10);
            Frac /= 10;
        }
        L += Places;
    }
    Out.assign(Buf, size_t(L));
    return true;
}

// FloatToStrF(Value, ffGeneral, 15, 0) for a value whose shortest text has at most 15 digits
// (nearly every value met), made in one buffer: data exports format one per cell. False for
// the rest, which need the rounding of the general path.
static bool ShortFloatText(double Value, Char DecimalSep, String& Out) {
    if (FewDecimalsText(Value, DecimalSep, Out)) return true;
    if (!std::isfinite(Value) || Value == 0) return false;
    char Sci[40];
    const auto Res = std::to_chars(Sci, Sci + sizeof Sci, std::fabs(Value), std::chars_format::scientific);
    char Digits[MaxDoubleDigits + 1];
    int Count = 0;
    const char* C = Sci;
    Digits[Count++] = *C++; // "d[.ddd]e[+-]xx"
    if (*C == '.')
        for (++C; *C != 'e'; ++C)
            Digits[Count++] = *C;
    // More than 15 digits would need rounding to 15, which only the general path does.
    if (Count > 15) return false;
    int E10 = 0;
    std::from_chars(C + 1 + (C[1] == '+'), Res.ptr, E10);
    const int Exponent = E10 + 1; // value = 0.D1D2... x 10^Exponent
    Char Buf[48];
    int N = 0;
    if (Value < 0) Buf[N++] = u'-';
    // Exponent -4 and below, or more than 15 integer digits, gives scientific form: 0.00001
    // becomes "1E-5", with no exponent padding.
    if (Exponent > 15 || Exponent < -3) {
        Buf[N++] = Char(Digits[0]);
        if (Count > 1) {
            Buf[N++] = DecimalSep;
            for (int K = 1; K < Count; ++K)
                Buf[N++] = Char(Digits[K]);
        }
        Buf[N++] = u'E';
        if (E10 < 0) Buf[N++] = u'-';
        char Exp[8];
        const auto E = std::to_chars(Exp, Exp + sizeof Exp, E10 < 0 ? -E10 : E10);
        for (const char* P = Exp; P != E.ptr; ++P)
            Buf[N++] = Char(*P);
    } else if (Exponent <= 0) {
        Buf[N++] = u'0';
        Buf[N++] = DecimalSep;
        for (int K = Exponent; K < 0; ++K)
            Buf[N++] = u'0';
        for (int K = 0; K < Count; ++K)
            Buf[N++] = Char(Digits[K]);
    } else {
        for (int K = 0; K < Exponent; ++K)
            Buf[N++] = K < Count ? Char(Digits[K]) : u'0';
        if (Count > Exponent) {
            Buf[N++] = DecimalSep;
            for (int K = Exponent; K < Count; ++K)
                Buf[N++] = Char(Digits[K]);
        }
    }
    Out.assign(Buf, size_t(N));
    return true;
}

String FloatToStr(double Value, const TFormatSettings& FS) {
    String Out;
    // The shortcuts are tried first; anything they decline takes the full ffGeneral path at 15
    // digits.
    if (ShortFloatText(Value, FS.DecimalSeparator, Out)) return Out;
    return FloatToStrF(Value, ffGeneral, 15, 0, FS);
}

String FloatToStr(double Value) {
    return FloatToStr(Value, FormatSettings);
}

// ---- FormatFloat -------------------------------------------------------------------------------

namespace {

// The sections of a picture format, split at ';' outside quotes.
std::vector<String> FloatSections(const String& Fmt) {
    std::vector<String> Sections(1);
    Char Quote = 0;
    for (Char C : Fmt) {
        if (Quote) {
            if (C == Quote) Quote = 0;
        } else if (C == u'\'' || C == u'"') {
            Quote = C;
        } else if (C == u';') {
            Sections.emplace_back();
            continue;
        }
        Sections.back() += C;
    }
    return Sections;
}

// Digits of V (not negative) with Decimals decimals, halves away from zero.
std::string FixedDigits(double V, int Decimals) {
    // A whole number that a double holds exactly keeps every digit: a large integer's sixteenth
    // digit is as real as its first, and no half needs deciding.
    // The digits come from the C library's conversions that follow no locale: the program's
    // conventions are put in by the callers.
    const auto Whole = [](double W) {
        char Buf[400];
        const auto R = std::to_chars(Buf, Buf + sizeof Buf, W, std::chars_format::fixed, 0);
        return std::string(Buf, R.ptr);
    };
    // Integers up to 2^53 are held exactly, so their digits are printed as they are, followed by
    // Decimals zeros.
    if (V == std::floor(V) && V <= 9007199254740992.0) return Whole(V) + std::string(Decimals, '0');
    const double Scale = std::pow(10.0, Decimals);
    // When the product lands just below a half, such as 267.49999999999997, its 15-digit text
    // "267.5" puts it back at the half, and floor(x + 0.5) then rounds it up.
    double Scaled = V * Scale;
    // The shortest decimal text of V decides a half, not the binary neighbour below it.
    char Buf[64];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, Scaled, std::chars_format::general, 15);
    std::from_chars(Buf, R.ptr, Scaled);
    Scaled = std::floor(Scaled + 0.5);
    std::string Digits = Whole(Scaled);
    // Pads so that at least one integer digit stays: "5" with 2 decimals becomes "005", that is
    // 0.05.
    if (static_cast<int>(Digits.size()) <= Decimals) Digits.insert(0, Decimals + 1 - Digits.size(), '0');
    return Digits; // the last Decimals digits are the fraction
}

String FormatSection(const String& Section, double V, bool Minus, const TFormatSettings& FS) {
    // Where the placeholders lie, and what they ask for.
    int First = -1, Last = -1, IntZeros = 0, DecZeros = 0, DecHashes = 0, ExpDigits = 0;
    bool Thousands = false, Point = false, Sci = false, ExpPlus = false;
    Char ExpChar = u'E';
    Char Quote = 0;
    // Collects the layout in one pass. '0' placeholders before the point are required integer
    // digits. After the point, '0's count as required decimals until the first '#'; every later
    // placeholder is optional. A ',' before the point turns on grouping. "E+" or "E-" after a
    // placeholder starts the exponent, whose '0's count its minimum digits.
    for (int I = 0; I < static_cast<int>(Section.size()); ++I) {
        const Char C = Section[I];
        if (Quote) {
            if (C == Quote) Quote = 0;
            continue;
        }
        if (C == u'\'' || C == u'"') {
            Quote = C;
            continue;
        }
        if (Sci) {
            if (C == u'0') {
                ++ExpDigits;
                Last = I;
            }
            continue;
        }
        if (C == u'0' || C == u'#') {
            if (First < 0) First = I;
            Last = I;
            if (Point)
                ++(C == u'0' && DecHashes == 0 ? DecZeros : DecHashes);
            else if (C == u'0')
                ++IntZeros;
        } else if (C == u'.' && First >= 0 && !Point) {
            Point = true;
            Last = I;
        } else if (C == u'.' && First < 0 && !Point) {
            Point = true;
            First = Last = I;
        } else if (C == u',' && !Point) {
            Thousands = true;
        } else if ((C == u'E' || C == u'e') && First >= 0 && I + 1 < static_cast<int>(Section.size()) &&
                   (Section[I + 1] == u'+' || Section[I + 1] == u'-')) {
            Sci = true;
            ExpChar = C;
            ExpPlus = Section[I + 1] == u'+';
            ++I;
            Last = I;
        }
    }
    // Without a placeholder the section is literal text; the value and its sign are not shown.
    if (First < 0) { // no placeholder: the text alone, without its quotes
        String R;
        Char Q = 0;
        for (Char C : Section)
            if (Q ? C == Q : (C == u'\'' || C == u'"'))
                Q = Q ? 0 : C;
            else
                R += C;
        return R;
    }

    String Number;
    const int Decimals = DecZeros + DecHashes;
    // Exp is chosen so the mantissa has IntDigits integer digits. Example: 12345 with "0.00E+00"
    // gives Exp 4 and mantissa 1.2345, which rounds to "123", so the result is "1.23E+04".
    if (Sci) {
        int Exp = 0;
        double M = V;
        const int IntDigits = std::max(IntZeros, 1);
        if (M != 0) {
            Exp = static_cast<int>(std::floor(std::log10(M))) - (IntDigits - 1);
            M = V / std::pow(10.0, Exp);
            std::string D = FixedDigits(M, Decimals);
            // Rounding 9.999 to "10.00" gives one digit too many, so Exp goes up by one and the
            // mantissa 0.9999 gives "1.00E+1".
            if (static_cast<int>(D.size()) - Decimals > IntDigits) { // rounding carried a digit
                ++Exp;
                M = V / std::pow(10.0, Exp);
            }
        }
        std::string D = FixedDigits(M, Decimals);
        String Int(D.begin(), D.end() - Decimals);
        String Frac(D.end() - Decimals, D.end());
        // Optional decimals that came out as zeros are dropped, and required ones stay.
        while (static_cast<int>(Frac.size()) > DecZeros && !Frac.empty() && Frac.back() == u'0')
            Frac.pop_back();
        Number = Int + (Frac.empty() ? String() : String(1, FS.DecimalSeparator) + Frac);
        String E = String(1, ExpChar) + (Exp < 0 ? u"-" : ExpPlus ? u"+" : u"");
        std::string ED = std::to_string(std::abs(Exp));
        if (static_cast<int>(ED.size()) < ExpDigits) ED.insert(0, ExpDigits - ED.size(), '0');
        Number += E + String(ED.begin(), ED.end());
    } else {
        std::string D = FixedDigits(V, Decimals);
        std::string IntD(D.begin(), D.end() - Decimals);
        String Frac(D.end() - Decimals, D.end());
        while (static_cast<int>(Frac.size()) > DecZeros && Frac.back() == u'0')
            Frac.pop_back();
        // Leading zeros are stripped, then padded back to the required count: 0.5 with "#.##"
        // gives ".5", and with "0.##" it gives "0.5".
        IntD.erase(0, std::min(IntD.find_first_not_of('0'), IntD.size()));
        if (static_cast<int>(IntD.size()) < IntZeros) IntD.insert(0, IntZeros - IntD.size(), '0');
        String Int;
        for (int I = 0; I < static_cast<int>(IntD.size()); ++I) {
            if (Thousands && FS.ThousandSeparator && I > 0 && (IntD.size() - I) % 3 == 0)
                Int += FS.ThousandSeparator;
            Int += static_cast<Char>(IntD[I]);
        }
        Number = Int + (Frac.empty() ? String() : String(1, FS.DecimalSeparator) + Frac);
        // A value that rounded to all zeros loses its minus, so -0.001 with "0.00" gives "0.00".
        // This check is made only outside scientific form.
        if (Minus && Number.find_first_of(u"123456789") == String::npos) Minus = false;
    }
    // Text before the first placeholder and after the last one is copied without its quotes.
    auto Literal = [&](int From, int To) {
        String R;
        Char Q = 0;
        for (int I = From; I < To; ++I) {
            const Char C = Section[I];
            if (Q) {
                if (C == Q)
                    Q = 0;
                else
                    R += C;
            } else if (C == u'\'' || C == u'"') {
                Q = C;
            } else if (C != u',') {
                R += C;
            }
        }
        return R;
    };
    // The minus goes before any leading literal text.
    return (Minus ? u"-" : u"") + Literal(0, First) + Number +
           Literal(Last + 1, static_cast<int>(Section.size()));
}

} // namespace

String FormatFloat(const String& Fmt, double Value) {
    return FormatFloat(Fmt, Value, FormatSettings);
}

String FormatFloat(const String& Fmt, double Value, const TFormatSettings& FS) {
    // NaN is the only value unequal to itself.
    if (!std::isfinite(Value)) return Value != Value ? u"NAN" : Value > 0 ? u"INF" : u"-INF";
    // An empty picture gives the same text as "%g".
    if (Fmt.empty()) return Format(u"%g", {Value}, FS);
    const std::vector<String> S = FloatSections(Fmt);
    // A non-empty second section lays out a negative value without its sign; an empty one falls
    // through to the first section, which shows the minus.
    if (Value < 0 && S.size() >= 2 && !S[1].empty()) return FormatSection(S[1], -Value, false, FS);
    // A non-empty third section is used for zero only.
    if (Value == 0 && S.size() >= 3 && !S[2].empty()) return FormatSection(S[2], 0, false, FS);
    return FormatSection(S[0], std::fabs(Value), Value < 0, FS);
}
