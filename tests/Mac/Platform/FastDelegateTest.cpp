// Bound calls: members, const members, plain functions, emptiness and
// comparison, and their byte-for-byte copies.
#include "Platform/FastDelegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <type_traits>

using namespace fastdelegate;

namespace {
// Value is virtual so that binding &Base::Value to a Counter can show whether the call is
// dispatched to the override.
struct Base {
    virtual ~Base() = default;
    virtual int Value() const { return 1; }
    int mCalls = 0;
};

struct Counter : Base {
    void Increment() { ++mCalls; }
    int Value() const override { return 10 + mCalls; }
    // The arguments differ in type, and the result depends on both and on the object, so a mix-up
    // of arguments or object changes the number.
    double Scale(int factor, double by) { return factor * by + mCalls; }
};

// A plain function has no object to count in, so its calls are counted here.
int sPlainCalls = 0;
void Plain() {
    ++sPlainCalls;
}
int Twice(int value) {
    return 2 * value;
}
} // namespace

TEST(FastDelegate, CallsTheBoundFunction) {
    Counter counter;
    FastDelegate0<void> increment(&counter, &Counter::Increment);
    increment();
    increment();
    EXPECT_EQ(counter.mCalls, 2);

    // Binding through a const reference needs the delegate to accept const members.
    const Counter& constant = counter;
    FastDelegate0<int> value(&constant, &Base::Value);
    // After two increments the override gives 10 + 2 = 12, whereas the base version would give 1.
    EXPECT_EQ(value(), 12) << "virtual calls reach the override";

    FastDelegate2<int, double, double> scale(&counter, &Counter::Scale);
    // 3 * 0.5 + 2 calls = 3.5.
    EXPECT_EQ(scale(3, 0.5), 3.5);

    FastDelegate0<void> plain(&Plain);
    plain();
    EXPECT_EQ(sPlainCalls, 1);
    FastDelegate1<int, int> twice(&Twice);
    EXPECT_EQ(twice(21), 42);
}

TEST(FastDelegate, EmptinessAndComparison) {
    Counter a, b;
    FastDelegate0<void> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(!empty);
    // Calling an empty delegate must throw, not jump through a null pointer.
    EXPECT_THROW(empty(), std::logic_error);
    EXPECT_TRUE(FastDelegate0<void>(static_cast<void (*)()>(nullptr)).empty());
    // A null object makes the delegate empty even though the member function is a real one.
    EXPECT_TRUE(FastDelegate0<void>(static_cast<Counter*>(nullptr), &Counter::Increment).empty());

    FastDelegate0<void> first(&a, &Counter::Increment);
    FastDelegate0<void> same(&a, &Counter::Increment);
    FastDelegate0<void> other(&b, &Counter::Increment);
    EXPECT_TRUE(static_cast<bool>(first));
    EXPECT_EQ(first, same);
    EXPECT_NE(first, other);
    EXPECT_NE(first, empty);
    // Which of the two comes first is not fixed, as it may depend on addresses. What must hold is
    // that exactly one direction is true, as sorting needs.
    EXPECT_TRUE((first < other) != (other < first));
    first.clear();
    EXPECT_EQ(first, empty);
}

TEST(FastDelegate, TravelsAsItsBytes) {
    // Copying an object with memcpy is defined only for trivially copyable types, so a member that
    // breaks this stops the build here.
    static_assert(std::is_trivially_copyable_v<FastDelegate0<void>>);
    Counter counter;
    FastDelegate0<void> original(&counter, &Counter::Increment);
    unsigned char bytes[sizeof original];
    std::memcpy(bytes, &original, sizeof original);
    FastDelegate0<void> copy;
    std::memcpy(static_cast<void*>(&copy), bytes, sizeof copy);
    EXPECT_EQ(copy, original);
    // The bytes carry the object pointer along with the function, so the copy increments the same
    // counter. The delegate does not own that counter, which must outlive every copy that is
    // called.
    copy();
    EXPECT_EQ(counter.mCalls, 1);
}
