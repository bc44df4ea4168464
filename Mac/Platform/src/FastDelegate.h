// Bound calls: an object pointer with one of its member functions (or a
// plain function), called later through one small value that can be copied
// byte for byte, compared and tested for emptiness. Timers, the hand-off to
// the main thread and controls keep their callbacks in these.
//
//   fastdelegate::FastDelegate0<void> done(this, &Window::Close);
//   fastdelegate::FastDelegate2<int, bool, double> scale(&model, &Model::Scale);
//   if (done) done();
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace fastdelegate {
namespace detail {

// Any class: a member-function pointer of it has the size every
// member-function pointer has.
class AnyClass;
inline constexpr std::size_t kFunctionSize = sizeof(void(AnyClass::*)());

template <typename Signature>
class Delegate;

template <typename R, typename... Params>
class Delegate<R(Params...)> {
public:
    Delegate() = default;

    template <class X, class Y>
    Delegate(Y* object, R (X::*function)(Params...)) {
        bind(object, function);
    }
    template <class X, class Y>
    Delegate(const Y* object, R (X::*function)(Params...) const) {
        bind(object, function);
    }
    Delegate(R (*function)(Params...)) { bind(function); }

    // A null object or function leaves the delegate empty.
    template <class X, class Y>
    void bind(Y* object, R (X::*function)(Params...)) {
        Bind<X, R (X::*)(Params...)>(static_cast<X*>(object), function);
    }
    template <class X, class Y>
    void bind(const Y* object, R (X::*function)(Params...) const) {
        Bind<const X, R (X::*)(Params...) const>(static_cast<const X*>(object), function);
    }
    void bind(R (*function)(Params...)) {
        clear();
        if (!function) {
            return;
        }
        static_assert(sizeof function <= kFunctionSize);
        std::memcpy(mFunction, &function, sizeof function);
        mStub = &InvokeStaticFunction;
    }

    // Calling an empty delegate throws std::logic_error.
    R operator()(Params... params) const {
        if (!mStub) {
            throw std::logic_error("empty fastdelegate called");
        }
        return mStub(*this, std::forward<Params>(params)...);
    }

    bool empty() const { return mStub == nullptr; }
    void clear() { *this = Delegate(); }
    bool operator!() const { return empty(); }
    explicit operator bool() const { return !empty(); }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.mObject == b.mObject && a.mStub == b.mStub &&
               std::memcmp(a.mFunction, b.mFunction, kFunctionSize) == 0;
    }
    friend bool operator!=(const Delegate& a, const Delegate& b) { return !(a == b); }
    // An arbitrary but fixed order, for sorted containers.
    friend bool operator<(const Delegate& a, const Delegate& b) {
        if (a.mObject != b.mObject) {
            return reinterpret_cast<std::uintptr_t>(a.mObject) <
                   reinterpret_cast<std::uintptr_t>(b.mObject);
        }
        if (a.mStub != b.mStub) {
            return std::memcmp(&a.mStub, &b.mStub, sizeof a.mStub) < 0;
        }
        return std::memcmp(a.mFunction, b.mFunction, kFunctionSize) < 0;
    }

private:
    using Stub = R (*)(const Delegate&, Params...);

    template <class X, class F>
    void Bind(X* object, F function) {
        clear();
        if (!object || !function) {
            return;
        }
        static_assert(sizeof function <= kFunctionSize);
        mObject = const_cast<std::remove_const_t<X>*>(object);
        std::memcpy(mFunction, &function, sizeof function);
        mStub = &CallMember<X, F>;
    }

    template <class X, class F>
    static R CallMember(const Delegate& delegate, Params... params) {
        F function;
        std::memcpy(&function, delegate.mFunction, sizeof function);
        return (static_cast<X*>(delegate.mObject)->*function)(std::forward<Params>(params)...);
    }

    // The stub of a delegate bound to a plain (static) function, whose
    // address the delegate keeps in place of a member function's.
    static R InvokeStaticFunction(const Delegate& delegate, Params... params) {
        R (*function)(Params...);
        std::memcpy(&function, delegate.mFunction, sizeof function);
        return function(std::forward<Params>(params)...);
    }

    void* mObject = nullptr;
    Stub mStub = nullptr;
    unsigned char mFunction[kFunctionSize] = {};
};

} // namespace detail

template <typename R = void>
class FastDelegate0 : public detail::Delegate<R()> {
public:
    using detail::Delegate<R()>::Delegate;
};

template <typename P1, typename R = void>
class FastDelegate1 : public detail::Delegate<R(P1)> {
public:
    using detail::Delegate<R(P1)>::Delegate;
};

template <typename P1, typename P2, typename R = void>
class FastDelegate2 : public detail::Delegate<R(P1, P2)> {
public:
    using detail::Delegate<R(P1, P2)>::Delegate;
};

} // namespace fastdelegate
