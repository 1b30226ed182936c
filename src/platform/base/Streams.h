#pragma once
// Streams of bytes: the abstract TStream, file handles and files, memory blocks, byte arrays and
// strings.

#include "platform/base/Object.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

class TEncoding;

enum TSeekOrigin { soFromBeginning, soFromCurrent, soFromEnd };

// TFileStream modes: one access mode, or fmCreate, combined with one share mode.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
public:
    // Read and Write move up to Count bytes and return how many they moved (0 on failure).
    virtual Int64 Read(void* Buffer, Int64 Count) = 0;
    virtual Int64 Write(const void* Buffer, Int64 Count) = 0;
    // Returns the new position.
    virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

    Int64 Position() { return Seek(0, soFromCurrent); }
    void SetPosition(Int64 Value) { Seek(Value, soFromBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 NewSize);

    // Exactly Count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, Int64 Count);
    void WriteBuffer(const void* Buffer, Int64 Count);
    // Copies Count bytes from Source's position; Count 0 copies all of Source from its start.
    // Returns the number of bytes copied.
    Int64 CopyFrom(TStream* Source, Int64 Count);
};

// Everything from the stream's position to its end.
TBytes ReadAllBytes(TStream& Stream);
// The same bytes in a string, for text kept as it was read.
AnsiString ReadAllAnsi(TStream& Stream);

// Bytes in a block of memory of their own that nothing fills before they are stored: a string or
// a byte array writes every byte it grows by before a read can, which for a large file is a pass
// over fresh memory, a fault at every page, before the read writes it all again.
class TReadBlock {
public:
    TReadBlock() = default;
    TReadBlock(const TReadBlock& Other);
    TReadBlock(TReadBlock&& Other) noexcept;
    TReadBlock& operator=(TReadBlock Other) noexcept;

    const char* Data() const { return FData.get() + FFrom; }
    std::size_t Size() const { return FSize - FFrom; }
    std::string_view View() const { return {Data(), Size()}; }
    // Leaves out the first Count bytes (at most all of them), without moving the rest.
    void DropFront(std::size_t Count);
    // Makes the block Count bytes long: those it had stay, the ones added hold nothing yet.
    // std::bad_alloc when the memory cannot be had, the block then as it was.
    char* Resize(std::size_t Count);

private:
    struct TFree {
        void operator()(char* P) const;
    };
    std::unique_ptr<char, TFree> FData;
    std::size_t FFrom = 0;
    std::size_t FSize = 0;
};

// Everything from the stream's position to its end, as ReadAllBytes reads it.
TReadBlock ReadAllBlock(TStream& Stream);

// A whole regular file's bytes, read plainly: no share lock is taken or looked at (a reader of a
// file's text needs none, and the two calls a lock costs add up over a tree of files). EFOpenError
// "Cannot open file "<name>". <reason>", as a file stream gives it, where the file cannot be opened
// or read, is a folder or is no regular file.
TBytes ReadPlainFile(const String& FileName);
// The same for the file Name inside the folder that the open search Folder lists (see
// FindFirstIn), looked up there alone; FileName, its whole path, names it in the error.
struct TSearchRec;
TBytes ReadPlainFileIn(const TSearchRec& Folder, const String& Name, const String& FileName);
// The same, but a beginning of up to FirstRead bytes that Enough accepts is all that is read and
// returned: for a caller that can tell from a file's start what it reads the file for.
TBytes ReadPlainFileStartIn(const TSearchRec& Folder, const String& Name, const String& FileName,
                            std::size_t FirstRead, const std::function<bool(const TBytes&)>& Enough);

// A stream on a POSIX file descriptor that the caller owns.
class THandleStream : public TStream {
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}
    int Handle() const { return FHandle; }
    // The size a regular file had when the stream opened it, as long as nothing has been read,
    // written or sought since; -1 otherwise (and for anything but a regular file).
    Int64 SizeAtOpen() const { return FUntouched ? FSizeAtOpen : -1; }

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    // A regular file's size without moving; anything else's as far as a seek to its end goes.
    Int64 Size() override;
    void SetSize(Int64 NewSize) override; // EOSError when the file cannot be resized

protected:
    int FHandle;
    Int64 FSizeAtOpen = -1;
    bool FUntouched = true;
};

// A file opened by name. Failures raise EFOpenError "Cannot open file \"<name>\". <reason>" or,
// for fmCreate, EFCreateError "Cannot create file \"<name>\". <reason>". fmShareExclusive holds an
// exclusive flock on the file for the stream's lifetime and every other mode a shared one, so an
// exclusive open fails while any other stream has the file open, and the other way round. fmCreate
// creates the file or empties an existing one, and opens it for reading and writing.
class TFileStream : public THandleStream {
public:
    TFileStream(const String& AFileName, Word Mode);
    ~TFileStream() override;
    const String& FileName() const { return FFileName; }

private:
    String FFileName;
};

// A stream on a block of memory. Seeking beyond the end is allowed; reading there gives nothing.
class TCustomMemoryStream : public TStream {
public:
    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override; // a foreign block is read-only: writes 0
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override { return FSize; }

    Byte* Memory() const { return FMemory; }
    void SaveToStream(TStream* Stream);
    void SaveToFile(const String& FileName);

protected:
    // Makes the stream show a block it does not own (the position is kept).
    void SetPointer(void* Ptr, Int64 ASize);

    Byte* FMemory = nullptr;
    Int64 FSize = 0;
    Int64 FPosition = 0;
};

// A growable block of memory owned by the stream. After SetPointer has shown a foreign block, the
// first write or resize copies that block into memory of the stream's own.
class TMemoryStream : public TCustomMemoryStream {
public:
    Int64 Write(const void* Buffer, Int64 Count) override;
    void SetSize(Int64 NewSize) override;

    void Clear();
    Int64 Capacity() const { return Int64(FData.capacity()); }
    void SetCapacity(Int64 NewCapacity);
    // Replaces the contents with all of Stream (from its start) and moves to position 0.
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const String& FileName);

protected:
    TBytes FData;

private:
    void OwnBlock();
    void Sync() { SetPointer(FData.data(), Int64(FData.size())); }
};

class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const TBytes& ABytes = {});
    // The stream's contents, exactly Size() bytes.
    const TBytes& Bytes();
};

// Bytes of text in one encoding (TEncoding::Default() when none is given; not owned).
class TStringStream : public TBytesStream {
public:
    explicit TStringStream(const String& AString = String(), TEncoding* AEncoding = nullptr);
    explicit TStringStream(const TBytes& ABytes, TEncoding* AEncoding = nullptr);
    TEncoding* Encoding() const { return FEncoding; }
    // All bytes of the stream decoded with the stream's encoding.
    String DataString();

private:
    TEncoding* FEncoding;
};
