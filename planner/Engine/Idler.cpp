/*
 * Keeps the idling objects in a doubly linked list that they join on construction and leave on
 * destruction, and runs their tasks from the newest to the oldest.
 */
#include "Engine/Idler.h"

Idler* Idler::sFirstIdler = nullptr;
std::int32_t Idler::sFrequency = -1;

Idler::Idler(std::int32_t frequency)
    : mFrequency(frequency) {
    StartIdling();
}

Idler::~Idler() {
    StopIdling();
}

void Idler::StartIdling() {
    // Linking an idler twice would make it its own neighbour.
    if (mIdling) {
        return;
    }
    mIdling = true;
    mPrevious = nullptr;
    mNext = sFirstIdler;
    if (sFirstIdler) {
        sFirstIdler->mPrevious = this;
    }
    sFirstIdler = this;
    // A newcomer can only lower the minimum, so no walk over the list is needed, unlike on
    // removal.
    if (sFrequency == -1 || sFrequency > mFrequency) {
        sFrequency = mFrequency;
    }
}

void Idler::StopIdling() {
    if (!mIdling) {
        return;
    }
    mIdling = false;
    if (mPrevious) {
        mPrevious->mNext = mNext;
    } else {
        sFirstIdler = mNext;
    }
    if (mNext) {
        mNext->mPrevious = mPrevious;
    }
    mNext = mPrevious = nullptr;
    RecalculateGlobalFrequency();
}

void Idler::SetFrequency(std::int32_t frequency) {
    mFrequency = frequency;
    RecalculateGlobalFrequency();
}

void Idler::RecalculateGlobalFrequency() {
    sFrequency = -1;
    for (Idler* idler = sFirstIdler; idler; idler = idler->mNext) {
        if (sFrequency == -1 || idler->mFrequency < sFrequency) {
            sFrequency = idler->mFrequency;
        }
    }
}

void Idler::Idle() {
    for (Idler* idler = sFirstIdler; idler;) {
        // Read before the task runs, because StopIdling clears the idler's own links.
        Idler* next = idler->mNext;
        idler->PerformIdleTask();
        idler = next;
    }
}
