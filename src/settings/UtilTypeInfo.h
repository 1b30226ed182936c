#pragma once
// Wrappers around the run-time type records of platform/base/TypeInfo.h: one reference-counted
// wrapper class per type kind, made by MakeTypeInfoWrapper, and the set texts that settings
// stores write ("[fpState, fpSize]"). A set value is passed by address in its storage form:
// the bytes from the one that holds the base type's lowest ordinal m to the one holding its
// highest M, ordinal v being bit v - (m div 8) * 8 of them.

#include "settings/UtilErrors.h"

#include "platform/base/TypeDetails.h"
#include "platform/base/TypeInfo.h"

#include <cstdint>
#include <memory>

class TObject;
class TStrings;

// Where the wrappers write their descriptions and declarations.
class IUtilTextSink {
public:
    virtual ~IUtilTextSink() = default;
    virtual void Write(const String& Text) = 0;
    virtual void WriteLine(const String& Text) = 0;
    virtual void Indent() = 0;
    virtual void Outdent() = 0;
};

class TUtilTypeInfo;
class TUtilOrdinalTypeInfo;
class TUtilOrdinalRangeTypeInfo;
class TUtilEnumerationTypeInfo;
class TUtilSetTypeInfo;
class TUtilFloatTypeInfo;
class TUtilStringTypeInfo;
class TUtilClassTypeInfo;
class TUtilEventTypeInfo;
class TUtilInterfaceTypeInfo;
class TUtilInt64TypeInfo;
class TUtilDynArrayTypeInfo;
class TUtilPropInfo;
class TUtilEventParamInfo;
using IUtilTypeInfo = std::shared_ptr<TUtilTypeInfo>;
using IUtilOrdinalTypeInfo = std::shared_ptr<TUtilOrdinalTypeInfo>;
using IUtilOrdinalRangeTypeInfo = std::shared_ptr<TUtilOrdinalRangeTypeInfo>;
using IUtilEnumerationTypeInfo = std::shared_ptr<TUtilEnumerationTypeInfo>;
using IUtilSetKindInfo = std::shared_ptr<TUtilSetTypeInfo>;
using IUtilFloatTypeInfo = std::shared_ptr<TUtilFloatTypeInfo>;
using IUtilStringTypeInfo = std::shared_ptr<TUtilStringTypeInfo>;
using IUtilClassTypeInfo = std::shared_ptr<TUtilClassTypeInfo>;
using IUtilEventTypeInfo = std::shared_ptr<TUtilEventTypeInfo>;
using IUtilInterfaceTypeInfo = std::shared_ptr<TUtilInterfaceTypeInfo>;
using IUtilInt64TypeInfo = std::shared_ptr<TUtilInt64TypeInfo>;
using IUtilDynArrayTypeInfo = std::shared_ptr<TUtilDynArrayTypeInfo>;
using IUtilPropInfo = std::shared_ptr<TUtilPropInfo>;
using IUtilEventParamInfo = std::shared_ptr<TUtilEventParamInfo>;

// A wrapper for the record's kind: integers and characters get the range wrapper; kinds the
// table has no wrapper for get the plain one, and so do method, interface and dynamic-array
// records that were never described (TypeDetails.h), which have nothing more to tell. Null for a
// null record.
IUtilTypeInfo MakeTypeInfoWrapper(const TTypeInfo* ATypeInfo);

class TUtilTypeInfo : public std::enable_shared_from_this<TUtilTypeInfo> {
public:
    explicit TUtilTypeInfo(const TTypeInfo* ATypeInfo) : FTypeInfo(ATypeInfo) {}
    virtual ~TUtilTypeInfo() = default;

    const String& GetName() const { return FTypeInfo->Name; }
    const TTypeInfo* GetTypeInfo() const { return FTypeInfo; }
    TTypeKind GetTypeKind() const { return FTypeInfo->Kind; }

    // Labelled lines about the type, the ancestors' lines first.
    virtual void DescribeTo(IUtilTextSink& Sink);
    // The type's declaration as source text.
    virtual void DeclareTo(IUtilTextSink& Sink);

protected:
    const TTypeInfo* FTypeInfo;

    // A type whose name begins with "." has no name of its own: it is declared inline where it
    // is used, as Body alone, without "Name = " in front and without Trailer and line end.
    bool IsAnonymous() const;
    void DeclareAs(IUtilTextSink& Sink, const String& Body, const String& Trailer);
};

class TUtilOrdinalTypeInfo : public TUtilTypeInfo {
public:
    using TUtilTypeInfo::TUtilTypeInfo;
    TOrdType GetOrdinalType() const { return FTypeInfo->OrdType; }
    void DescribeTo(IUtilTextSink& Sink) override;
};

class TUtilOrdinalRangeTypeInfo : public TUtilOrdinalTypeInfo {
public:
    using TUtilOrdinalTypeInfo::TUtilOrdinalTypeInfo;
    Int64 GetMinValue() const { return FTypeInfo->MinValue; }
    Int64 GetMaxValue() const { return FTypeInfo->MaxValue; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

class TUtilEnumerationTypeInfo : public TUtilOrdinalRangeTypeInfo {
public:
    using TUtilOrdinalRangeTypeInfo::TUtilOrdinalRangeTypeInfo;
    // This wrapper when the type is its own base, else a wrapper of the base.
    IUtilEnumerationTypeInfo GetBaseType();
    // The I-th name of the base type (a sub-range counts from its base's first value).
    String GetNames(int I) const;
    // Types here belong to no unit: "".
    String GetUnitName() const { return String(); }
    // The ordinal of Name (ASCII case ignored), searching from the highest value down; -1.
    int IndexOfName(const String& Name) const;
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

class TUtilSetTypeInfo : public TUtilOrdinalTypeInfo {
public:
    using TUtilOrdinalTypeInfo::TUtilOrdinalTypeInfo;
    IUtilOrdinalTypeInfo GetBaseType() const;
    // Appends the members of Value to Strings, one line each, or with WantRanges "first ..
    // last" for runs; names for an enumeration base, numbers otherwise.
    void GetAsList(const void* Value, bool WantRanges, TStrings* Strings) const;
    // Sets Value from lines of names, numbers or "low .. high" ranges (blanks around them
    // allowed, empty lines skipped). Every line is checked before Value changes: a name the
    // enumeration lacks raises EUtilRTTIError "Unknown identifier '%s'.", a bad number or one
    // outside the base type's range EConvertError, and Value then stays as it was.
    void SetAsList(void* Value, TStrings* Strings) const;
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

class TUtilFloatTypeInfo : public TUtilTypeInfo {
public:
    using TUtilTypeInfo::TUtilTypeInfo;
    TFloatType GetFloatType() const { return FTypeInfo->FloatType; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

// A short string: text of at most 255 one-byte characters, the one length such a type has here.
class TUtilStringTypeInfo : public TUtilTypeInfo {
public:
    using TUtilTypeInfo::TUtilTypeInfo;
    int GetMaxLength() const { return 255; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

class TUtilClassTypeInfo : public TUtilTypeInfo {
public:
    using TUtilTypeInfo::TUtilTypeInfo;
    TClass GetClassRef() const { return FTypeInfo->ClassType; }
    // Null for a class without a parent.
    IUtilClassTypeInfo GetParent() const;
    int GetTotalPropertyCount() const;
    // The properties this class publishes itself (not those of its ancestors).
    int GetPropertyCount() const;
    // Own properties first; an index beyond them goes on to the parent's.
    IUtilPropInfo GetProperties(int I) const;
    // The property of this class or an ancestor; null when there is none.
    IUtilPropInfo GetPropNames(const String& Name) const;
    String GetUnitName() const { return String(); }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

// A method type: procedure or function, its parameters and its result.
class TUtilEventTypeInfo : public TUtilTypeInfo {
public:
    TUtilEventTypeInfo(const TTypeInfo* ATypeInfo, const TMethodData* AData)
        : TUtilTypeInfo(ATypeInfo), FData(AData) {}
    TMethodKind GetMethodKind() const { return FData->MethodKind; }
    int GetParameterCount() const { return static_cast<int>(FData->Params.size()); }
    // Null for an index outside 0 .. count - 1.
    IUtilEventParamInfo GetParameters(int I) const;
    // Empty for a procedure.
    String GetResultTypeName() const;
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;

private:
    const TMethodData* FData;
};

class TUtilInterfaceTypeInfo : public TUtilTypeInfo {
public:
    TUtilInterfaceTypeInfo(const TTypeInfo* ATypeInfo, const TInterfaceData* AData)
        : TUtilTypeInfo(ATypeInfo), FData(AData) {}
    // Null for the root interface.
    IUtilInterfaceTypeInfo GetParent() const;
    TIntfFlags GetFlags() const { return FData->Flags; }
    const TGUID& GetGUID() const { return FData->Guid; }
    int GetPropertyCount() const { return FData->PropertyCount; }
    const String& GetUnitName() const { return FData->UnitName; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;

private:
    const TInterfaceData* FData;
};

class TUtilInt64TypeInfo : public TUtilTypeInfo {
public:
    using TUtilTypeInfo::TUtilTypeInfo;
    Int64 GetMinValue() const { return FTypeInfo->MinValue; }
    Int64 GetMaxValue() const { return FTypeInfo->MaxValue; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;
};

class TUtilDynArrayTypeInfo : public TUtilTypeInfo {
public:
    TUtilDynArrayTypeInfo(const TTypeInfo* ATypeInfo, const TDynArrayData* AData)
        : TUtilTypeInfo(ATypeInfo), FData(AData) {}
    int GetElementSize() const { return FData->ElementSize; }
    // Null when the element type is not known.
    IUtilTypeInfo GetElementType() const { return MakeTypeInfoWrapper(FData->ElementType); }
    bool GetElementsNeedCleanup() const { return FData->ElementsNeedCleanup; }
    int GetVarType() const { return FData->VarType; }
    const String& GetUnitName() const { return FData->UnitName; }
    void DescribeTo(IUtilTextSink& Sink) override;
    void DeclareTo(IUtilTextSink& Sink) override;

private:
    const TDynArrayData* FData;
};

// How an accessor of a property is reached. Here a reader, writer or stored function is a
// method (the function object the class registered); a stored flag without a function is a
// constant, 0 (False) or 1 (True). No accessor is a field.
DECLARE_ENUM(TUtilPropSpecKind, Byte, pskNone, pskStaticMethod, pskVirtualMethod, pskField, pskConstant)

// One published property.
class TUtilPropInfo {
public:
    // The "none" marker of an index or a default.
    static constexpr Int64 NoIndex = TPropInfo::NoDefault;

    explicit TUtilPropInfo(const TPropInfo* APropInfo) : FPropInfo(APropInfo) {}
    const TPropInfo* GetPropInfo() const { return FPropInfo; }
    IUtilTypeInfo GetPropType() const { return MakeTypeInfoWrapper(FPropInfo->PropType); }
    const String& GetName() const { return FPropInfo->Name; }
    bool HasDefault() const { return FPropInfo->HasDefault(); }
    Int64 GetDefault() const { return FPropInfo->Default; }
    // Properties here share no accessor through an index: always the "none" marker.
    Int64 GetIndex() const { return NoIndex; }
    bool HasIndex() const { return GetIndex() != NoIndex; }
    // The property's place among all its class's published properties (the ancestors' first).
    int GetNameIndex() const;
    // The accessors: the address of the registered function, null when there is none; the
    // stored accessor is its function, else the constant 0 or 1.
    const void* GetReader() const { return FPropInfo->Reader ? &FPropInfo->Reader : nullptr; }
    const void* GetWriter() const { return FPropInfo->Writer ? &FPropInfo->Writer : nullptr; }
    const void* GetStoredProc() const;
    // How an accessor value is reached, and the value to show for it.
    static TUtilPropSpecKind GetSpecKind(const void* Value);
    static std::uintptr_t GetSpecValue(const void* Value);
    // pskNone for a missing reader or writer.
    TUtilPropSpecKind GetReaderType() const { return GetReader() ? GetSpecKind(GetReader()) : pskNone; }
    TUtilPropSpecKind GetWriterType() const { return GetWriter() ? GetSpecKind(GetWriter()) : pskNone; }
    TUtilPropSpecKind GetStoredType() const { return GetSpecKind(GetStoredProc()); }
    const void* GetReaderValue() const { return GetReader(); }
    const void* GetWriterValue() const { return GetWriter(); }
    const void* GetStoredValue() const { return GetStoredProc(); }
    bool IsReadable() const { return static_cast<bool>(FPropInfo->Reader); }
    bool IsWritable() const { return static_cast<bool>(FPropInfo->Writer); }
    bool IsStored(TObject* Instance) const;

private:
    const TPropInfo* FPropInfo;
};

// One parameter of a method type.
class TUtilEventParamInfo {
public:
    explicit TUtilEventParamInfo(const TParamData* AParam) : FParam(AParam) {}
    TParamFlags GetFlags() const { return FParam->Flags; }
    const String& GetName() const { return FParam->Name; }
    // The bytes the parameter takes in a method type's parameter list: a flag byte and the name
    // and type name, each as a length byte and its UTF-8 bytes.
    int GetRecSize() const;
    const String& GetTypeName() const { return FParam->TypeName; }
    const TParamData* GetParam() const { return FParam; }

private:
    const TParamData* FParam;
};

// The bytes a value of SetType occupies (1 to 32).
int SetStorageSize(const TTypeInfo* SetType);
// Between the storage form and the property form (bit n of the bitset is ordinal n).
void SetBitsToStorage(const TTypeInfo* SetType, const TSetBits& Bits, void* Value);
TSetBits StorageToSetBits(const TTypeInfo* SetType, const void* Value);

// The members joined by ", ", with WantBrackets in "[" "]" ("[]" for the empty set).
String SetToText(const TTypeInfo* SetType, const void* Value, bool WantBrackets = true,
                 bool WantRanges = false);
// The pieces between the commas of Text, after a leading "[" and the last character that goes
// with it, to SetAsList.
void TextToSet(const TTypeInfo* SetType, void* Value, const String& Text);

// The value name of an ordinal read from Value with its type's width and sign; for a value
// outside the type: "Value out of range (ordinal=<n>).".
String OrdinalValueName(const TTypeInfo* ATypeInfo, const void* Value);
// An ordinal read from memory with the width and sign of its storage type.
Int64 ReadOrdinal(TOrdType OrdType, const void* Value);
// Stores an ordinal into memory with the width of its storage type.
void WriteOrdinal(TOrdType OrdType, Int64 Ordinal, void* Value);
// The width in bytes of an ordinal storage type.
int OrdinalSize(TOrdType OrdType);
