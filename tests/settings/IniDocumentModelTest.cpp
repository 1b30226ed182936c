// The settings document against a plain model of its rules, over random operations: a list of
// lines per section, loading that trims and drops as the reader does, writing that re-forms each
// line. Whatever the document does for speed must read, write, erase, save and merge as the model.

#include "settings/KitAppIniStorage.h"
#include "settings/KitIniDocument.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>

namespace {

// Returns the text before the first CR or LF; with no break, find_first_of gives npos and substr
// keeps the whole string. Render uses it because a file line cannot hold a break, so "a\r\nb" is
// written as "a".
String FirstLineOf(const String& S) {
    return S.substr(0, S.find_first_of(u"\r\n"));
}

// What the reader trims: blanks and control characters.
String TrimCtl(const String& S) {
    // Every character up to U+0020 counts as blank, so NUL, tab, \x01 and \x1f are trimmed as well
    // as spaces. An empty or all-blank string gives an empty result, since the second loop stops
    // at B.
    size_t B = 0, E = S.size();
    while (B < E && S[B] <= u' ')
        ++B;
    while (E > B && S[E - 1] <= u' ')
        --E;
    return S.substr(B, E - B);
}

// Used only for the key part of a parsed line: the whole line is already trimmed on the left, so
// only the blanks before "=" remain, as in "V1 \t=x" giving "V1".
String TrimCtlRight(const String& S) {
    size_t E = S.size();
    while (E > 0 && S[E - 1] <= u' ')
        --E;
    return S.substr(0, E);
}

// Two names are the same section or key when they differ only in letter case. Pure ASCII names
// fold A-Z alone; any name with a character beyond ASCII, such as "Ünï" against "üNÏ", is compared
// through AnsiLowerCase of both.
bool SameName(const String& A, const String& B) {
    auto Ascii = [](const String& S) {
        return std::all_of(S.begin(), S.end(), [](Char C) { return C < 0x80; });
    };
    if (Ascii(A) && Ascii(B))
        return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](Char X, Char Y) {
            // Adding 32 maps 'A'-'Z' onto 'a'-'z', for example 'P' (0x50) to 'p' (0x70);
            // std::equal with both ends also fails on a length difference.
            return (X >= u'A' && X <= u'Z' ? X + 32 : X) == (Y >= u'A' && Y <= u'Z' ? Y + 32 : Y);
        });
    return AnsiLowerCase(A) == AnsiLowerCase(B);
}

// One line of a section as parsed or written. Valued is false for a line without "=", which keeps
// its text in Key, is rendered alone and never matches a key lookup.
struct TModelLine {
    String Key;
    bool Valued = true;
    String Value;
    // The value as given to the store, which quoted it to keep its blanks.
    std::optional<String> Original;
};

// Lines stay in file order; Name is the spelling seen first, since later headers of the same name
// reopen this section.
struct TModelSection {
    String Name;
    std::vector<TModelLine> Lines;
};

// Sections keep the order in which they first appeared. A section whose lines were all deleted
// stays in Sections and Names, but counts as absent and is not rendered.
class TIniModel {
public:
    std::vector<TModelSection> Sections;

    // Linear walk returning the first section whose name matches under SameName; Parse and Write
    // look up before they add, so neither adds a second match.
    const TModelSection* Find(const String& Name) const {
        for (const TModelSection& S : Sections)
            if (SameName(S.Name, Name)) return &S;
        return nullptr;
    }
    TModelSection* Find(const String& Name) {
        // The const_cast is sound because this overload is reached only through a non-const model.
        return const_cast<TModelSection*>(std::as_const(*this).Find(Name));
    }
    // Skips lines without "=", so a bare line "bare0" is not found as the key "bare0".
    static const TModelLine* FindLine(const TModelSection& S, const String& Key) {
        for (const TModelLine& L : S.Lines)
            if (L.Valued && SameName(L.Key, Key)) return &L;
        return nullptr;
    }
    // A section with no lines is reported absent, as Render leaves it out of the text.
    bool SectionExists(const String& Name) const {
        const TModelSection* S = Find(Name);
        return S && !S->Lines.empty();
    }
    bool ValueExists(const String& Section, const String& Key) const {
        const TModelSection* S = Find(Section);
        return S && FindLine(*S, Key);
    }
    String Read(const String& Section, const String& Key, const String& Default) const {
        const TModelSection* S = Find(Section);
        const TModelLine* L = S ? FindLine(*S, Key) : nullptr;
        return L ? L->Value : Default;
    }
    // A missing section is added at the end. An existing key is overwritten in place, keeping its
    // position and spelling, else a new line is appended. A plain write clears any Original kept
    // from a quoted write.
    void Write(const String& Section, const String& Key, const String& Value,
               std::optional<String> Original = std::nullopt) {
        TModelSection* S = Find(Section);
        if (!S) S = &Sections.emplace_back(TModelSection{Section, {}});
        if (TModelLine* L = const_cast<TModelLine*>(FindLine(*S, Key))) {
            L->Value = Value; // the line keeps its key as spelled
            L->Original = std::move(Original);
            return;
        }
        S->Lines.push_back({Key, true, Value, std::move(Original)});
    }
    // Removes every valued line with that key, not only the first; a parsed file may hold the same
    // key twice. Returns false for a missing section; the section itself is kept even when
    // emptied.
    bool DeleteKey(const String& Section, const String& Key) {
        TModelSection* S = Find(Section);
        if (!S) return false;
        const size_t Before = S->Lines.size();
        std::erase_if(S->Lines, [&](const TModelLine& L) { return L.Valued && SameName(L.Key, Key); });
        return S->Lines.size() != Before;
    }
    // Removes whole sections whose name, as spelled, satisfies Predicate and returns how many
    // went.
    template <class P> int EraseIf(P Predicate) {
        const size_t Before = Sections.size();
        std::erase_if(Sections, [&](const TModelSection& S) { return Predicate(S.Name); });
        return int(Before - Sections.size());
    }
    std::vector<String> Names() const {
        std::vector<String> N;
        for (const TModelSection& S : Sections)
            N.push_back(S.Name);
        return N;
    }
    // Keys of valued lines as spelled, in order, duplicates included; an unknown section gives an
    // empty list.
    std::vector<String> Keys(const String& Section) const {
        std::vector<String> K;
        if (const TModelSection* S = Find(Section))
            for (const TModelLine& L : S->Lines)
                if (L.Valued) K.push_back(L.Key);
        return K;
    }
    // Each non-empty section becomes its header, one CR LF line per entry and a blank line.
    // Section Big with V1 = "x\ny" renders as "[Big]\r\nV1=x\r\n\r\n".
    String Render() const {
        String T;
        for (const TModelSection& S : Sections) {
            if (S.Lines.empty()) continue;
            T += u"[" + FirstLineOf(S.Name) + u"]\r\n";
            for (const TModelLine& L : S.Lines)
                T += FirstLineOf(L.Key) + (L.Valued ? u"=" + FirstLineOf(L.Value) : String()) + u"\r\n";
            T += u"\r\n";
        }
        return T;
    }
    // Rebuilds the model as the document's reader would see Text; every line it makes has no
    // Original.
    void Parse(const String& Text) {
        Sections.clear();
        TModelSection* Current = nullptr;
        size_t P = 0;
        while (P < Text.size()) {
            size_t E = Text.find_first_of(u"\r\n", P);
            if (E == String::npos) E = Text.size();
            const String Line = TrimCtl(Text.substr(P, E - P));
            // CR LF counts as one line end, and a lone CR or LF ends a line too, so "a\rb" gives
            // the lines "a" and "b".
            P = E + (E + 1 < Text.size() && Text[E] == u'\r' && Text[E + 1] == u'\n' ? 2 : 1);
            if (Line.empty() || Line[0] == u';') continue;
            // A header must start with '[' and end with ']' after trimming, and its name is
            // trimmed again, so "[ Big\t]" opens "Big". A header repeating an earlier name in any
            // case reopens that section, so its lines join it.
            if (Line.size() >= 2 && Line.front() == u'[' && Line.back() == u']') {
                const String Name = TrimCtl(Line.substr(1, Line.size() - 2));
                Current = Find(Name);
                if (!Current) Current = &Sections.emplace_back(TModelSection{Name, {}});
                continue;
            }
            // Lines before the first header belong to no section and are dropped.
            if (!Current) continue;
            // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
            const size_t Eq = Line.find(u'=');
            if (Eq == String::npos)
                Current->Lines.push_back({Line, false, String(), std::nullopt});
            else
                Current->Lines.push_back(
                    {TrimCtlRight(Line.substr(0, Eq)), true, TrimCtl(Line.substr(Eq + 1)), std::nullopt});
        }
    }
    // Another writer's document (this one) takes in what Mine changed since Base.
    void Merge(const TIniModel& Base, const TIniModel& Mine) {
        // Keys of A in order, then keys only B has; Same treats a key as unchanged when both lack
        // it or both read equal.
        auto KeysOf = [](const TIniModel& A, const TIniModel& B, const String& S) {
            std::vector<String> All = A.Keys(S);
            for (const String& K : B.Keys(S))
                if (!A.ValueExists(S, K)) All.push_back(K);
            return All;
        };
        auto Same = [](const TIniModel& A, const TIniModel& B, const String& S, const String& K) {
            return A.ValueExists(S, K) == B.ValueExists(S, K) &&
                   A.Read(S, K, String()) == B.Read(S, K, String());
        };
        // Sections Mine has, then sections of Base that no longer exist in Mine, so a section Mine
        // removed or emptied is still compared.
        std::vector<String> Names = Mine.Names();
        for (const String& S : Base.Names())
            if (!Mine.SectionExists(S)) Names.push_back(S);
        for (const String& S : Names) {
            std::vector<String> Changed;
            for (const String& K : KeysOf(Mine, Base, S))
                if (!Same(Mine, Base, S, K)) Changed.push_back(K);
            // A section Mine left as it was in Base keeps whatever the other writer has.
            if (Changed.empty()) continue;
            // A section with a Count key in Mine or Base is taken as a list and replaced whole:
            // their copy is erased and Mine's keys written in Mine's order, so the other writer's
            // edits to it are lost.
            if (Mine.ValueExists(S, u"Count") || Base.ValueExists(S, u"Count")) {
                EraseIf([&](const String& N) { return SameName(N, S); });
                for (const String& K : Mine.Keys(S))
                    Write(S, K, Mine.Read(S, K, String()));
                continue;
            }
            // Other sections merge key by key: each changed key takes Mine's value, or is deleted
            // when Mine dropped it; keys Mine did not change keep the other writer's values.
            for (const String& K : Changed)
                if (Mine.ValueExists(S, K))
                    Write(S, K, Mine.Read(S, K, String()));
                else
                    DeleteKey(S, K);
        }
    }
};

// Prog/prog, Big/BIG and Ünï/üNÏ differ only in case; Main\Sub lies under Main, while MainWindow
// starts with Main but is not under it.
const std::vector<String> SectionPool = {u"Prog",       u"prog", u"Big", u"BIG", u"Main", u"Main\\Sub",
                                         u"MainWindow", u"List", u"Ünï", u"üNÏ", u"Пути", u"E"};

// Half the keys are V0-V49 and an eighth v0-v49, which are the same keys in another case; Ключ and
// кЛЮЧ differ in case beyond ASCII; Count makes a section a list for the merge.
String RandomKey(std::mt19937& R) {
    switch (R() % 8) {
    case 0:
        return u"Count";
    case 1:
        return u"Item" + IntToStr(int(R() % 12));
    case 2:
        return R() % 2 ? String(u"Ключ") : String(u"кЛЮЧ");
    case 3:
        return u"v" + IntToStr(int(R() % 50));
    default:
        return u"V" + IntToStr(int(R() % 50));
    }
}

// Text of every kind a user or a program may store; with Breaks and Nul also what a file line
// cannot carry as it stands.
String RandomValue(std::mt19937& R, bool Breaks, bool Nul) {
    static const std::vector<String> Pieces = {
        u"a",          u"Z", u"42", u" ",        u"  ",   u"\t", u"\x01", u"\x1f",
        u"\"",         u"=", u";",  u"\\",       u"\\n",  u"é",  u"Ж",    u"Проекты",
        u"\U0001F600", u"[", u"]",  u"/home/u/", u"\x7f", u"ÿ",  u"€"};
    // Zero to six pieces, so the empty value occurs. Each pick is a line break with chance 1 in 40
    // when Breaks is set, and a NUL with chance 1 in 40 when Nul is set.
    String V;
    const int N = int(R() % 7);
    for (int I = 0; I < N; ++I) {
        const unsigned Pick = R() % 40;
        if (Breaks && Pick == 0)
            V += R() % 2 ? u"\r\n" : u"\n";
        else if (Nul && Pick == 1)
            V += String(1, u'\0');
        else
            V += Pieces[R() % Pieces.size()];
    }
    return V;
}

String RandomBlank(std::mt19937& R) {
    // The empty blank is listed twice, so two picks in five add nothing.
    static const std::vector<String> Blanks = {u"", u"", u" ", u"\t", u"  \t"};
    return Blanks[R() % Blanks.size()];
}

// A settings file as people and other programs write them: comments, blank lines, lines before
// the first section, "key = value" with blanks, lines without "=", sections that come twice,
// CR, LF and CR LF line ends. Latin1 keeps to characters Windows-1252 holds.
String RandomText(std::mt19937& R, bool Latin1) {
    // CR LF is listed twice, so it comes twice as often as LF or a lone CR.
    static const std::vector<String> Ends = {u"\r\n", u"\n", u"\r", u"\r\n"};
    String T;
    const int Lines = int(R() % 40);
    for (int I = 0; I < Lines; ++I) {
        const unsigned Kind = R() % 10;
        String Line;
        if (Kind == 0) {
            Line = u"; comment é";
        } else if (Kind == 1) {
            Line = RandomBlank(R);
        } else if (Kind <= 3) {
            // In the Latin1 form only names the code page can hold are used.
            String Name = Latin1 ? std::vector<String>{u"Prog", u"Big", u"Main\\Sub", u"é", u"List"}[R() % 5]
                                 : SectionPool[R() % SectionPool.size()];
            Line = u"[" + RandomBlank(R) + Name + RandomBlank(R) + u"]";
        } else if (Kind == 4) {
            Line = u"bare" + IntToStr(int(R() % 3));
        } else {
            String Key = RandomKey(R), Value = RandomValue(R, false, false);
            if (Latin1) {
                // Latin1 keys and values are replaced so each value begins with é, a character
                // outside ASCII.
                Key = u"V" + IntToStr(int(R() % 50));
                Value = u"é" + IntToStr(int(R() % 100));
            }
            Line = RandomBlank(R) + Key + RandomBlank(R) + u"=" + RandomBlank(R) + Value;
        }
        T += Line;
        // The last line gets a line end only half the time, so files without a closing break are
        // read too.
        if (I + 1 < Lines || R() % 2) T += Ends[R() % Ends.size()];
    }
    // With the comment always added, even a Latin1 file of no lines holds é.
    if (Latin1) T += u"\r\n; é\r\n";
    return T;
}

// Binary mode and truncation put exactly these bytes in the file, with no line-end translation and
// nothing left of the old content.
void WriteFileBytes(const std::string& Path, const TBytes& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// The encoding's preamble comes first, then the text's bytes.
TBytes Encoded(TEncoding* E, const String& Text) {
    TBytes B = E->GetPreamble();
    const TBytes Body = E->GetBytes(Text);
    B.insert(B.end(), Body.begin(), Body.end());
    return B;
}

::testing::AssertionResult SameAsModel(const TKitIniDocument& Doc, const TIniModel& M) {
    // Section names must agree in order and spelling, empty sections included.
    const std::vector<String> Names = Doc.SectionNames();
    if (Names != M.Names()) return ::testing::AssertionFailure() << "section names differ";
    // Probe keys are also asked of each section: keys no section has, Count and Item3, and ключ,
    // the lower case of Ключ.
    std::vector<String> Probes = {u"V0", u"V5", u"V11", u"V40", u"Missing", u"Count", u"Item3", u"ключ"};
    for (const String& S : Names) {
        if (Doc.SectionExists(S) != M.SectionExists(S))
            return ::testing::AssertionFailure() << "section " << StringToUtf8(S) << " exists differently";
        const std::vector<String> Keys = Doc.SectionKeys(S);
        if (Keys != M.Keys(S))
            return ::testing::AssertionFailure() << "keys of " << StringToUtf8(S) << " differ";
        std::vector<String> All = Keys;
        All.insert(All.end(), Probes.begin(), Probes.end());
        for (const String& K : All) {
            if (Doc.ValueExists(S, K) != M.ValueExists(S, K))
                return ::testing::AssertionFailure()
                       << StringToUtf8(S) << "\\" << StringToUtf8(K) << ": found " << Doc.ValueExists(S, K);
            if (Doc.ReadString(S, K, u"<none>") != M.Read(S, K, u"<none>"))
                return ::testing::AssertionFailure()
                       << StringToUtf8(S) << "\\" << StringToUtf8(K) << " reads \""
                       << StringToUtf8(Doc.ReadString(S, K, u"<none>")) << "\", the model \""
                       << StringToUtf8(M.Read(S, K, u"<none>")) << "\"";
        }
    }
    if (Doc.Text() != M.Render())
        return ::testing::AssertionFailure() << "text differs:\n"
                                             << StringToUtf8(Doc.Text()) << "\nmodel:\n"
                                             << StringToUtf8(M.Render());
    return ::testing::AssertionSuccess();
}

// A value the store quoted, read back after the file was written and read again, is the value
// the store was given.
::testing::AssertionResult QuotedValuesReadBack(const TIniModel& M) {
    // A value written quoted and then saved and loaded is cut at its first break, trimmed and
    // unquoted; this must give the value the store was given. Only lines written by the quoted
    // path carry Original.
    for (const TModelSection& S : M.Sections)
        for (const TModelLine& L : S.Lines)
            if (L.Original && UnquoteBlanks(TrimCtl(FirstLineOf(L.Value))) != *L.Original)
                return ::testing::AssertionFailure()
                       << "\"" << StringToUtf8(*L.Original) << "\" is stored as \"" << StringToUtf8(L.Value)
                       << "\", which reads back as \"" << StringToUtf8(UnquoteBlanks(TrimCtl(L.Value)))
                       << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(IniDocumentModel, RandomOperationsAgreeWithThePlainModel) {
    TTempFolder Temp;
    const String File = Temp / "settings.ini";
    const std::string Sys = Temp.Sys("settings.ini");
    // A fixed seed makes every run perform the same operations, so a failure repeats.
    std::mt19937 R(90);
    TKitIniDocument Doc;
    TIniModel M;
    // What the file held when it was last read or written: the base of a merge.
    String BaseText;
    std::vector<std::string> Log;
    // The last 40 operations, attached to each failure.
    auto Trail = [&] {
        std::string T;
        for (size_t I = Log.size() > 40 ? Log.size() - 40 : 0; I < Log.size(); ++I)
            T += "  " + Log[I] + "\n";
        return T;
    };
    auto Reload = [&] {
        // Checked before the model is reparsed, since Parse drops every Original.
        ASSERT_TRUE(QuotedValuesReadBack(M)) << Trail();
        ASSERT_NO_THROW(Doc.SaveToFile(File)) << Trail();
        TKitIniDocument Read;
        ASSERT_NO_THROW(Read.LoadFromFile(File)) << "the file written cannot be read again\n" << Trail();
        Doc = std::move(Read);
        // Reparsing its own rendering does to the model what the file does to the document: tails
        // after a break are lost, values are trimmed and empty sections go.
        M.Parse(M.Render());
        BaseText = M.Render();
    };
    for (int Op = 0; Op < 1500; ++Op) {
        const String Section = SectionPool[R() % SectionPool.size()];
        const unsigned Kind = R() % 100;
        // Kind picks the operation: 30 in 100 writes, then 10 quoted writes, 10 deletes, 6 erases,
        // 6 list updates, 10 reloads, 8 foreign files, 6 merges and 14 plain reads.
        if (Kind < 30) {
            // A large section is the one most often written, so that it outgrows a walk.
            const String S = R() % 3 ? String(u"Big") : Section;
            const String K = RandomKey(R), V = RandomValue(R, true, true);
            Log.push_back("write " + StringToUtf8(S) + "\\" + StringToUtf8(K) + " = \"" + StringToUtf8(V) +
                          "\"");
            bool Written = true;
            try {
                Doc.WriteString(S, K, V);
            } catch (const Exception&) {
                Written = false; // refused: then it must be a value no file line can hold
            }
            // A refused write leaves the model as it was; only a value holding a NUL may be
            // refused.
            if (Written)
                M.Write(S, K, V);
            else
                EXPECT_NE(V.find(u'\0'), String::npos) << "a value was refused: " << Trail();
        } else if (Kind < 40) {
            // As the store writes with blanks kept.
            String V = RandomValue(R, false, false);
            // Half the time the value is wrapped in blanks or control characters that loading
            // would trim unless quoted.
            if (R() % 2) V = RandomBlank(R) + V + std::vector<String>{u"\t", u" ", u"\x01", u"\x1f"}[R() % 4];
            const String K = RandomKey(R);
            Log.push_back("write quoted " + StringToUtf8(Section) + "\\" + StringToUtf8(K) + " = \"" +
                          StringToUtf8(V) + "\"");
            Doc.WriteString(Section, K, QuoteBlanks(V));
            // The model holds the quoted text as value and the unquoted text as Original.
            M.Write(Section, K, QuoteBlanks(V), V);
        } else if (Kind < 50) {
            // One delete in four asks for Missing, a key no operation writes.
            const String K = R() % 4 ? RandomKey(R) : String(u"Missing");
            Log.push_back("delete " + StringToUtf8(Section) + "\\" + StringToUtf8(K));
            ASSERT_EQ(Doc.DeleteKey(Section, K), M.DeleteKey(Section, K)) << Trail();
        } else if (Kind < 56) {
            // A section, a folder with its sub-folders, or one that is not there.
            const String Folder = R() % 3 ? Section : String(u"Absent");
            const bool Tree = R() % 2;
            Log.push_back(std::string(Tree ? "erase tree " : "erase ") + StringToUtf8(Folder));
            if (Tree) {
                // The folder itself or any name beginning with the folder and a backslash: erasing
                // Main takes Main\Sub but leaves MainWindow.
                auto P = [&](const String& N) {
                    return SameText(N, Folder) || StartsText(Folder + u"\\", N);
                };
                ASSERT_EQ(Doc.EraseSections(P), M.EraseIf(P)) << Trail();
            } else {
                // EraseSection gives only whether something went, so it is compared with at least
                // one section erased.
                ASSERT_EQ(Doc.EraseSection(Folder),
                          M.EraseIf([&](const String& N) { return SameName(N, Folder); }) > 0)
                    << Trail();
            }
        } else if (Kind < 62) {
            // A list grows or shrinks as the store keeps it.
            const int Old = StrToIntDef(M.Read(u"List", u"Count", u"0"), 0);
            const int New = int(R() % 12);
            Log.push_back("list " + std::to_string(Old) + " -> " + std::to_string(New));
            for (int I = 0; I < New; ++I) {
                const String V = RandomValue(R, false, false);
                Doc.WriteString(u"List", u"Item" + IntToStr(I), V);
                M.Write(u"List", u"Item" + IntToStr(I), V);
            }
            for (int I = New; I < Old; ++I) {
                Doc.DeleteKey(u"List", u"Item" + IntToStr(I));
                M.DeleteKey(u"List", u"Item" + IntToStr(I));
            }
            Doc.WriteString(u"List", u"Count", IntToStr(New));
            M.Write(u"List", u"Count", IntToStr(New));
        } else if (Kind < 72) {
            Log.push_back("flush and reload");
            Reload();
            // ASSERT inside Reload returns only from the lambda, so a fatal failure there must end
            // the test here.
            if (HasFatalFailure()) return;
        } else if (Kind < 80) {
            // A file as another program left it, in one of the encodings a file may come in.
            const unsigned Form = R() % 5;
            // Form 4 pairs Latin1 text with the ANSI encoding; the other forms may carry any
            // character.
            const String Text = RandomText(R, Form == 4);
            TEncoding* const Forms[] = {TEncoding::Default(), TEncoding::UTF8(), TEncoding::Unicode(),
                                        TEncoding::BigEndianUnicode(), TEncoding::ANSI()};
            Log.push_back("load a file in form " + std::to_string(Form) + ":\n" + StringToUtf8(Text));
            WriteFileBytes(Sys, Encoded(Forms[Form], Text));
            ASSERT_NO_THROW(Doc.LoadFromFile(File)) << Trail();
            // The model parses the text, not the bytes: the document must decode the file back to
            // this text.
            M.Parse(Text);
            BaseText = Text;
        } else if (Kind < 86) {
            // Another writer changed the file since it was read: its document takes in ours.
            TKitIniDocument Theirs, Base;
            // Theirs starts from the text last read or written and makes up to five changes of its
            // own; Base stays as that text.
            Theirs.SetText(BaseText);
            Base.SetText(BaseText);
            TIniModel TheirModel, BaseModel;
            TheirModel.Parse(BaseText);
            BaseModel.Parse(BaseText);
            std::string What = "merge, theirs:";
            for (int I = int(R() % 6); I > 0; --I) {
                const String S = SectionPool[R() % SectionPool.size()], K = RandomKey(R);
                if (R() % 3) {
                    const String V = RandomValue(R, false, false);
                    What +=
                        " write " + StringToUtf8(S) + "\\" + StringToUtf8(K) + "=" + StringToUtf8(V) + ";";
                    Theirs.WriteString(S, K, V);
                    TheirModel.Write(S, K, V);
                } else {
                    What += " delete " + StringToUtf8(S) + "\\" + StringToUtf8(K) + ";";
                    Theirs.DeleteKey(S, K);
                    TheirModel.DeleteKey(S, K);
                }
            }
            Log.push_back(What);
            // Doc is Mine here: the other writer's document takes in what Doc changed since Base.
            Theirs.MergeChanges(Base, Doc);
            TheirModel.Merge(BaseModel, M);
            ASSERT_TRUE(SameAsModel(Theirs, TheirModel)) << "after the merge\n" << Trail();
            // The merged document takes Doc's encoding, so the next save writes the file in the
            // form Doc had.
            Theirs.SetEncoding(Doc.Encoding());
            Doc = std::move(Theirs);
            M = std::move(TheirModel);
            Reload();
            if (HasFatalFailure()) return;
        } else {
            Log.push_back("read");
        }
        // Document and model are compared after every operation, reads included.
        ASSERT_TRUE(SameAsModel(Doc, M)) << "after operation " << Op << ":\n" << Trail();
    }
}
