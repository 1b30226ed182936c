#include "editor/CodeEditTextHelpers.h"
#include "editor/EditSearch.h"
#include "editor/EditSearchScan.h"
#include "editor/EditStringList.h"
#include "platform/base/Encoding.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::vector<int> Hits(TCodeEditSearch& S, const String& Line) {
    std::vector<int> R;
    const int N = S.FindAll(Line);
    for (int I = 0; I < N; ++I)
        R.push_back(S.ResultPosition(I));
    return R;
}

TCodeSearchOptions OptionsOf(bool MatchCase, bool Whole) {
    TCodeSearchOptions O;
    if (MatchCase) O.Include(ssoMatchCase);
    if (Whole) O.Include(ssoWholeWord);
    return O;
}

// ---- grep as the outside peer ----

// The start offsets that `LC_ALL=C grep -ob<Flags>F` reports for Pattern in the file at Path.
std::vector<long> GrepOffsets(const TTempFolder& Dir, const std::string& Flags, const std::string& Pattern,
                              const std::string& Path) {
    const std::string PatternFile = Dir.Sys("pattern.txt");
    WriteBytes(PatternFile, Pattern + "\n");
    const std::string Command = "LC_ALL=C grep -ob" + Flags + "F -f '" + PatternFile + "' '" + Path + "'";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) throw std::runtime_error("cannot run grep");
    std::vector<long> Offsets;
    std::string Line;
    for (int C; (C = fgetc(Pipe)) != EOF;) {
        if (C != '\n') {
            Line += char(C);
            continue;
        }
        Offsets.push_back(std::stol(Line.substr(0, Line.find(':'))));
        Line.clear();
    }
    const int Status = pclose(Pipe);
    // 0: found, 1: nothing found; anything else is grep failing.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) > 1) throw std::runtime_error("grep failed: " + Command);
    return Offsets;
}

// The same offsets from the engine, one line at a time as the editor searches.
std::vector<long> EngineOffsets(TCodeEditSearch& S, const std::string& Corpus) {
    std::vector<long> Offsets;
    size_t LineStart = 0;
    while (LineStart <= Corpus.size()) {
        size_t End = Corpus.find('\n', LineStart);
        if (End == std::string::npos) End = Corpus.size();
        const std::string Line = Corpus.substr(LineStart, End - LineStart);
        if (Line.size() >= size_t(Length(S.Pattern())))
            for (int Position : Hits(S, String(Line.begin(), Line.end())))
                Offsets.push_back(long(LineStart) + Position - 1);
        LineStart = End + 1;
    }
    return Offsets;
}

bool IsAscii(const std::string& Bytes) {
    return std::all_of(Bytes.begin(), Bytes.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

// The ASCII sources of the Arduino examples, one after the other.
std::string ArduinoCorpus() {
    std::vector<std::filesystem::path> Files;
    auto Options = std::filesystem::directory_options::follow_directory_symlink;
    for (const auto& E :
         std::filesystem::recursive_directory_iterator("/usr/share/arduino/examples", Options)) {
        const std::string Ext = E.path().extension();
        if (E.is_regular_file() && (Ext == ".ino" || Ext == ".h" || Ext == ".txt")) Files.push_back(E.path());
    }
    std::sort(Files.begin(), Files.end());
    std::string Corpus;
    for (const auto& F : Files)
        if (std::string Bytes = ReadBytes(F); IsAscii(Bytes)) Corpus += Bytes;
    return Corpus;
}

} // namespace

TEST(EditSearch, FindsEveryMatchWithoutOverlap) {
    struct Case {
        String Pattern;
        String Line;
        bool MatchCase;
        bool Whole;
        std::vector<int> Expected;
    };
    // clang-format off
    const Case Cases[] = {
        {u"ab", u"abab", true, false, {1, 3}},
        {u"aa", u"aaaa", true, false, {1, 3}},
        {u"aa", u"aaa", true, false, {1}},
        {u"aba", u"abababa", true, false, {1, 5}},
        {u"abcab", u"xabcabcabx", true, false, {2}},
        {u"x", u"xyx", true, false, {1, 3}},
        {u"abc", u"abc", true, false, {1}},
        {u"abcd", u"abc", true, false, {}},
        {u"foo", u"foo_bar foo", true, true, {9}},
        {u"foo", u"(foo)", true, true, {2}},
        {u"foo", u"foofoo foo", true, true, {8}},
        {u"aa", u"aaa aa", true, true, {5}},
        {u"a b", u"xa b a b", true, true, {6}},
        // é belongs to words, while §, ° and ´ end them; DEL belongs to words.
        {u"foo", u"\u00E9foo \u00A7foo\u00B0 \u00B4foo", true, true, {7, 13}},
        {u"foo", u"\u007Ffoo", true, true, {}},
        {u"ABC", u"xabcABC", false, false, {2, 5}},
        {u"abc", u"xabcABC", true, false, {2}},
        {u"\u00C4RGER", u"\u00E4rger \u00C4RGER", false, false, {1, 7}},
        {u"Foo", u"FOO_ foo", false, true, {6}},
    };
    // clang-format on
    for (const auto& C : Cases) {
        TCodeEditSearch S(nullptr);
        S.SetOptions(OptionsOf(C.MatchCase, C.Whole));
        S.SetPattern(C.Pattern);
        EXPECT_EQ(Hits(S, C.Line), C.Expected) << U8(C.Pattern) << " in " << U8(C.Line);
        EXPECT_EQ(S.Pattern(), C.Pattern);
        EXPECT_EQ(S.Count(), int(C.Expected.size()));
        EXPECT_EQ(S.ResultLength(0), Length(C.Pattern));
    }
}

TEST(EditSearch, ResultsAndCountsFollowTheCalls) {
    TCodeEditSearch S(nullptr);
    EXPECT_FALSE(S.CaseSensitive());
    EXPECT_FALSE(S.Whole());
    S.SetPattern(u"ab");
    EXPECT_EQ(S.FindAll(u"ab ab"), 2);
    EXPECT_EQ(S.ResultPosition(5), 0);
    EXPECT_EQ(S.ResultPosition(-1), 0);
    EXPECT_EQ(S.FindAll(u"xab"), 1);
    EXPECT_EQ(S.ResultCount(), 1);
    EXPECT_EQ(S.Count(), 3); // counted since the pattern was set
    S.SetPattern(u"ab");
    EXPECT_EQ(S.Count(), 0);

    EXPECT_EQ(S.FindAll(String(u"ab ab")), 2); // the line is gone once the search ends
    EXPECT_EQ(S.Next(), 0);
    EXPECT_TRUE(S.Finished());

    EXPECT_EQ(S.FindFirst(u"abxab"), 1);
    EXPECT_EQ(S.Next(), 4);
    EXPECT_EQ(S.Next(), 0);
    EXPECT_EQ(S.FindFirst(u"a"), 0); // shorter than the pattern
    EXPECT_EQ(S.Next(), 0);
    EXPECT_TRUE(S.Finished());

    EXPECT_EQ(S.Replace(u"ab", u"xyz"), u"xyz");

    S.FindAll(u"ab ab ab ab");
    S.FixResults(4, -2); // the line grew by 2 after position 4
    EXPECT_EQ(S.ResultPosition(0), 1);
    EXPECT_EQ(S.ResultPosition(1), 4);
    EXPECT_EQ(S.ResultPosition(2), 9);
    EXPECT_EQ(S.ResultPosition(3), 12);
}

TEST(EditSearch, AnEmptyPatternRaisesAndKeepsTheResults) {
    TCodeEditSearch S(nullptr);
    EXPECT_EQ(U8(ThrownMessage<ECodeError>([&] { S.FindAll(u"abc"); })), "Pattern is empty");
    S.SetPattern(u"b");
    EXPECT_EQ(S.FindAll(u"abcb"), 2);
    S.SetPattern(u"");
    EXPECT_EQ(U8(ThrownMessage<ECodeError>([&] { S.FindAll(u"abc"); })), "Pattern is empty");
    EXPECT_EQ(S.ResultCount(), 2);
    EXPECT_EQ(S.ResultPosition(1), 4);
}

TEST(EditSearch, CaseSettingTakesThePatternAsLastGiven) {
    TCodeEditSearch S(nullptr);
    S.SetPattern(u"ABC");
    EXPECT_EQ(Hits(S, u"abc ABC"), (std::vector<int>{1, 5}));
    S.SetPattern(u"abc"); // the same when case is ignored, but not once case counts
    S.SetCaseSensitive(true);
    EXPECT_EQ(S.Pattern(), u"abc");
    EXPECT_EQ(Hits(S, u"abc ABC"), (std::vector<int>{1}));
    S.SetOptions(OptionsOf(false, true));
    EXPECT_FALSE(S.CaseSensitive());
    EXPECT_TRUE(S.Whole());
    EXPECT_EQ(Hits(S, u"abc ABCd ABC"), (std::vector<int>{1, 10}));
}

TEST(EditSearch, TheEngineIsAComponentWithClassInformation) {
    TComponent Owner(nullptr);
    auto* S = new TCodeEditSearch(&Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
    EXPECT_TRUE(S->InheritsFrom(TCodeEditSearchCustom::StaticClass()));
    TCodeEditSearchCustom* Engine = S;
    Engine->SetPattern(u"x");
    EXPECT_EQ(Engine->FindAll(u"xax"), 2);
    EXPECT_EQ(Engine->ResultPosition(1), 3);
}

// The hits equal grep's on the ASCII Arduino examples: every occurrence, without overlap, at
// grep's byte offset + 1 within its line.
TEST(EditSearch, HitsEqualGrepOnTheArduinoExamples) {
    const std::string Corpus = ArduinoCorpus();
    ASSERT_GT(Corpus.size(), 10000u) << "the arduino package is not installed";
    // DEL is a word character here but not for grep; the corpus holds none, so the word rules agree.
    ASSERT_EQ(Corpus.find('\x7F'), std::string::npos);
    TTempFolder Dir;
    const std::string CorpusFile = Dir.Sys("corpus.txt");
    WriteBytes(CorpusFile, Corpus);
    const std::vector<std::string> Patterns = {
        "void", "Serial",  "Serial.print", "i",     "e",    ";",           "  ",         "    ",
        "LED",  "led",     "delay(",       "==",    "//",   "/*",          "the",        "pin",
        "int",  "0",       "00",           "{",     "}",    "HIGH",        "analogRead", "xyzzy",
        "ee",   "ll",      "the the",      " (",    "if (", "()",          "\t",         "ArduinoISP",
        "a",    "the pin", "1000",         "value", "(",    "sensorValue",
    };
    struct Mode {
        const char* Flags;
        bool MatchCase;
        bool Whole;
    };
    const Mode Modes[] = {{"", true, false}, {"i", false, false}, {"w", true, true}, {"wi", false, true}};
    for (const Mode& M : Modes)
        for (const std::string& Pattern : Patterns) {
            TCodeEditSearch S(nullptr);
            S.SetOptions(OptionsOf(M.MatchCase, M.Whole));
            S.SetPattern(String(Pattern.begin(), Pattern.end()));
            EXPECT_EQ(EngineOffsets(S, Corpus), GrepOffsets(Dir, M.Flags, Pattern, CorpusFile))
                << "grep -ob" << M.Flags << "F '" << Pattern << "'";
        }
}

// Where the word rule differs from grep -w by design: DEL and letters beyond ASCII belong to
// words here, while grep in the C locale counts them (their bytes) as non-word characters.
// The section, degree and acute-accent signs end words in both.
TEST(EditSearch, WholeWordsDifferFromGrepOnlyWhereTheWordRuleSaysSo) {
    struct Case {
        std::string Line; // UTF-8
        bool FoundHere;
        bool FoundByGrep;
    };
    const Case Cases[] = {
        {"\x7F"
         "foo",
         false, true},
        {"\xC3\xA9"
         "foo",
         false, true},                // é
        {"foo\xC2\xB5", false, true}, // µ
        {"\xC2\xA7"
         "foo",
         true, true},                // §
        {"foo\xC2\xB0", true, true}, // °
        {"\xC2\xB4"
         "foo",
         true, true}, // ´
        {"foo_", false, false},
        {"(foo)", true, true},
    };
    TTempFolder Dir;
    for (const auto& C : Cases) {
        TCodeEditSearch S(nullptr);
        S.SetOptions(OptionsOf(true, true));
        S.SetPattern(u"foo");
        EXPECT_EQ(S.FindAll(Utf8ToString(C.Line)) > 0, C.FoundHere) << C.Line;
        WriteBytes(Dir.Sys("line.txt"), C.Line + "\n");
        EXPECT_EQ(!GrepOffsets(Dir, "w", "foo", Dir.Sys("line.txt")).empty(), C.FoundByGrep) << C.Line;
    }
}

// Every start and length of a line around the pattern, so that matches fall on every place of
// the engine's blocks of units and at the very end of lines that end where their memory does (a
// page that cannot be read follows them): the hits are those a plain scan finds.
TEST(EditSearch, MatchesAnywhereInLinesThatEndAtTheirMemory) {
    const long Page = sysconf(_SC_PAGESIZE);
    void* Memory =
        mmap(nullptr, size_t(2 * Page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Memory, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(Memory) + Page, size_t(Page), PROT_NONE), 0);
    Char* const PageEnd = reinterpret_cast<Char*>(static_cast<char*>(Memory) + Page);

    const struct {
        const char16_t* Pattern;
        const char16_t* Filler; // one unit repeated around the matches
        bool Whole;
    } Cases[] = {
        {u"ab", u"x", false},  {u"abca", u"a", false}, {u"a", u"b", false},
        {u"aaa", u"a", false}, {u"ab_c", u" ", true},  {u"ab", u"a", true},
    };
    for (const auto& C : Cases) {
        const String Pat = C.Pattern;
        TCodeEditSearch S(nullptr);
        S.SetOptions(OptionsOf(true, C.Whole));
        S.SetPattern(Pat);
        for (size_t Len = 1; Len <= 40; ++Len)
            for (size_t At = 0; At + Pat.size() <= Len; At += 3) {
                String Line(Len, C.Filler[0]);
                Line.replace(At, Pat.size(), Pat);
                if (Len >= 2 * Pat.size() + 1) Line.replace(Len - Pat.size(), Pat.size(), Pat);
                // The plain scan: leftmost matches, no overlap, words bounded by anything but letters,
                // digits and '_'.
                std::vector<int> Expected;
                auto InWord = [](Char Ch) {
                    return Ch == u'_' || (Ch >= u'0' && Ch <= u'9') ||
                           ((Ch | 32) >= u'a' && (Ch | 32) <= u'z');
                };
                for (size_t I = 0; I + Pat.size() <= Len;) {
                    const bool Match =
                        Line.compare(I, Pat.size(), Pat) == 0 &&
                        (!C.Whole || ((I == 0 || !InWord(Line[I - 1])) &&
                                      (I + Pat.size() == Len || !InWord(Line[I + Pat.size()]))));
                    if (Match) {
                        Expected.push_back(int(I) + 1);
                        I += Pat.size();
                    } else {
                        ++I;
                    }
                }
                Char* const Start = PageEnd - Len;
                std::memcpy(Start, Line.data(), Len * sizeof(Char));
                const int N = S.FindAll(std::u16string_view(Start, Len));
                std::vector<int> Found;
                for (int I = 0; I < N; ++I)
                    Found.push_back(S.ResultPosition(I));
                ASSERT_EQ(Found, Expected) << U8(Line) << " / " << U8(Pat);
            }
    }
    munmap(Memory, size_t(2 * Page));
}

namespace {

// A readable page between two that cannot be read: a line put at either end of it shows a scan
// that reads before the line's start or past its end.
class TGuardedPage {
public:
    TGuardedPage() : FPage(size_t(sysconf(_SC_PAGESIZE))) {
        FMemory = static_cast<char*>(
            mmap(nullptr, 3 * FPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (FMemory == MAP_FAILED || mprotect(FMemory, FPage, PROT_NONE) != 0 ||
            mprotect(FMemory + 2 * FPage, FPage, PROT_NONE) != 0)
            throw std::runtime_error("cannot map guarded pages");
    }
    ~TGuardedPage() { munmap(FMemory, 3 * FPage); }
    TGuardedPage(const TGuardedPage&) = delete;
    TGuardedPage& operator=(const TGuardedPage&) = delete;

    std::u16string_view Put(const String& Line, bool AtEnd) {
        Char* Start = reinterpret_cast<Char*>(FMemory + FPage);
        if (AtEnd) Start = reinterpret_cast<Char*>(FMemory + 2 * FPage) - Line.size();
        std::memcpy(Start, Line.data(), Line.size() * sizeof(Char));
        return {Start, Line.size()};
    }

private:
    size_t FPage;
    char* FMemory = nullptr;
};

// Leftmost matches without overlap, 1-based, compared unit by unit. Words are bounded by
// anything but letters, digits, '_' and units beyond ASCII (the fixtures hold no DEL and none
// of the signs beyond ASCII that end words).
std::vector<int> PlainHits(const String& Pat, const String& Line, bool Whole) {
    auto InWord = [](Char C) {
        return C == u'_' || C >= 0x80 || (C >= u'0' && C <= u'9') || ((C | 32) >= u'a' && (C | 32) <= u'z');
    };
    std::vector<int> Hits;
    for (size_t I = 0; I + Pat.size() <= Line.size();) {
        const size_t After = I + Pat.size();
        if (Line.compare(I, Pat.size(), Pat) == 0 &&
            (!Whole ||
             ((I == 0 || !InWord(Line[I - 1])) && (After == Line.size() || !InWord(Line[After]))))) {
            Hits.push_back(int(I) + 1);
            I = After;
        } else {
            ++I;
        }
    }
    return Hits;
}

} // namespace

// Every scan this processor runs, and the engine with the one it picks, find what a plain scan
// finds: lines of every length up to past two blocks of 32 units, the pattern (and a near miss
// that shares its first and last units) at the line's start and end and on both sides of the
// 8-, 16- and 32-unit boundaries, lines that begin or end where their memory does.
TEST(EditSearch, VectorScansFindWhatAPlainScanFinds) {
    struct Case {
        String Pattern;
        String Instance; // placed into the lines: the pattern, or with case ignored another case of it
        String NearMiss; // empty: none
        Char Filler;
        bool MatchCase;
        bool Whole;
    };
    // clang-format off
    const Case Cases[] = {
        {u"a", u"a", u"", u'x', true, false},
        {u"ab", u"ab", u"", u'a', true, false},
        {u"aba", u"aba", u"aaa", u'b', true, false},
        {u"digitalWrite", u"digitalWrite", u"digitalwrite", u' ', true, false},
        {u"digitalwrite", u"DigitalWRITE", u"digitalwhite", u'D', false, false},
        {u"abcdefghijklmnopqr", u"abcdefghijklmnopqr", u"abcdefghijklmnopxr", u'a', true, false},
        {u"foo", u"foo", u"fxo", u'_', true, true},
        {u"foo", u"foo", u"fxo", u'.', true, true},
        {u"Foo", u"fOO", u"fxo", u'.', false, true},
        {u"\U00010400x", u"\U00010400x", u"\U00010401x", u'\xD801', true, false},
        {u"\U00010428", u"\U00010400", u"", u'a', false, false},
        {u"\u00E4rger", u"\u00C4RGER", u"\u00E4rgar", u'\u00C4', false, false},
    };
    // clang-format on
    const std::vector<EditSearchDetail::TCandidates> Scans = EditSearchDetail::AvailableCandidates();
    TGuardedPage Page;
    for (const Case& C : Cases) {
        TCodeEditSearch Engine(nullptr);
        Engine.SetOptions(OptionsOf(C.MatchCase, C.Whole));
        Engine.SetPattern(C.Pattern);
        const String Pat = C.MatchCase ? C.Pattern : LowerCaseText(C.Pattern);
        const int N = int(Pat.size());
        size_t Found = 0;
        for (int Len = 0; Len <= 72; ++Len)
            for (int At : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, Len - N, Len - N - 1}) {
                if (At < 0 || At + N > Len) continue;
                for (const String& Placed : {C.Instance, C.NearMiss}) {
                    if (Placed.empty()) continue;
                    String Line(size_t(Len), C.Filler);
                    Line.replace(At, N, Placed);
                    if (At + 2 * N <= Len) Line.replace(Len - N, N, C.Instance);
                    const String Searched = C.MatchCase ? Line : LowerCaseText(Line);
                    const std::vector<int> Expected = PlainHits(Pat, Searched, C.Whole);
                    Found += Expected.size();
                    for (bool AtEnd : {false, true}) {
                        std::vector<int> Got(size_t(Engine.FindAll(Page.Put(Line, AtEnd))));
                        for (size_t I = 0; I < Got.size(); ++I)
                            Got[I] = Engine.ResultPosition(int(I));
                        ASSERT_EQ(Got, Expected) << U8(Line) << (AtEnd ? " at the end" : "");
                        const std::u16string_view Text = Page.Put(Searched, AtEnd);
                        const EditSearchDetail::TScanLine Scanned{Text.data(), 0, Len,
                                                                  Pat.data(),  N, C.Whole};
                        for (size_t S = 0; S < Scans.size(); ++S) {
                            Got.clear();
                            for (int Hit = EditSearchDetail::FirstMatch(Scanned, Scans[S], 0); Hit >= 0;
                                 Hit = EditSearchDetail::FirstMatch(Scanned, Scans[S], Hit + N))
                                Got.push_back(Hit + 1);
                            ASSERT_EQ(Got, Expected)
                                << "scan " << S << " in " << U8(Line) << (AtEnd ? " at the end" : "");
                        }
                    }
                }
            }
        EXPECT_GT(Found, 0u) << U8(C.Pattern);
    }
}

// The unit sets a case-ignoring scan looks for: every scan this processor runs finds the starts a
// plain reading finds, up to the last unit of a line that ends where its memory does.
TEST(EditSearch, FoldedScansFindWhatAPlainReadingFinds) {
    const Char First[4] = {u'k', u'K', u'\u212A', u'k'};
    const Char Last[4] = {u'x', u'X', u'x', u'x'};
    TGuardedPage Page;
    const std::vector<EditSearchDetail::TFoldedCandidate> Scans =
        EditSearchDetail::AvailableFoldedCandidates();
    size_t Found = 0;
    for (int Len = 0; Len <= 70; ++Len)
        for (int Tail : {0, 1, 5, 17}) {
            String Line(size_t(Len), u'a');
            for (int I = 0; I < Len; ++I)
                if (I % 7 == 3)
                    Line[size_t(I)] = First[(I / 7) % 3];
                else if (I % 5 == 2)
                    Line[size_t(I)] = Last[I % 2];
            std::vector<int> Expected;
            auto In = [](Char C, const Char* Units) { return std::find(Units, Units + 4, C) != Units + 4; };
            for (int At = 0; At + Tail < Len; ++At)
                if (In(Line[size_t(At)], First) && In(Line[size_t(At + Tail)], Last)) Expected.push_back(At);
            Found += Expected.size();
            for (bool AtEnd : {false, true}) {
                const std::u16string_view Text = Page.Put(Line, AtEnd);
                for (size_t S = 0; S < Scans.size(); ++S) {
                    std::vector<int> Got;
                    for (int At = Scans[S](Text.data(), 0, Len, Tail, First, Last); At >= 0;
                         At = Scans[S](Text.data(), At + 1, Len, Tail, First, Last))
                        Got.push_back(At);
                    ASSERT_EQ(Got, Expected) << "scan " << S << ", length " << Len << ", tail " << Tail;
                }
            }
        }
    EXPECT_GT(Found, 100u);
}

// The control's forward walk over a loaded file: the lines the engine passes over hold no hit,
// in every mode, before and after the file is edited, with case-folding letters beyond ASCII.
TEST(EditSearch, LinesPassedOverHoldNoHit) {
    std::string Corpus = ArduinoCorpus();
    ASSERT_GT(Corpus.size(), 10000u) << "the arduino package is not installed";
    Corpus += "\n\n\xE2\x84\xAA"
              "elvin sign and KELVIN\r\n\xC3\x84rger \xC3\xA4RGER\n\nlast line led";
    TTempFolder Dir;
    WriteBytes(Dir.Sys("corpus.txt"), Corpus);
    TCodeEditStringList Lines;
    Lines.LoadFromFile(Dir.File("corpus.txt"), TEncoding::UTF8());
    std::u16string_view Run;
    ASSERT_TRUE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
    EXPECT_EQ(Run.substr(0, 2), Lines.LineView(0).substr(0, 2));
    const std::vector<String> Patterns = {u"Serial", u"i",          u"LED",     u"led", u"xyzzy",
                                          u"kelvin", u"\u00E4rger", u"the pin", u";"};
    auto Check = [&](const char* Stage) {
        for (int Mode = 0; Mode < 4; ++Mode)
            for (const String& Pattern : Patterns) {
                TCodeEditSearch S(nullptr);
                S.SetOptions(OptionsOf(Mode & 1, Mode & 2));
                S.SetPattern(Pattern);
                const int Last = Lines.Count() - 1;
                std::vector<int> Expected, Walked;
                for (int I = 0; I <= Last; ++I)
                    if (S.FindAll(Lines.LineView(I)) > 0) Expected.push_back(I);
                for (int I = S.NextLineWithHit(Lines, 0, Last); I <= Last;
                     I = S.NextLineWithHit(Lines, I + 1, Last))
                    if (S.FindAll(Lines.LineView(I)) > 0) Walked.push_back(I);
                ASSERT_EQ(Walked, Expected) << Stage << ", mode " << Mode << ", " << U8(Pattern);
                if (Mode == 0) {
                    EXPECT_EQ(Expected.empty(), Pattern == u"xyzzy") << U8(Pattern);
                }
                // A range ends where it is asked to; in a loaded file the lines between two hits
                // are passed over in one call where the pattern is all there is to match.
                if (Expected.size() > 1) {
                    const int Next = S.NextLineWithHit(Lines, Expected[0] + 1, Expected[1] - 1);
                    if (std::u16string_view Run; !(Mode & 2) && Lines.LoadedRun(0, Last, Run))
                        EXPECT_EQ(Next, Expected[1]) << Stage << ", mode " << Mode << ", " << U8(Pattern);
                    else
                        EXPECT_LE(Next, Expected[1]);
                }
            }
    };
    Check("loaded");
    // A deleted line leaves its text in the loaded piece; that text must not count as a hit.
    Lines.Delete(10);
    Check("a line deleted");
    Lines.SetString(5, u"led Kelvin \u212Aelvin");
    EXPECT_FALSE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
    Check("a line changed");
    Lines.LoadFromFile(Dir.File("corpus.txt"), TEncoding::UTF8());
    Lines.Exchange(2, 40);
    EXPECT_FALSE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
    Check("two lines swapped");
}

// Every byte scan this processor runs finds the first place a plain reading finds, and counts the
// breaks before it: patterns of one, two and more bytes (bytes beyond ASCII among them) from the
// start, across the ends of 16-, 32- and 64-byte blocks and at the very end of a text that ends
// where its memory does, and in texts long enough for many blocks of breaks.
TEST(EditSearch, ByteScansFindWhatAPlainReadingFinds) {
    struct Case {
        std::string Pattern;
        std::string Filler; // repeated to the text's length, the pattern put into it
        char Break;
    };
    const Case Cases[] = {
        {"Q", "xyz\n", '\n'},
        {"ab", "a\nb", '\n'},
        {"aba", "ab\raa", '\r'},
        {"digitalWrite", "digitalWritx\n", '\n'},
        {"\xD1\xA8", "\xD1\n\xA8\xD2", '\n'},
    };
    const std::vector<EditSearchDetail::TByteFind> Finds = EditSearchDetail::AvailableByteFinds();
    const size_t PageSize = size_t(sysconf(_SC_PAGESIZE));
    char* Memory = static_cast<char*>(
        mmap(nullptr, 2 * PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(Memory, MAP_FAILED);
    ASSERT_EQ(mprotect(Memory + PageSize, PageSize, PROT_NONE), 0);
    size_t Found = 0;
    for (const Case& C : Cases) {
        const size_t N = C.Pattern.size();
        for (size_t Len = 0; Len <= 140; ++Len)
            for (long Place : {-1L, 0L, 1L, 15L, 16L, 17L, 31L, 32L, 33L, 63L, 64L, 65L, 100L,
                               long(Len) - long(N), long(Len) - long(N) - 1}) {
                std::string Text;
                while (Text.size() < Len)
                    Text += C.Filler;
                Text.resize(Len);
                if (Place >= 0 && size_t(Place) + N <= Len) Text.replace(size_t(Place), N, C.Pattern);
                // The text ends where the readable memory does.
                char* At = Memory + PageSize - Len;
                std::memcpy(At, Text.data(), Len);
                for (size_t Start : {size_t(0), size_t(1), size_t(Place >= 0 ? Place : 0)}) {
                    if (Start > Len) continue;
                    const size_t Pos = std::min(Text.find(C.Pattern, Start), Len);
                    const size_t Breaks =
                        size_t(std::count(Text.begin() + long(Start), Text.begin() + long(Pos), C.Break));
                    Found += Pos < Len;
                    for (size_t F = 0; F < Finds.size(); ++F) {
                        size_t Counted = 7;
                        ASSERT_EQ(Finds[F](At, Len, Start, C.Pattern.data(), N, C.Break, Counted), Pos)
                            << "scan " << F << ", pattern " << C.Pattern << ", length " << Len << ", from "
                            << Start;
                        if (Pos < Len) {
                            EXPECT_EQ(Counted, 7 + Breaks) << "scan " << F << ", length " << Len;
                        }
                    }
                }
            }
    }
    munmap(Memory, 2 * PageSize);
    EXPECT_GT(Found, 1000u);
    // Long texts, whose breaks the wide scans count in runs of many blocks before they sum them.
    for (size_t Len : {size_t(8127), size_t(8192), size_t(16383), size_t(40000)})
        for (size_t Place : {size_t(8126), size_t(8127), size_t(8190), Len / 2, Len - 1}) {
            std::string Text;
            while (Text.size() < Len)
                Text += "ab\n\n\nxyz\n";
            Text.resize(Len);
            if (Place < Len) Text[Place] = 'Q';
            for (size_t Start : {size_t(0), size_t(3)}) {
                const size_t Pos = std::min(Text.find('Q', Start), Len);
                const size_t Breaks =
                    size_t(std::count(Text.begin() + long(Start), Text.begin() + long(Pos), '\n'));
                for (size_t F = 0; F < Finds.size(); ++F) {
                    size_t Counted = 0;
                    ASSERT_EQ(Finds[F](Text.data(), Len, Start, "Q", 1, '\n', Counted), Pos)
                        << "scan " << F << ", length " << Len << ", place " << Place;
                    if (Pos < Len) {
                        EXPECT_EQ(Counted, Breaks) << "scan " << F << ", length " << Len << ", at " << Place;
                    }
                }
            }
        }
}

namespace {

// The lines from Line to Last that hold a hit, read one by one: for case kept without whole
// words, found by the standard search; otherwise by the engine's own reading of each line.
std::vector<int> LinesReadOneByOne(TCodeEditSearch& S, const TCodeEditStringList& Lines, int Line, int Last,
                                   bool Plain) {
    std::vector<int> Found;
    for (int I = Line; I <= Last; ++I)
        if (Plain ? Lines.LineView(I).find(S.Pattern()) != std::u16string_view::npos
                  : S.FindAll(Lines.LineView(I)) > 0)
            Found.push_back(I);
    return Found;
}

std::vector<int> ResultsOf(const TCodeEditSearch& S) {
    std::vector<int> Results;
    for (int I = 0; I < S.ResultCount(); ++I)
        Results.push_back(S.ResultPosition(I));
    return Results;
}

// The lines from Line to Last that the control's forward walk reads. The hits it finds in each
// line where the list keeps it must be those found in a copy of the line, which no scan named.
std::vector<int> LinesWalked(TCodeEditSearch& S, const TCodeEditStringList& Lines, int Line, int Last) {
    std::vector<int> Found;
    for (int I = S.NextLineWithHit(Lines, Line, Last); I <= Last; I = S.NextLineWithHit(Lines, I + 1, Last)) {
        const int N = S.FindAll(Lines.LineView(I));
        const std::vector<int> Hits = ResultsOf(S);
        EXPECT_EQ(N, int(Hits.size()));
        const String Copy(Lines.LineView(I));
        S.FindAll(Copy);
        EXPECT_EQ(Hits, ResultsOf(S)) << "line " << I << " of " << U8(S.Pattern());
        if (N > 0) Found.push_back(I);
    }
    return Found;
}

} // namespace

// The forward walk over a loaded file finds the lines a plain reading finds, in every mode and in a
// part of the file as in the whole, the same engine walking again and again: files of ASCII, of
// letters beyond it whose low bits are those of others, of surrogate pairs, with every kind of
// break, a hit on each side of every vector block's end, lines with more hits than are found
// ahead, hits that overlap and one at the very end of the file; and again after lines were
// deleted, put in, emptied, changed and swapped.
TEST(EditSearch, AWalkOverALoadedFileFindsWhatAPlainReadingFinds) {
    std::string Ascii;
    for (int K = 0; K < 70; ++K)
        Ascii += std::string(size_t(K), 'x') + "digitalWrite(Q);\n";
    for (int K = 0; K < 300; ++K)
        Ascii += K % 3 == 0 ? "  Q ab Q\n" : K % 7 == 0 ? "\n\n" : "  delay(ab);\n";
    for (int K = 1; K < 60; K += 7)
        Ascii += std::string(size_t(K), 'Q') + " Q(QQQ) ab" + std::string(size_t(K), 'Q') + "\n";
    Ascii += "the end: Q";
    const std::string Letters = "\xC3\x91o \xC5\x91 \xC3\xBC"
                                "ber Q\n\xC5\x91\xC3\x91\n\n\xC3\xBC"
                                "ber\xC3\x91"
                                "ab\n";
    const std::string Pairs =
        "\xF0\x9F\x98\x80Q\xF0\x9F\x98\x80\n\xF0\x9F\x98\x81 ab \xF0\x9F\x98\x80\nQ\xF0\x9F\x98\x80";
    std::string Breaks;
    for (const char* Break : {"\r\n", "\r", "\xE2\x80\xA8"}) {
        std::string Text;
        for (int K = 0; K < 40; ++K)
            Text += (K % 4 == 1 ? "Q ab" : "digitalWrite") + std::string(Break);
        Breaks += Text;
    }
    std::string Split;
    for (const char* Break : {"\r\n", "\r", "\xE2\x80\xA8"})
        for (int K = 0; K < 40; ++K)
            Split += (K % 4 == 1 ? std::string("Q ab") : std::string(size_t(K), 'y')) + Break;
    const std::string Files[] = {Ascii, Letters + Ascii, Pairs, Split, Letters + Pairs + Ascii + "\xC3\x91"};
    const std::vector<String> Patterns = {u"Q",          u"ab",     u"digitalWrite", u"\u00FCber", u"\u00D1",
                                          u"\U0001F600", u"end: Q", u"\u0151\u00D1", u"QQ"};
    TTempFolder Dir;
    TCodeEditStringList Lines;
    // One engine a pattern and mode for the whole test: what it kept from one walk must not
    // mislead the next.
    std::vector<std::unique_ptr<TCodeEditSearch>> Engines;
    for (size_t I = 0; I < 4 * Patterns.size(); ++I) {
        Engines.push_back(std::make_unique<TCodeEditSearch>(nullptr));
        Engines.back()->SetOptions(OptionsOf((I / Patterns.size()) & 1, (I / Patterns.size()) & 2));
        Engines.back()->SetPattern(Patterns[I % Patterns.size()]);
    }
    size_t Found = 0;
    auto Check = [&](const std::string& Stage) {
        const int Last = Lines.Count() - 1;
        for (size_t I = 0; I < Engines.size(); ++I) {
            TCodeEditSearch& S = *Engines[I];
            const bool Plain = S.CaseSensitive() && !S.Whole();
            const std::vector<int> Expected = LinesReadOneByOne(S, Lines, 0, Last, Plain);
            Found += Expected.size();
            for (int Round = 0; Round < 2; ++Round)
                ASSERT_EQ(LinesWalked(S, Lines, 0, Last), Expected)
                    << Stage << ", " << U8(S.Pattern()) << ", " << I;
            // A range that ends before the next hit, then one from before it again.
            if (Expected.size() >= 3) {
                ASSERT_LE(S.NextLineWithHit(Lines, 0, Last), Expected[0]);
                EXPECT_GE(S.NextLineWithHit(Lines, Expected[1] + 1, Expected[2] - 1), Expected[1] + 1);
                ASSERT_LE(S.NextLineWithHit(Lines, Expected[0] + 1, Last), Expected[1])
                    << Stage << ", " << U8(S.Pattern()) << ", " << I;
            }
            for (auto [From, To] :
                 {std::pair{Last / 3, 2 * Last / 3}, std::pair{1, Last - 1}, std::pair{Last, Last}})
                ASSERT_EQ(LinesWalked(S, Lines, From, To), LinesReadOneByOne(S, Lines, From, To, Plain))
                    << Stage << ", " << U8(S.Pattern()) << ", lines " << From << " to " << To;
        }
    };
    for (size_t F = 0; F < std::size(Files); ++F) {
        const std::string Name = "file" + std::to_string(F) + ".txt";
        WriteBytes(Dir.Sys(Name), Files[F]);
        Lines.LoadFromFile(Dir.File(Name), TEncoding::UTF8());
        std::u16string_view Run;
        ASSERT_TRUE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
        Check("file " + std::to_string(F));
        // Lines out and in move the lines past the breaks of the loaded text.
        Lines.Delete(1);
        Check("a line deleted from file " + std::to_string(F));
        Lines.InsertLines(2, 3);
        Check("empty lines put into file " + std::to_string(F));
        Lines.SetString(Lines.Count() - 1, u"");
        ASSERT_TRUE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
        Check("the last line emptied in file " + std::to_string(F));
        Lines.SetString(0, u"Q \u00FCber ab \U0001F600");
        ASSERT_FALSE(Lines.LoadedRun(0, Lines.Count() - 1, Run));
        Check("a line changed in file " + std::to_string(F));
        Lines.LoadFromFile(Dir.File(Name), TEncoding::UTF8());
        Lines.Exchange(0, Lines.Count() - 1);
        Check("two lines swapped in file " + std::to_string(F));
        // Edits in the middle: the loaded lines on either side are still scanned in one piece.
        Lines.LoadFromFile(Dir.File(Name), TEncoding::UTF8());
        const int Middle = Lines.Count() / 2;
        Lines.SetString(Middle, Lines.Strings(Middle) + u" Q abÑ");
        Check("a middle line typed into in file " + std::to_string(F));
        Lines.Insert(std::min(Middle + 2, Lines.Count()), u"digitalWrite(QQ)");
        Lines.Exchange(std::max(Middle - 3, 0), std::max(Middle - 1, 0));
        Check("a line put in and two swapped in the middle of file " + std::to_string(F));
        Lines.DeleteLines(std::max(Middle - 2, 0), 3);
        if (Lines.Count() > 1) Lines.Delete(1);
        Check("lines deleted around the edits in file " + std::to_string(F));
    }
    EXPECT_GT(Found, 5000u);
}

namespace {

// The hits of lines Line..Last as a plain scan of each line finds them, matches not overlapping;
// with whole words, as the engine's reading of each line finds them.
std::vector<std::pair<int, int>> HitsScanned(TCodeEditSearch& S, const TCodeEditStringList& Lines, int Line,
                                             int Last, bool Whole) {
    std::vector<std::pair<int, int>> Found;
    const String Pattern = S.Pattern();
    for (int I = Line; I <= Last; ++I) {
        const std::u16string_view Text = Lines.LineView(I);
        if (Whole) {
            const int N = S.FindAll(Text);
            for (int K = 0; K < N; ++K)
                Found.emplace_back(I, S.ResultPosition(K));
            continue;
        }
        for (size_t At = Text.find(Pattern); At != std::u16string_view::npos;
             At = Text.find(Pattern, At + Pattern.size()))
            Found.emplace_back(I, int(At) + 1);
    }
    return Found;
}

} // namespace

// The search over many lines at once finds, line for line, what a plain scan of each line finds:
// in the file as loaded and after each of many random edits (lines changed, changed back as an
// undo does, put in, deleted, swapped; a few at a time from the load), in the whole file and in
// parts of it, for a frequent one-letter word, a longer pattern, one beyond ASCII, whole words.
TEST(EditSearch, SearchOverManyLinesFindsWhatAPlainScanFindsAfterRandomEdits) {
    std::mt19937 Random(76);
    const std::vector<std::string> Pieces = {"Q",     "QQ",       " ",         "ab", "x",
                                             "Q(ab)", "\xC3\x91", "\xC5\x91Q", "_"};
    auto RandomLine = [&] {
        std::string Line;
        for (int K = int(Random() % 9); K > 0; --K)
            Line += Pieces[Random() % Pieces.size()];
        return Line;
    };
    // The breaks of a file all alike, and of every kind in one file ("").
    for (const std::string Break : {"\n", "\r\n", "\r", ""}) {
        const char* const Kinds[] = {"\n", "\r\n", "\r"};
        std::string File;
        for (int I = 0; I < 400; ++I)
            File += RandomLine() + (Break.empty() ? Kinds[Random() % 3] : Break);
        TTempFolder Dir;
        WriteBytes(Dir.Sys("file.txt"), File);
        TCodeEditStringList Lines;
        Lines.LoadFromFile(Dir.File("file.txt"), TEncoding::UTF8());
        std::vector<std::pair<int, String>> Undo;
        size_t Total = 0;
        for (int Step = 0; Step < 120; ++Step) {
            // Edits pile up into one range of changed lines: the file is loaded again now and then,
            // so that most searches meet loaded pieces around a few edits.
            if (Step % 12 == 0) {
                Lines.LoadFromFile(Dir.File("file.txt"), TEncoding::UTF8());
                Undo.clear();
            }
            for (const String& Pattern : {String(u"Q"), String(u"Q(ab)"), String(u"\u00D1"), String(u"ab")})
                for (const bool Whole : {false, true}) {
                    TCodeEditSearch S(nullptr);
                    S.SetOptions(OptionsOf(true, Whole));
                    S.SetPattern(Pattern);
                    const int Count = Lines.Count();
                    int Line = 0, Last = Count - 1;
                    if (Step % 3 == 2 && Count > 0) {
                        Line = int(Random() % unsigned(Count));
                        Last = Line + int(Random() % unsigned(Count - Line));
                    }
                    std::vector<TCodeEditHit> Hits;
                    ASSERT_TRUE(S.FindInLines(Lines, Line, Last, Hits));
                    std::vector<std::pair<int, int>> Got;
                    for (const TCodeEditHit& Hit : Hits) {
                        Got.emplace_back(Hit.Line, Hit.Char);
                        EXPECT_EQ(Hit.Length, int(Pattern.size()));
                    }
                    ASSERT_EQ(Got, HitsScanned(S, Lines, Line, Last, Whole))
                        << int(Break.size()) << ", step " << Step << ", " << U8(Pattern)
                        << (Whole ? " whole" : "");
                    Total += Got.size();
                }
            const int Count = Lines.Count();
            const int At = Count > 0 ? int(Random() % unsigned(Count)) : 0;
            switch (Random() % 6) {
            case 0:
                Undo.emplace_back(At, Lines.Strings(At));
                Lines.SetString(At, Utf8ToString(RandomLine()));
                break;
            case 1:
                if (!Undo.empty() && Undo.back().first < Count)
                    Lines.SetString(Undo.back().first, Undo.back().second);
                if (!Undo.empty()) Undo.pop_back();
                break;
            case 2:
                Lines.Insert(At, Utf8ToString(RandomLine()));
                break;
            case 3:
                if (Count > 1) Lines.Delete(At);
                break;
            case 4:
                Lines.Exchange(At, int(Random() % unsigned(Count)));
                break;
            default:
                // A keystroke at a line's end, then taken back.
                Lines.SetString(At, Lines.Strings(At) + u"Q");
                Lines.SetString(At, Lines.Strings(At).substr(0, Lines.Strings(At).size() - 1));
                break;
            }
        }
        EXPECT_GT(Total, 10000u);
    }
}
