#include "processor/RtParam.h"

#include <cmath>
#include <cstring>

namespace
{
bool isOwed (std::uint32_t mark) noexcept { return (mark & 1u) != 0; }

std::uint64_t packWrite (std::uint32_t count, float normalised) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &normalised, sizeof (bits));
    return ((std::uint64_t) count << 32) | bits;
}

std::uint32_t countOf (std::uint64_t write) noexcept { return (std::uint32_t) (write >> 32); }

float valueOf (std::uint64_t write) noexcept
{
    const auto bits = (std::uint32_t) write;
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Two values in the parameter's own units, the same but for rounding.
bool sameInUnits (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= 1.0e-6f * std::abs (range.end - range.start);
}

// Whether two normalised values give the parameter one setting: its own units snap each to its grid (a switch, a
// whole step, a decimal of an interval, through any skew).
bool sameSetting (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    return sameInUnits (parameter, parameter.convertFrom0to1 (a), parameter.convertFrom0to1 (b));
}

// The newest write recorded, counted after the one before it; returns it.
std::uint64_t recordWrite (std::atomic<std::uint64_t>& newest, float normalised) noexcept
{
    auto write = newest.load();
    for (;;)
    {
        auto count = countOf (write) + 1u;
        count += count == 0u ? 1u : 0u;  // 0 is no write
        const auto next = packWrite (count, normalised);
        if (newest.compare_exchange_weak (write, next))
            return next;
    }
}
} // namespace

void RtParam::startFromParameter() noexcept
{
    newestWrite.store (packWrite (1u, parameter != nullptr ? parameter->getValue() : 0.0f));
    toldWrite.store (0);
}

void RtParam::markHostOwed() noexcept
{
    auto mark = hostOwedMark.load();
    while (! hostOwedMark.compare_exchange_weak (mark, mark + (isOwed (mark) ? 2u : 1u))) {}
}

bool RtParam::hostOwed() const noexcept
{
    return isOwed (hostOwedMark.load());
}

bool RtParam::takeHostOwed() noexcept
{
    auto mark = hostOwedMark.load();
    while (isOwed (mark))
        if (hostOwedMark.compare_exchange_weak (mark, mark + 1u))
            return true;
    return false;
}

void RtParam::write (float normalised) noexcept
{
    if (parameter == nullptr)
        return;
    recordWrite (newestWrite, normalised);
    followNewestWrite();
}

void RtParam::followNewestWrite() noexcept
{
    if (parameter == nullptr)
        return;

    // Each thread that writes follows afterwards, and looks again after its own writes: whichever writes last in
    // time, the one that recorded the newest write ends with the parameter and the engine holding it.
    for (;;)
    {
        // Exact: a switch holds a host's 0.3 as it was written, and a write of 0 must still reach it.
        const auto newest = newestWrite.load();
        const float value = valueOf (newest);
        if (parameter->getValue() != value)
            parameter->setValue (value);
        const float raw = parameter->convertFrom0to1 (value);
        if (rawValue != nullptr && rawValue->load() != raw)
            rawValue->store (raw);
        if (newestWrite.load() == newest)
            return;
    }
}

void RtParam::bringEngineToParameter() noexcept
{
    if (parameter == nullptr || rawValue == nullptr)
        return;
    const float value = parameter->convertFrom0to1 (parameter->getValue());
    if (! sameInUnits (*parameter, rawValue->load(), value))
        rawValue->store (value);
}

RtParam::Tell RtParam::beginTell (std::uint32_t pass) noexcept
{
    followNewestWrite();
    Tell tell;
    tell.write = newestWrite.load();
    tell.value = valueOf (tell.write);
    tell.previousTeller = tellingThread.exchange (juce::Thread::getCurrentThreadId());
    toldAtPass.store (pass);
    toldWrite.store (tell.write);
    tellCrossableOn.store (juce::Thread::getCurrentThreadId());
    return tell;
}

void RtParam::forgetTellBefore (std::uint32_t pass) noexcept
{
    if (pass - toldAtPass.load() > kTellCrossingPasses)
        tellCrossableOn.store (nullptr);
    auto told = toldWrite.load();
    if (told != 0 && pass - toldAtPass.load() > kTellReturnPasses)
        toldWrite.compare_exchange_strong (told, 0);
}

void RtParam::endTell (const Tell& tell) noexcept
{
    tellingThread.store (tell.previousTeller);
    if (newestWrite.load() == tell.write)
        return;
    // The host was told an older value than the newest write, which its wrapper may have written back over it.
    followNewestWrite();
    markHostOwed();
}

void RtParam::hearWrite (float normalised) noexcept
{
    if (parameter == nullptr)
        return;

    auto told = toldWrite.load();
    const bool toldValue = told != 0 && valueOf (told) == normalised;
    if (toldValue && tellingThread.load() == juce::Thread::getCurrentThreadId())
    {
        // The tell, or the wrapper writing it back before the host's callback returns.
        followNewestWrite();
        return;
    }

    const auto newest = newestWrite.load();
    if (toldValue && countOf (newest) != countOf (told) && ! sameSetting (*parameter, valueOf (newest), normalised))
    {
        // The host handing back what it was told, over a newer write: that one stands, and the host is told it.
        followNewestWrite();
        markHostOwed();
        return;
    }

    // The host's own edit. A wrapper writes the parameter before its listeners hear it, and a tell on the message
    // thread may write its value back in between: the host then holds the told value after its own, and is owed
    // its own again.
    const bool writtenOverByTell = told != 0 && ! sameSetting (*parameter, parameter->getValue(), normalised)
                                   && sameSetting (*parameter, parameter->getValue(), valueOf (told));
    const bool mayHaveCrossedTell = told != 0 && tellCrossableOn.load() == juce::Thread::getCurrentThreadId()
                                    && ! sameSetting (*parameter, valueOf (told), normalised);
    // The mark is read before the write is recorded: a newer change of the organ's either records a newer write or
    // moves the mark on, and the host is then still owed it.
    auto mark = hostOwedMark.load();
    const auto edit = recordWrite (newestWrite, normalised);
    followNewestWrite();
    if (writtenOverByTell || (mayHaveCrossedTell && ! isOwed (mark)))
        markHostOwed();
    else if (isOwed (mark) && newestWrite.load() == edit)
        hostOwedMark.compare_exchange_strong (mark, mark + 1u);
}

void RtParam::hearWriteDone (float normalised) noexcept
{
    if (parameter != nullptr && ! sameSetting (*parameter, parameter->getValue(), normalised))
        markHostOwed();
}
