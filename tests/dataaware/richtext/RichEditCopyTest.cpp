// How the rich text control hands its content to another one (through memory, or through a
// temporary file that is gone afterwards), and what it does once a form definition is read: a
// hidden control stays hidden, and its context menu takes the texts the definition brought.
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/base/Filer.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// $TMPDIR for the length of a scope.
class TTempDirVariable {
public:
    // Keeps the present TMPDIR, then overwrites it with Value, so a temporary file made during the
    // copy lands in the test's own folder for as long as this object lives.
    explicit TTempDirVariable(const std::string& Value) : FOld(std::getenv("TMPDIR")) {
        setenv("TMPDIR", Value.c_str(), 1);
    }
    // Puts the kept value back when the scope ends; copying is deleted so that only one object
    // ever restores it.
    ~TTempDirVariable() { setenv("TMPDIR", FOld.c_str(), 1); }
    TTempDirVariable(const TTempDirVariable&) = delete;
    TTempDirVariable& operator=(const TTempDirVariable&) = delete;

private:
    std::string FOld;
};

// Gives the bare names of the entries directly inside Folder, without going into subfolders; an
// empty folder gives an empty vector.
std::vector<std::string> FilesIn(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Folder))
        Names.push_back(E.path().filename().string());
    return Names;
}

// The form owns both controls and frees them with itself. Source holds rich text with one bold
// word, and Target starts as plain "before", so a copy shows as a change. The form is shown and
// its messages processed before any copy runs.
struct CopyFixture {
    TForm Form{nullptr};
    TdaDBRichEdit* Source;
    TdaDBRichEdit* Target;
    CopyFixture() {
        Form.SetBounds(0, 0, 420, 300);
        Source = new TdaDBRichEdit(&Form);
        Source->SetParent(&Form);
        Source->SetBounds(10, 10, 300, 100);
        Source->SetRtfText(u"{\\rtf1 plain {\\b bold} end\\par}");
        Target = new TdaDBRichEdit(&Form);
        Target->SetParent(&Form);
        Target->SetBounds(10, 120, 300, 100);
        Target->SetText(u"before");
        Form.Show();
        ProcessMessages();
    }
    // The target holds the source's text with its bold word.
    void ExpectCopied() {
        // Equal text alone could come from a plain-text copy; the "\b" in the target's rich text
        // shows that the bold formatting came across too.
        EXPECT_EQ(U8(Target->Text()), U8(Source->Text()));
        EXPECT_NE(U8(Target->GetRTFText()).find("\\b"), std::string::npos) << U8(Target->GetRTFText());
    }
};

} // namespace

// The default is recmByMemory, and the property is reached by name through the type-info helpers;
// IsStoredProp being false means a form definition never carries its value.
TEST(RichEditCopy, TheCopyMethodIsPublicByNameAndNotStored) {
    TdaDBRichEdit R(nullptr);
    EXPECT_EQ(R.RichEditCopyMethod(), recmByMemory);
    EXPECT_EQ(U8(GetEnumProp(&R, u"RichEditCopyMethod")), "recmByMemory");
    SetEnumProp(&R, u"RichEditCopyMethod", u"recmByTempFile");
    EXPECT_EQ(R.RichEditCopyMethod(), recmByTempFile);
    EXPECT_FALSE(IsStoredProp(&R, u"RichEditCopyMethod"));
}

TEST(RichEditCopy, ThroughATemporaryFileThatIsGoneAfterwardsOrThroughMemory) {
    TTempFolder Temp;
    TTempDirVariable TempDir(Temp.Path());
    CopyFixture F;
    // What the temporary folder holds while the target loads.
    std::vector<std::string> WhileLoading;
    // OnChange fires while the target takes the new content, so this listing shows what the
    // temporary folder holds in the middle of the copy.
    F.Target->OnChange = [&](TObject*) { WhileLoading = FilesIn(Temp.Path()); };

    F.Source->SetRichEditCopyMethod(recmByTempFile);
    F.Source->CopyRichEditTo(F.Target);
    F.ExpectCopied();
    // Exactly one file, its name starting "_DA", exists during the load, and the folder is empty
    // afterwards, so the file is removed once the copy is done.
    ASSERT_EQ(WhileLoading.size(), 1u);
    EXPECT_EQ(WhileLoading[0].substr(0, 3), "_DA") << WhileLoading[0];
    EXPECT_TRUE(FilesIn(Temp.Path()).empty());

    F.Target->SetText(u"before");
    // A non-empty marker: the empty listing expected below can then only come from OnChange having
    // run during the memory copy, not from the previous round.
    WhileLoading = {std::string("not loaded")};
    F.Source->SetRichEditCopyMethod(recmByMemory);
    F.Source->CopyRichEditTo(F.Target);
    F.ExpectCopied();
    EXPECT_TRUE(WhileLoading.empty()) << "no file is made";
}

TEST(RichEditCopy, WithoutATemporaryFileItSaysSoAndTheContentGoesThroughMemory) {
    TTempFolder Temp;
    // A regular file here makes "file/tmp" a path whose parent is no folder, so nothing can be
    // created under it.
    WriteFileBytes(Temp / "file", TBytes{'x'});
    // A folder inside a file: nobody, not even the superuser, can make a file there.
    TTempDirVariable TempDir(Temp.Sys("file/tmp"));
    CopyFixture F;
    F.Source->SetRichEditCopyMethod(recmByTempFile);
    // The script answers the message box with OK so the test does not wait on it, and keeps the
    // text that was shown for the check below.
    TQuestionScript Script;
    Script.Answer(mrOk);
    F.Source->CopyRichEditTo(F.Target);
    EXPECT_EQ(U8(Script.Last().Text), "Fail to create temporary file.");
    F.ExpectCopied();
}

TEST(RichEditCopy, ADefinitionReadGivesTheMenuItsTextsAndAHiddenControlStaysHidden) {
    // The global labels are changed below; TScopeExit restores them when the test leaves, even
    // through a failed ASSERT.
    TdaRichEditPopupMenuLabels* Labels = daGlobalIntl->RichEdit()->PopupMenuLabels();
    const String OldCut = Labels->CutCaption, OldCopy = Labels->CopyCaption;
    TScopeExit Restore([&] {
        Labels->CutCaption = OldCut;
        Labels->CopyCaption = OldCopy;
    });
    // A form class that makes its texts object and two rich text controls.
    auto Make = [](TForm& Form) {
        Form.SetBounds(0, 0, 420, 300);
        auto* Texts = new TdaIntl(&Form);
        Texts->SetName(u"Texts");
        for (const char16_t* Name : {u"Shown", u"Hidden"}) {
            auto* R = new TdaDBRichEdit(&Form);
            R->SetName(Name);
            R->SetParent(&Form);
            // The first letter picks the top: 10 for "Shown", 120 for "Hidden".
            R->SetBounds(10, Name[0] == u'S' ? 10 : 120, 300, 100);
        }
    };
    std::string Definition;
    {
        // The designer form gets its own captions and a hidden control with text, and the whole
        // form is written to bytes; only the first Size() bytes are taken as the definition.
        TForm Designer(nullptr);
        Make(Designer);
        auto* Texts = static_cast<TdaIntl*>(Designer.FindComponent(u"Texts"));
        Texts->RichEdit()->PopupMenuLabels()->CutCaption = u"Aus&schneiden";
        Texts->RichEdit()->PopupMenuLabels()->CopyCaption = u"&Kopieren";
        Texts->SetConnected(true);
        auto* Hidden = static_cast<TdaDBRichEdit*>(Designer.FindComponent(u"Hidden"));
        Hidden->SetText(u"not to be seen");
        Hidden->SetVisible(false);
        TBytesStream Out;
        TWriter(&Out).WriteComponent(&Designer);
        Definition.assign(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
    }
    // The program starts with the library's own texts.
    Labels->CutCaption = OldCut;
    Labels->CopyCaption = OldCopy;
    // This guard makes the later check that "Cu&t" is absent meaningful, since the library's
    // caption is in place before the read.
    ASSERT_EQ(U8(Labels->CutCaption), "Cu&t");

    // Built by the same Make, so the components in the definition meet components of the same
    // names when it is read into this form.
    TForm Form(nullptr);
    Make(Form);
    TBytesStream In(TBytes(Definition.begin(), Definition.end()));
    TReader(&In).ReadComponent(&Form);
    Form.Show();
    ProcessMessages();
    for (const char16_t* Name : {u"Shown", u"Hidden"}) {
        SCOPED_TRACE(U8(Name));
        auto* R = static_cast<TdaDBRichEdit*>(Form.FindComponent(Name));
        TPopupMenu* Menu = R->PopupMenu();
        ASSERT_NE(Menu, nullptr);
        std::vector<std::string> Captions;
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            Captions.push_back(U8(Menu->Items()->Items(I)->Caption()));
        // Each control's menu must carry both captions from the definition and no longer the
        // library's own cut caption.
        EXPECT_NE(std::find(Captions.begin(), Captions.end(), "Aus&schneiden"), Captions.end());
        EXPECT_NE(std::find(Captions.begin(), Captions.end(), "&Kopieren"), Captions.end());
        EXPECT_EQ(std::find(Captions.begin(), Captions.end(), "Cu&t"), Captions.end());
    }
    auto* Hidden = static_cast<TdaDBRichEdit*>(Form.FindComponent(u"Hidden"));
    // rfind with position 0 tests that the text starts with the saved string, which allows
    // trailing characters after it.
    EXPECT_EQ(U8(Hidden->Text()).rfind("not to be seen", 0), 0u) << U8(Hidden->Text());
    EXPECT_FALSE(Hidden->Visible());
    EXPECT_FALSE(Hidden->Showing());
    // If a window handle exists at all, the window itself must not be visible either.
    EXPECT_FALSE(Hidden->HandleAllocated() && IsWindowVisible(Hidden->Handle()));
    EXPECT_TRUE(static_cast<TWinControl*>(Form.FindComponent(u"Shown"))->Showing());
}
