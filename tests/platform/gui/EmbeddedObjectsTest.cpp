// Embedded objects: an embedded file kept in rich text byte for byte, through the rich edit too,
// its verb "Open" handing a copy to the desktop's program, and its notifications.
#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/RichEdit.h"

#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every byte value, a zero among them, and bytes that rich text escapes.
std::string AllBytes() {
    // The string is 583 bytes: a 24-byte opening that only looks like rich text, the 256 byte
    // values 0 to 255 once each, 300 zero bytes and "end". The zeros and the braces and
    // backslashes must all come back unchanged from rich text.
    std::string S = "{\\rtf1 not a document}\r\n";
    for (int I = 0; I < 256; ++I)
        S += static_cast<char>(I);
    return S + std::string(300, '\0') + "end";
}

// Builds one paragraph of three bold runs. The middle run is the single object placeholder
// character, whose format holds a shared copy of the object. A round trip must therefore keep the
// object's position between the texts and the bold formatting around it.
TRtfDocument DocumentWith(const TRtfObject& Object) {
    TRtfDocument D;
    TRtfCharFormat Bold;
    Bold.Bold = true;
    TRtfCharFormat WithObject = Bold;
    WithObject.Object.Object = std::make_shared<const TRtfObject>(Object);
    D.Paragraphs.front().Append(u"before ", Bold);
    D.Paragraphs.front().Append(String(1, RtfObjectChar), WithObject);
    D.Paragraphs.front().Append(u" after", Bold);
    return D;
}

// The objects of a document, in order.
std::vector<TRtfObject> ObjectsOf(const TRtfDocument& D) {
    // Adds one entry per placeholder character whose run carries an object; a placeholder without
    // an object adds nothing.
    std::vector<TRtfObject> Out;
    for (const TRtfParagraph& P : D.Paragraphs)
        for (const TRtfRun& R : P.Runs)
            for (Char C : R.Text)
                if (C == RtfObjectChar && R.Format.Object) Out.push_back(*R.Format.Object.Object);
    return Out;
}

void Executable(const std::string& Path, const std::string& Script) {
    // The stream is a temporary, so the script is flushed and closed before chmod makes it
    // runnable for a PATH lookup.
    std::ofstream(Path) << "#!/bin/sh\n" << Script;
    chmod(Path.c_str(), 0755);
}

// PATH for the scope of a test.
class TPathScope {
public:
    // Saves PATH and restores it in the destructor, so the change ends with the scope that holds
    // the object.
    explicit TPathScope(const std::string& Path) : FOld(std::getenv("PATH")) {
        setenv("PATH", Path.c_str(), 1);
    }
    ~TPathScope() { setenv("PATH", FOld.c_str(), 1); }

private:
    std::string FOld;
};

} // namespace

TEST(EmbeddedObjects, AnEmbeddedFileSurvivesRichTextByteForByte) {
    TTempFolder Folder;
    const std::string Bytes = AllBytes();
    WriteFileBytes(Folder / "data file.bin", TBytes(Bytes.begin(), Bytes.end()));
    auto File = TEmbeddedFile::FromFile(Folder / "data file.bin");
    EXPECT_EQ(File->Name(), u"data file.bin");
    EXPECT_EQ(File->Caption(), u"data file.bin");
    EXPECT_EQ(File->Aspect(), DVASPECT_ICON);

    const TRtfDocument Doc = DocumentWith(StoreObject(*File));
    const AnsiString Rtf = WriteRtf(Doc);
    const TRtfDocument Read = ReadRtf(Rtf);
    EXPECT_EQ(U8(Read.Text()), U8(Doc.Text())) << "the object keeps its one position between the texts";
    EXPECT_TRUE(Read.Paragraphs.front().Runs.front().Format.Bold);
    ASSERT_EQ(ObjectsOf(Read).size(), 1u);
    EXPECT_EQ(ObjectsOf(Read).front(), ObjectsOf(Doc).front());
    auto Back = LoadObject(ObjectsOf(Read).front());
    auto* BackFile = dynamic_cast<TEmbeddedFile*>(Back.get());
    ASSERT_NE(BackFile, nullptr);
    EXPECT_EQ(BackFile->Data(), Bytes);
    EXPECT_EQ(BackFile->Name(), u"data file.bin");
    EXPECT_EQ(WriteRtf(Read), Rtf);

    // Through the rich edit: loaded, edited around, saved and loaded again.
    TRichEdit Edit(nullptr);
    Edit.StreamIn(Rtf, true, false);
    Edit.SetSelStart(0);
    // Inserting at position 0 moves the object along, so the saved text still shows it between
    // "before" and "after", as the UTF-8 bytes of U+FFFC.
    Edit.SetSelText(u"New text, ");
    const TRtfDocument Saved = ReadRtf(Edit.StreamOut(true, false));
    ASSERT_EQ(ObjectsOf(Saved).size(), 1u);
    auto Again = LoadObject(ObjectsOf(Saved).front());
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*Again).Data(), Bytes);
    EXPECT_EQ(U8(Saved.Text()), "New text, before \xef\xbf\xbc after");
}

TEST(EmbeddedObjects, ObjectsOfOtherKindsAreKeptButNotShown) {
    TRtfObject Foreign;
    Foreign.Class = u"Other.Document.1";
    Foreign.Data = std::string("\x01\x02\xff", 3);
    Foreign.Width = 2000;
    Foreign.Height = 1000;
    const TRtfDocument Read = ReadRtf(WriteRtf(DocumentWith(Foreign)));
    ASSERT_EQ(ObjectsOf(Read).size(), 1u);
    EXPECT_EQ(ObjectsOf(Read).front(), Foreign);
    // LoadObject must throw for an unknown class, and the message names the class; ADD_FAILURE
    // catches a call that returns instead.
    try {
        LoadObject(Foreign);
        ADD_FAILURE() << "no error";
    } catch (const EOleError& E) {
        EXPECT_EQ(U8(E.Message()), "No object server for Other.Document.1");
    }
    TRtfObject Broken;
    Broken.Class = u"EmbeddedFile";
    Broken.Data = "EMBEDDEDFILE1\x04\xff\xff\xff\x7f";
    EXPECT_THROW(LoadObject(Broken), EOleError) << "a name longer than the data";

    // A reader's picture of the object is not text, and an object inside an object is passed over.
    const TRtfDocument Other =
        ReadRtf("{\\rtf1 a{\\object\\objemb{\\*\\objclass X}{\\*\\objdata 0aff}"
                "{\\object{\\*\\objclass Y}}{\\result{\\pict 0000}shown\\par}}b\\par}");
    // The nested object Y and the picture add nothing to the text. The result's text "shown"
    // becomes the outer object's caption, and the hex "0aff" becomes the two bytes 0x0a and 0xff.
    EXPECT_EQ(U8(Other.Text()), "a\xef\xbf\xbc"
                                "b");
    ASSERT_EQ(ObjectsOf(Other).size(), 1u);
    EXPECT_EQ(ObjectsOf(Other).front().Class, u"X");
    EXPECT_EQ(ObjectsOf(Other).front().Data, std::string("\x0a\xff", 2));
    EXPECT_EQ(ObjectsOf(Other).front().Caption, u"shown");
}

TEST(EmbeddedObjects, OpenHandsACopyToTheDesktopsProgram) {
    TTempFolder Folder;
    std::filesystem::create_directories(Folder.Sys("opener"));
    // The fake opener copies the file it is given next to itself and writes the path it got into
    // "opened". The test can then check both the name and the bytes of the copy.
    Executable(Folder.Sys("opener/xdg-open"),
               "cp \"$1\" \"$(dirname \"$0\")/copy\" && printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    TEmbeddedFile File(u"notes.txt", AllBytes());
    ASSERT_EQ(File.Verbs().size(), 1u);
    EXPECT_EQ(File.Verbs().front().Name, u"&Open");
    EXPECT_EQ(File.Verbs().front().Number, 0);
    {
        // The opener's folder comes first in PATH only for this block, while DoVerb runs.
        TPathScope Path(Folder.Sys("opener") + ":" + std::getenv("PATH"));
        File.DoVerb(0, 0);
    }
    std::string Opened;
    // The opener runs as a separate program, so the test polls until "opened" is no longer empty;
    // the assignment keeps the last read for the checks below.
    ASSERT_TRUE(WaitUntil([&] { return !(Opened = ReadBytes(Folder.Sys("opener/opened"))).empty(); }, 20000));
    EXPECT_EQ(Opened, U8(File.OpenedCopy()));
    EXPECT_EQ(U8(ExtractFileName(File.OpenedCopy())), "notes.txt");
    EXPECT_EQ(ReadBytes(Folder.Sys("opener/copy")), AllBytes());
    std::filesystem::remove_all(std::filesystem::path(U8(File.OpenedCopy())).parent_path());

    try {
        // The file has one verb, numbered 0, so verb 1 is refused.
        File.DoVerb(1, 0);
        ADD_FAILURE() << "no error";
    } catch (const EOleError& E) {
        EXPECT_EQ(U8(E.Message()), "Invalid Verb");
    }
    // Without the desktop's program.
    std::filesystem::create_directories(Folder.Sys("empty"));
    // With only an empty folder on PATH no opener can be found, so DoVerb throws. This scope lasts
    // to the end of the test.
    TPathScope Path(Folder.Sys("empty"));
    EXPECT_THROW(File.DoVerb(OLEIVERB_OPEN, 0), EOleError);
}

TEST(EmbeddedObjects, SinksHearOfSavesUntilTheyUnadvise) {
    TEmbeddedFile File(u"a.txt", "one");
    std::vector<TObjectAdvice> Heard;
    // One SetData reports a data change and then a save, in that order; once the connection is
    // unadvised, nothing more arrives.
    const int Connection = File.Advise([&](TObjectAdvice A) { Heard.push_back(A); });
    File.SetData("two");
    EXPECT_EQ(Heard, (std::vector<TObjectAdvice>{oaDataChange, oaSave}));
    File.Unadvise(Connection);
    File.SetData("three");
    EXPECT_EQ(Heard.size(), 2u);
    EXPECT_EQ(File.Data(), "three");

    File.SetAspect(DVASPECT_CONTENT);
    EXPECT_EQ(File.Aspect(), DVASPECT_CONTENT);
    // An aspect of 2 is rejected. The content aspect set before it survives StoreObject and
    // LoadObject.
    EXPECT_THROW(File.SetAspect(2), EOleError);
    auto Back = LoadObject(StoreObject(File));
    EXPECT_EQ(Back->Aspect(), DVASPECT_CONTENT);
}

TEST(EmbeddedObjects, ACaptionKeepsItsCharactersOnEveryWriteAndRead) {
    const std::string Data = MORVANE_SOURCE_DIR "/tests/platform/gui/data/";
    struct Case {
        const char* Name;
        std::string Rtf;
        String Caption;
    };
    const Case Cases[] = {
        {"code page escapes (found by fuzzing)", ReadBytes(Data + "object-caption-non-ascii.rtf"),
         u"Größe.txt"},
        {"Unicode with one character to skip",
         "{\\rtf1{\\object\\objemb{\\*\\objclass X}{\\*\\objdata 00}"
         "{\\result Gr\\u246?\\u223?e \\u-3913?}}\\par}",
         u"Größe \uF0B7"},
        {"Unicode with two to skip",
         "{\\rtf1{\\object\\objemb{\\*\\objclass X}{\\*\\objdata 00}"
         "{\\result\\uc2 \\u8364??x}}\\par}",
         u"\u20ACx"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRtfDocument Doc = ReadRtf(C.Rtf);
        ASSERT_EQ(ObjectsOf(Doc).size(), 1u);
        EXPECT_EQ(U8(ObjectsOf(Doc).front().Caption), U8(C.Caption));
        // Written and read again, twice: nothing is lost on the way.
        for (int Round = 0; Round < 2; ++Round) {
            const AnsiString Rtf = WriteRtf(Doc);
            Doc = ReadRtf(Rtf);
            ASSERT_EQ(ObjectsOf(Doc).size(), 1u);
            EXPECT_EQ(U8(ObjectsOf(Doc).front().Caption), U8(C.Caption)) << Rtf;
            EXPECT_EQ(WriteRtf(Doc), Rtf);
        }
    }
}
