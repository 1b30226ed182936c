/*
 * Checks the editor's small parts through their setters, getters and drawing calls: the
 * line-number gutter's text, width, limits, streaming and Assign; the selection, bookmark and
 * highlighter-option objects; the internal image strip and glyph; gradient bands; and the
 * notify-event chain. TChanges replaces an object's OnChange with a counter, so each count check
 * first zeroes Count after any setup that may notify by itself. Drawing is checked on fresh white
 * bitmaps, either by the ink box InkBox reports or by single pixels. Some gutter tests run their
 * rows on one shared gutter, so a row may depend on the rows before it.
 */
#include "editor/EditorParts.h"
#include "editor/MethodChain.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the OnChange calls of an object.
struct TChanges {
    int Count = 0;
    // Assigning OnChange replaces any handler the object had, so one TChanges watches an object at
    // a time; the lambda keeps this, so the counter must outlive every notification the object
    // sends.
    template <class T> explicit TChanges(T& Object) {
        Object.OnChange = [this](TObject*) { ++Count; };
    }
};

} // namespace

TEST(Gutter, FormatsLineNumbersRightAligned) {
    struct Case {
        int Line;
        int Digits;
        bool LeadingZeros;
        int Start; // LineNumberStart
        const char16_t* Shown;
    };
    const Case Cases[] = {
        {7, 4, false, 1, u"   7"},     {7, 4, true, 1, u"0007"},   {1, 4, false, 0, u"   0"},
        {1, 4, true, 0, u"0000"},      {1, 4, false, 10, u"  10"}, {12345, 4, false, 1, u"12345"},
        {12345, 4, true, 1, u"12345"}, {5, 2, false, 1, u" 5"},
    };
    for (const Case& C : Cases) {
        // A fresh gutter per row keeps one row's settings from reaching the next.
        TCodeGutter G;
        G.SetDigitCount(C.Digits);
        G.SetLeadingZeros(C.LeadingZeros);
        G.SetLineNumberStart(C.Start);
        EXPECT_EQ(G.FormatLineNumber(C.Line), String(C.Shown)) << C.Line << " start " << C.Start;
    }
}

TEST(Gutter, WidthAndDigitsInEffect) {
    TCodeGutter G;
    // With line numbers off, a default gutter reports 30 for this character width; with them on,
    // the expected width is written as a sum in which only the 8 * 4 term, character width times
    // four digits, depends on the argument, 52 in all.
    EXPECT_EQ(G.RealGutterWidth(8), 30);
    G.SetShowLineNumbers(true);
    EXPECT_EQ(G.RealGutterWidth(8), 16 + 2 + 8 * 4 + 2);
    G.SetVisible(false);
    // Hiding makes both the computed width and Width() read 0, while the width that was set
    // survives, as the streaming test shows.
    EXPECT_EQ(G.RealGutterWidth(8), 0);
    EXPECT_EQ(G.Width(), 0);
    G.SetVisible(true);

    TChanges Changes(G);
    G.SetAutoSize(true);
    // SetAutoSize may notify by itself, so the counter is zeroed after it; each row zeroes it
    // again.
    Changes.Count = 0;
    struct Case {
        int Lines;
        int Digits;
        int Notified;
    };
    // Rows share the gutter: 12345 lines need 5 digits and notify once; asking again for 12345
    // changes nothing and stays silent; 99 lines give 4 digits, not 2; 9999999 lines need 7.
    const Case Cases[] = {{12345, 5, 1}, {12345, 5, 0}, {99, 4, 1}, {9999999, 7, 1}};
    for (const Case& C : Cases) {
        Changes.Count = 0;
        G.AutoSizeDigitCount(C.Lines);
        EXPECT_EQ(G.AutoSizeDigitCountValue(), C.Digits) << C.Lines;
        EXPECT_EQ(Changes.Count, C.Notified) << C.Lines;
    }
    // The digit count in effect, now 7, feeds the width: 16 + 2 + 56 + 2 = 76.
    EXPECT_EQ(G.RealGutterWidth(8), 16 + 2 + 8 * 7 + 2);
    // Without auto-size the digit count in effect goes back, silently.
    G.SetAutoSize(false);
    Changes.Count = 0;
    G.AutoSizeDigitCount(12345);
    EXPECT_EQ(G.AutoSizeDigitCountValue(), 4);
    EXPECT_EQ(Changes.Count, 0);
}

TEST(Gutter, AHiddenGutterKeepsItsWidthInAFormDefinition) {
    TComponent Root(nullptr);
    TCodeGutter Written;
    // The width is set while visible and then hidden, so the stored width is 40 while Width()
    // reads 0; the round trip must carry the stored one.
    Written.SetWidth(40);
    Written.SetVisible(false);
    TBytesStream Out;
    {
        TWriter Writer(&Out);
        Writer.SetRoot(&Root);
        Writer.WriteProperties(&Written);
    }
    Out.SetPosition(0);
    TCodeGutter Read;
    {
        TReader Reader(&Out);
        Reader.SetRoot(&Root);
        Reader.ReadProperties(&Read);
    }
    EXPECT_FALSE(Read.Visible());
    EXPECT_EQ(Read.Width(), 0) << "a hidden gutter takes no room";
    Read.SetVisible(true);
    EXPECT_EQ(Read.Width(), 40) << "shown again, it has the width it was given";
}

TEST(Gutter, SettersLimitAndNotifyOnlyOnChange) {
    TCodeGutter G;
    TChanges Changes(G);
    struct Case {
        const char* What;
        std::function<void()> Set;
        std::function<int()> Read;
        int Stored;
        int Notified;
    };
    // Rows run in order on one gutter: DigitCount 20 is held to 12, 1 is raised to 2, and a second
    // 2 is no change, so it stays silent. GradientSteps has a floor of 2; a negative
    // LineNumberStart, LeftOffset or Width becomes 0, and the ZeroStart row sets nothing but reads
    // the flag that the start of 0 turned on. Setting Color to clBtnFace is expected to be no
    // change, and a font size change reaches the gutter's OnChange.
    const Case Cases[] = {
        {"DigitCount 20", [&] { G.SetDigitCount(20); }, [&] { return G.DigitCount(); }, 12, 1},
        {"DigitCount 1", [&] { G.SetDigitCount(1); }, [&] { return G.DigitCount(); }, 2, 1},
        {"DigitCount 2 again", [&] { G.SetDigitCount(2); }, [&] { return G.DigitCount(); }, 2, 0},
        {"GradientSteps 1", [&] { G.SetGradientSteps(1); }, [&] { return G.GradientSteps(); }, 2, 1},
        {"LineNumberStart -3", [&] { G.SetLineNumberStart(-3); }, [&] { return G.LineNumberStart(); }, 0, 1},
        {"ZeroStart follows", [] {}, [&] { return int(G.ZeroStart()); }, 1, 0},
        {"LeftOffset -5", [&] { G.SetLeftOffset(-5); }, [&] { return G.LeftOffset(); }, 0, 1},
        {"Width -1", [&] { G.SetWidth(-1); }, [&] { return G.Width(); }, 0, 1},
        {"Width 0 again", [&] { G.SetWidth(0); }, [&] { return G.Width(); }, 0, 0},
        {"Color unchanged", [&] { G.SetColor(clBtnFace); }, [&] { return G.Color(); }, clBtnFace, 0},
        {"BorderStyle unchanged", [&] { G.SetBorderStyle(gbsMiddle); }, [&] { return int(G.BorderStyle()); },
         gbsMiddle, 1},
        {"Font size", [&] { G.Font()->SetSize(12); }, [&] { return G.Font()->Size(); }, 12, 1},
    };
    for (const Case& C : Cases) {
        // Zeroed per row so each row counts only its own notifications.
        Changes.Count = 0;
        C.Set();
        EXPECT_EQ(C.Read(), C.Stored) << C.What;
        EXPECT_EQ(Changes.Count, C.Notified) << C.What;
    }
}

TEST(Gutter, AssignCopiesSettingsButTheCursorWithOneNotification) {
    TCodeGutter A, B;
    A.SetShowLineNumbers(true);
    A.SetDigitCount(6);
    A.SetGradient(true);
    // A negative cursor is set on the source only to show that Assign leaves the target's cursor
    // at 0.
    A.SetCursor(-2);
    A.Font()->SetName(u"Arial");
    TChanges Changes(B);
    B.Assign(&A);
    // Several settings differ, yet Assign is expected to notify once in all.
    EXPECT_EQ(Changes.Count, 1);
    EXPECT_TRUE(B.ShowLineNumbers());
    EXPECT_EQ(B.DigitCount(), 6);
    EXPECT_TRUE(B.Gradient());
    EXPECT_EQ(B.Font()->Name(), u"Arial");
    EXPECT_EQ(B.Cursor(), 0);
    // A null source is refused with EConvertError rather than ignored.
    EXPECT_THROW(B.Assign(nullptr), EConvertError);
}

TEST(EditorParts, SmallObjectsNotifyOnChange) {
    TCodeSelectedColor S;
    TChanges SC(S);
    S.SetBackground(clHighlight);
    S.SetForeground(clRed);
    // Two setters, one notification: setting the background to clHighlight is expected to be no
    // change.
    EXPECT_EQ(SC.Count, 1);
    TCodeSelectedColor S2;
    S2.Assign(&S);
    EXPECT_EQ(S2.Foreground(), clRed);

    TCodeBookMarkOpt B;
    TChanges BC(B);
    B.SetLeftMargin(2);
    B.SetXoffset(20);
    B.SetEnableKeys(false);
    B.SetGlyphsVisible(false);
    // These four setters are expected to give two notifications in all.
    EXPECT_EQ(BC.Count, 2);
    TCodeBookMarkOpt B2;
    TChanges B2C(B2);
    B2.Assign(&B);
    // As with the gutter, Assign notifies once however many values it copies.
    EXPECT_EQ(B2C.Count, 1);
    EXPECT_EQ(B2.Xoffset(), 20);
    EXPECT_FALSE(B2.EnableKeys());

    TCodeEditHighlighterOptions O, O2;
    O.SetTitle(u"Sketch");
    O.SetAutoDetectLineLimit(7);
    O.SetVisible(true);
    O2.Assign(&O);
    EXPECT_EQ(O2.Title(), u"Sketch");
    // The line limit reads back unsigned, hence 7u.
    EXPECT_EQ(O2.AutoDetectLineLimit(), 7u);
    EXPECT_TRUE(O2.Visible());
}

TEST(EditorParts, InternalImagesShareOneStripAndDrawInTheLine) {
    // SharedCount is read first and compared relatively, since strips loaded elsewhere may still
    // be counted.
    const int Before = TCodeInternalImage::SharedCount();
    {
        TCodeInternalImage A(u"CodeEditInternalImages", 10);
        TCodeInternalImage B(u"codeeditinternalimages", 10);
        // Names that differ only in case share one image strip, and the shared count rises by one
        // for both.
        EXPECT_EQ(A.Images(), B.Images());
        EXPECT_EQ(TCodeInternalImage::SharedCount(), Before + 1);
        EXPECT_EQ(A.Width(), 11);
        EXPECT_EQ(A.Height(), 14);
        TTempFolder Dir;
        // Ten cells of 11 by 14, side by side, fill a 110 by 14 bitmap, which is written as a PNG
        // into the temporary folder so the strip can be looked at.
        auto All = NewCanvasBitmap(10 * 11, 14, clWhite);
        for (int N = 0; N < 10; ++N)
            A.Draw(All->Canvas(), N, N * 11, 0, 14);
        GrabToPng(All.get(), Dir, "bookmark-images.png");

        // A taller line centres the image; a lower one shows its middle rows.
        struct Case {
            int LineHeight;
            int Top, Bottom; // rows the image covers
        };
        // With the 14-row image, a 20-row line gives an offset of (20 - 14) / 2 = 3, so rows 3 to
        // 17; a 14-row line fills rows 0 to 14; a 10-row line clips to rows 0 to 10. Each box
        // starts at x 5 and is 11 wide.
        for (const Case& C : {Case{20, 3, 17}, Case{14, 0, 14}, Case{10, 0, 10}}) {
            auto Bm = NewCanvasBitmap(30, 30, clWhite);
            A.Draw(Bm->Canvas(), 3, 5, 0, C.LineHeight);
            const TRect Box = InkBox(Bm->Canvas(), Rect(0, 0, 30, 30));
            EXPECT_EQ(Box, Rect(5, C.Top, 16, C.Bottom)) << C.LineHeight;
        }
        auto Bm = NewCanvasBitmap(30, 20, clWhite);
        A.Draw(Bm->Canvas(), 10, 0, 0, 14);
        // Indexes 10 and -1 lie outside the strip's ten cells; both calls must leave the bitmap
        // untouched.
        A.Draw(Bm->Canvas(), -1, 0, 0, 14);
        EXPECT_TRUE(InkBox(Bm->Canvas(), Rect(0, 0, 30, 20)).IsEmpty())
            << "numbers outside 0..9 draw nothing";
        // Transparent drawing leaves the strip's background colour out.
        A.DrawTransparent(Bm->Canvas(), 1, 0, 0, 14, clBtnFace);
        ExpectPixels(Bm->Canvas(), {{0, 0, clWhite}, {1, 1, clNavy}, {5, 11, clWhite}, {5, 10, clNavy}});
    }
    // Leaving the block destroys both images and releases the shared strip, so the count returns
    // to its start.
    EXPECT_EQ(TCodeInternalImage::SharedCount(), Before);
    // An unknown picture name makes the constructor throw EInvalidOperation.
    EXPECT_THROW(TCodeInternalImage(u"NoSuchPicture", 1), EInvalidOperation);
}

TEST(EditorParts, GlyphPrefersTheUserPictureAndLeavesItsMaskOut) {
    // The glyph starts from an internal picture with lime as its mask colour.
    TCodeGlyph G(u"CodeEditWrapped", clLime);
    TChanges Changes(G);
    EXPECT_EQ(G.Width(), 11);
    auto Bm = NewCanvasBitmap(20, 20, clWhite);
    G.Draw(Bm->Canvas(), 0, 0, 14);
    ExpectPixels(Bm->Canvas(), {{0, 0, clWhite}, {8, 2, clNavy}}, "internal glyph, lime left out");

    TBitmap User(4, 4);
    User.Canvas()->Brush()->SetColor(clRed);
    User.Canvas()->FillRect(Rect(0, 0, 4, 4));
    G.SetGlyph(&User);
    // At least one notification is expected, since replacing the picture may notify more than
    // once.
    EXPECT_GE(Changes.Count, 1);
    EXPECT_EQ(G.Width(), 4);
    // The whole user picture is red, so with red as the mask colour nothing is drawn.
    G.SetMaskColor(clRed);
    auto Bm2 = NewCanvasBitmap(20, 20, clWhite);
    G.Draw(Bm2->Canvas(), 0, 0, 4);
    EXPECT_TRUE(InkBox(Bm2->Canvas(), Rect(0, 0, 20, 20)).IsEmpty());

    TCodeGlyph Copy;
    Copy.Assign(&G);
    EXPECT_EQ(Copy.Width(), 4);
    // Assign gives the copy a picture object of its own rather than the source's pointer, and the
    // copy keeps an internal picture too.
    EXPECT_NE(Copy.Glyph(), G.Glyph()) << "each glyph owns its pictures";
    EXPECT_NE(Copy.InternalGlyph(), nullptr);
}

TEST(EditorParts, GradientBands) {
    struct Case {
        int Steps;
        bool Horizontal;
        std::vector<TPixelCheck> Checks;
    };
    // Worked values for the 10 by 10 rectangle: two horizontal steps make columns 0 to 4 black and
    // 5 to 9 red; four vertical steps give red values 0, 85, 170 and 255 from top to bottom, 255 /
    // 3 apart; one step is raised to two bands.
    const Case Cases[] = {
        {2, true, {{0, 0, clBlack}, {4, 3, clBlack}, {5, 0, clRed}, {9, 3, clRed}}},
        {4,
         false,
         {{0, 0, RGB(0, 0, 0)}, {0, 3, RGB(85, 0, 0)}, {9, 5, RGB(170, 0, 0)}, {0, 9, RGB(255, 0, 0)}}},
        {1, true, {{0, 0, clBlack}, {9, 0, clRed}}}, // at least two bands
    };
    for (const Case& C : Cases) {
        auto Bm = NewCanvasBitmap(12, 12, clWhite);
        DrawGradientBands(Bm->Canvas(), clBlack, clRed, C.Steps, Rect(0, 0, 10, 10), C.Horizontal);
        for (const TPixelCheck& P : C.Checks)
            ExpectPixels(Bm->Canvas(), {P}, "steps " + std::to_string(C.Steps));
        // Column 10 and row 10 lie just outside the rectangle and must stay white.
        ExpectPixels(Bm->Canvas(), {{10, 0, clWhite}, {0, 10, clWhite}});
    }
}

namespace {

// A chain target that logs its name on each call and then throws when Fail is set.
struct TListener : TObject {
    std::vector<std::string>* Log;
    std::string Name;
    bool Fail = false;
    TListener(std::vector<std::string>* ALog, std::string AName, bool AFail = false)
        : Log(ALog), Name(std::move(AName)), Fail(AFail) {}
    void Changed(TObject*) {
        Log->push_back(Name);
        if (Fail) throw Exception(u"failed");
    }
};

} // namespace

TEST(MethodChain, FiresInOrderAndHandlesFailingEntries) {
    enum Handling { NoHandler, GoOn, Stop, Throws };
    struct Case {
        Handling How;
        std::vector<std::string> Called;
        const char16_t* Raised; // nullptr: nothing reaches the caller
    };
    // Only the first listener throws. Without a handler its exception reaches the caller and the
    // second is skipped; a handler that sets DoContinue lets the second run and swallows the
    // error; one that leaves it false stops the chain quietly; a handler that throws is reported
    // with the chain's own fixed message.
    const Case Cases[] = {
        {NoHandler, {"first"}, u"failed"},
        {GoOn, {"first", "second"}, nullptr},
        {Stop, {"first"}, nullptr},
        {Throws,
         {"first"},
         u"TCodeNotifyEventChain.DoHandleException : MUST NOT occur any kind of exception in "
         u"ExceptionHandler"},
    };
    for (const Case& C : Cases) {
        std::vector<std::string> Log;
        TListener First(&Log, "first", true), Second(&Log, "second");
        TObject Sender;
        TCodeNotifyEventChain Chain(&Sender);
        Chain.Add(TCodeNotifyMethod(&First, &TListener::Changed));
        Chain.Add(TCodeNotifyMethod(&Second, &TListener::Changed));
        TObject* HandlerSender = nullptr;
        if (C.How != NoHandler)
            Chain.ExceptionHandler = [&](TObject* S, Exception&, bool& DoContinue) {
                HandlerSender = S;
                if (C.How == Throws) throw Exception(u"again");
                DoContinue = C.How == GoOn;
            };
        String Raised;
        try {
            Chain.Fire();
        } catch (const Exception& E) {
            Raised = E.Message();
        }
        EXPECT_EQ(Log, C.Called) << int(C.How);
        // An empty message stands for no exception reaching the caller.
        EXPECT_EQ(Raised, String(C.Raised ? C.Raised : u"")) << int(C.How);
        if (C.How != NoHandler) {
            EXPECT_EQ(HandlerSender, &Sender);
        }
    }
}

TEST(MethodChain, AnEntryRemovedWhileTheChainFiresSkipsNoOther) {
    // Each handler, when called, removes the entries its row names; every entry still in the
    // chain is called once.
    const struct {
        std::vector<int> RemovedBy[3];
        std::vector<std::string> Called;
    } Cases[] = {
        {{{0}, {}, {}}, {"0", "1", "2"}}, {{{}, {1}, {}}, {"0", "1", "2"}}, {{{1}, {}, {}}, {"0", "2"}},
        {{{0, 1}, {}, {}}, {"0", "2"}},   {{{}, {0}, {}}, {"0", "1", "2"}}, {{{}, {2}, {}}, {"0", "1"}},
    };
    // Worked rows: handler 0 removing 1 means 1 is never called, giving 0 and 2; handler 1
    // removing 0, which has already run, changes nothing; a handler removing itself still lets the
    // ones after it run; handler 1 removing 2 leaves 0 and 1.
    for (const auto& C : Cases) {
        std::vector<std::string> Log;
        TCodeNotifyEventChain Chain;
        struct TRemover {
            std::vector<std::string>* Log;
            std::string Name;
            std::vector<TCodeNotifyMethod> Removes;
            TCodeNotifyEventChain* Chain;
            void Changed(TObject*) {
                Log->push_back(Name);
                for (const TCodeNotifyMethod& M : Removes)
                    Chain->Remove(M);
            }
        };
        // Each remover writes to the shared log and removes from this chain; its Removes list is
        // filled after Add, before the chain is fired.
        TRemover R[3] = {{&Log, "0", {}, &Chain}, {&Log, "1", {}, &Chain}, {&Log, "2", {}, &Chain}};
        for (int I = 0; I < 3; ++I) {
            Chain.Add(TCodeNotifyMethod(&R[I], &TRemover::Changed));
            for (int Target : C.RemovedBy[I])
                R[I].Removes.push_back(TCodeNotifyMethod(&R[Target], &TRemover::Changed));
        }
        Chain.Fire();
        EXPECT_EQ(Log, C.Called);
    }
}

TEST(MethodChain, RemoveTakesEveryEqualEntryAndUnassignedIsRefused) {
    std::vector<std::string> Log;
    TListener A(&Log, "a"), B(&Log, "b");
    TCodeNotifyEventChain Chain;
    Chain.Add(TCodeNotifyMethod(&A, &TListener::Changed));
    Chain.Add(TCodeNotifyMethod(&B, &TListener::Changed));
    Chain.Add(TCodeNotifyMethod(&A, &TListener::Changed));
    // Both entries equal to A's method go, so only b is left to log.
    Chain.Remove(TCodeNotifyMethod(&A, &TListener::Changed));
    Chain.Fire();
    EXPECT_EQ(Log, std::vector<std::string>{"b"});
    try {
        // A default-constructed method is refused with ECodeMethodChain; FAIL runs only if nothing
        // is thrown.
        Chain.Add(TCodeNotifyMethod());
        FAIL();
    } catch (const ECodeMethodChain& E) {
        EXPECT_EQ(E.Message(), u"TCodeNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
    }
    try {
        Chain.Remove(TCodeNotifyMethod());
        FAIL();
    } catch (const ECodeMethodChain& E) {
        EXPECT_EQ(E.Message(), u"TCodeNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
    }
}
