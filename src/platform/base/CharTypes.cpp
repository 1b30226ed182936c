/*
 * Maps single UTF-16 units to the C1 type bits and to upper or lower case through Qt's QChar
 * properties. A lone surrogate unit gets no type bits and keeps its case, and a case mapping that
 * would need more than one unit is dropped.
 */
#include "platform/base/CharTypes.h"

#include <QChar>

Word GetCharType(Char C) {
    const QChar Q(C);
    if (Q.isSurrogate()) return 0;
    Word Bits = 0;
    if (Q.isUpper()) Bits |= C1_UPPER;
    if (Q.isLower()) Bits |= C1_LOWER;
    if (Q.isDigit()) Bits |= C1_DIGIT;
    if (Q.isSpace()) Bits |= C1_SPACE;
    if (Q.isPunct() || Q.isSymbol()) Bits |= C1_PUNCT;
    if (Q.category() == QChar::Other_Control) Bits |= C1_CNTRL;
    if (C == u' ' || C == u'\t' || Q.category() == QChar::Separator_Space) Bits |= C1_BLANK;
    if ((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f')) Bits |= C1_XDIGIT;
    if (Q.isLetter()) Bits |= C1_ALPHA;
    return Bits;
}

bool IsCharAlphaNumeric(Char C) {
    return QChar(C).isLetterOrNumber();
}

namespace {

// Keeps C when it is a surrogate half, or when the mapped code point lies beyond U+FFFF and so
// cannot fit in one unit.
Char OneUnit(Char C, char32_t Mapped) {
    return QChar::isSurrogate(C) || Mapped > 0xFFFF ? C : static_cast<Char>(Mapped);
}

} // namespace

Char CharUpper(Char C) {
    return OneUnit(C, QChar::toUpper(static_cast<char32_t>(C)));
}

Char CharLower(Char C) {
    return OneUnit(C, QChar::toLower(static_cast<char32_t>(C)));
}
