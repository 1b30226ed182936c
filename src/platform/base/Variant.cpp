/*
 * Converts a Variant to each simple kind and orders two values for sorting and searching. Each As
 * accessor switches on VarType, returns a result for the kinds it accepts, and lets every other
 * kind fall through to CannotConvert. CannotConvert never returns: it throws EVariantError with
 * the value's text, its own kind and the kind asked for. AsInteger and AsDateTime build on AsInt64
 * and AsFloat, and CompareVariants picks an integer, floating or text comparison from the two
 * kinds.
 */
#include "platform/base/Variant.h"

#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"

#include <cmath>
#include <limits>

namespace {
// The table is indexed by TVarType, so its order must match the enum from varEmpty to varArray.
const char16_t* KindName(TVarType T) {
    static const char16_t* const Names[] = {u"Empty",  u"Null", u"Boolean", u"Int64",
                                            u"Double", u"Date", u"String",  u"Array"};
    return Names[T];
}
} // namespace

void Variant::CannotConvert(const char16_t* Kind) const {
    // An array has no text form, and AsString on an array calls CannotConvert again, so without
    // this test the call would recurse without end.
    String Text = IsArray() ? String(u"(array)") : AsString();
    throw EVariantError(Format(u"Could not convert variant '%s' of type (%s) into type (%s)",
                               {Text, String(KindName(VarType())), String(Kind)}));
}

bool Variant::AsBoolean() const {
    switch (VarType()) {
    case varEmpty: // an unassigned value reads as False, as it reads as empty text
        return false;
    case varBoolean:
        return std::get<bool>(FValue);
    case varInt64:
        return std::get<Int64>(FValue) != 0;
    case varDouble:
        return std::get<double>(FValue) != 0;
    case varString: {
        const String& S = std::get<String>(FValue);
        // The text is trimmed first, so " true " gives true and "2" gives true. Null, dates,
        // arrays and text that is neither word nor an integer reach CannotConvert.
        if (SameText(Trim(S), u"True")) return true;
        if (SameText(Trim(S), u"False")) return false;
        Int64 I;
        if (TryStrToInt64(Trim(S), I)) return I != 0;
        break;
    }
    default:
        break;
    }
    CannotConvert(u"Boolean");
}

Int64 Variant::AsInt64() const {
    switch (VarType()) {
    case varBoolean:
        // True becomes -1, the all-bits-set form, and AsFloat gives the same number.
        return std::get<bool>(FValue) ? -1 : 0;
    case varInt64:
        return std::get<Int64>(FValue);
    case varDouble:
    case varDate: {
        double D = AsFloat();
        // The bound keeps llround inside the Int64 range, which ends near 9.22e18; NaN, infinities
        // and larger magnitudes throw. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (std::isfinite(D) && std::fabs(D) < 9.2e18) return Int64(std::llround(D));
        break;
    }
    case varString: {
        Int64 I;
        if (TryStrToInt64(Trim(std::get<String>(FValue)), I)) return I;
        break;
    }
    default:
        break;
    }
    CannotConvert(u"Int64");
}

int Variant::AsInteger() const {
    Int64 V = AsInt64();
    // A value that AsInt64 accepts but that lies outside the int range still throws, naming the
    // kind Integer.
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max()) CannotConvert(u"Integer");
    return int(V);
}

double Variant::AsFloat() const {
    switch (VarType()) {
    case varBoolean:
        return std::get<bool>(FValue) ? -1 : 0;
    case varInt64:
        return double(std::get<Int64>(FValue));
    case varDouble:
        return std::get<double>(FValue);
    case varDate:
        return std::get<TDate>(FValue).Value;
    case varString: {
        double D;
        if (TryStrToFloat(Trim(std::get<String>(FValue)), D)) return D;
        break;
    }
    default:
        break;
    }
    CannotConvert(u"Double");
}

TDateTime Variant::AsDateTime() const {
    // Text is parsed as a date-time, not as a number. Booleans are refused here although AsFloat
    // takes them. Numbers pass through as day counts, and empty or null throws inside AsFloat.
    if (VarType() == varString) {
        TDateTime D;
        if (TryStrToDateTime(std::get<String>(FValue), D)) return D;
        CannotConvert(u"Date");
    }
    if (VarType() == varBoolean) CannotConvert(u"Date");
    return AsFloat();
}

String Variant::AsString() const {
    switch (VarType()) {
    case varEmpty:
    case varNull:
        return String();
    case varBoolean:
        return std::get<bool>(FValue) ? u"True" : u"False";
    case varInt64:
        return IntToStr(std::get<Int64>(FValue));
    case varDouble:
        return FloatToStr(std::get<double>(FValue));
    case varDate:
        return DateTimeToStr(std::get<TDate>(FValue).Value);
    case varString:
        return std::get<String>(FValue);
    case varArray:
        // Arrays break out of the switch and throw; CannotConvert shows them as "(array)".
        break;
    }
    CannotConvert(u"String");
}

const TVariantArray& Variant::AsArray() const {
    if (!IsArray()) CannotConvert(u"Array");
    return std::get<TVariantArray>(FValue);
}

int CompareVariants(const Variant& A, const Variant& B, bool CaseInsensitive) {
    // Empty and null sort before every other value and equal each other: a clear A against a set B
    // gives 0 - 1 = -1.
    if (A.IsClear() || B.IsClear()) return int(!A.IsClear()) - int(!B.IsClear());
    auto Numeric = [](TVarType T) {
        return T == varBoolean || T == varInt64 || T == varDouble || T == varDate;
    };
    // Two integers are compared exactly and not through double, which would merge distinct values
    // above 2^53.
    if (A.VarType() == varInt64 && B.VarType() == varInt64) {
        Int64 X = A.AsInt64(), Y = B.AsInt64();
        return X < Y ? -1 : X > Y ? 1 : 0;
    }
    if (Numeric(A.VarType()) && Numeric(B.VarType())) {
        double X = A.AsFloat(), Y = B.AsFloat();
        return X < Y ? -1 : X > Y ? 1 : 0;
    }
    // Exactly one side is numeric here, and the other side is text or an array.
    if (Numeric(A.VarType()) != Numeric(B.VarType())) {
        // A whole number against the text of one is compared whole: a double holds 53 bits, so
        // "9007199254740992" would be 2^53 + 1 too.
        auto DecimalWhole = [](const String& T, Int64& V) {
            // Only an optional sign followed by digits passes, so "12.0" and "1e3" go on to the
            // floating comparison. TryStrToInt64 then decides whether the digits fit in Int64.
            const size_t Sign = !T.empty() && (T[0] == u'-' || T[0] == u'+') ? 1 : 0;
            if (Sign >= T.size()) return false;
            for (size_t P = Sign; P < T.size(); ++P)
                if (T[P] < u'0' || T[P] > u'9') return false;
            return TryStrToInt64(T, V);
        };
        const bool WholeA = A.VarType() == varInt64, WholeB = B.VarType() == varInt64;
        Int64 I = 0, J = 0;
        if ((WholeA || WholeB) && DecimalWhole(Trim((WholeA ? B : A).AsString()), WholeA ? J : I)) {
            if (WholeA) I = A.AsInt64();
            if (WholeB) J = B.AsInt64();
            return I < J ? -1 : I > J ? 1 : 0;
        }
        // A number against text: compare as numbers when the text reads as one.
        double X, Y;
        // For 2.5 against "10" both read as numbers and the result is -1, where text order would
        // put "10" first.
        if (TryStrToFloat(Trim(A.AsString()), X) && TryStrToFloat(Trim(B.AsString()), Y))
            return X < Y ? -1 : X > Y ? 1 : 0;
    }
    // Two texts, and a number against text that does not read as a number, fall through to here.
    // They are compared by text form, and the sign of R is reduced to -1, 0 or 1.
    int R = CaseInsensitive ? AnsiCompareText(A.AsString(), B.AsString())
                            : CompareStr(A.AsString(), B.AsString());
    return R < 0 ? -1 : R > 0 ? 1 : 0;
}
