#pragma once
// TMethodPointer: an object's method bound to that object (the one record of a bound method: the
// handlers that the form reader binds by name are ones too), called like an event handler, and
// comparable by its two parts, the object and the method, so that a list of handlers can find a
// handler again to remove it (two bindings of the same method to the same object are equal).

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

template <class Sig> class TMethodPointer;

template <class R, class... Args> class TMethodPointer<R(Args...)> {
public:
    TMethodPointer() = default;

    // Object->Method(Args...).
    template <class T, class M>
    requires std::is_member_function_pointer_v<M> TMethodPointer(T* Object, M Method)
        : FObject(Object), FCode(CodeOf(Method)), FFunction([Object, Method](Args... A) -> R {
              return std::invoke(Method, Object, std::forward<Args>(A)...);
          }) {}

    // A plain function: no object, the function is the code.
    explicit TMethodPointer(R (*Function)(Args...)) : FCode(CodeOf(Function)), FFunction(Function) {}

    // A method of Object known by a record of it (a published method, found by its name), which
    // Call calls: the record is the code.
    template <class T, class C>
    TMethodPointer(T* Object, const C* Record, std::function<R(Args...)> Call)
        : FObject(Object), FCode(CodeOf(Record)), FRecordType(&typeid(C)), FFunction(std::move(Call)) {}

    R operator()(Args... A) const { return FFunction(std::forward<Args>(A)...); }
    explicit operator bool() const { return static_cast<bool>(FFunction); }
    const void* Object() const { return FObject; }
    // The record it was made from, when that is a C; else null.
    template <class C> const C* Record() const {
        if (!FRecordType || *FRecordType != typeid(C)) return nullptr;
        const C* Pointer = nullptr;
        std::memcpy(&Pointer, FCode.data(), sizeof(Pointer));
        return Pointer;
    }

    friend bool operator==(const TMethodPointer& A, const TMethodPointer& B) {
        return A.FObject == B.FObject && A.FCode == B.FCode;
    }

private:
    // Room for a member-function pointer (a code address and an adjustment).
    using TCode = std::array<unsigned char, 2 * sizeof(void*)>;

    const void* FObject = nullptr;
    TCode FCode{};
    const std::type_info* FRecordType = nullptr;
    std::function<R(Args...)> FFunction;

    template <class P> static TCode CodeOf(P Pointer) {
        static_assert(sizeof(P) <= sizeof(TCode), "a method pointer larger than two words");
        TCode Code{};
        std::memcpy(Code.data(), &Pointer, sizeof(P));
        return Code;
    }
};
