// Objects that want periodic idle time, in one list with one global
// frequency: the smallest frequency of all idling idlers, -1 when none idles.
#pragma once

#include <cstdint>

class Idler {
public:
    explicit Idler(std::int32_t frequency);
    virtual ~Idler();
    Idler(const Idler&) = delete;
    Idler& operator=(const Idler&) = delete;

    void StartIdling();
    void StopIdling();
    void SetFrequency(std::int32_t frequency);
    bool IsIdling() const { return mIdling; }

    static void RecalculateGlobalFrequency();
    // Gives every idling idler its idle task; an idler may stop idling from
    // inside its own task.
    static void Idle();
    static std::int32_t GetGlobalFrequency() { return sFrequency; }

protected:
    virtual void PerformIdleTask() = 0;

private:
    std::int32_t mFrequency;
    Idler* mNext = nullptr;
    Idler* mPrevious = nullptr;
    bool mIdling = false;

    static Idler* sFirstIdler;
    static std::int32_t sFrequency;
};
