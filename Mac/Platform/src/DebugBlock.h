// A scope marker that functions open as their first statement, with a
// category code and the function's name. Blocks nest per thread; the log
// destinations indent by them, and exceptions remember the chain of names.
#pragma once

#include <cstdint>
#include <string>

namespace Vantrell::Debugging {
class DebugContext;
}

class DebugBlock {
public:
    // What a log destination does with the blocks of a category; 0 is "none
    // set". Action 2 applies to its own block only, not to nested ones.
    enum Action : std::int32_t {
        kNoAction = 0,
        kActionNormal = 1,
        kActionThisBlockOnly = 2,
        kActionNested = 3,
    };

    // The category is a four-character code of the caller's area.
    DebugBlock(std::uint32_t category, const char* name);
    ~DebugBlock();
    DebugBlock(const DebugBlock&) = delete;
    DebugBlock& operator=(const DebugBlock&) = delete;

    static DebugBlock* GetCurrentBlock();
    // The current block's context without an added reference, or null.
    static Vantrell::Debugging::DebugContext* GetCurrentDebugContext();

    // The titles of this block and the blocks around it, outermost first,
    // joined by " > ".
    std::string GetBlockContextMessage() const;
    // GetBlockContextMessage() of the thread's current block, or "".
    static std::string GetContextMessage();

    // Every log destination writes the thread's open blocks it has not yet
    // written.
    static void WriteContext();
    // Tracing is off: the text goes to the destinations, which write nothing.
    static void Print(const char* text);

    DebugBlock* GetPreviousBlock() const { return mPreviousBlock; }
    Vantrell::Debugging::DebugContext* GetContext() const { return mContext; }

private:
    DebugBlock* mPreviousBlock;
    Vantrell::Debugging::DebugContext* mContext;
};

// The debug-block state of one thread.
struct DebugBlockThreadState {
    DebugBlock* mCurrentBlock = nullptr;
};

// The calling thread's state, created with no current block on first use.
DebugBlockThreadState& GetDebugBlockThreadState();
