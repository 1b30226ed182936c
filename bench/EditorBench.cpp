// The editor's line buffer and plain search on a file of 1,000,000 lines (the Arduino examples'
// sketches, repeated), each interleaved with its peer in the same run (BenchInterleave.h):
//   load: ours (LoadFromFile) against Qt (QFile, QString::fromUtf8, split) and ifstream + getline;
//   save: ours (SaveToFile, atomic) against Qt (join, toUtf8, QFile) and ofstream, all synced;
//   search as the control runs it, the engine called on each line of the loaded buffer, for a
//   table of five patterns: ours against memmem (case kept) and strcasestr (case ignored) over
//   the file's bytes, and for one of them with whole words; with case kept also the first search
//   of a file just loaded (against memmem over the bytes just read) and a search right after a
//   keystroke in the file's middle line (against memmem over the bytes with the same edit), each
//   round's untimed preparation leaving neither side's text in the caches.
// The summary at the end prints the medians and ratios (ours / peer) and the heap that the
// loaded lines keep, against the text's UTF-16 size.

#include "editor/EditSearch.h"
#include "editor/EditStringList.h"
#include "platform/base/Strings.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include "BenchInterleave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1000000;

// A folder of our own under the system's temporary folder, removed at exit.
struct TBenchFolder {
    std::filesystem::path Path;
    TBenchFolder() {
        std::string Template = (std::filesystem::temp_directory_path() / "editorbench-XXXXXX").string();
        if (!mkdtemp(Template.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        Path = Template;
    }
    ~TBenchFolder() {
        std::error_code Ec;
        std::filesystem::remove_all(Path, Ec);
    }
};

TBenchFolder& Folder() {
    static TBenchFolder F;
    return F;
}

// The sketches' lines, repeated to kLines lines, LF after each.
const std::string& FileName() {
    static const std::string Name = [] {
        std::vector<std::filesystem::path> Files;
        std::error_code Ec;
        for (auto It = std::filesystem::recursive_directory_iterator(
                 "/usr/share/arduino/examples", std::filesystem::directory_options::follow_directory_symlink,
                 Ec);
             !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
            if (It->path().extension() == ".ino") Files.push_back(It->path());
        std::sort(Files.begin(), Files.end());
        std::vector<std::string> Sketch;
        for (const auto& F : Files) {
            std::ifstream In(F, std::ios::binary);
            for (std::string Line; std::getline(In, Line);) {
                if (!Line.empty() && Line.back() == '\r') Line.pop_back();
                Sketch.push_back(Line);
            }
        }
        if (Sketch.empty())
            Sketch = {"void setup() {",
                      "  pinMode(13, OUTPUT);",
                      "}",
                      "void loop() {",
                      "  digitalWrite(13, HIGH); // on",
                      "  delay(1000);",
                      "}"};
        std::string Text;
        for (int I = 0; I < kLines; ++I)
            (Text += Sketch[size_t(I) % Sketch.size()]) += '\n';
        const std::string Path = (Folder().Path / "big.ino").string();
        std::ofstream(Path, std::ios::binary) << Text;
        return Path;
    }();
    return Name;
}

size_t HeapInUse() {
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
}

double GUtf16Bytes = 0;
double GOursHeap = 0;
double GQtHeap = 0;

// ---- load ----

QStringList QtLoad() {
    QFile File(QString::fromStdString(FileName()));
    if (!File.open(QIODevice::ReadOnly)) std::abort();
    return QString::fromUtf8(File.readAll()).split(QLatin1Char('\n'));
}

void LoadOurs(const String& File) {
    TCodeEditStringList Lines;
    Lines.LoadFromFile(File);
    benchmark::DoNotOptimize(Lines.Count());
}

void Load(benchmark::State& State, const std::string& Name) {
    const String File = Utf8ToString(FileName());
    RunInterleaved(
        State, Name, [&] { LoadOurs(File); },
        [&] {
            QStringList Lines = QtLoad();
            benchmark::DoNotOptimize(Lines.size());
        });
    // The heap each keeps, measured apart from the timed rounds.
    malloc_trim(0);
    size_t Before = HeapInUse();
    {
        TCodeEditStringList Lines;
        Lines.LoadFromFile(File);
        GOursHeap = double(HeapInUse() - Before);
        GUtf16Bytes = double(Lines.GetSeparatedText(u"\n").size() * sizeof(Char));
        State.counters["lines"] = Lines.Count();
    }
    malloc_trim(0);
    Before = HeapInUse();
    {
        QStringList Lines = QtLoad();
        GQtHeap = double(HeapInUse() - Before);
    }
}

void LoadStream(benchmark::State& State, const std::string& Name) {
    const String File = Utf8ToString(FileName());
    RunInterleaved(
        State, Name, [&] { LoadOurs(File); },
        [&] {
            std::ifstream In(FileName(), std::ios::binary);
            std::vector<std::string> Lines;
            for (std::string Line; std::getline(In, Line);)
                Lines.push_back(std::move(Line));
            benchmark::DoNotOptimize(Lines.size());
        });
}

// ---- save ----
//
// Ours writes beside the file and renames it over the old one (an interrupted save keeps the old
// file); the peers write over the file in place. Ours syncs the file and its folder to the disk
// before it returns: the peers do the same, so that both pay for the data being on the disk.

// The file's data and the folder's entry on the disk.
void SyncFileAndFolder(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0 || fsync(Fd) != 0) std::abort();
    close(Fd);
    const std::string Folder = std::filesystem::path(Path).parent_path().string();
    const int DirFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd < 0 || fsync(DirFd) != 0) std::abort();
    close(DirFd);
}

void Save(benchmark::State& State, const std::string& Name) {
    TCodeEditStringList Lines;
    Lines.LoadFromFile(Utf8ToString(FileName()));
    const String Out = Utf8ToString((Folder().Path / "ours.ino").string());
    const QStringList QtLines = QtLoad();
    const QString QtOut = QString::fromStdString((Folder().Path / "qt.ino").string());
    RunInterleaved(
        State, Name, [&] { Lines.SaveToFile(Out); },
        [&] {
            QFile File(QtOut);
            if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
            File.write(QtLines.join(QLatin1Char('\n')).toUtf8());
            File.close();
            SyncFileAndFolder(QtOut.toStdString());
        });
}

void SaveStream(benchmark::State& State, const std::string& Name) {
    TCodeEditStringList Lines;
    Lines.LoadFromFile(Utf8ToString(FileName()));
    const String Out = Utf8ToString((Folder().Path / "ours.ino").string());
    std::vector<std::string> StreamLines;
    std::ifstream In(FileName(), std::ios::binary);
    for (std::string Line; std::getline(In, Line);)
        StreamLines.push_back(std::move(Line));
    const std::string StreamOut = (Folder().Path / "stream.ino").string();
    RunInterleaved(
        State, Name, [&] { Lines.SaveToFile(Out); },
        [&] {
            {
                std::ofstream File(StreamOut, std::ios::binary | std::ios::trunc);
                for (const std::string& Line : StreamLines)
                    (File << Line).put('\n');
            }
            SyncFileAndFolder(StreamOut);
        });
}

// ---- search ----
//
// As the control searches forward: the engine passes over the lines that cannot hold a hit and
// gets each other line of the loaded buffer where the buffer keeps it. The peers search the file's bytes in
// one piece, which is the least work there is to do. Both count every match, matches not overlapping, and
// must agree.

// Rare and common words of the sketches, one that no sketch holds, a single letter and a long name.
const char* const kPatterns[] = {"digitalWrite", "LED_BUILTIN", "absentFromEverySketch", "Q",
                                 "microsecondsToCentimeters"};

const TCodeEditStringList& LoadedLines() {
    static const std::unique_ptr<TCodeEditStringList> Lines = [] {
        auto L = std::make_unique<TCodeEditStringList>();
        L->LoadFromFile(Utf8ToString(FileName()));
        return L;
    }();
    return *Lines;
}

const std::string& FileBytes() {
    static const std::string Bytes = [] {
        std::ifstream In(FileName(), std::ios::binary);
        std::ostringstream Out;
        Out << In.rdbuf();
        return Out.str();
    }();
    return Bytes;
}

// The control's search of every hit (replace all, the count): the engine finds the hits of all
// lines at once.
long SearchOurs(TCodeEditSearch& Search, const TCodeEditStringList& Lines) {
    static std::vector<TCodeEditHit> Hits;
    Search.FindInLines(Lines, 0, Lines.Count() - 1, Hits);
    return long(Hits.size());
}

long SearchMemmem(const std::string& Bytes, const std::string& Pattern) {
    long Found = 0;
    const char* P = Bytes.data();
    const char* End = P + Bytes.size();
    while (const void* Hit = memmem(P, size_t(End - P), Pattern.data(), Pattern.size())) {
        ++Found;
        P = static_cast<const char*>(Hit) + Pattern.size();
    }
    return Found;
}

long SearchStrcasestr(const std::string& Bytes, const std::string& Pattern) {
    long Found = 0;
    for (const char* P = Bytes.c_str(); (P = strcasestr(P, Pattern.c_str())); P += Pattern.size())
        ++Found;
    return Found;
}

void SetUp(TCodeEditSearch& Search, const std::string& Pattern, bool MatchCase, bool Whole) {
    TCodeSearchOptions Options;
    if (MatchCase) Options.Include(ssoMatchCase);
    if (Whole) Options.Include(ssoWholeWord);
    Search.SetOptions(Options);
    Search.SetPattern(Utf8ToString(Pattern));
}

void Search(benchmark::State& State, const std::string& Name, const std::string& Pattern, bool MatchCase,
            bool Whole) {
    TCodeEditSearch Search(nullptr);
    SetUp(Search, Pattern, MatchCase, Whole);
    const TCodeEditStringList& Lines = LoadedLines();
    const std::string& Bytes = FileBytes();
    long Ours = 0, Peer = 0;
    RunInterleaved(
        State, Name, [&] { benchmark::DoNotOptimize(Ours = SearchOurs(Search, Lines)); },
        [&] {
            benchmark::DoNotOptimize(Peer = MatchCase ? SearchMemmem(Bytes, Pattern)
                                                      : SearchStrcasestr(Bytes, Pattern));
        });
    State.counters["matches"] = double(Ours);
    if (!Whole && Ours != Peer) State.SkipWithError("ours and the peer found different counts");
}

// Reads through memory larger than the processor's caches: a round's preparation leaves the text of
// neither side there, so that the side whose text it touched last does not start with it at hand.
void LeaveCachesCold() {
    static std::vector<char> Other(size_t(128) << 20, 1);
    long Sum = 0;
    for (size_t I = 0; I < Other.size(); I += 64)
        Sum += Other[I]++;
    benchmark::DoNotOptimize(Sum);
}

// The first search of a file: before each round both sides load the file afresh, untimed.
void SearchFirst(benchmark::State& State, const std::string& Name, const std::string& Pattern) {
    std::unique_ptr<TCodeEditStringList> Lines;
    std::unique_ptr<TCodeEditSearch> Search;
    std::string Bytes;
    long Ours = 0, Peer = 0;
    RunInterleaved(
        State, Name, "memmem", [&] { benchmark::DoNotOptimize(Ours = SearchOurs(*Search, *Lines)); },
        [&] { benchmark::DoNotOptimize(Peer = SearchMemmem(Bytes, Pattern)); }, {},
        [&] {
            Lines.reset();
            Lines = std::make_unique<TCodeEditStringList>();
            Lines->LoadFromFile(Utf8ToString(FileName()));
            Search = std::make_unique<TCodeEditSearch>(nullptr);
            SetUp(*Search, Pattern, true, false);
            std::string().swap(Bytes);
            std::ifstream In(FileName(), std::ios::binary);
            Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
            LeaveCachesCold();
        });
    State.counters["matches"] = double(Ours);
    if (Ours != Peer) State.SkipWithError("ours and the peer found different counts");
}

// A search right after a keystroke: before each round a space is typed at the end of the file's
// middle line, or taken away again, on both sides alike, untimed.
void SearchEdited(benchmark::State& State, const std::string& Name, const std::string& Pattern) {
    TCodeEditStringList Lines;
    Lines.LoadFromFile(Utf8ToString(FileName()));
    std::string Bytes = FileBytes();
    const int Middle = Lines.Count() / 2;
    const String Before = Lines.Strings(Middle);
    size_t EndOfMiddle = 0;
    for (int I = 0; I <= Middle; ++I)
        EndOfMiddle = Bytes.find('\n', I == 0 ? 0 : EndOfMiddle + 1);
    TCodeEditSearch Search(nullptr);
    SetUp(Search, Pattern, true, false);
    long Ours = 0, Peer = 0;
    bool Typed = false;
    RunInterleaved(
        State, Name, "memmem", [&] { benchmark::DoNotOptimize(Ours = SearchOurs(Search, Lines)); },
        [&] { benchmark::DoNotOptimize(Peer = SearchMemmem(Bytes, Pattern)); }, {},
        [&] {
            Typed = !Typed;
            Lines.SetString(Middle, Typed ? Before + u" " : Before);
            if (Typed)
                Bytes.insert(EndOfMiddle, 1, ' ');
            else
                Bytes.erase(EndOfMiddle, 1);
            LeaveCachesCold();
        });
    State.counters["matches"] = double(Ours);
    if (Ours != Peer) State.SkipWithError("ours and the peer found different counts");
}

} // namespace

int main(int argc, char** argv) {
    auto Add = [](const std::string& Name, auto Fn, int Iterations) {
        benchmark::RegisterBenchmark(Name.c_str(), [Name, Fn](benchmark::State& S) { Fn(S, Name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Iterations);
    };
    Add("Load/ours_vs_qt", Load, 6);
    Add("Load/ours_vs_ifstream", LoadStream, 4);
    Add("Save/ours_vs_qt", Save, 6);
    Add("Save/ours_vs_ofstream", SaveStream, 4);
    for (const std::string Pattern : kPatterns) {
        std::string Lower = Pattern;
        for (char& C : Lower)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        Add(
            "Search/case/" + Pattern + "/ours_vs_memmem",
            [Pattern](benchmark::State& S, const std::string& N) { Search(S, N, Pattern, true, false); }, 15);
        Add(
            "Search/nocase/" + Lower + "/ours_vs_strcasestr",
            [Lower](benchmark::State& S, const std::string& N) { Search(S, N, Lower, false, false); }, 15);
    }
    for (const std::string Pattern : kPatterns) {
        Add(
            "Search/first/" + Pattern + "/ours_vs_memmem",
            [Pattern](benchmark::State& S, const std::string& N) { SearchFirst(S, N, Pattern); }, 9);
        Add(
            "Search/edited/" + Pattern + "/ours_vs_memmem",
            [Pattern](benchmark::State& S, const std::string& N) { SearchEdited(S, N, Pattern); }, 15);
    }
    Add(
        "Search/case_word/digitalWrite/ours_vs_memmem",
        [](benchmark::State& S, const std::string& N) { Search(S, N, "digitalWrite", true, true); }, 15);
    Add(
        "Search/nocase_word/digitalwrite/ours_vs_strcasestr",
        [](benchmark::State& S, const std::string& N) { Search(S, N, "digitalwrite", false, true); }, 15);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PrintInterleaved();
    if (GOursHeap > 0 && GUtf16Bytes > 0)
        std::printf(
            "Loaded lines keep %.1f MB of heap for %.1f MB of UTF-16 text: %.2f times (Qt's list: %.2f)\n",
            GOursHeap / 1e6, GUtf16Bytes / 1e6, GOursHeap / GUtf16Bytes, GQtHeap / GUtf16Bytes);
    return 0;
}
