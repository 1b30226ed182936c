// The rich text control's formatting, units, search and links.
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/richtext/daRichParaDlg.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"
#include "platform/os/ShellOpen.h"

#include <algorithm>
#include <cmath>

namespace {
// Centimetres per inch, the factor every unit conversion below applies when the control measures
// in centimetres; twips are converted through 1440 to the inch.
constexpr double CmPerInch = 2.537;
}

// ---- Character and paragraph formats ------------------------------------------------------------

void TdaCustomRichEdit::SetStyleAttribute(int Attr, bool AttrOn) {
    // Attr indexes the flag table below (0 bold, 1 italic, 2 underline, 3 strike-out); any other
    // value returns without touching the selection.
    if (Attr < 0 || Attr > 3) return;
    SelAttributes()->ChangeFormat([&](TRtfCharFormat& F) {
        // Only the one flag picked by Attr is written in the format record; the other flags keep
        // the values the record already has.
        bool* Bits[] = {&F.Bold, &F.Italic, &F.Underline, &F.StrikeOut};
        *Bits[Attr] = AttrOn;
    });
}

// Each style setter starts a field edit before it changes the selection's format, and passes the
// index of its flag in SetStyleAttribute's table.
void TdaCustomRichEdit::SetBold(bool Value) {
    BeginFieldEdit();
    SetStyleAttribute(0, Value);
}
void TdaCustomRichEdit::SetItalic(bool Value) {
    BeginFieldEdit();
    SetStyleAttribute(1, Value);
}
void TdaCustomRichEdit::SetUnderline(bool Value) {
    BeginFieldEdit();
    SetStyleAttribute(2, Value);
}

// Converts the record's pair into the model's three values. Example: record LeftIndent 1080 and
// FirstIndent -360 give Left 360 (body lines' offset) and First 720 (where the first line starts).
void TdaCustomRichEdit::GetParaIndent(int& Left, int& Right, int& First) const {
    const TRtfParaFormat F = Paragraph()->Format();
    // The record's offset is the body lines' indent relative to the first line's.
    Left = -F.FirstIndent;
    Right = F.RightIndent;
    First = F.LeftIndent + F.FirstIndent;
}

// Only the parts named in Options change. The indents go through the same model as GetParaIndent,
// so setting one keeps the other. Example: record 1080/-360 gives Offset 360 and Start 720; with
// rpoLeftIndent and LeftIndent 720 the record becomes LeftIndent 1440 and FirstIndent -720, and
// the first line stays at 720.
void TdaCustomRichEdit::SetParaFormat(TdaRichEditParaOptions Options, const String& Alignment, bool Bullet,
                                      int LeftIndent, int RightIndent, int FirstIndent, int TabCount,
                                      const int* Tabs, int SpaceBefore, int SpaceAfter, int LineSpacing,
                                      int LineSpacingRule) {
    BeginFieldEdit();
    // Alignment is matched against the paragraph dialog's localised captions, so callers must pass
    // one of those texts; any other text gives centred paragraphs.
    const TdaRichEditParagraphDlg* T = daGlobalIntl->RichEdit()->ParagraphDialog();
    Paragraph()->ChangeFormat([&](TRtfParaFormat& F) {
        // The record's offset and start indent, and what they are in the model.
        int Offset = -F.FirstIndent, Start = F.LeftIndent + F.FirstIndent;
        if (Options.Contains(rpoAlignment)) {
            F.Justify = Alignment == T->AlignJustify;
            // Justified text is stored as left alignment plus the Justify flag, which is how
            // GetParaFormat tells the two apart.
            F.Alignment = Alignment == T->AlignLeft || F.Justify ? taLeftJustify
                          : Alignment == T->AlignRight           ? taRightJustify
                                                                 : taCenter;
        }
        if (Options.Contains(rpoBullet)) F.Numbering = Bullet ? rnBullet : rnNone;
        if (Options.Contains(rpoLeftIndent)) Offset = LeftIndent;
        if (Options.Contains(rpoFirstLineIndent)) Start = FirstIndent;
        // The indents are written back even when neither indent option is set; recomputing from
        // unchanged values leaves the record as it was unless the clamp to plus or minus 31680
        // applies.
        F.LeftIndent = std::clamp(Start + Offset, -31680, 31680);
        F.FirstIndent = std::clamp(-Offset, -31680, 31680);
        if (Options.Contains(rpoRightIndent)) F.RightIndent = RightIndent;
        // Negative spacing before and after is stored as 0.
        if (Options.Contains(rpoSpaceBefore)) F.SpaceBefore = std::max(0, SpaceBefore);
        if (Options.Contains(rpoSpaceAfter)) F.SpaceAfter = std::max(0, SpaceAfter);
        if (Options.Contains(rpoLineSpacing)) {
            // Rules 1 and 2 become the multiple rule with a fixed spacing value of 30 or 40 and
            // ignore LineSpacing; any other rule is clamped into 0..5 and takes LineSpacing as
            // given.
            if (LineSpacingRule == 1 || LineSpacingRule == 2) {
                F.LineSpacingRule = rlsMultiple;
                F.LineSpacing = LineSpacingRule == 1 ? 30 : 40;
            } else {
                F.LineSpacingRule = static_cast<TRtfLineSpacingRule>(std::clamp(LineSpacingRule, 0, 5));
                F.LineSpacing = LineSpacing;
            }
        }
        if (Options.Contains(rpoTabs)) {
            // At most MaxTabs stops are copied, a count of zero or less gives none, and the stops
            // are kept sorted ascending whatever order the caller passed.
            F.Tabs.assign(Tabs, Tabs + std::clamp(TabCount, 0, TRtfParaFormat::MaxTabs));
            std::sort(F.Tabs.begin(), F.Tabs.end());
        }
    });
}

// Both branches first clear any numbering, which folds the hanging offset back into the left
// indent; turning the bullet on then sets the bullet with the offset FBulletIndent, or 720 while
// that is zero, and keeps where the first line starts.
void TdaCustomRichEdit::SetBullet(bool Value) {
    BeginFieldEdit();
    if (Value) {
        SetNumbering(renNone);
        const int Indent = FBulletIndent ? FBulletIndent : 720;
        SetParaFormat({rpoBullet, rpoLeftIndent}, String(), true, Indent, 0, 0, 0, nullptr, 0, 0, 0, 0);
    } else {
        SetNumbering(renNone);
    }
}

// Controls of version 1 or lower have no numbering and always report none; the cast relies on the
// two enumerations sharing their values.
TdaRichEditNumberingLetter TdaCustomRichEdit::Numbering() const {
    if (RichEditVersion() <= 1) return renNone;
    return static_cast<TdaRichEditNumberingLetter>(Paragraph()->Format().Numbering);
}

void TdaCustomRichEdit::SetNumbering(TdaRichEditNumberingLetter Value) {
    const TdaRichEditNumberingLetter Current = Numbering();
    // Setting the kind the paragraph already has, or any kind on a control older than version 2,
    // does nothing.
    if (Value == Current || RichEditVersion() < 2) return;
    // Another numbering kind over a numbered paragraph keeps the one it has.
    if (Current > renBullet && Value != renNone) return;
    // Numbered kinds get a hanging indent of 360 when none is set, and the value stays in
    // FBulletIndent, so a later SetBullet uses 360 rather than its 720 default.
    if (Value > renBullet && FBulletIndent == 0) FBulletIndent = 360;
    Paragraph()->ChangeFormat([&](TRtfParaFormat& F) {
        // Clearing moves the body lines to the first line's position. Example: LeftIndent 1080 and
        // FirstIndent -360 become LeftIndent 720 and FirstIndent 0.
        if (Value == renNone) {
            F.LeftIndent += F.FirstIndent; // no offset left
            F.FirstIndent = 0;
            F.Numbering = rnNone;
            return;
        }
        // The first line keeps its position and the body hangs FBulletIndent further in. Example:
        // Start 720 with FBulletIndent 360 gives LeftIndent 1080 and FirstIndent -360; with
        // FBulletIndent 0 the indents are left alone.
        const int Start = F.LeftIndent + F.FirstIndent;
        F.Numbering = static_cast<TRtfNumbering>(Value);
        // Numbered kinds restart at 1 each time they are applied.
        if (Value > renBullet) F.NumberingStart = 1;
        if (FBulletIndent > 0) {
            F.LeftIndent = Start + FBulletIndent;
            F.FirstIndent = -FBulletIndent;
        }
        F.NumberingStyle = FNumberingStyle;
    });
}

// Negative values are ignored; a paragraph that already has a bullet is re-bulleted at once so the
// new indent shows.
void TdaCustomRichEdit::SetBulletIndent(int Value) {
    if (Value < 0) return;
    FBulletIndent = Value;
    if (Numbering() == renBullet) SetBullet(true);
}

void TdaCustomRichEdit::ClearHighlight() {
    SelAttributes()->SetBackColor(clNone);
}

// The highlight is cleared on every version, but a colour is set, and the selection collapsed to
// its start, only from version 2 on.
void TdaCustomRichEdit::SetTextBackgroundColor(TColor BackColor) {
    // -1 takes the highlight away: the text shows on the control's own colour, whatever that
    // colour becomes later.
    const bool Clear = BackColor == static_cast<TColor>(-1);
    if (Clear) ClearHighlight();
    if (RichEditVersion() < 2) return;
    if (!Clear) SelAttributes()->SetBackColor(BackColor);
    SetSelLength(0);
}

// Always answers an RGB value: the control's own colour when the version has no highlight or the
// selection has none (clNone), otherwise the highlight converted to RGB.
TColor TdaCustomRichEdit::GetTextBackgroundColor() const {
    const TColor Own = static_cast<TColor>(ColorToRGB(Color()));
    if (RichEditVersion() < 2) return Own;
    const TColor Back = SelAttributes()->BackColor();
    return Back == clNone ? Own : static_cast<TColor>(ColorToRGB(Back));
}

// Fills a paragraph-format record from the current paragraph. Without a window handle only cbSize
// is set; for versions below 2 the record is marked shorter and only the first group of fields and
// mask bits is filled.
void TdaCustomRichEdit::GetParaFormat(TdaParaFormat2& Format) const {
    Format = TdaParaFormat2{};
    Format.cbSize = RichEditVersion() < 2 ? 156 : sizeof(TdaParaFormat2);
    if (!HandleAllocated()) return;
    const TRtfParaFormat F = Paragraph()->Format();
    Format.dwMask =
        PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS | PFM_NUMBERING;
    Format.wNumbering = static_cast<std::uint16_t>(F.Numbering);
    int Left = 0, Right = 0, First = 0;
    GetParaIndent(Left, Right, First);
    Format.dxStartIndent = First;
    Format.dxRightIndent = Right;
    // dxOffset is the body lines' offset and dxStartIndent the first line's start, taken from
    // GetParaIndent's model.
    Format.dxOffset = Left;
    Format.wAlignment = F.Justify                       ? PFA_JUSTIFY
                        : F.Alignment == taRightJustify ? PFA_RIGHT
                        : F.Alignment == taCenter       ? PFA_CENTER
                                                        : PFA_LEFT;
    // At most 32 stops fit in the record; further stops are dropped.
    Format.cTabCount = static_cast<std::int16_t>(std::min<std::size_t>(F.Tabs.size(), 32));
    for (int I = 0; I < Format.cTabCount; ++I)
        Format.rgxTabs[I] = F.Tabs[static_cast<std::size_t>(I)];
    // The short record of older versions stops here, so its spacing and numbering-style fields
    // stay zero and unmasked.
    if (Format.cbSize < sizeof(TdaParaFormat2)) return;
    Format.dwMask |=
        PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART;
    Format.dySpaceBefore = F.SpaceBefore;
    Format.dySpaceAfter = F.SpaceAfter;
    // The rules of the record: 0 single, 1 one and a half, 2 double, 3 at least, 4 exactly,
    // 5 in twentieths of a line, as the model keeps them.
    Format.bLineSpacingRule = static_cast<std::uint8_t>(F.LineSpacingRule);
    Format.dyLineSpacing = F.LineSpacing;
    Format.wNumberingStart = static_cast<std::uint16_t>(F.NumberingStart);
    Format.wNumberingStyle = static_cast<std::uint16_t>(F.NumberingStyle);
}

// Classifies the selection by counting characters and embedded objects in a copy of the selected
// range; with no handle or an empty selection the answer is the empty set.
TdaRichSelectionType TdaCustomRichEdit::SelectionType() const {
    TdaRichSelectionType Type;
    if (!HandleAllocated() || SelLength() == 0) return Type;
    int Objects = 0, Chars = 0;
    const TRtfDocument Part = Slice(SelStart(), SelStart() + SelLength());
    for (std::size_t P = 0; P < Part.Paragraphs.size(); ++P) {
        // Example: a selection of "a", an object, a paragraph break and "b" counts Chars 3 and
        // Objects 1, giving text, multi-character and object.
        if (P > 0) ++Chars; // a paragraph break is a character
        for (const TRtfRun& R : Part.Paragraphs[P].Runs)
            for (Char C : R.Text)
                (C == RtfObjectChar && R.Format.Object ? Objects : Chars)++;
    }
    if (Chars > 0) Type.Include(dastText);
    if (Chars > 1) Type.Include(dastMultiChar);
    if (Objects > 0) Type.Include(dastObject);
    if (Objects > 1) Type.Include(dastMultiObject);
    return Type;
}

// Writes the bitmap's bytes as lowercase hex, two digits a byte, inside a picture group; a stream
// shorter than 14 bytes gives a group with no data.
String TdaCustomRichEdit::BitmapRtf(TBitmap* Bitmap) {
    // The bitmap file less its 14-byte file header is the device-independent bitmap.
    TBytesStream Stream;
    Bitmap->SaveToStream(&Stream);
    const TBytes& Bytes = Stream.Bytes();
    static const char Hex[] = "0123456789abcdef";
    String Rtf = u"{\\rtf1 {\\pict\\dibitmap ";
    for (std::size_t I = std::min<std::size_t>(14, Bytes.size()); I < Bytes.size(); ++I) {
        Rtf += static_cast<Char>(Hex[Bytes[I] >> 4]);
        Rtf += static_cast<Char>(Hex[Bytes[I] & 15]);
    }
    return Rtf + u" }}";
}

void TdaCustomRichEdit::InsertBitmap(TBitmap* Bitmap) {
    // A null or empty bitmap inserts nothing.
    if (!Bitmap || Bitmap->Empty()) return;
    SetRtfText(BitmapRtf(Bitmap));
}

// ---- Units --------------------------------------------------------------------------------------

String TdaCustomRichEdit::FormatUnitStr(double Value) const {
    // The shortest text of at most three decimals, written by the program's number conventions,
    // which UnitStrToTwips reads it by (never by the C locale's).
    const String S = FloatToStrF(Value, ffFixed, 15, 3);
    // Trailing zeros go only when a decimal separator is present, so whole numbers such as 100
    // keep their zeros. Example: 2.500 becomes 2.5 and 3.000 becomes 3.
    size_t End = S.size();
    if (S.find(FormatSettings.DecimalSeparator) != String::npos) {
        while (End > 0 && S[End - 1] == u'0')
            --End;
        if (End > 0 && S[End - 1] == FormatSettings.DecimalSeparator) --End;
    }
    const String Number = S.substr(0, End);
    const String Unit = MeasurementUnits() == muCentimeters ? u" cm" : u"''";
    // A small negative value such as -0.0004 formats to -0.000, trims to -0 and is shown as 0.
    // Inches are marked with two apostrophes, centimetres with " cm".
    return (Number == u"-0" ? String(u"0") : Number) + Unit;
}

String TdaCustomRichEdit::RoundedFormatUnitStr(int Intervals, double Value) const {
    // Zero or negative intervals mean twentieths of a centimetre or eighths of an inch.
    if (Intervals <= 0) Intervals = MeasurementUnits() == muCentimeters ? 20 : 8;
    const double Nudge = 1.0 / (1.5 * Intervals);
    // The value is pushed away from zero by two thirds of one interval, then cut toward zero to a
    // whole step of thousandths. Example: 8 intervals and 1.2 give Nudge 0.0833, Moved 1.2833,
    // 1283 thousandths, Step 125, 1250, shown as 1.25.
    const double Moved = Value < 0 ? Value - Nudge : Value + Nudge;
    long Thousandths = static_cast<long>(std::trunc(Moved * 1000));
    const long Step = 1000 / Intervals;
    // More than 1000 intervals give Step 0, and the value is then only cut to thousandths.
    if (Step > 0) Thousandths = Thousandths / Step * Step;
    return FormatUnitStr(Thousandths / 1000.0);
}

// Drops apostrophes, spaces and the letters c and m in either case, then reads the number by the
// program's conventions; text that still does not parse counts as 0. Example in inches: "1.5''"
// gives 2160 twips.
int TdaCustomRichEdit::UnitStrToTwips(const String& Text) const {
    String S;
    for (Char C : Text)
        if (String(u"' cmCM").find(C) == String::npos) S += C;
    double V = 0;
    if (!TryStrToFloat(S, V)) V = 0;
    V *= 1440;
    if (MeasurementUnits() == muCentimeters) V /= CmPerInch;
    // The result is cut toward zero, not rounded.
    return static_cast<int>(std::trunc(V));
}

// Example in inches: 0.75 gives 1080 twips; in centimetres the inch value is divided by CmPerInch
// first.
int TdaCustomRichEdit::UnitsToTwips(double Value) const {
    double V = Value * 1440;
    if (MeasurementUnits() == muCentimeters) V /= CmPerInch;
    return static_cast<int>(std::trunc(V));
}

double TdaCustomRichEdit::TwipsToUnits(int Twips) const {
    double V = Twips / 1440.0;
    if (MeasurementUnits() == muCentimeters) V *= CmPerInch;
    // Rounded to two decimals; example in inches: 720 twips give 0.5.
    return std::round(V * 100) / 100;
}

// ---- Search -------------------------------------------------------------------------------------

int TdaCustomRichEdit::FindTextAfter(const String& Text, int Start, TSearchTypes Types, int Length) const {
    // Both wrappers pass the text, start and length to FindText; the last argument picks the
    // direction, forward here and backward in FindTextBefore.
    return FindText(Text, Start, Length, Types, true);
}

int TdaCustomRichEdit::FindTextBefore(const String& Text, int Start, TSearchTypes Types, int Length) {
    return FindText(Text, Start, Length, Types, false);
}

bool TdaCustomRichEdit::FindReplaceText(const String& SearchText, const String& ReplaceText,
                                        TSearchTypes Types) {
    // The search starts at the selection's start, so a match that is already selected is the one
    // replaced; when nothing matches the selection is left as it was and False returned.
    const int At = FindTextAfter(SearchText, SelStart(), Types, GetTextLen());
    if (At < 0) return false;
    SetSelStart(At);
    SetSelLength(static_cast<int>(SearchText.size()));
    SetSelText(ReplaceText);
    return true;
}

void TdaCustomRichEdit::CreateDialogs() {
    // At design time no dialogs or default popup menu are made.
    if (ComponentState().Contains(csDesigning)) return;
    FontDialog1 = new TFontDialog(this);
    FontDialog1->SetOptions({fdEffects});
    FontDialog1->SetMinFontSize(0);
    FontDialog1->SetMaxFontSize(0);
    FindDialog1 = new TFindDialog(this);
    FindDialog1->SetOptions({frHideUpDown, frReplace, frReplaceAll});
    ReplaceDialog1 = new TReplaceDialog(this);
    // Shared by both dialogs: the text is remembered in LastSearchText and copied into the find
    // dialog, so the next search or opening starts from it.
    auto OnFind = [this](TObject* Sender) {
        auto* D = static_cast<TFindDialog*>(Sender);
        LastSearchText = D->FindText();
        FindDialog1->SetFindText(LastSearchText);
        FindNextMatch(D);
    };
    FindDialog1->OnFind = OnFind;
    ReplaceDialog1->OnFind = OnFind;
    ReplaceDialog1->OnReplace = [this](TObject*) {
        LastSearchText = ReplaceDialog1->FindText();
        FindReplace(ReplaceDialog1);
    };
    // Restores the HideSelection saved by ExecuteFindDialog or ExecuteReplaceDialog, which turned
    // it off while the dialog was open.
    auto OnClose = [this](TObject*) { SetHideSelection(OrigHideSelection); };
    FindDialog1->OnClose = OnClose;
    ReplaceDialog1->OnClose = OnClose;
    CreateDefaultPopupMenu();
    // The default menu is attached only when no popup menu has been assigned.
    if (!PopupMenu()) SetPopupMenu(DefaultPopupMenu);
}

void TdaCustomRichEdit::CreateDefaultPopupMenu() {
    DefaultPopupMenu = new TPopupMenu(this);
    // Items are owned by the menu; a null action gives an item with no click handler, which the
    // separators use.
    auto Add = [this](std::function<void()> Act) {
        auto* Item = new TMenuItem(DefaultPopupMenu);
        if (Act) Item->OnClick = [Act](TObject*) { Act(); };
        DefaultPopupMenu->Items()->Add(Item);
        return Item;
    };
    auto Separator = [&] {
        TMenuItem* Item = Add(nullptr);
        Item->SetCaption(u"-");
        return Item;
    };
    // Bold, Italic, Underline and Bullet Style toggle what their check mark shows.
    auto Toggle = [this](TMenuItem** Item, void (TdaCustomRichEdit::*Set)(bool)) {
        // Item is the address of the field, read at click time, because the field is assigned only
        // after Add returns; the setter gets the negation of the current check, and then the check
        // is flipped.
        return [this, Item, Set] {
            (this->*Set)(!(*Item)->Checked());
            (*Item)->SetChecked(!(*Item)->Checked());
        };
    };
    // The order of these calls is the order of the items in the menu; the fields are used
    // afterwards by TakePopupMenuCaptions and DefaultPopupMenuPopup.
    PopupEdit = Add([this] { Execute(); });
    PopupSep1 = Separator();
    // Cut and Paste go as the messages, so that a bound control begins its field edit first.
    PopupCut = Add([this] { Perform(WM_CUT, 0, 0); });
    PopupCopy = Add([this] { CopyToClipboard(); });
    PopupPaste = Add([this] { Perform(WM_PASTE, 0, 0); });
    PopupSep2 = Separator();
    PopupBold = Add(Toggle(&PopupBold, &TdaCustomRichEdit::SetBold));
    PopupItalic = Add(Toggle(&PopupItalic, &TdaCustomRichEdit::SetItalic));
    PopupUnderline = Add(Toggle(&PopupUnderline, &TdaCustomRichEdit::SetUnderline));
    PopupSep3 = Separator();
    PopupFont = Add([this] { ExecuteFontDialog(); });
    PopupBullet = Add(Toggle(&PopupBullet, &TdaCustomRichEdit::SetBullet));
    PopupParagraph = Add([this] { ExecuteParagraphDialog(); });
    PopupTabs = Add([this] { ExecuteTabDialog(); });
    PopupSep4 = Separator();
    PopupFind = Add([this] { ExecuteFindDialog(); });
    PopupReplace = Add([this] { ExecuteReplaceDialog(); });
    PopupSep5 = Separator();
    PopupInsertObject = Add([this] { InsertObjectDialog(); });
    PopupSpellCheck = Add([this] { MSWordSpellChecker(); });
    TakePopupMenuCaptions();
    DefaultPopupMenu->OnPopup = [this](TObject* S) { DefaultPopupMenuPopup(S); };
}

// Separators have no entry and keep their "-" caption; entries whose item is null are skipped.
void TdaCustomRichEdit::TakePopupMenuCaptions() {
    const TdaRichEditPopupMenuLabels* L = daGlobalIntl->RichEdit()->PopupMenuLabels();
    const std::pair<TMenuItem*, const String*> Captions[] = {{PopupEdit, &L->EditCaption},
                                                             {PopupCut, &L->CutCaption},
                                                             {PopupCopy, &L->CopyCaption},
                                                             {PopupPaste, &L->PasteCaption},
                                                             {PopupBold, &L->BoldCaption},
                                                             {PopupItalic, &L->ItalicCaption},
                                                             {PopupUnderline, &L->UnderlineCaption},
                                                             {PopupFont, &L->FontCaption},
                                                             {PopupBullet, &L->BulletStyleCaption},
                                                             {PopupParagraph, &L->ParagraphCaption},
                                                             {PopupTabs, &L->TabsCaption},
                                                             {PopupFind, &L->FindCaption},
                                                             {PopupReplace, &L->ReplaceCaption},
                                                             {PopupInsertObject, &L->InsertObjectCaption},
                                                             {PopupSpellCheck, &L->SpellCheckCaption}};
    for (const auto& [Item, Caption] : Captions)
        if (Item) Item->SetCaption(*Caption);
}

void TdaCustomRichEdit::DefaultPopupMenuPopup(TObject*) {
    // Clears the flag MouseDown sets before the base handling.
    BeforePopup = false;
    const TdaRichEditPopupMenuLabels* L = daGlobalIntl->RichEdit()->PopupMenuLabels();
    TdaRichEditPopupOptions O = PopupOptions();
    // The spell-check item stays available only for a control whose class name is
    // TdaDBRichEditMSWord or one with an OnSpellCheck handler.
    if (ClassName() != u"TdaDBRichEditMSWord" && !OnSpellCheck) O.Exclude(rpoPopupMSWordSpellCheck);
    const bool RO = GetReadOnly();
    // When read-only, at most Edit, Cut, Copy, Paste and Find remain, and Edit is captioned as
    // View.
    if (RO)
        O *= TdaRichEditPopupOptions{rpoPopupEdit, rpoPopupCut, rpoPopupCopy, rpoPopupPaste, rpoPopupFind};
    PopupEdit->SetCaption(RO ? L->ViewCaption : L->EditCaption);
    const std::pair<TMenuItem*, TdaRichEditPopupOption> Items[] = {
        {PopupEdit, rpoPopupEdit},           {PopupCut, rpoPopupCut},
        {PopupCopy, rpoPopupCopy},           {PopupPaste, rpoPopupPaste},
        {PopupBold, rpoPopupBold},           {PopupItalic, rpoPopupItalic},
        {PopupUnderline, rpoPopupUnderline}, {PopupFont, rpoPopupFont},
        {PopupBullet, rpoPopupBullet},       {PopupParagraph, rpoPopupParagraph},
        {PopupTabs, rpoPopupTabs},           {PopupFind, rpoPopupFind},
        {PopupReplace, rpoPopupReplace},     {PopupSpellCheck, rpoPopupMSWordSpellCheck}};
    for (const auto& [Item, Option] : Items)
        Item->SetVisible(O.Contains(Option));
    // Insert Object also needs OLE not disabled in FOleOptions and the control able to insert
    // objects.
    const bool Insert =
        O.Contains(rpoPopupInsertObject) && !FOleOptions.Contains(reoDisableOLE) && CanInsertObjects();
    PopupInsertObject->SetVisible(Insert);
    auto Any = [&O](std::initializer_list<TdaRichEditPopupOption> Of) {
        return std::any_of(Of.begin(), Of.end(), [&O](auto X) { return O.Contains(X); });
    };
    const auto FromBold = {rpoPopupBold,
                           rpoPopupItalic,
                           rpoPopupUnderline,
                           rpoPopupFont,
                           rpoPopupBullet,
                           rpoPopupParagraph,
                           rpoPopupTabs,
                           rpoPopupFind,
                           rpoPopupReplace,
                           rpoPopupInsertObject,
                           rpoPopupMSWordSpellCheck};
    const auto FromFont = {rpoPopupFont, rpoPopupBullet,  rpoPopupParagraph,    rpoPopupTabs,
                           rpoPopupFind, rpoPopupReplace, rpoPopupInsertObject, rpoPopupMSWordSpellCheck};
    TdaRichEditPopupOptions Others = O;
    Others.Exclude(rpoPopupEdit);
    // Each separator shows only when some item above and some item below it are visible. Example:
    // with only Cut and Font enabled, the second separator shows and the third does not.
    PopupSep1->SetVisible(O.Contains(rpoPopupEdit) && !Others.Empty());
    PopupSep2->SetVisible(Any({rpoPopupCut, rpoPopupCopy, rpoPopupPaste}) && Any(FromBold));
    PopupSep3->SetVisible(Any({rpoPopupBold, rpoPopupItalic, rpoPopupUnderline}) && Any(FromFont));
    PopupSep4->SetVisible(Any({rpoPopupFont, rpoPopupBullet, rpoPopupParagraph, rpoPopupTabs}) &&
                          (Any({rpoPopupFind, rpoPopupReplace, rpoPopupMSWordSpellCheck}) || Insert));
    PopupSep5->SetVisible(Insert && Any({rpoPopupFind, rpoPopupReplace}));

    // Cut and Copy need a selection; Cut and Paste also need the control to be writable.
    const bool HasSel = SelLength() > 0;
    PopupCut->SetEnabled(HasSel && !RO);
    PopupCopy->SetEnabled(HasSel);
    PopupPaste->SetEnabled(!RO && CanPaste());
    PopupBullet->SetChecked(Numbering() == renBullet);
    // The check marks follow the selection's style, which the Toggle actions read when clicked.
    const TFontStyles Style = SelAttributes()->Style();
    PopupBold->SetChecked(Style.Contains(fsBold));
    PopupItalic->SetChecked(Style.Contains(fsItalic));
    PopupUnderline->SetChecked(Style.Contains(fsUnderline));
    AdjustObjectMenu(DefaultPopupMenu);
}

// Always answers True, with or without a handler.
bool TdaCustomRichEdit::MSWordSpellChecker() {
    if (OnSpellCheck) OnSpellCheck(this);
    return true;
}

void TdaCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Set before the base handling so that DefaultPopupMenuPopup can clear it when the menu opens.
    BeforePopup = true;
    TCustomRichEdit::MouseDown(Button, Shift, X, Y);
    // Only a double click goes on to open the editor window or the object under the mouse.
    if (!IsDoubleClick(Button, Shift)) return;
    // Inside a data grid the cell is too small to edit in: the editor window opens.
    if (daIsKindOf(HostGridOf(this), u"TdaDBGrid"))
        Execute();
    else
        ObjectDoubleClick(X, Y);
}

void TdaCustomRichEdit::SetOleOptions(const TdaRichEditOleOptions& Value) {
    // Setting the same options does nothing; otherwise an existing window is recreated so the new
    // options take effect.
    if (FOleOptions == Value) return;
    FOleOptions = Value;
    if (HandleAllocated()) RecreateWnd();
}

bool TdaCustomRichEdit::CanPaste() const {
    // A bitmap format on the clipboard turns the answer to False, but a metafile format answers
    // True at once. Example: formats bitmap then metafile give True; bitmap alone gives False.
    bool Answer = CanPasteFromClipboard();
    for (int I = 0; I < Clipboard()->FormatCount(); ++I) {
        const TClipboardFormat F = Clipboard()->Formats(I);
        if (F == CF_BITMAP) Answer = false;
        if (F == CF_METAFILEPICT || F == CF_ENHMETAFILE) return true;
    }
    return Answer;
}

void TdaCustomRichEdit::SetRichEditFontAttributes(const String& FontName, int FontSize, TColor FontColor,
                                                  const TFontStyles& FontStyle) {
    // The face name is cut to its first 31 characters; all four style flags are overwritten, and
    // clNone leaves the selection's colour as it is.
    const String Face = FontName.substr(0, 31);
    SelAttributes()->ChangeFormat([&](TRtfCharFormat& F) {
        F.Name = Face;
        F.Size = FontSize;
        F.Bold = FontStyle.Contains(fsBold);
        F.Italic = FontStyle.Contains(fsItalic);
        F.Underline = FontStyle.Contains(fsUnderline);
        F.StrikeOut = FontStyle.Contains(fsStrikeOut);
        if (FontColor != clNone) F.Color = FontColor;
    });
}

TFontCharset TdaCustomRichEdit::GetCharSetOfFontName(const String& FontName) const {
    // The system font list is asked unless Patch has a fifth entry that is true; otherwise, or for
    // a face not in the list, the control font's character set is answered.
    const bool AskSystem = Patch.size() <= 4 || !Patch[4].AsBoolean();
    // The faces here carry every script: a known face answers the default set.
    if (AskSystem && Screen && Screen->Fonts()->IndexOf(FontName) >= 0) return DEFAULT_CHARSET;
    return Font()->Charset();
}

bool TdaCustomRichEdit::EffectiveEditWidth() const {
    // True only when the width follows the printer and a printer is installed.
    return EditWidth() == rewPrinterSize && Printer()->HasPrinter();
}

void TdaCustomRichEdit::ExecuteFontDialog() {
    // The dialog is seeded with the selection's face, size, style and colour.
    const TRtfCharFormat Before = SelAttributes()->Format();
    TFont* F = FontDialog1->Font();
    F->SetName(Before.Name);
    F->SetSize(Before.Size);
    F->SetStyle(SelAttributes()->Style());
    const TColor BeforeColor = SelAttributes()->Color();
    F->SetColor(BeforeColor);
    TFontDialogOptions O = FontDialog1->Options();
    if (EffectiveEditWidth())
        O.Include(fdWysiwyg);
    else
        O.Exclude(fdWysiwyg);
    FontDialog1->SetOptions(O);
    if (!FontDialog1->Execute()) return;
    BeginFieldEdit();
    // A colour the user left unchanged is passed as clNone, so the text keeps the colours it has;
    // the field edit starts only after OK.
    const TColor Color = F->Color() == BeforeColor ? clNone : F->Color();
    SetRichEditFontAttributes(F->Name(), F->Size(), Color, F->Style());
}

namespace {
// The selection becomes the search text only when it is non-empty and within one line; otherwise
// the last search text is offered. The wrap flag is reset and the search remembers where it began.
void OpenFinder(TdaCustomRichEdit& R, TFindDialog* D) {
    const String Sel = R.SelText();
    D->SetFindText(!Sel.empty() && Sel.find(u'\r') == String::npos ? Sel : R.LastSearchText);
    R.InResetToStart = false;
    R.StartingFindPos = R.SelStart();
}
} // namespace

bool TdaCustomRichEdit::ExecuteParagraphDialog() {
    return daRichParagraphDialogExecute(this);
}

bool TdaCustomRichEdit::ExecuteTabDialog() {
    return daRichTabDialogExecute(this);
}

void TdaCustomRichEdit::ExecuteFindDialog() {
    OpenFinder(*this, FindDialog1);
    // Saved for the dialog's OnClose handler, which restores it.
    OrigHideSelection = HideSelection();
    SetHideSelection(false);
    FindDialog1->Execute();
}

void TdaCustomRichEdit::ExecuteReplaceDialog() {
    OpenFinder(*this, ReplaceDialog1);
    OrigHideSelection = HideSelection();
    SetHideSelection(false);
    ReplaceDialog1->Execute();
}

void TdaCustomRichEdit::FindReplace(TReplaceDialog* Dialog) {
    FindNextMatch(Dialog);
}

// Each pass first replaces the current selection when it is exactly a match and a replace was
// asked, then searches from one past the selection's start; with Replace All the loop repeats
// until no match is left.
void TdaCustomRichEdit::FindNextMatch(TFindDialog* Dialog) {
    auto* Replacing = dynamic_cast<TReplaceDialog*>(Dialog);
    const String Text = Dialog->FindText();
    const int Len = static_cast<int>(Text.size());
    do {
        TSearchTypes Types;
        if (Dialog->Options().Contains(frMatchCase)) Types.Include(stMatchCase);
        if (Dialog->Options().Contains(frWholeWord)) Types.Include(stWholeWord);
        if (Replacing &&
            (Dialog->Options().Contains(frReplace) || Dialog->Options().Contains(frReplaceAll))) {
            const int At = FindTextAfter(Text, SelStart(), Types, GetTextLen());
            if (At == SelStart() && SelLength() == Len) {
                const String With = Replacing->ReplaceText();
                // After the search has wrapped, each replacement before the starting point shifts
                // that point by the change in length, so the search still stops where it began.
                if (InResetToStart) StartingFindPos += static_cast<int>(With.size()) - Len;
                SetSelText(With);
            }
        }
        int Found = FindTextAfter(Text, SelStart() + 1, Types, GetTextLen());
        if (InResetToStart && Found > StartingFindPos) Found = -1;
        // The first failure after the start wraps once to the beginning; after that, matches past
        // the starting point count as none. Example: "a a a" searched for "a" from 2 finds 4,
        // wraps to 0, then 2, then reports no more.
        if (!InResetToStart && Found < 0 && SelStart() > 0) {
            Found = FindTextAfter(Text, 0, Types, GetTextLen());
            InResetToStart = true;
            if (Found > StartingFindPos) Found = -1;
        }
        if (Found < 0) {
            MessageDlg(daGlobalIntl->UserMessages()->LocateNoMoreMatches, mtInformation, {mbOK}, 0);
            // After the message the next search starts from the current selection without the
            // wrap.
            StartingFindPos = SelStart();
            InResetToStart = false;
            return;
        }
        SetSelStart(Found);
        SetSelLength(Len);
    } while (Dialog->Options().Contains(frReplaceAll));
}

// ---- Links --------------------------------------------------------------------------------------

void TdaCustomRichEdit::LinkNotify(TLinkAction Action, TMouseButton Button, int Start, int Length) {
    TCustomRichEdit::LinkNotify(Action, Button, Start, Length);
    // Only the left button opens a link, and only a release that follows a press on a link.
    if (Button != mbLeft) return;
    if (Action == laMouseDown) {
        URLDetectButtonPressed = true;
    } else if (Action == laMouseUp && URLDetectButtonPressed) {
        URLDetectButtonPressed = false;
        bool UseDefault = true;
        // A handler may set UseDefault to False to open the link itself; otherwise the link's text
        // is opened by the shell.
        DoURLOpen(TextRange(Start, Start + Length), UseDefault);
        if (UseDefault) {
            const TCursor Old = Screen ? Screen->Cursor() : crDefault;
            if (Screen) Screen->SetCursor(crHourGlass);
            // The scope guard puts the cursor back even if opening the link throws.
            TScopeExit Restore([&] {
                if (Screen) Screen->SetCursor(Old);
            });
            ShellOpen(TextRange(Start, Start + Length));
        }
    }
}

void TdaCustomRichEdit::DoURLOpen(const String& URL, bool& UseDefault) {
    // Without a handler UseDefault keeps its value, which LinkNotify sets to True.
    if (OnURLOpen) OnURLOpen(this, URL, UseDefault);
}
