#pragma once
// The stream form of an object's properties, as components keep them: a list of named values,
// each value led by a byte that tells its type (TValueType), the list ended by vaNull. The
// properties written are the published ones that are stored and differ from their default (for
// texts and floats without a declared default: that are not empty or 0),
// then those the object declares itself in DefineProperties (values of a form of their own, or
// values that depend on others). A collection is one value: its items one after the other,
// each a list of its own properties.
//
// Numbers are little-endian. A name is a byte count (at most 255) and that many bytes of
// UTF-8. Integers take the smallest of vaInt8, vaInt16, vaInt32 and vaInt64; a Boolean is
// vaFalse or vaTrue; an enumeration value, or an integer that has a name (RegisterIntegerConsts),
// is vaIdent and the name; a set is vaSet, its element names, and an empty name; a text is
// vaString with a byte count for pure ASCII up to 255 characters, else vaUTF8String with a
// 32-bit byte count; a float is vaDouble. A published object property that is a collection is
// written as vaCollection when it has items; one that is another persistent object writes its
// own properties under "Name.Property".
//
// A form definition (WriteComponent) is the properties of its root component and then, for each
// named component the root owns, the class name, the name and that component's properties.
// An event is written as the name of the root's published method it calls (vaIdent); a handler
// set in code is not part of a definition and is left out. A reference to a component is its
// name (vaIdent): the root's own name for the root, the bare name for a component the root
// owns, "Owner.Name" for any other. A reader binds events at once and resolves references when
// the whole definition has been read, so that a reference may name a component read later.

#include "platform/base/Persistent.h"
#include "platform/base/TypeInfo.h"

#include <functional>
#include <string>
#include <vector>

class TStream;
class TCollection;
class TComponent;

DECLARE_ENUM(TValueType, Byte, vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent,
             vaFalse, vaTrue, vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate,
             vaWString, vaInt64, vaUTF8String, vaDouble)

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;

class TFiler : public TObject {
    DECLARE_CLASS(TFiler, TObject)
public:
    explicit TFiler(TStream* Stream) : FStream(Stream) {}

    // Declared by an object's DefineProperties: the value Name, read with ReadData and written
    // with WriteData when HasData.
    virtual void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                                bool HasData) = 0;
    // A binary value Name: its 32-bit size (least significant byte first), then the bytes
    // WriteData writes into a stream of its own; ReadData reads a stream of those bytes. A value
    // of another kind, or a size past the stream's end, fails with EReadError.
    void DefineBinaryProperty(const String& Name, const std::function<void(TStream* Stream)>& ReadData,
                              const std::function<void(TStream* Stream)>& WriteData, bool HasData);
    // The object the written one descends from (its values are the defaults), or none.
    TPersistent* Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent* Value) { FAncestor = Value; }
    TStream* Stream() const { return FStream; }
    // The component whose published methods events name and whose components references name
    // (a form). Unset, WriteProperties and ReadProperties take the component they are given.
    TComponent* Root() const { return FRoot; }
    void SetRoot(TComponent* Value) { FRoot = Value; }

protected:
    TStream* FStream;
    TPersistent* FAncestor = nullptr;
    TComponent* FRoot = nullptr;
};

class TWriter : public TFiler {
    DECLARE_CLASS(TWriter, TFiler)
public:
    using TFiler::TFiler;

    void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;

    // The properties of Instance and the end of their list.
    void WriteProperties(TPersistent* Instance);
    // A form definition of Root: its properties, then its named components (see above).
    void WriteComponent(TComponent* Root);
    // vaCollection, each item's properties, the end of the collection.
    void WriteCollection(TCollection* Value);

    void WriteValue(TValueType Value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteInteger(Int64 Value);
    void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
    void WriteFloat(double Value);
    void WriteString(const String& Value);
    // An identifier; "False", "True", "nil" and "Null" take their own value types.
    void WriteIdent(const String& Ident);

private:
    String FPropPath;
    TComponent* FLookupRoot = nullptr; // the root of the properties being written
    // While set, DefineProperty only notes the names an object defines.
    std::vector<String>* FDefinedNames = nullptr;
    void WriteBytes(const void* Data, int Count);
    void WriteName(const String& Name);
    void WriteProperty(TPersistent* Instance, const TPropInfo* Prop);
    // The published properties of Instance, then the ones it defines itself. A name it defines is
    // its own in a definition (written with the value's kind), though published under that name
    // too: the published one serves the settings stores, which list properties by name.
    void WritePublishedAndDefined(TPersistent* Instance);
};

class TReader : public TFiler {
    DECLARE_CLASS(TReader, TFiler)
public:
    using TFiler::TFiler;

    void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;

    // Reads a list written by WriteProperties into Instance. A name the object neither
    // publishes nor defines raises EReadError "Property <name> does not exist"; a value of the
    // wrong type EReadError "Invalid property value"; a stream that ends early EReadError
    // "Stream read error".
    // The events and references it reads are bound to the root; a method name the root does
    // not publish raises EReadError "Method <name> of <property> does not exist", one of other
    // parameters "Method <name> does not fit <property>", and a reference that names no
    // component, once all is read, "Component <name> of <property> does not exist".
    void ReadProperties(TPersistent* Instance);
    // A definition written by WriteComponent read into Root, whose class has made the components
    // it names (a component it does not own raises EReadError "Component <name> does not
    // exist"). The components are csLoading meanwhile and told Loaded at the end.
    void ReadComponent(TComponent* Root);
    // The items of a collection value whose vaCollection was read, appended to Value.
    void ReadCollection(TCollection* Value);

    // The type of the next value, not taken from the stream.
    TValueType NextValue();
    TValueType ReadValue();
    bool EndOfList() { return NextValue() == vaNull; }
    void ReadListBegin();
    void ReadListEnd();
    Int64 ReadInteger();
    bool ReadBoolean();
    double ReadFloat();
    String ReadString();
    String ReadIdent();
    // Passes over the next value, whatever its type and however deep its lists go.
    void SkipValue();
    // Objects read inside objects beyond this depth raise EReadError "Values are nested too deep".
    static constexpr int kMaxNesting = 256;

private:
    struct TFixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        String Name;
        String Path;
    };
    String FPropName;
    String FPath; // the property being read, as messages name it
    TComponent* FLookupRoot = nullptr;
    int FDepth = 0;
    std::vector<TFixup> FFixups;
    void ResolveFixups();
    Byte ReadByte();
    String ReadName();
    void CheckValue(TValueType Want);
    [[noreturn]] void InvalidValue();
    void ReadProperty(TPersistent* Instance);
    void ReadPropValue(TPersistent* Instance, const TPropInfo* Prop);
};
