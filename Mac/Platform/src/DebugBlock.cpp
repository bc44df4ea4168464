/*
 * Keeps a per-thread stack of scope markers, linked through mPreviousBlock, and gives each block a
 * context whose parent is the enclosing block's context. Construction makes the block current and
 * then tells the destinations; destruction tells them first and then restores the previous block.
 * A block must therefore end on the thread that opened it, after the blocks nested inside it.
 */
#include "Platform/DebugBlock.h"

#include "Platform/DebugContext.h"
#include "Platform/DebugDestination.h"

using Vantrell::Debugging::DebugContext;
using Vantrell::Debugging::DebugDestination;

DebugBlockThreadState& GetDebugBlockThreadState() {
    thread_local DebugBlockThreadState state;
    return state;
}

DebugBlock::DebugBlock(std::uint32_t category, const char* name) {
    DebugBlockThreadState& state = GetDebugBlockThreadState();
    mPreviousBlock = state.mCurrentBlock;
    DebugContext* parent = mPreviousBlock ? mPreviousBlock->mContext : nullptr;
    mContext = new DebugContext(parent, name);
    // The count starts at 0, so this reference keeps the context alive until the destructor gives
    // it back.
    mContext->AddReference();
    state.mCurrentBlock = this;
    try {
        DebugDestination::OpenBlock(category, this);
    } catch (...) {
        // The destructor will not run: leave the thread as it was.
        state.mCurrentBlock = mPreviousBlock;
        mContext->RemoveReference();
        throw;
    }
}

DebugBlock::~DebugBlock() {
    // The destinations read the previous block from this one, so they must run while it is still
    // intact.
    DebugDestination::CloseBlock(this);
    GetDebugBlockThreadState().mCurrentBlock = mPreviousBlock;
    mContext->RemoveReference();
}

DebugBlock* DebugBlock::GetCurrentBlock() {
    return GetDebugBlockThreadState().mCurrentBlock;
}

DebugContext* DebugBlock::GetCurrentDebugContext() {
    DebugBlock* block = GetCurrentBlock();
    return block ? block->mContext : nullptr;
}

std::string DebugBlock::GetBlockContextMessage() const {
    std::string message = mPreviousBlock ? mPreviousBlock->GetBlockContextMessage() + " > " : "";
    return message + mContext->GetTitle();
}

std::string DebugBlock::GetContextMessage() {
    DebugBlock* block = GetCurrentBlock();
    return block ? block->GetBlockContextMessage() : std::string();
}

void DebugBlock::WriteContext() {
    DebugDestination::WriteContext();
}

void DebugBlock::Print(const char* text) {
    DebugDestination::Trace(text ? text : "");
}
