#pragma once
// A method delegate as the class library had it: an object and one of its
// member functions, called as one value. Two delegates are equal when they name
// the same object and the same member function, so handlers can be removed by
// identity (Remove(OnChange) finds the entry that Add(OnChange) made).
//
//   TNotifyEvent onChange = TNotifyEvent::Bind(this, &TForm::ListChanged);
//   if (onChange) onChange(sender);
//
// The delegate does not own the object; whoever binds it must remove it before
// the object goes.

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

class TObject;

template <class Signature>
class TMethod;

template <class R, class... A>
class TMethod<R(A...)> {
public:
    TMethod() = default;
    TMethod(std::nullptr_t) {}

    // obj->*fn. T may be a descendant of the class that declares fn.
    template <class T, class U>
    static TMethod Bind(T* obj, R (U::*fn)(A...)) {
        static_assert(std::is_base_of_v<U, T>, "the object must be of the member function's class");
        return Make<U, R (U::*)(A...)>(static_cast<U*>(obj), fn);
    }
    template <class T, class U>
    static TMethod Bind(T* obj, R (U::*fn)(A...) const) {
        static_assert(std::is_base_of_v<U, T>, "the object must be of the member function's class");
        return Make<U, R (U::*)(A...) const>(static_cast<U*>(const_cast<std::remove_const_t<T>*>(obj)), fn);
    }
    // A plain function (a "class method" or a test hook): Data is nullptr.
    static TMethod Bind(R (*fn)(A...)) {
        TMethod m;
        if (!fn)
            return m;
        static_assert(sizeof(fn) <= sizeof(m.m_Code), "function pointer too large");
        std::memcpy(m.m_Code, &fn, sizeof fn);
        m.m_Invoke = &InvokeFunction;
        return m;
    }

    bool IsAssigned() const { return m_Invoke != nullptr; }
    explicit operator bool() const { return IsAssigned(); }

    // The bound object (the class library's TMethod.Data).
    void* Data() const { return m_Data; }

    // Calls the bound function. Calling an unassigned delegate raises
    // std::bad_function_call; callers test IsAssigned first, as the events do.
    R operator()(A... args) const {
        if (!m_Invoke)
            throw std::bad_function_call();
        return m_Invoke(*this, std::forward<A>(args)...);
    }

    // Same object and same member function.
    bool operator==(const TMethod& other) const {
        return m_Invoke == other.m_Invoke && m_Data == other.m_Data &&
               std::memcmp(m_Code, other.m_Code, sizeof m_Code) == 0;
    }
    bool operator!=(const TMethod& other) const { return !(*this == other); }
    bool operator==(std::nullptr_t) const { return !IsAssigned(); }

    void Clear() { *this = TMethod(); }

private:
    using TInvoke = R (*)(const TMethod&, A...);

    template <class U, class Fn>
    static TMethod Make(U* obj, Fn fn) {
        TMethod m;
        if (!obj || !fn)
            return m;
        static_assert(sizeof(Fn) <= sizeof(m.m_Code), "member function pointer too large");
        m.m_Data = static_cast<void*>(obj);
        std::memcpy(m.m_Code, &fn, sizeof fn);
        m.m_Invoke = &InvokeMember<U, Fn>;
        return m;
    }

    template <class U, class Fn>
    static R InvokeMember(const TMethod& self, A... args) {
        Fn fn;
        std::memcpy(&fn, self.m_Code, sizeof fn);
        return (static_cast<U*>(self.m_Data)->*fn)(std::forward<A>(args)...);
    }

    static R InvokeFunction(const TMethod& self, A... args) {
        R (*fn)(A...);
        std::memcpy(&fn, self.m_Code, sizeof fn);
        return fn(std::forward<A>(args)...);
    }

    void* m_Data = nullptr;
    // The member function pointer's bytes; zero-filled so that equality can
    // compare them as bytes. The invoker differs per class and signature.
    alignas(std::max_align_t) unsigned char m_Code[2 * sizeof(void*)] = {};
    TInvoke m_Invoke = nullptr;
};

// The class library's most common event: (Sender).
using TNotifyEvent = TMethod<void(TObject* Sender)>;
