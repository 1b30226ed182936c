// The sketch highlighter: the library's words are looked up by their length, so that an
// identifier costs one comparison per listed word of the same length.

#include "editor/HighlighterArduino.h"

using HighlighterArduino::tkArduino;

namespace {

// Starting contents of ArduinoKeywords. The constructor copies them into the list, and lookups
// then use only that list, grouped by length, so the order here does not affect matching.
const char16_t* const BuiltInWords[] = {
    u"int8_t",
    u"int16_t",
    u"uint8_t",
    u"uint16_t",
    u"setup",
    u"loop",
    u"abs",
    u"acos",
    u"asin",
    u"atan",
    u"atan2",
    u"ceil",
    u"constrain",
    u"cos",
    u"degrees",
    u"exp",
    u"floor",
    u"log",
    u"map",
    u"max",
    u"min",
    u"radians",
    u"random",
    u"randomSeed",
    u"round",
    u"sin",
    u"sq",
    u"sqrt",
    u"tan",
    u"pow",
    u"bitRead",
    u"bitWrite",
    u"bitSet",
    u"bitClear",
    u"bit",
    u"highByte",
    u"lowByte",
    u"analogReference",
    u"analogRead",
    u"analogWrite",
    u"attachInterrupt",
    u"detachInterrupt",
    u"delay",
    u"delayMicroseconds",
    u"digitalWrite",
    u"digitalRead",
    u"interrupts",
    u"millis",
    u"micros",
    u"noInterrupts",
    u"noTone",
    u"pinMode",
    u"pulseIn",
    u"shiftIn",
    u"shiftOut",
    u"tone",
    u"yield",
    u"Serial",
    u"Serial1",
    u"Serial2",
    u"Serial3",
    u"SerialUSB",
    u"begin",
    u"end",
    u"peek",
    u"read",
    u"print",
    u"println",
    u"available",
    u"availableForWrite",
    u"flush",
    u"setTimeout",
    u"find",
    u"findUntil",
    u"parseInt",
    u"parseFloat",
    u"readBytes",
    u"readBytesUntil",
    u"readString",
    u"readStringUntil",
    u"String",
    u"trim",
    u"toUpperCase",
    u"toLowerCase",
    u"charAt",
    u"compareTo",
    u"concat",
    u"endsWith",
    u"startsWith",
    u"equals",
    u"equalsIgnoreCase",
    u"getBytes",
    u"indexOf",
    u"lastIndexOf",
    u"length",
    u"replace",
    u"setCharAt",
    u"substring",
    u"toCharArray",
    u"toInt",
    u"Keyboard",
    u"Mouse",
    u"press",
    u"release",
    u"accept",
    u"click",
    u"move",
    u"isPressed",
};
// Counts the entries above, so adding or removing a word fails the build until this number is
// changed to match.
static_assert(std::size(BuiltInWords) == 108);

} // namespace

// The words are added before OnChange is set, so the Add calls rebuild nothing and the single
// WordsChanged call builds the length buckets once; later edits of the list rebuild them through
// OnChange.
TCodeArduHighlighter::TCodeArduHighlighter(TComponent* AOwner)
    : TCodeCppHighlighter(AOwner), FArduinoKeywords(std::make_unique<TStringList>()) {
    for (const char16_t* W : BuiltInWords)
        FArduinoKeywords->Add(W);
    WordsChanged();
    FArduinoKeywords->OnChange = [this](TObject*) { WordsChanged(); };
    FArduinoAttri = new TCodeHighlighterAttributes(u"Arduino", u"Arduino");
    AddAttribute(FArduinoAttri);
    SetAttributesOnChange([this](TObject* Sender) { DefHighlightChange(Sender); });
}

// Detaching OnChange keeps a change to the list during destruction from calling WordsChanged on an
// object being torn down.
TCodeArduHighlighter::~TCodeArduHighlighter() {
    FArduinoKeywords->OnChange = nullptr;
}

// The attribute setter copies into the existing FArduinoAttri rather than replacing it, so the
// object registered with AddAttribute stays the one in use.
void TCodeArduHighlighter::Published(TPublisher<TCodeArduHighlighter>& P) {
    using H = TCodeArduHighlighter;
    P.Property(u"ArduinoAttri", &H::ArduinoAttri,
               [](H* X, TCodeHighlighterAttributes* V) { X->ArduinoAttri()->Assign(V); });
    P.Property(u"ArduinoKeywords", &H::ArduinoKeywords, &H::SetArduinoKeywords);
}

// Slot n of FWordsByLength holds every word of n characters: "loop" lands in slot 4, and
// "delayMicroseconds", with 17 characters, makes the vector 18 long. Empty strings are skipped,
// and a duplicate word is stored and compared twice.
void TCodeArduHighlighter::WordsChanged() {
    FWordsByLength.clear();
    for (int I = 0; I < FArduinoKeywords->Count(); ++I) {
        const String W = FArduinoKeywords->Strings(I);
        if (W.empty()) continue;
        if (FWordsByLength.size() <= W.size()) FWordsByLength.resize(W.size() + 1);
        FWordsByLength[W.size()].push_back(W);
    }
}

// Slots 0 to 5 are the C++ ones and 6 is the Arduino attribute; anything else goes to the base,
// which returns nullptr.
TCodeHighlighterAttributes* TCodeArduHighlighter::GetDefaultAttribute(int Index) const {
    return Index == 6 ? FArduinoAttri : TCodeCppHighlighter::GetDefaultAttribute(Index);
}

// The base GetTokenAttribute sends any kind it has no case for here, which is how tkArduino tokens
// get their colour.
TCodeHighlighterAttributes* TCodeArduHighlighter::ExtraAttribute(int Kind) const {
    return Kind == tkArduino ? FArduinoAttri : nullptr;
}

// HashKey is called only to set FToIdent and FStringLen; its hash is discarded. A listed word wins
// before the C++ keyword lookup, and an identifier longer than every listed word skips the buckets
// entirely.
int TCodeArduHighlighter::IdentKind() {
    HashKey(Run);
    if (static_cast<size_t>(FStringLen) < FWordsByLength.size())
        for (const String& W : FWordsByLength[static_cast<size_t>(FStringLen)])
            if (IsCurrentToken(W)) return tkArduino;
    return TCodeCppHighlighter::IdentKind();
}
