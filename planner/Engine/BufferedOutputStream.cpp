#include "Engine/BufferedOutputStream.h"

BufferedOutputStream::BufferedOutputStream(DataOutputStream& target)
    : mTarget(target) {}

BufferedOutputStream::~BufferedOutputStream() = default;

void BufferedOutputStream::Flush() {
    if (!empty()) {
        mTarget.WriteData(GetData().data(), size());
    }
    clear();
}
