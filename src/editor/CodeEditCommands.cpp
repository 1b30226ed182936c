/*
 * Maps editor command numbers to identifiers and readable display names through one table of value
 * and name rows. Every lookup scans that table in order and takes the first match; a lookup that
 * finds nothing reports false, or falls back to ecNone or to the bare number. Display names come
 * from identifiers by splitting at capitals and digits and spelling out two abbreviations, and are
 * parsed back by the reverse steps. RegisterEditorCommands hands the two converters, with a lazily
 * built ordinal type description, to the integer-constant registry once.
 */
#include "editor/CodeEditCommands.h"

#include "platform/base/Format.h"
#include "platform/base/IntConsts.h"
#include "platform/base/Strings.h"

#include <mutex>

// The row order is the order ForEachCommandIdent, ForEachCommandDisplayName and CommandValueAt
// expose, and the first row matching a name or value wins.
const TCodeEditorCommandRow EditorCommandTable[EditorCommandCount] = {
    // Caret movement.
    {ecNone, u"ecNone"},
    {ecLeft, u"ecLeft"},
    {ecRight, u"ecRight"},
    {ecUp, u"ecUp"},
    {ecDown, u"ecDown"},
    {ecWordLeft, u"ecWordLeft"},
    {ecWordRight, u"ecWordRight"},
    {ecLineStart, u"ecLineStart"},
    {ecLineEnd, u"ecLineEnd"},
    {ecPageUp, u"ecPageUp"},
    {ecPageDown, u"ecPageDown"},
    {ecPageLeft, u"ecPageLeft"},
    {ecPageRight, u"ecPageRight"},
    {ecPageTop, u"ecPageTop"},
    {ecPageBottom, u"ecPageBottom"},
    {ecEditorTop, u"ecEditorTop"},
    {ecEditorBottom, u"ecEditorBottom"},
    {ecGotoXY, u"ecGotoXY"},
    // Selecting movement.
    {ecSelLeft, u"ecSelLeft"},
    {ecSelRight, u"ecSelRight"},
    {ecSelUp, u"ecSelUp"},
    {ecSelDown, u"ecSelDown"},
    {ecSelWordLeft, u"ecSelWordLeft"},
    {ecSelWordRight, u"ecSelWordRight"},
    {ecSelLineStart, u"ecSelLineStart"},
    {ecSelLineEnd, u"ecSelLineEnd"},
    {ecSelPageUp, u"ecSelPageUp"},
    {ecSelPageDown, u"ecSelPageDown"},
    {ecSelPageLeft, u"ecSelPageLeft"},
    {ecSelPageRight, u"ecSelPageRight"},
    {ecSelPageTop, u"ecSelPageTop"},
    {ecSelPageBottom, u"ecSelPageBottom"},
    {ecSelEditorTop, u"ecSelEditorTop"},
    {ecSelEditorBottom, u"ecSelEditorBottom"},
    {ecSelGotoXY, u"ecSelGotoXY"},
    {ecSelWord, u"ecSelWord"},
    {ecSelectAll, u"ecSelectAll"},
    // Deleting and inserting.
    {ecDeleteLastChar, u"ecDeleteLastChar"},
    {ecDeleteChar, u"ecDeleteChar"},
    {ecDeleteWord, u"ecDeleteWord"},
    {ecDeleteLastWord, u"ecDeleteLastWord"},
    {ecDeleteBOL, u"ecDeleteBOL"},
    {ecDeleteEOL, u"ecDeleteEOL"},
    {ecDeleteLine, u"ecDeleteLine"},
    {ecClearAll, u"ecClearAll"},
    {ecLineBreak, u"ecLineBreak"},
    {ecInsertLine, u"ecInsertLine"},
    {ecChar, u"ecChar"},
    {ecImeStr, u"ecImeStr"},
    // Undo and clipboard.
    {ecUndo, u"ecUndo"},
    {ecRedo, u"ecRedo"},
    {ecCut, u"ecCut"},
    {ecCopy, u"ecCopy"},
    {ecPaste, u"ecPaste"},
    // Scrolling.
    {ecScrollUp, u"ecScrollUp"},
    {ecScrollDown, u"ecScrollDown"},
    {ecScrollLeft, u"ecScrollLeft"},
    {ecScrollRight, u"ecScrollRight"},
    // Insert mode.
    {ecInsertMode, u"ecInsertMode"},
    {ecOverwriteMode, u"ecOverwriteMode"},
    {ecToggleMode, u"ecToggleMode"},
    // Indentation and tabs.
    {ecBlockIndent, u"ecBlockIndent"},
    {ecBlockUnindent, u"ecBlockUnindent"},
    {ecTab, u"ecTab"},
    {ecShiftTab, u"ecShiftTab"},
    // Brackets and comments.
    {ecMatchBracket, u"ecMatchBracket"},
    {ecCommentBlock, u"ecCommentBlock"},
    // Selection mode.
    {ecNormalSelect, u"ecNormalSelect"},
    {ecColumnSelect, u"ecColumnSelect"},
    {ecLineSelect, u"ecLineSelect"},
    // Others.
    {ecAutoCompletion, u"ecAutoCompletion"},
    {ecUserFirst, u"ecUserFirst"},
    {ecContextHelp, u"ecContextHelp"},
    // Bookmarks.
    {ecGotoMarker0, u"ecGotoMarker0"},
    {ecGotoMarker1, u"ecGotoMarker1"},
    {ecGotoMarker2, u"ecGotoMarker2"},
    {ecGotoMarker3, u"ecGotoMarker3"},
    {ecGotoMarker4, u"ecGotoMarker4"},
    {ecGotoMarker5, u"ecGotoMarker5"},
    {ecGotoMarker6, u"ecGotoMarker6"},
    {ecGotoMarker7, u"ecGotoMarker7"},
    {ecGotoMarker8, u"ecGotoMarker8"},
    {ecGotoMarker9, u"ecGotoMarker9"},
    {ecSetMarker0, u"ecSetMarker0"},
    {ecSetMarker1, u"ecSetMarker1"},
    {ecSetMarker2, u"ecSetMarker2"},
    {ecSetMarker3, u"ecSetMarker3"},
    {ecSetMarker4, u"ecSetMarker4"},
    {ecSetMarker5, u"ecSetMarker5"},
    {ecSetMarker6, u"ecSetMarker6"},
    {ecSetMarker7, u"ecSetMarker7"},
    {ecSetMarker8, u"ecSetMarker8"},
    {ecSetMarker9, u"ecSetMarker9"},
    // Case.
    {ecUpperCase, u"ecUpperCase"},
    {ecLowerCase, u"ecLowerCase"},
    {ecToggleCase, u"ecToggleCase"},
    {ecTitleCase, u"ecTitleCase"},
    {ecUpperCaseBlock, u"ecUpperCaseBlock"},
    {ecLowerCaseBlock, u"ecLowerCaseBlock"},
    {ecToggleCaseBlock, u"ecToggleCaseBlock"},
    // Text insertion.
    {ecString, u"ecString"},
};

// Rows are matched against Ident with SameText; with no match Value is left untouched and the
// result is false.
bool CommandIdentToValue(const String& Ident, int& Value) {
    for (const TCodeEditorCommandRow& Row : EditorCommandTable)
        if (SameText(Ident, Row.Name)) {
            Value = Row.Value;
            return true;
        }
    return false;
}

// The first row with exactly this value supplies Ident; otherwise Ident keeps its old content and
// the result is false.
bool CommandValueToIdent(int Value, String& Ident) {
    for (const TCodeEditorCommandRow& Row : EditorCommandTable)
        if (Row.Value == Value) {
            Ident = Row.Name;
            return true;
        }
    return false;
}

// A command without a row comes out as its decimal number.
String CommandToText(TCodeEditorCommand Command) {
    String Ident;
    if (CommandValueToIdent(Command, Ident)) return Ident;
    return IntToStr(Command);
}

namespace {

// ASCII capitals and digits only; any other character never opens a word.
bool IsUpperOrDigit(Char C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9');
}

} // namespace

String CommandIdentToDisplayName(const String& Ident) {
    // Text without the "ec" prefix comes back unchanged. "ecSelPageUp" gives "Sel Page Up", then
    // "Select Page Up"; "ecGotoMarker0" gives "Goto Marker 0", then "Goto Bookmark 0", since the
    // digit follows a lower-case letter.
    if (!StartsStr(u"ec", Ident)) return Ident;
    const String Rest = Ident.substr(2);
    String Result;
    Result.reserve(Rest.size() * 2);
    // A capital or digit that follows neither starts a word: "GotoXY" -> "Goto XY".
    for (size_t I = 0; I < Rest.size(); ++I) {
        if (I > 0 && IsUpperOrDigit(Rest[I]) && !IsUpperOrDigit(Rest[I - 1])) Result += u' ';
        Result += Rest[I];
    }
    Result = Trim(Result);
    // Only "Sel" followed by a blank is expanded, so "Select All" stays as it is.
    Result = StringReplace(Result, u"Sel ", u"Select ", rfReplaceAll);
    return StringReplace(Result, u"Marker ", u"Bookmark ", rfReplaceAll);
}

String CommandDisplayNameToIdent(const String& Text) {
    // Reverses CommandIdentToDisplayName: "Select Page Up" becomes "Sel Page Up", then
    // "ecSelPageUp". Text already starting with "ec" is taken as an identifier and returned
    // unchanged.
    if (StartsStr(u"ec", Text)) return Text;
    String S = Text;
    // "Select All" is the one display name whose "Select" is not the short "Sel" of an identifier.
    if (Pos(u"Select All", S) == 0) S = StringReplace(S, u"Select ", u"Sel ", rfReplaceAll);
    S = StringReplace(S, u"Bookmark ", u"Marker ", rfReplaceAll);
    // Dropping every blank joins the words into one identifier, as "Goto Marker 3" into
    // "GotoMarker3".
    S = StringReplace(S, u" ", u"", rfReplaceAll);
    return u"ec" + S;
}

TCodeEditorCommand CommandDisplayNameToValue(const String& Text) {
    return FindCommandByIdent(CommandDisplayNameToIdent(Text));
}

TCodeEditorCommand FindCommandByIdent(const String& Ident) {
    for (const TCodeEditorCommandRow& Row : EditorCommandTable)
        if (SameText(Row.Name, Ident)) return Row.Value;
    // No match gives ecNone, the same value the ecNone row maps to.
    return ecNone;
}

void ForEachCommandIdent(const std::function<void(const String& Ident)>& Callback) {
    // Calls Callback once per row, in table order.
    for (const TCodeEditorCommandRow& Row : EditorCommandTable)
        Callback(Row.Name);
}

void ForEachCommandDisplayName(const std::function<void(const String& DisplayName)>& Callback) {
    for (const TCodeEditorCommandRow& Row : EditorCommandTable)
        Callback(CommandIdentToDisplayName(Row.Name));
}

TCodeEditorCommand CommandValueAt(int Position) {
    // Position indexes the table and is not a command value; anything outside 0 to
    // EditorCommandCount - 1 throws EListError naming the index.
    if (Position < 0 || Position >= EditorCommandCount)
        throw EListError(Format(u"List index out of bounds (%d)", {Position}));
    return EditorCommandTable[Position].Value;
}

const TTypeInfo* CodeEditorCommandTypeInfo() {
    // Built on the first call into a function-local static, which C++ initialises only once; the
    // description is an unsigned-word integer ordinal spanning 0 to 65535.
    static const TTypeInfo* const Info =
        TypeInfoDetail::OrdinalTypeInfo(tkInteger, u"TCodeEditorCommand", otUWord, 0, 65535);
    return Info;
}

void RegisterEditorCommands() {
    // The static once_flag turns every later call into a no-op, so the converters are registered a
    // single time.
    static std::once_flag Once;
    std::call_once(Once, [] {
        RegisterIntegerConsts(CodeEditorCommandTypeInfo(), CommandIdentToValue, CommandValueToIdent);
    });
}
