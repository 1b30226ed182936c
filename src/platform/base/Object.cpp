/*
 * Each class has one TClassInfo record that holds its parent, up to two factories and a publishing
 * procedure. Its property list is built lazily, once, by copying the parent's list and merging in
 * the class's own published properties, and a case-insensitive hash index over that list serves
 * lookups by name. Method lookups walk from a class up through its parents. A process-wide
 * registry, guarded by a mutex and keyed by upper-cased name, maps names to records so that
 * classes can be found and created by name.
 */
#include "platform/base/Object.h"

#include "platform/base/Component.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <map>

TClassInfo::TClassInfo(const char16_t* AName, TClass AParent, TNewObjectProc ANewObject,
                       TNewComponentProc ANewComponent, TPublishProc APublish)
    : FParent(AParent), FNewObject(ANewObject), FNewComponent(ANewComponent), FPublish(APublish) {
    FTypeInfo.Kind = tkClass;
    FTypeInfo.Name = AName;
    FTypeInfo.ClassType = this;
}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass AClass) const {
    for (TClass C = this; C; C = C->FParent)
        if (C == AClass) return true;
    return false;
}

// The argument-free factory is tried first; a class with only the owner factory is made as a
// component with a null owner.
TObject* TClassInfo::Create() const {
    if (FNewObject) return FNewObject();
    if (FNewComponent) return FNewComponent(nullptr);
    throw EInvalidOperation(u"Cannot create an instance of " + ClassName());
}

TComponent* TClassInfo::Create(TComponent* AOwner) const {
    if (!FNewComponent)
        throw EInvalidOperation(u"Cannot create an instance of " + ClassName() + u" with an owner");
    return FNewComponent(AOwner);
}

const std::vector<const TPropInfo*>& TClassInfo::PropList() const {
    // call_once makes the build run once even with concurrent callers. The parent's list is built
    // first, through its own PropList, so ancestors' properties come first in order.
    std::call_once(FPropsBuilt, [this] {
        FOwnProps.clear();
        FAllProps.clear();
        FOwnMethods.clear();
        if (FParent) FAllProps = FParent->PropList();
        if (FPublish) {
            TypeInfoDetail::TPublishTarget Target{FOwnProps, this, &FOwnMethods};
            FPublish(Target);
        }
        // A property published again by a descendant (with its own default, say) keeps the
        // place of the inherited one.
        for (const auto& Own : FOwnProps) {
            // Matching uses SameText. For example, if the parent has [Left, Top] and this class
            // republishes "top" and adds Width, the result is [Left, top, Width].
            auto It = std::find_if(FAllProps.begin(), FAllProps.end(),
                                   [&](const TPropInfo* P) { return SameText(P->Name, Own->Name); });
            if (It != FAllProps.end())
                *It = Own.get();
            else
                FAllProps.push_back(Own.get());
        }
        // The index keys are views into the names held by the TPropInfo objects, which live in
        // this record or an ancestor's, so they stay valid as long as those records do.
        FPropIndex.clear();
        for (const TPropInfo* P : FAllProps)
            FPropIndex.emplace(std::u16string_view(P->Name), P);
    });
    return FAllProps;
}

namespace {
constexpr char16_t FoldAscii(char16_t C) {
    return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C;
}
} // namespace

std::size_t TClassInfo::TNameHash::operator()(std::u16string_view Name) const noexcept {
    // This is FNV-1a over the ASCII-folded characters, so names that differ only in ASCII letter
    // case hash alike, which TNameEqual requires.
    std::size_t H = 1469598103934665603ull;
    for (char16_t C : Name)
        H = (H ^ FoldAscii(C)) * 1099511628211ull;
    return H;
}

bool TClassInfo::TNameEqual::operator()(std::u16string_view A, std::u16string_view B) const noexcept {
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (FoldAscii(A[I]) != FoldAscii(B[I])) return false;
    return true;
}

const TPropInfo* TClassInfo::FindProp(std::u16string_view Name) const {
    // Ensures the index is built before it is searched.
    PropList();
    const auto It = FPropIndex.find(Name);
    return It == FPropIndex.end() ? nullptr : It->second;
}

const std::vector<std::unique_ptr<TypeInfoDetail::TMethodInfo>>& TClassInfo::OwnMethods() const {
    // Own methods are filled in by the same one-time build as the properties.
    PropList();
    return FOwnMethods;
}

const TypeInfoDetail::TMethodInfo* MethodAddress(TClass AClass, const String& Name) {
    // The class's own methods are searched before its parents', so a descendant's method hides an
    // inherited one of the same name.
    for (TClass C = AClass; C; C = C->ClassParent())
        for (const auto& M : C->OwnMethods())
            if (SameText(M->Name, Name)) return M.get();
    return nullptr;
}

const TypeInfoDetail::TMethodInfo* MethodAddress(const TObject* Instance, const String& Name) {
    return Instance ? MethodAddress(Instance->ClassType(), Name) : nullptr;
}

TObject::~TObject() = default;

TClass TObject::StaticClass() {
    static const TClassInfo Info(
        u"TObject", nullptr, []() { return new TObject(); }, nullptr, nullptr);
    return &Info;
}

namespace {

struct TRegistry {
    std::mutex Lock;
    std::map<String, TClass> Classes; // by upper-cased name
};

TRegistry& Registry() {
    static TRegistry R;
    return R;
}

} // namespace

void RegisterClass(TClass AClass) {
    if (!AClass) return;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    // The key is the upper-cased name, so the map orders classes by that. Registering the same
    // record again finds the existing entry and does nothing.
    auto [It, Inserted] = R.Classes.emplace(UpperCase(AClass->ClassName()), AClass);
    if (!Inserted && It->second != AClass)
        throw EFilerError(u"A class named " + AClass->ClassName() + u" already exists");
}

TClass GetClass(const String& ClassName) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.Classes.find(UpperCase(ClassName));
    return It == R.Classes.end() ? nullptr : It->second;
}

std::vector<TClass> RegisteredClasses() {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    std::vector<TClass> Classes;
    Classes.reserve(R.Classes.size());
    for (const auto& Entry : R.Classes)
        Classes.push_back(Entry.second);
    return Classes;
}

TClass FindClass(const String& ClassName) {
    TClass C = GetClass(ClassName);
    // Unlike GetClass, an unknown name raises here rather than returning null.
    if (!C) throw EClassNotFound(u"Class " + ClassName + u" not found");
    return C;
}
