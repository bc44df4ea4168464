#include "Platform/DebugDestination.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace Vantrell::Debugging {

std::atomic<DebugDestination*> DebugDestination::sFirstDebugDestination{nullptr};

namespace {
std::atomic<std::uint64_t> sNextSerialNumber{1};

using ThreadDataTable = std::unordered_map<std::uint64_t, DebugDestination::ThreadData>;

// Set when this thread's table has been destroyed. exit() destroys the
// thread's objects before the statics, whose destructors may still open
// blocks (a setting detaching its channel): they get a table of their own.
thread_local bool tTableGone = false;

struct OwnedThreadDataTable {
    ThreadDataTable mTable;
    ~OwnedThreadDataTable() { tTableGone = true; }
};

// Each thread's data for every destination it has used, by serial number.
ThreadDataTable& ThreadDataMap() {
    if (tTableGone) {
        // Never destroyed: this thread is ending and nothing after it
        // destroys objects.
        thread_local ThreadDataTable* late = nullptr;
        if (late == nullptr) {
            late = new ThreadDataTable;
        }
        return *late;
    }
    thread_local OwnedThreadDataTable table;
    return table.mTable;
}
} // namespace

namespace {
// Guards the list of destinations: threads write lines side by side,
// holding it shared, and a destination joins or leaves only between
// lines. Never destroyed, so that threads still writing at exit find it.
std::shared_mutex& ListMutex() {
    static auto& mutex = *new std::shared_mutex;
    return mutex;
}

// How deep the calling thread is in writing: a line written while writing
// another takes no second hold of the list.
thread_local int tWriting = 0;

class WritingLines {
public:
    WritingLines() {
        if (tWriting++ == 0) {
            ListMutex().lock_shared();
        }
    }
    ~WritingLines() {
        if (--tWriting == 0) {
            ListMutex().unlock_shared();
        }
    }
    WritingLines(const WritingLines&) = delete;
    WritingLines& operator=(const WritingLines&) = delete;
};
} // namespace

DebugDestination::DebugDestination(DebugMessageTypes mask)
    : mSerialNumber(sNextSerialNumber.fetch_add(1))
    , mMask(mask) {}

void DebugDestination::List() {
    const std::lock_guard list(ListMutex());
    if (mMask == 0 || mListed) {
        return;
    }
    mNext = sFirstDebugDestination.load();
    sFirstDebugDestination.store(this);
    mListed = true;
}

DebugDestination::~DebugDestination() {
    Unlist();
    ThreadDataMap().erase(mSerialNumber);
}

void DebugDestination::Unlist() {
    const std::lock_guard list(ListMutex());
    if (!mListed) {
        return;
    }
    mListed = false;
    // Destinations normally end in the reverse order of their construction,
    // so this one is the head; unlink it wherever it is all the same, so that
    // the list never holds a destroyed destination.
    if (sFirstDebugDestination.load() == this) {
        sFirstDebugDestination.store(mNext);
    } else {
        for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
            if (d->mNext == this) {
                d->mNext = mNext;
                break;
            }
        }
    }
}

void DebugDestination::Write(DebugMessageTypes type, const std::string& text) {
    const WritingLines writing;
    for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
        if (d->mMask & type) {
            d->WriteIndentedLine(type, text);
        }
    }
}

void DebugDestination::OpenBlock(std::uint32_t category, DebugBlock* block) {
    const WritingLines writing;
    for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
        d->OpenBlockInternal(category, block);
    }
}

void DebugDestination::CloseBlock(DebugBlock* block) {
    const WritingLines writing;
    for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
        d->CloseBlockInternal(block);
    }
}

void DebugDestination::WriteContext() {
    const WritingLines writing;
    for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
        d->WriteContextInternal();
    }
}

void DebugDestination::Trace(const std::string& text) {
    const WritingLines writing;
    for (DebugDestination* d = sFirstDebugDestination.load(); d; d = d->mNext) {
        d->TraceInternal(text);
    }
}

void DebugDestination::TraceInternal(const std::string&) {
    // Tracing is off: nothing is written.
}

DebugBlock::Action DebugDestination::GetAction(std::uint32_t category) {
    std::lock_guard lock(mMutex);
    auto it = mActionMap.find(category);
    return it == mActionMap.end() ? DebugBlock::kNoAction : it->second;
}

void DebugDestination::SetAction(std::uint32_t category, DebugBlock::Action action) {
    std::lock_guard lock(mMutex);
    if (action == DebugBlock::kNoAction) {
        mActionMap.erase(category);
    } else {
        mActionMap[category] = action;
    }
}

DebugBlock::Action DebugDestination::SetCurrentAction(DebugBlock::Action action) {
    ThreadData& data = GetThreadState();
    DebugBlock::Action old = data.mActions.back();
    data.mActions.back() = action;
    return old;
}

bool DebugDestination::IsBlockWritten(std::int32_t level) {
    return GetThreadState().mWrittenLevel >= level;
}

DebugDestination::ThreadData& DebugDestination::GetThreadState() {
    return ThreadDataMap()[mSerialNumber];
}

std::int32_t DebugDestination::GetIndent() {
    std::lock_guard lock(mMutex);
    return mIndent;
}

void DebugDestination::WriteIndentedLine(DebugMessageTypes type, const std::string& text) {
    std::lock_guard lock(mMutex);
    if (type == kBlockCloseMessages && mIndent > 0) {
        --mIndent;
    }
    std::string line(2 * static_cast<std::size_t>(mIndent), ' ');
    line += text;
    WriteLine(type, line);
    if (type == kBlockOpenMessages) {
        ++mIndent;
    }
}

void DebugDestination::OpenBlockInternal(std::uint32_t category, DebugBlock* block) {
    ThreadData& data = GetThreadState();
    DebugBlock::Action action = data.CurrentAction();
    if (action == DebugBlock::kActionThisBlockOnly) {
        action = DebugBlock::kActionNormal;
    }
    DebugBlock::Action own = GetAction(category);
    if (own == DebugBlock::kActionNormal || own == DebugBlock::kActionThisBlockOnly ||
        own == DebugBlock::kActionNested) {
        action = own;
    }
    data.mActions.push_back(action);
    data.mCurrentBlock = block;
}

void DebugDestination::CloseBlockInternal(DebugBlock* block) {
    ThreadData& data = GetThreadState();
    const std::int32_t level = data.CurrentBlockLevel();
    // Level 0 is a block that was open before this destination existed: this
    // destination never saw it open, so it has no close line to write.
    if (level > 0 && level <= data.mWrittenLevel) {
        WriteIndentedLine(kBlockCloseMessages, "}");
        --data.mWrittenLevel;
    }
    data.mCurrentBlock = block->GetPreviousBlock();
    if (data.mActions.size() > 1) {
        data.mActions.pop_back();
    }
}

void DebugDestination::WriteContextInternal() {
    ThreadData& data = GetThreadState();
    WriteOpenBlockAtLevel(data.mCurrentBlock, data.CurrentBlockLevel());
}

void DebugDestination::WriteOpenBlockAtLevel(DebugBlock* block, std::int32_t level) {
    ThreadData& data = GetThreadState();
    if (!block || data.mWrittenLevel >= level) {
        return;
    }
    WriteOpenBlockAtLevel(block->GetPreviousBlock(), level - 1);
    // A block's heading is empty in this system: its open line is the
    // indentation alone.
    WriteIndentedLine(kBlockOpenMessages, std::string());
    data.mWrittenLevel = level;
}

} // namespace Vantrell::Debugging
