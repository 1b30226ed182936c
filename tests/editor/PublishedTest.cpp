// What the editor's classes publish: every name through the type information in its order, with
// the value a new instance starts at, and the values a form definition keeps.

#include "editor/AutoComplete.h"
#include "editor/CodeEdit.h"
#include "editor/CodeEditOptionsDialog.h"
#include "editor/CodeEditPrint.h"
#include "editor/CodeEditPrintPreview.h"
#include "editor/EditorParts.h"
#include "editor/HighlighterArduino.h"
#include "editor/HotKey.h"

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "support/EventRootForm.h"
#include "support/PublishedTestSupport.h"

// Colours as a new instance reads them through the type information (signed numbers).
#define CL_HIGHLIGHT u"-16777203"
#define CL_HIGHLIGHTTEXT u"-16777202"
#define CL_BTNFACE u"-16777201"
#define CL_WINDOW u"-16777211"
#define CL_INFOBK u"-16777192"
#define CL_NONE u"536870911"
#define CL_SILVER u"12632256"
#define CL_WHITE u"16777215"
#define CL_BLACK u"0"

namespace {

// A form with a handler for every kind of event the editor's classes publish.
class TEditorForm : public TEventRootForm {
    DECLARE_CLASS(TEditorForm, TEventRootForm)
public:
    using TEventRootForm::TEventRootForm;

private:
    // Publishes a handler for each event type the editor's classes have, under the names a
    // definition binds to. decltype takes each handler's type from the event itself, so an event
    // whose signature changes still has a matching handler here. The options dialog's two events
    // use their named types instead. PublishControlHandlers adds the control library's own events.
    static void Published(TPublisher<TEditorForm>& P) {
        PublishControlHandlers(P);
        PublishHandler<decltype(TCodeEdit::OnStatusChange)>(P, u"StatusChanged");
        PublishHandler<decltype(TCodeEdit::OnPaint)>(P, u"Painted");
        PublishHandler<decltype(TCodeEdit::OnPaintTransient)>(P, u"PaintedTransient");
        PublishHandler<decltype(TCodeEdit::OnSpecialLineColors)>(P, u"SpecialLineColors");
        PublishHandler<decltype(TCodeEdit::OnGutterClick)>(P, u"GutterClicked");
        PublishHandler<decltype(TCodeEdit::OnGutterGetText)>(P, u"GutterText");
        PublishHandler<decltype(TCodeEdit::OnGutterPaint)>(P, u"GutterPainted");
        PublishHandler<decltype(TCodeEdit::OnPlaceBookmark)>(P, u"BookmarkPlaced");
        PublishHandler<decltype(TCodeEdit::OnProcessCommand)>(P, u"CommandProcessed");
        PublishHandler<decltype(TCodeEdit::OnMouseCursor)>(P, u"MouseCursor");
        PublishHandler<decltype(TCodeEdit::OnDropFiles)>(P, u"FilesDropped");
        PublishHandler<decltype(TCodeEdit::OnReplaceText)>(P, u"TextReplaced");
        PublishHandler<decltype(TCodeEdit::OnContextHelp)>(P, u"ContextHelp");
        PublishHandler<decltype(TCodeEdit::OnScroll)>(P, u"Scrolled");
        PublishHandler<decltype(TCodeEdit::OnSearchNotFound)>(P, u"SearchNotFound");
        PublishHandler<decltype(TCodeEditPrint::OnPrintLine)>(P, u"LinePrinted");
        PublishHandler<decltype(TCodeEditPrint::OnPrintStatus)>(P, u"PrintStatus");
        PublishHandler<decltype(TCodeEditPrintPreview::OnPreviewPage)>(P, u"PagePreviewed");
        PublishHandler<TCodeEditorOptionsUserCommand>(P, u"UserCommand");
        PublishHandler<TCodeEditorOptionsAllUserCommands>(P, u"AllUserCommands");
    }
};

} // namespace

// Each entry gives a class, the class it must derive from, and its published names in declared
// order, each with the text a new instance reads for it. Sub-objects read as their class name
// ("TFont", "TCodeGutter"), unset references as nil, and unbound events as empty. An entry with
// only a name states no starting value.
TEST(Published, EveryEditorClassPublishesItsListInOrder) {
    TForm Form(nullptr);
    // Order is declaration order, not alphabetical: TCodeEdit lists OnSearchNotFound first and
    // Height before Width, so moving a declaration breaks its list. The hot key control's
    // InvalidKeys [hcNone,hcShift] and Modifiers [hkAlt] are the starting rules that make a plain
    // key record with Alt. The options container starts with other Options and with WantTabs True,
    // where the editor has False.
    const std::vector<TPublishedList> Lists{
        {TCodeEdit::StaticClass(),
         TCustomControl::StaticClass(),
         {{u"OnSearchNotFound", u""},
          {u"ActiveLineColor", CL_NONE},
          {u"BookMarkOptions", u"TCodeBookMarkOpt"},
          {u"BorderStyle", u"bsSingle"},
          {u"Color", CL_WINDOW},
          {u"Cursor", u"-4"},
          {u"ExtraLineSpacing", u"0"},
          {u"Font", u"TFont"},
          {u"FontSmoothing", u"fsmNone"},
          {u"Gutter", u"TCodeGutter"},
          {u"Height", u"150"},
          {u"Width", u"200"},
          {u"HideSelection", u"False"},
          {u"Highlighter", u"nil"},
          {u"InsertCaret", u"ctVerticalLine"},
          {u"InsertMode", u"True"},
          {u"Keystrokes", u"TCodeEditKeyStrokes"},
          {u"Lines", u""},
          {u"MaxScrollWidth", u"1024"},
          {u"MaxUndo", u"1024"},
          {u"Options",
           u"[eoAutoIndent,eoDragDropEditing,eoEnhanceEndKey,eoGroupUndo,eoScrollPastEol,eoShowScrollHint,"
           u"eoSmartTabDelete,eoSmartTabs,eoTabsToSpaces]"},
          {u"OverwriteCaret", u"ctBlock"},
          {u"ParentColor", u"False"},
          {u"ParentFont", u"False"},
          {u"ReadOnly", u"False"},
          {u"RightEdge", u"80"},
          {u"RightEdgeColor", CL_SILVER},
          {u"ScrollBars", u"ssBoth"},
          {u"ScrollHintColor", CL_INFOBK},
          {u"ScrollHintFormat", u"shfTopLineOnly"},
          {u"SearchEngine", u"nil"},
          {u"SelectedColor", u"TCodeSelectedColor"},
          {u"SelectionMode", u"smNormal"},
          {u"TabStop", u"True"},
          {u"TabWidth", u"8"},
          {u"WantReturns", u"True"},
          {u"WantTabs", u"False"},
          {u"WordWrap", u"False"},
          {u"WordWrapGlyph", u"TCodeGlyph"},
          {u"Align", u"alNone"},
          {u"Anchors"},
          {u"Constraints"},
          {u"Ctl3D"},
          {u"ParentCtl3D"},
          {u"Enabled", u"True"},
          {u"ImeMode"},
          {u"ImeName"},
          {u"ParentShowHint"},
          {u"PopupMenu", u"nil"},
          {u"ShowHint"},
          {u"TabOrder"},
          {u"Visible", u"True"},
          {u"OnChange", u""},
          {u"OnStatusChange", u""},
          {u"OnPaint", u""},
          {u"OnPaintTransient", u""},
          {u"OnSpecialLineColors", u""},
          {u"OnGutterClick", u""},
          {u"OnGutterGetText", u""},
          {u"OnGutterPaint", u""},
          {u"OnPlaceBookmark", u""},
          {u"OnClearBookmark", u""},
          {u"OnProcessCommand", u""},
          {u"OnProcessUserCommand", u""},
          {u"OnCommandProcessed", u""},
          {u"OnKeyPress"},
          {u"OnMouseCursor", u""},
          {u"OnDropFiles", u""},
          {u"OnReplaceText", u""},
          {u"OnContextHelp", u""},
          {u"OnScroll", u""},
          {u"OnClick"},
          {u"OnDblClick"},
          {u"OnMouseDown"},
          {u"OnMouseMove"},
          {u"OnMouseUp"},
          {u"OnMouseWheel"},
          {u"OnKeyDown"},
          {u"OnKeyUp"},
          {u"OnEnter"},
          {u"OnExit"},
          {u"OnDragOver"},
          {u"OnDragDrop"},
          {u"OnStartDrag"},
          {u"OnEndDrag"},
          {u"OnStartDock", u""},
          {u"OnEndDock", u""}},
         {}},
        {TCodeSelectedColor::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Background", CL_HIGHLIGHT}, {u"Foreground", CL_HIGHLIGHTTEXT}, {u"OnChange", u""}},
         {}},
        {TCodeGutter::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Font", u"TFont"},
          {u"Color", CL_BTNFACE},
          {u"BorderColor", CL_WINDOW},
          {u"Width", u"30"},
          {u"ShowLineNumbers", u"False"},
          {u"DigitCount", u"4"},
          {u"LeadingZeros", u"False"},
          {u"ZeroStart", u"False"},
          {u"LeftOffset", u"16"},
          {u"RightOffset", u"2"},
          {u"OnChange", u""},
          {u"Cursor", u"0"},
          {u"Visible", u"True"},
          {u"UseFontStyle", u"True"},
          {u"AutoSize", u"False"},
          {u"BorderStyle", u"gbsMiddle"},
          {u"LineNumberStart", u"1"},
          {u"Gradient", u"False"},
          {u"GradientStartColor", CL_WINDOW},
          {u"GradientEndColor", CL_BTNFACE},
          {u"GradientSteps", u"48"}},
         {}},
        {TCodeBookMarkOpt::StaticClass(),
         TPersistent::StaticClass(),
         {{u"BookmarkImages", u"nil"},
          {u"DrawBookmarksFirst", u"True"},
          {u"EnableKeys", u"True"},
          {u"GlyphsVisible", u"True"},
          {u"LeftMargin", u"2"},
          {u"Xoffset", u"12"},
          {u"OnChange", u""}},
         {}},
        {TCodeGlyph::StaticClass(),
         TPersistent::StaticClass(),
         {{u"Visible", u"True"}, {u"Glyph", u"TBitmap"}, {u"MaskColor", CL_NONE}, {u"OnChange", u""}},
         {}},
        {TCodeHotKey::StaticClass(),
         TCustomControl::StaticClass(),
         {{u"BorderStyle", u"bsSingle"},
          {u"HotKey"},
          {u"InvalidKeys", u"[hcNone,hcShift]"},
          {u"Modifiers", u"[hkAlt]"}},
         {}},
        {TCodeEditHighlighterOptions::StaticClass(),
         TPersistent::StaticClass(),
         {{u"AutoDetectEnabled"},
          {u"AutoDetectLineLimit"},
          {u"AutoDetectMatchExpression"},
          {u"DefaultExtension"},
          {u"LineCommentarEnd"},
          {u"LineCommentarStart"},
          {u"Title"},
          {u"Visible"}},
         {}},
        {TCodeAutoComplete::StaticClass(),
         TComponent::StaticClass(),
         {{u"AutoCompleteList", u""},
          {u"Editor", u"nil"},
          {u"EndOfTokenChr", u"()[]{}."},
          {u"CaseSensitive", u"False"}},
         {}},
        {TCodeCppHighlighter::StaticClass(),
         TComponent::StaticClass(),
         {{u"DefaultFilter"},
          {u"Enabled", u"True"},
          {u"Options", u"TCodeEditHighlighterOptions"},
          {u"AsmAttri"},
          {u"CommentAttri"},
          {u"DirecAttri"},
          {u"IdentifierAttri"},
          {u"InvalidAttri"},
          {u"KeyAttri"},
          {u"NumberAttri"},
          {u"FloatAttri"},
          {u"HexAttri"},
          {u"OctalAttri"},
          {u"SpaceAttri"},
          {u"StringAttri"},
          {u"CharAttri"},
          {u"SymbolAttri"}},
         {}},
        {TCodeArduHighlighter::StaticClass(),
         TCodeCppHighlighter::StaticClass(),
         {{u"ArduinoAttri", u"TCodeHighlighterAttributes"}, {u"ArduinoKeywords"}},
         {}},
        {TCodeEditPrintMargins::StaticClass(),
         TPersistent::StaticClass(),
         {{u"UnitSystem", u"usMM"},
          {u"Left"},
          {u"Right"},
          {u"Top"},
          {u"Bottom"},
          {u"Header"},
          {u"Footer"},
          {u"LeftHFTextIndent"},
          {u"RightHFTextIndent"},
          {u"HFInternalMargin"},
          {u"Gutter"},
          {u"MirrorMargins", u"False"}},
         {}},
        {THeader::StaticClass(),
         TPersistent::StaticClass(),
         {{u"FrameTypes", u"[ftLine]"},
          {u"ShadedColor", CL_SILVER},
          {u"LineColor", CL_BLACK},
          {u"DefaultFont", u"TFont"},
          {u"RomanNumbers", u"False"},
          {u"MirrorPosition", u"False"}},
         {}},
        {TFooter::StaticClass(),
         TPersistent::StaticClass(),
         {{u"FrameTypes", u"[ftLine]"},
          {u"ShadedColor", CL_SILVER},
          {u"LineColor", CL_BLACK},
          {u"DefaultFont", u"TFont"},
          {u"RomanNumbers", u"False"},
          {u"MirrorPosition", u"False"}},
         {}},
        {TCodeEditPrint::StaticClass(),
         TComponent::StaticClass(),
         {{u"Copies", u"1"},
          {u"Header", u"THeader"},
          {u"Footer", u"TFooter"},
          {u"Margins", u"TCodeEditPrintMargins"},
          {u"Lines", u""},
          {u"Font", u"TFont"},
          {u"Title", u""},
          {u"DocTitle", u""},
          {u"Wrap", u"True"},
          {u"Highlight", u"True"},
          {u"SelectedOnly", u"False"},
          {u"Colors", u"False"},
          {u"LineNumbers", u"False"},
          {u"LineOffset", u"0"},
          {u"PageOffset", u"0"},
          {u"OnPrintLine", u""},
          {u"OnPrintStatus", u""},
          {u"Highlighter", u"nil"},
          {u"LineNumbersInMargin", u"False"},
          {u"TabWidth", u"8"},
          {u"Color", CL_WHITE}},
         {}},
        {TCodeEditPrintPreview::StaticClass(),
         TCustomControl::StaticClass(),
         {{u"Align", u"alClient"},
          {u"BorderStyle", u"bsSingle"},
          {u"Color", u"-16777204"},
          {u"Cursor"},
          {u"PageBGColor", CL_WHITE},
          {u"PopupMenu", u"nil"},
          {u"CodeEditPrint", u"nil"},
          {u"ScaleMode", u"pscUserScaled"},
          {u"ScalePercent", u"100"},
          {u"Visible", u"True"},
          {u"ShowScrollHint", u"True"},
          {u"OnClick"},
          {u"OnMouseDown"},
          {u"OnMouseUp"},
          {u"OnPreviewPage", u""},
          {u"OnScaleChange", u""},
          {u"Width", u"200"},
          {u"Height", u"120"}},
         {}},
        {TCodeEditorOptionsContainer::StaticClass(),
         TComponent::StaticClass(),
         {{u"Options",
           u"[eoAltSetsColumnMode,eoAutoIndent,eoDragDropEditing,eoDropFiles,eoKeepCaretX,eoScrollPastEol,"
           u"eoShowScrollHint,eoSmartTabs,eoTabsToSpaces,eoTrimTrailingSpaces]"},
          {u"BookMarkOptions", u"TCodeBookMarkOpt"},
          {u"Color", CL_WINDOW},
          {u"Font", u"TFont"},
          {u"ExtraLineSpacing", u"0"},
          {u"Gutter", u"TCodeGutter"},
          {u"RightEdge", u"80"},
          {u"RightEdgeColor", CL_SILVER},
          {u"WantTabs", u"True"},
          {u"InsertCaret", u"ctVerticalLine"},
          {u"OverwriteCaret", u"ctBlock"},
          {u"HideSelection", u"False"},
          {u"MaxScrollWidth", u"1024"},
          {u"MaxUndo", u"1024"},
          {u"SelectedColor", u"TCodeSelectedColor"},
          {u"TabWidth", u"8"},
          {u"Keystrokes", u"TCodeEditKeyStrokes"}},
         {}},
        {TCodeEditOptionsDialog::StaticClass(),
         TComponent::StaticClass(),
         {{u"GetUserCommand", u""}, {u"GetAllUserCommands", u""}, {u"UseExtendedStrings", u"False"}},
         {}},
    };
    for (const TPublishedList& L : Lists)
        ExpectPublishedList(L, &Form);

    // Parts that are made with a name or an owner: a highlighter's attribute, a key binding.
    TCodeCppHighlighter Highlighter(&Form);
    // The instance checked is the highlighter's own identifier attributes, not a new one. Both
    // colours start at CL_NONE and Style at the empty set.
    ExpectPublishedList({TCodeHighlighterAttributes::StaticClass(),
                         TPersistent::StaticClass(),
                         {{u"Background", CL_NONE}, {u"Foreground", CL_NONE}, {u"Style", u"[]"}},
                         {}},
                        &Form, Highlighter.IdentifierAttri());
    TCodeEdit Edit(&Form);
    // A binding is a collection item, so it is taken from a new editor's Keystrokes()->Add(). Of
    // its three names only ShortCut2 states a starting value, 0.
    ExpectPublishedList({TCodeEditKeyStroke::StaticClass(),
                         TCollectionItem::StaticClass(),
                         {{u"Command"}, {u"ShortCut"}, {u"ShortCut2", u"0"}},
                         {}},
                        &Form, Edit.Keystrokes()->Add());
}

// Every class written with values other than its defaults, its events bound to methods of the
// form and its references to the form's components, read into a new instance; and every class
// starts at the values a form definition leaves out.
TEST(Published, EditorClassesKeepTheirValuesInAFormDefinition) {
    // Events are bound to TEditorForm's published handlers. The image list named BookmarkImages1
    // gives a reference such as BookmarkImages a component of the form to point at.
    TEditorForm Form(nullptr);
    (new TImageList(&Form))->SetName(u"BookmarkImages1");
    // The control library's own: a value that follows the parent's drops the one set before it,
    // and a place among siblings needs a parent, which the instances here do not have.
    const TPassedOver Control{{u"ParentColor", "follows the parent: the colour set before is dropped"},
                              {u"ParentFont", "follows the parent: the font set before is dropped"},
                              {u"TabOrder", "a place among siblings needs a parent"}};
    // The editor's own handlers of its parts: a definition leaves them in place.
    const TPassedOver PartHandlers{{u"Gutter.OnChange", "the editor's own handler"},
                                   {u"SelectedColor.OnChange", "the editor's own handler"},
                                   {u"BookMarkOptions.OnChange", "the editor's own handler"},
                                   {u"WordWrapGlyph.OnChange", "the editor's own handler"}};
    // Concatenates pass-over lists in the order given; a name in two lists appears twice.
    auto Joined = [](std::initializer_list<TPassedOver> Lists) {
        TPassedOver All;
        for (const TPassedOver& L : Lists)
            All.insert(All.end(), L.begin(), L.end());
        return All;
    };
    // WordWrap is passed over here and checked with a parent in WordWrapOfAnEditorOnAFormIsKept.
    const TPassedOver Edit =
        Joined({Control, {{u"WordWrap", "wraps rows of a window: checked with a parent below"}}});
    ExpectRoundTrip(TCodeEdit::StaticClass(), &Form, Edit);
    // The part handlers are passed over only in the defaults check, where the editor's own
    // OnChange handlers on its parts stand in place of an unbound event.
    ExpectDeclaredDefaults(TCodeEdit::StaticClass(), &Form, Joined({Edit, PartHandlers}));
    const TPassedOver HotKey = Joined({Control, {{u"Caption", "shows the hot key, which is stored itself"}}});
    // The hot key control uses one pass-over list for both checks.
    ExpectRoundTrip(TCodeHotKey::StaticClass(), &Form, HotKey);
    ExpectDeclaredDefaults(TCodeHotKey::StaticClass(), &Form, HotKey);
    ExpectRoundTrip(TCodeEditPrintPreview::StaticClass(), &Form, Control);
    ExpectDeclaredDefaults(TCodeEditPrintPreview::StaticClass(), &Form, Control);
    // These three classes have nothing passed over in either check.
    for (TClass C : {TCodeAutoComplete::StaticClass(), TCodeCppHighlighter::StaticClass(),
                     TCodeEditOptionsDialog::StaticClass()}) {
        ExpectRoundTrip(C, &Form);
        ExpectDeclaredDefaults(C, &Form);
    }
    // Lists that start full: a stored list replaces them, an empty one is not written.
    ExpectRoundTrip(TCodeArduHighlighter::StaticClass(), &Form);
    ExpectDeclaredDefaults(TCodeArduHighlighter::StaticClass(), &Form,
                           {{u"ArduinoKeywords", "the built-in keywords, replaced by a stored list"}});
    ExpectRoundTrip(TCodeEditorOptionsContainer::StaticClass(), &Form);
    ExpectDeclaredDefaults(TCodeEditorOptionsContainer::StaticClass(), &Form,
                           {{u"Keystrokes", "the default bindings, replaced by a stored list"}});
    // Lengths of 0 are what a definition leaves out, as for every number with a fraction; the
    // fonts' declared colour is the window text colour, which they do not start with.
    const TPassedOver Print{{u"Font.Color", "starts black"},
                            {u"Header.DefaultFont.Color", "starts black"},
                            {u"Footer.DefaultFont.Color", "starts black"},
                            {u"Margins.Left", "a length of 0 is not written"},
                            {u"Margins.Right", "a length of 0 is not written"},
                            {u"Margins.Top", "a length of 0 is not written"},
                            {u"Margins.Bottom", "a length of 0 is not written"},
                            {u"Margins.Header", "a length of 0 is not written"},
                            {u"Margins.Footer", "a length of 0 is not written"},
                            {u"Margins.LeftHFTextIndent", "a length of 0 is not written"},
                            {u"Margins.RightHFTextIndent", "a length of 0 is not written"},
                            {u"Margins.HFInternalMargin", "a length of 0 is not written"}};
    // Printing passes nothing over in the round trip. The defaults check passes over the three
    // fonts' colours and the nine margin lengths other than Gutter.
    ExpectRoundTrip(TCodeEditPrint::StaticClass(), &Form);
    ExpectDeclaredDefaults(TCodeEditPrint::StaticClass(), &Form, Print);
}

// Word wrap acts on the rows of a window: an editor on a form keeps it.
TEST(Published, WordWrapOfAnEditorOnAFormIsKept) {
    // Both editors get the form as parent before writing and reading, unlike the round trip above,
    // which passed WordWrap over for the lack of one.
    TEditorForm Form(nullptr);
    TCodeEdit Written(&Form);
    Written.SetParent(&Form);
    Written.SetWordWrap(true);
    TCodeEdit Read(&Form);
    Read.SetParent(&Form);
    // WrittenProperties gives the definition as text, and ReadProperties applies it to the second
    // editor.
    ReadProperties(WrittenProperties(&Written), &Read);
    EXPECT_TRUE(Read.WordWrap());
}

// A wrap glyph of the user's own goes to a form definition with its picture and comes back.
TEST(Published, UserWrapGlyphKeepsItsPictureInAFormDefinition) {
    TForm Form(nullptr);
    TCodeEdit Written(&Form);
    TBitmap Picture;
    // A 9 by 7 white field with a red block filling Rect(2, 1, 5, 4). The picture is not uniform,
    // so a lost or moved pixel changes the bytes compared below.
    Picture.SetSize(9, 7);
    Picture.Canvas()->Brush()->SetColor(clWhite);
    Picture.Canvas()->FillRect(Rect(0, 0, 9, 7));
    Picture.Canvas()->Brush()->SetColor(clRed);
    Picture.Canvas()->FillRect(Rect(2, 1, 5, 4));
    Written.WordWrapGlyph()->SetGlyph(&Picture);
    // The mask is the field's white, which is checked again after reading.
    Written.WordWrapGlyph()->SetMaskColor(clWhite);

    TCodeEdit Read(&Form);
    // A new editor's glyph starts empty, so a picture found after reading can only have come from
    // the definition.
    ASSERT_TRUE(Read.WordWrapGlyph()->Glyph()->Empty());
    ReadProperties(WrittenProperties(&Written), &Read);
    TBitmap* Glyph = Read.WordWrapGlyph()->Glyph();
    ASSERT_FALSE(Glyph->Empty());
    EXPECT_EQ(Glyph->Width(), 9);
    EXPECT_EQ(Glyph->Height(), 7);
    EXPECT_EQ(Read.WordWrapGlyph()->MaskColor(), clWhite);
    // Compares the two bitmaps by the bytes each saves to a stream, which takes in their size and
    // every pixel.
    auto Bytes = [](TBitmap* B) {
        TBytesStream S;
        B->SaveToStream(&S);
        return S.Bytes();
    };
    EXPECT_EQ(Bytes(Glyph), Bytes(&Picture)) << "the same picture";

    // Picture data that is not hexadecimal is refused.
    TCodeEdit Damaged(&Form);
    std::string Stored = WrittenProperties(&Written);
    const size_t At = Stored.find("WordWrapGlyph.Glyph.Data");
    // Without this check a missing name would give npos, and npos plus 30 would index far outside
    // the string.
    ASSERT_NE(At, std::string::npos);
    // The name "WordWrapGlyph.Glyph.Data" is 24 characters long, so At + 30 is 6 characters past
    // its end, where its hexadecimal value is meant to be. 'x' is not a hexadecimal digit, so
    // reading must throw EReadError.
    Stored[At + 30] = 'x';
    EXPECT_THROW(ReadProperties(Stored, &Damaged), EReadError);
}

namespace {

// A form built in code, as the program's are: an editor, its highlighter and its completion.
class TTemplateForm : public TEditorForm {
    DECLARE_CLASS(TTemplateForm, TEditorForm)
public:
    // Each part is made with the form as owner and given the name the definition refers to it by;
    // only Edit1 gets a parent. Because the constructor makes them, Written and Read both hold
    // parts with the same names before any reading.
    explicit TTemplateForm(TComponent* AOwner) : TEditorForm(AOwner) {
        Edit1 = new TCodeEdit(this);
        Edit1->SetName(u"Edit1");
        Edit1->SetParent(this);
        Cpp1 = new TCodeCppHighlighter(this);
        Cpp1->SetName(u"Cpp1");
        Complete1 = new TCodeAutoComplete(this);
        Complete1->SetName(u"Complete1");
    }
    // Pointers to parts the form owns; the form's destruction ends them.
    TCodeEdit* Edit1;
    TCodeCppHighlighter* Cpp1;
    TCodeAutoComplete* Complete1;
};

} // namespace

// A form's definition binds the editor's change event to the form's method and links the
// highlighter and the completion by name: read into another form, the completion command expands
// the template in that form's editor, and typing runs that form's method.
TEST(Published, AFormDefinitionLinksTheEditorsPartsByName) {
    TTemplateForm Written(nullptr);
    // BindMethod finds the form's published method "Notified" for OnChange's type, and
    // SetMethodProp sets it on Written's editor, so the definition records it by name.
    SetMethodProp(Written.Edit1, u"OnChange",
                  BindMethod(&Written, u"Notified", GetPropInfo(Written.Edit1, u"OnChange")->PropType));
    Written.Edit1->SetHighlighter(Written.Cpp1);
    // The bracket line names the template ife. The | in the body marks the caret and is not kept,
    // so "if (|) {" becomes "if () {" when expanded.
    Written.Complete1->AutoCompleteList()->SetText(u"[ife | if else]\nif (|) {\n} else {\n}");
    Written.Complete1->SetEditor(Written.Edit1);
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.WriteComponent(&Written);
    }
    Out.SetPosition(0);
    // Read makes its own parts in its constructor. The checks expect the links to point at those
    // parts, matched by name, and not at Written's.
    TTemplateForm Read(nullptr);
    {
        TReader Reader(&Out);
        Reader.ReadComponent(&Read);
    }
    EXPECT_EQ(Read.Edit1->Highlighter(), Read.Cpp1);
    EXPECT_EQ(Read.Complete1->Editor(), Read.Edit1);
    EXPECT_EQ(U8(MethodName(&Read, GetMethodProp(Read.Edit1, u"OnChange"))), "Notified");

    Read.Edit1->SetText(u"ife");
    Read.Edit1->SetCaretXY({4, 1});
    Read.Edit1->CommandProcessor(ecAutoCompletion, Char(0), nullptr);
    ASSERT_EQ(Read.Edit1->Lines()->Count(), 3);
    EXPECT_EQ(U8(Read.Edit1->Lines()->Strings(0)), "if () {");
    EXPECT_EQ(U8(Read.Edit1->Lines()->Strings(2)), "}");
    // Typing a character changes the text, so OnChange runs the method bound on Read. Written's
    // count staying 0 shows that the binding went to the reading form, not the one the definition
    // came from.
    Read.Edit1->CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_GT(Read.Handled, 0) << "typing ran the form's method";
    EXPECT_EQ(Written.Handled, 0);
}
