#include "platform/base/Streams.h"

#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/Pages.h"
#include "platform/base/FilesPrivate.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- TStream ----

Int64 TStream::Size() {
    Int64 Pos = Seek(0, soFromCurrent);
    Int64 Result = Seek(0, soFromEnd);
    Seek(Pos, soFromBeginning);
    return Result;
}

void TStream::SetSize(Int64) {}

// Short transfers are normal for pipes and devices, so both loop until done or stuck.
void TStream::ReadBuffer(void* Buffer, Int64 Count) {
    Int64 Done = 0;
    while (Done < Count) {
        Int64 N = Read(static_cast<Byte*>(Buffer) + Done, Count - Done);
        if (N <= 0) throw EReadError(u"Stream read error");
        Done += N;
    }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
    Int64 Done = 0;
    while (Done < Count) {
        Int64 N = Write(static_cast<const Byte*>(Buffer) + Done, Count - Done);
        if (N <= 0) throw EWriteError(u"Stream write error");
        Done += N;
    }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    constexpr Int64 ChunkSize = 64 * 1024;
    TBytes Chunk(size_t(std::min(Count, ChunkSize)));
    Int64 Done = 0;
    while (Done < Count) {
        Int64 N = std::min(Count - Done, ChunkSize);
        Source->ReadBuffer(Chunk.data(), N);
        WriteBuffer(Chunk.data(), N);
        Done += N;
    }
    return Done;
}

// ---- TReadBlock ----

void TReadBlock::TFree::operator()(char* P) const {
    std::free(P);
}

TReadBlock::TReadBlock(const TReadBlock& Other) {
    if (Other.Size() > 0) std::memcpy(Resize(Other.Size()), Other.Data(), Other.Size());
}

TReadBlock::TReadBlock(TReadBlock&& Other) noexcept
    : FData(std::move(Other.FData)), FFrom(std::exchange(Other.FFrom, 0)),
      FSize(std::exchange(Other.FSize, 0)) {}

TReadBlock& TReadBlock::operator=(TReadBlock Other) noexcept {
    FData = std::move(Other.FData);
    FFrom = std::exchange(Other.FFrom, 0);
    FSize = std::exchange(Other.FSize, 0);
    return *this;
}

void TReadBlock::DropFront(size_t Count) {
    FFrom += std::min(Count, Size());
}

char* TReadBlock::Resize(size_t Count) {
    if (Count == Size()) return FData.get() + FFrom;
    // A large block grows where it lies (the system moves its pages rather than the bytes), and
    // nothing fills what it grows by.
    void* const Grown = std::realloc(FData.get(), std::max<size_t>(FFrom + Count, 1));
    if (!Grown) throw std::bad_alloc();
    (void)FData.release();
    FData.reset(static_cast<char*>(Grown));
    FSize = FFrom + Count;
    return FData.get() + FFrom;
}

namespace {

// How ReadAll grows and cuts what it reads into: a string and a byte array fill what they grow
// by, a block does not.
template <class C> char* GrowTo(C& Buffer, size_t Count) {
    Buffer.resize(Count);
    return reinterpret_cast<char*>(Buffer.data());
}

char* GrowTo(TReadBlock& Buffer, size_t Count) {
    return Buffer.Resize(Count);
}

template <class C> size_t SizeOf(const C& Buffer) {
    return Buffer.size();
}

size_t SizeOf(const TReadBlock& Buffer) {
    return Buffer.Size();
}

// Before a large block is grown into: a string's fresh pages readied in one call, where the
// filling that resize does before the read would stop for a fault at every page. (A block is not
// filled: the read itself is its first write.)
template <class C> void BeforeLargeRead(C& Buffer, size_t Count) {
    const size_t Old = Buffer.size();
    Buffer.reserve(Old + Count);
    PrepareForWriting(Buffer.data() + Old, Count);
}

void BeforeLargeRead(TReadBlock&, size_t) {}

template <class C> C ReadAll(TStream& Stream) {
    // Most streams read whole are small files (a sketchbook's sources are read a thousand at a
    // time): a first read of a few kilobytes ends them without asking the stream its place and
    // size, two more calls to the system each. A file untouched since its opening, which gave its
    // size, ends as soon as that much is read: asking on only to hear its end would be one call
    // more for each (what the file grew by since would have come with that read, which asks for
    // all the block holds). The rest of a longer one is read in one piece if the stream knows its
    // size (a file), one byte more than it holds to see its end; the reading goes on in chunks
    // until the end either way, since pipes and devices have no size and a file may grow.
    const auto* Handle = dynamic_cast<const THandleStream*>(&Stream);
    const Int64 Known = Handle ? Handle->SizeAtOpen() : -1;
    C Result;
    std::array<char, 16 * 1024> First;
    size_t Got = 0;
    for (Int64 N;
         Got < First.size() && (N = Stream.Read(First.data() + Got, Int64(First.size() - Got))) > 0;) {
        Got += size_t(N);
        if (Known > 0 && Got == size_t(Known) && Got < First.size()) break;
    }
    if (Got > 0) std::memcpy(GrowTo(Result, Got), First.data(), Got);
    if (Got < First.size()) return Result;
    constexpr size_t ChunkSize = 64 * 1024;
    constexpr size_t LargeRead = size_t(1) << 20;
    size_t Step = ChunkSize;
    const Int64 Position = Stream.Position();
    if (Position >= 0) {
        const Int64 Size = Stream.Size();
        if (Size >= Position) Step = size_t(Size - Position) + 1;
    }
    for (;;) {
        const size_t Old = SizeOf(Result);
        if (Step >= LargeRead) BeforeLargeRead(Result, Step);
        char* const Into = GrowTo(Result, Old + Step) + Old;
        size_t Done = 0;
        Int64 N;
        while (Done < Step && (N = Stream.Read(Into + Done, Int64(Step - Done))) > 0)
            Done += size_t(N);
        GrowTo(Result, Old + Done);
        if (Done < Step) return Result;
        Step = ChunkSize;
    }
}

} // namespace

TBytes ReadAllBytes(TStream& Stream) {
    return ReadAll<TBytes>(Stream);
}

AnsiString ReadAllAnsi(TStream& Stream) {
    return ReadAll<AnsiString>(Stream);
}

TReadBlock ReadAllBlock(TStream& Stream) {
    return ReadAll<TReadBlock>(Stream);
}

// ---- THandleStream ----

Int64 THandleStream::Read(void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    FUntouched = false;
    ssize_t N;
    do
        N = ::read(FHandle, Buffer, size_t(Count));
    while (N < 0 && errno == EINTR);
    return N < 0 ? 0 : N;
}

Int64 THandleStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    FUntouched = false;
    ssize_t N;
    do
        N = ::write(FHandle, Buffer, size_t(Count));
    while (N < 0 && errno == EINTR);
    return N < 0 ? 0 : N;
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    FUntouched = false;
    int Whence = Origin == soFromBeginning ? SEEK_SET : Origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(FHandle, off_t(Offset), Whence);
}

Int64 THandleStream::Size() {
    struct stat St {};
    if (::fstat(FHandle, &St) == 0 && S_ISREG(St.st_mode)) return St.st_size;
    return TStream::Size();
}

void THandleStream::SetSize(Int64 NewSize) {
    FUntouched = false;
    if (::ftruncate(FHandle, off_t(NewSize)) != 0) RaiseLastOSError();
    if (Position() > NewSize) Seek(NewSize, soFromBeginning);
}

// ---- TFileStream ----

namespace {

int OpenFile(const std::string& Path, Word Mode, bool& Create, Int64& SizeAtOpen) {
    Create = (Mode & fmCreate) == fmCreate;
    int Flags = O_CLOEXEC;
    if (Create)
        Flags |= O_RDWR | O_CREAT; // emptied only once the lock is held
    else if ((Mode & 3) == fmOpenWrite)
        Flags |= O_WRONLY;
    else if ((Mode & 3) == fmOpenReadWrite)
        Flags |= O_RDWR;
    else
        Flags |= O_RDONLY;
    int Fd = ::open(Path.c_str(), Flags, 0666);
    if (Fd < 0) return -1;
    struct stat St {};
    bool Regular = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
    SizeAtOpen = Regular && !Create ? Int64(St.st_size) : -1;
    if (S_ISDIR(St.st_mode)) {
        ::close(Fd);
        errno = EISDIR;
        return -1;
    }
    // Only a lock held elsewhere refuses the open; a file system without locks does not.
    int Lock = (Mode & 0xF0) == fmShareExclusive ? LOCK_EX : LOCK_SH;
    bool Refused = ::flock(Fd, Lock | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (Refused || (Create && Regular && ::ftruncate(Fd, 0) != 0)) {
        int Err = errno;
        ::close(Fd);
        errno = Err;
        return -1;
    }
    return Fd;
}

} // namespace

TFileStream::TFileStream(const String& AFileName, Word Mode) : THandleStream(-1), FFileName(AFileName) {
    bool Create;
    FHandle = OpenFile(StringToUtf8(AFileName), Mode, Create, FSizeAtOpen);
    if (FHandle < 0) {
        if (Create)
            throw EFCreateError(u"Cannot create file \"" + AFileName + u"\". " +
                                Utf8ToString(std::strerror(errno)));
        throw FileOpenError(AFileName, errno);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

namespace {

// The file at Path, looked up in the folder open as DirFd; FileName names it in the error. With
// FirstRead and Enough, a beginning that Enough accepts is all that is read (ReadFileAt).
TBytes ReadPlainFileAt(int DirFd, const AnsiString& Path, const String& FileName, std::size_t FirstRead = 0,
                       const std::function<bool(const TBytes&)>& Enough = {}) {
    AnsiString Bytes;
    TBytes Start;
    bool Accepted = false;
    const auto Answers = [&](std::string_view Read) {
        Start.assign(Read.begin(), Read.end());
        return Accepted = Enough(Start);
    };
    if (const int Error = ReadFileAt(DirFd, Path.c_str(), Bytes, nullptr, FirstRead,
                                     Enough ? std::function<bool(std::string_view)>(Answers) : nullptr))
        throw FileOpenError(FileName, Error);
    if (Accepted) return Start;
    return TBytes(Bytes.begin(), Bytes.end());
}

// The folder that the open search Folder lists; FileName names it in the error when it is not open.
int OpenSearchFolder(const TSearchRec& Folder, const String& FileName) {
    const int DirFd = SearchFolderFd(Folder);
    if (DirFd < 0) throw FileOpenError(FileName, EBADF);
    return DirFd;
}

} // namespace

TBytes ReadPlainFile(const String& FileName) {
    return ReadPlainFileAt(AT_FDCWD, ToSysPath(FileName), FileName);
}

TBytes ReadPlainFileIn(const TSearchRec& Folder, const String& Name, const String& FileName) {
    return ReadPlainFileAt(OpenSearchFolder(Folder, FileName), ToSysPath(Name), FileName);
}

TBytes ReadPlainFileStartIn(const TSearchRec& Folder, const String& Name, const String& FileName,
                            std::size_t FirstRead, const std::function<bool(const TBytes&)>& Enough) {
    return ReadPlainFileAt(OpenSearchFolder(Folder, FileName), ToSysPath(Name), FileName, FirstRead, Enough);
}

// ---- TCustomMemoryStream ----

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 ASize) {
    FMemory = static_cast<Byte*>(Ptr);
    FSize = ASize;
}

Int64 TCustomMemoryStream::Read(void* Buffer, Int64 Count) {
    if (Count <= 0 || FPosition >= FSize) return 0;
    Int64 N = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FMemory + FPosition, size_t(N));
    FPosition += N;
    return N;
}

Int64 TCustomMemoryStream::Write(const void*, Int64) {
    return 0;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    Int64 Base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPosition : FSize;
    if (Base + Offset < 0) return -1; // as lseek does: the position stays
    FPosition = Base + Offset;
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
    Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
    SaveFileSafe(FileName, std::string_view(reinterpret_cast<const char*>(FMemory), size_t(FSize)));
}

// ---- TMemoryStream ----

void TMemoryStream::OwnBlock() {
    if (FMemory != FData.data() || FSize != Int64(FData.size())) {
        TBytes Copy(FMemory, FMemory + FSize);
        FData.swap(Copy);
        Sync();
    }
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    OwnBlock();
    Int64 End = FPosition + Count;
    if (End > FSize) {
        FData.resize(size_t(End));
        Sync();
    }
    std::memcpy(FMemory + FPosition, Buffer, size_t(Count));
    FPosition = End;
    return Count;
}

void TMemoryStream::SetSize(Int64 NewSize) {
    OwnBlock();
    FData.resize(size_t(std::max<Int64>(NewSize, 0)));
    Sync();
    if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
    TBytes().swap(FData);
    Sync();
    FPosition = 0;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
    OwnBlock();
    if (NewCapacity > Int64(FData.capacity())) {
        FData.reserve(size_t(NewCapacity));
    } else if (NewCapacity >= FSize) {
        TBytes Copy;
        Copy.reserve(size_t(NewCapacity));
        Copy.assign(FData.begin(), FData.end());
        FData.swap(Copy);
    }
    Sync();
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    TBytes Bytes = ReadAllBytes(*Stream);
    FData.swap(Bytes);
    Sync();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

// ---- TBytesStream ----

TBytesStream::TBytesStream(const TBytes& ABytes) {
    FData = ABytes;
    SetPointer(FData.data(), Int64(FData.size()));
}

const TBytes& TBytesStream::Bytes() {
    if (FMemory != FData.data() || FSize != Int64(FData.size())) SetSize(FSize); // takes a foreign block over
    return FData;
}

// ---- TStringStream ----

TStringStream::TStringStream(const String& AString, TEncoding* AEncoding)
    : TStringStream(TBytes(), AEncoding) {
    FData = FEncoding->GetBytes(AString);
    SetPointer(FData.data(), Int64(FData.size()));
}

TStringStream::TStringStream(const TBytes& ABytes, TEncoding* AEncoding)
    : TBytesStream(ABytes), FEncoding(AEncoding ? AEncoding : TEncoding::Default()) {}

String TStringStream::DataString() {
    return FEncoding->GetString(FMemory, size_t(FSize));
}
