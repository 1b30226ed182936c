// What a stored form definition writes and reads of the rich text control beyond its text: the
// editor window's options and position, the context menu's and embedded objects' options, the
// print margins, header and footer.
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"

#include <gtest/gtest.h>

namespace {

// The properties of a control as a form definition stores them.
std::string Written(TPersistent* Instance) {
    // Writes the properties a form definition would store into a byte stream; the writer's scope
    // ends before the bytes are taken.
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.WriteProperties(Instance);
    }
    return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

// Reads bytes made by Written back into another instance.
void ReadInto(const std::string& Stored, TPersistent* Instance) {
    TBytesStream In(TBytes(Stored.begin(), Stored.end()));
    TReader Reader(&In);
    Reader.ReadProperties(Instance);
}

// A plain substring search: true when the name appears anywhere in the stored bytes.
bool Names(const std::string& Stored, const char* Name) {
    return Stored.find(Name) != std::string::npos;
}

} // namespace

TEST(daRichEditPublished, OptionSetsAreStoredOnlyWhenTheyDifferFromTheirDefaults) {
    TdaDBRichEdit R(nullptr);
    // The defaults are checked as ordinals and as set text. None of the four properties is written
    // while it holds its default.
    EXPECT_EQ(GetOrdProp(&R, u"EditorOptions"), 65532);
    EXPECT_EQ(GetOrdProp(&R, u"PopupOptions"), 32655);
    EXPECT_EQ(GetSetProp(&R, u"OleOptions"), u"[reoAdjustPopupMenu]");
    EXPECT_FALSE(R.EditorOptions().Contains(reoShowLoad));
    EXPECT_TRUE(R.EditorOptions().Contains(reoShowMainMenuIcons));
    EXPECT_FALSE(R.PopupOptions().Contains(rpoPopupBold));
    EXPECT_TRUE(R.PopupOptions().Contains(rpoPopupMSWordSpellCheck));
    const std::string Defaults = Written(&R);
    for (const char* Name : {"EditorOptions", "PopupOptions", "OleOptions", "WantNavigationKeys"})
        EXPECT_FALSE(Names(Defaults, Name)) << Name;

    // Setting a set property replaces the whole set, so the reread control holds exactly the
    // members named here.
    SetSetProp(&R, u"EditorOptions", u"[reoShowLoad,reoNoConfirmation]");
    SetSetProp(&R, u"PopupOptions", u"[rpoPopupCut,rpoPopupFind]");
    SetSetProp(&R, u"OleOptions", u"[reoAdjustPopupMenu,reoDisableOLE]");
    SetOrdProp(&R, u"WantNavigationKeys", 1);
    const std::string Changed = Written(&R);
    for (const char* Name : {"EditorOptions", "PopupOptions", "OleOptions", "WantNavigationKeys"})
        EXPECT_TRUE(Names(Changed, Name)) << Name;
    TdaDBRichEdit Again(nullptr);
    ReadInto(Changed, &Again);
    EXPECT_EQ(Again.EditorOptions(), (TdaRichEditOptions{reoShowLoad, reoNoConfirmation}));
    EXPECT_EQ(Again.PopupOptions(), (TdaRichEditPopupOptions{rpoPopupCut, rpoPopupFind}));
    EXPECT_EQ(Again.OleOptions(), (TdaRichEditOleOptions{reoAdjustPopupMenu, reoDisableOLE}));
    EXPECT_TRUE(Again.WantNavigationKeys());
}

TEST(daRichEditPublished, PrintSettingsAndEditorPositionStartAtTheirDefaultsAndReadBack) {
    TdaDBRichEdit R(nullptr);
    // Each nested object is reached through its published property; the header and footer are
    // separate objects.
    auto* Margins = dynamic_cast<TdaPrintMargins*>(GetObjectProp(&R, u"PrintMargins"));
    auto* Header = dynamic_cast<TdaRTFHeaderFooter*>(GetObjectProp(&R, u"PrintHeader"));
    auto* Footer = dynamic_cast<TdaRTFHeaderFooter*>(GetObjectProp(&R, u"PrintFooter"));
    auto* Position = dynamic_cast<TdaFormPosition*>(GetObjectProp(&R, u"EditorPosition"));
    ASSERT_TRUE(Margins && Header && Footer && Position);
    EXPECT_NE(Header, Footer);
    for (const char16_t* Side : {u"Top", u"Bottom", u"Left", u"Right"})
        EXPECT_EQ(GetFloatProp(Margins, Side), 1.0) << U8(Side);
    for (TdaRTFHeaderFooter* H : {Header, Footer}) {
        EXPECT_EQ(GetFloatProp(H, u"VertMargin"), 0.5);
        EXPECT_EQ(GetStrProp(H, u"CenterText"), u"");
        EXPECT_FALSE(H->LineSeparator());
    }
    for (const char16_t* Value : {u"Left", u"Top", u"Width", u"Height"})
        EXPECT_EQ(GetOrdProp(Position, Value), 0) << U8(Value);

    // Only the changed values differ after reading back. The rest, such as the top margin, the
    // header text and the left position, keep their defaults.
    R.PrintMargins()->SetLeft(2.5);
    R.PrintFooter()->SetRightText(u"Page");
    R.PrintFooter()->SetLineSeparator(true);
    R.PrintFooter()->Font()->SetSize(14);
    R.EditorPosition()->Width = 640;
    TdaDBRichEdit Again(nullptr);
    ReadInto(Written(&R), &Again);
    EXPECT_EQ(Again.PrintMargins()->Left(), 2.5);
    EXPECT_EQ(Again.PrintMargins()->Top(), 1.0);
    EXPECT_EQ(Again.PrintFooter()->RightText(), u"Page");
    EXPECT_TRUE(Again.PrintFooter()->LineSeparator());
    EXPECT_EQ(Again.PrintFooter()->Font()->Size(), 14);
    EXPECT_EQ(Again.PrintHeader()->RightText(), u"");
    EXPECT_EQ(Again.EditorPosition()->Width, 640);
    EXPECT_EQ(Again.EditorPosition()->Left, 0);

    // Set through the property, the values are copied and the control keeps its own objects;
    // another kind of source is passed over.
    TdaDBRichEdit Other(nullptr);
    // Setting PrintFooter through the property copies the values into the control's own footer,
    // which stays a different object from the source.
    SetObjectProp(&Other, u"PrintFooter", R.PrintFooter());
    EXPECT_EQ(Other.PrintFooter()->RightText(), u"Page");
    EXPECT_NE(Other.PrintFooter(), R.PrintFooter());
    // Margins take nothing from a footer: Left stays at its default of 1.0.
    Other.PrintMargins()->Assign(R.PrintFooter());
    EXPECT_EQ(Other.PrintMargins()->Left(), 1.0);
}

TEST(daRichEditPublished, TextsAndTheEntrySelectionReadBackAndTheEventsArePublished) {
    TdaDBRichEdit R(nullptr);
    // AutoSelect is not written while it is off.
    EXPECT_FALSE(Names(Written(&R), "AutoSelect"));
    SetOrdProp(&R, u"AutoSelect", 1);
    SetStrProp(&R, u"PrintJobName", u"Sketch notes");
    SetStrProp(&R, u"PrintPreviewCaption", u"Notes preview");
    TdaDBRichEdit Again(nullptr);
    ReadInto(Written(&R), &Again);
    EXPECT_TRUE(Again.AutoSelect());
    EXPECT_EQ(Again.PrintJobName(), u"Sketch notes");
    EXPECT_EQ(Again.PrintPreviewCaption(), u"Notes preview");
    // Each user button and event must exist as a published property.
    for (const char16_t* Name :
         {u"UserSpeedButton1", u"UserSpeedButton2", u"OnURLOpen", u"OnInitDialog", u"OnCloseDialog",
          u"OnCreateDialog", u"OnMenuLoadClick", u"OnMenuPrintClick", u"OnMenuSaveAsClick",
          u"OnMenuSaveAndExitClick", u"OnSpellCheck", u"OnPrintHeader", u"OnPrintFooter"})
        EXPECT_NE(GetPropInfo(&R, Name), nullptr) << U8(Name);
}

TEST(daRichEditPublished, TheFormattedTextComesBackFromADefinition) {
    TdaDBRichEdit R(nullptr);
    // The text carries a non-ASCII letter and braces, which the stored rich text must escape so
    // the text reads back equal.
    R.SetText(u"Blink \u00fcber {the} LED");
    R.SetSelStart(0);
    R.SetSelLength(5);
    R.SetBold(true);
    const std::string Stored = Written(&R);
    EXPECT_TRUE(Names(Stored, "RichEditVersion"));
    EXPECT_TRUE(Names(Stored, "Data"));
    TdaDBRichEdit Again(nullptr);
    ReadInto(Stored, &Again);
    EXPECT_EQ(Again.Text(), R.Text());
    // The read-back control reports version 2 and keeps the first five characters, "Blink", as one
    // bold run.
    EXPECT_EQ(Again.RichEditVersion(), 2);
    ASSERT_FALSE(Again.Document().Paragraphs[0].Runs.empty());
    EXPECT_EQ(U8(Again.Document().Paragraphs[0].Runs[0].Text), "Blink");
    EXPECT_TRUE(Again.Document().Paragraphs[0].Runs[0].Format.Bold);
}
