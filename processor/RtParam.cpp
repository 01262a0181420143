#include "processor/RtParam.h"

#include <cmath>
#include <cstring>

namespace
{
// A write in one word: its value's bits, then its pass (6 bits), its side (2 bits) and its count (24 bits). Counts and
// passes wrap; what is remembered is within a few passes of now, far inside either range.
constexpr std::uint32_t kPassMask = 0x3Fu;
constexpr std::uint32_t kCountMask = 0xFFFFFFu;

bool isOwed (std::uint32_t mark) noexcept { return (mark & 1u) != 0; }

// Whether count a was made after count b.
bool newer (std::uint32_t a, std::uint32_t b) noexcept
{
    const auto d = (a - b) & kCountMask;
    return d != 0 && d < (kCountMask + 1u) / 2u;
}

std::uint32_t age (std::uint32_t now, std::uint32_t pass) noexcept { return (now - pass) & kPassMask; }

bool sameInUnits (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= 1.0e-6f * std::abs (range.end - range.start);
}
} // namespace

std::uint64_t RtParam::pack (const Write& write) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &write.value, sizeof (bits));
    return ((std::uint64_t) (write.count & kCountMask) << 40) | ((std::uint64_t) write.side << 38)
           | ((std::uint64_t) (write.pass & kPassMask) << 32) | bits;
}

RtParam::Write RtParam::unpack (std::uint64_t word) noexcept
{
    Write write;
    write.count = (std::uint32_t) (word >> 40) & kCountMask;
    write.side = (Side) ((word >> 38) & 3u);
    write.pass = (std::uint32_t) (word >> 32) & kPassMask;
    const auto bits = (std::uint32_t) word;
    std::memcpy (&write.value, &bits, sizeof (bits));
    return write;
}

// Whether two normalised values give the parameter one setting: its own units snap each to its grid (a switch, a
// whole step, a decimal of an interval, through any skew).
bool RtParam::sameSetting (float a, float b) const noexcept
{
    return sameInUnits (*parameter, parameter->convertFrom0to1 (a), parameter->convertFrom0to1 (b));
}

void RtParam::start (const char* newId, juce::RangedAudioParameter* newParameter, std::atomic<float>* newRawValue) noexcept
{
    id = newId;
    parameter = newParameter;
    rawValue = newRawValue;
    newest.store (pack ({ 1u, Side::organ, 0u, parameter != nullptr ? parameter->getValue() : 0.0f }));
    for (auto& entry : history)
        entry.store (0);
    hostOwedMark.store (0);
    lastTell.store (0);
    gestures.store (0);
}

RtParam::Write RtParam::record (float normalised, Side side, std::uint32_t pass) noexcept
{
    auto word = newest.load();
    for (;;)
    {
        auto count = (unpack (word).count + 1u) & kCountMask;
        count += count == 0u ? 1u : 0u;  // 0 is no write
        const Write write { count, side, pass, normalised };
        if (newest.compare_exchange_weak (word, pack (write)))
            return write;
    }
}

void RtParam::remember (const Write& write) noexcept
{
    history[(size_t) (nextEntry.fetch_add (1u) % (std::uint32_t) kHistoryLength)].store (pack (write));
}

void RtParam::writeOwn (float normalised, std::uint32_t pass) noexcept
{
    if (parameter == nullptr)
        return;
    record (normalised, Side::organ, pass);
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
        const auto word = newest.load();
        const float value = unpack (word).value;
        if (parameter->getValue() != value)
            parameter->setValue (value);
        const float raw = parameter->convertFrom0to1 (value);
        if (rawValue != nullptr && rawValue->load() != raw)
            rawValue->store (raw);
        if (newest.load() == word)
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

float RtParam::standingValue (std::uint32_t pass) const noexcept
{
    const float value = parameter->getValue();
    const auto write = unpack (newest.load());
    if (sameSetting (value, write.value) || ! isLate (value, write, pass))
        return value;
    return write.value;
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

// A write the host was told, or heard from it, settles what it was owed, unless a newer change has come since.
void RtParam::settleOwed (std::uint32_t markBefore, const Write& write) noexcept
{
    if (isOwed (markBefore) && unpack (newest.load()).count == write.count)
        hostOwedMark.compare_exchange_strong (markBefore, markBefore + 1u);
}

RtParam::Tell RtParam::beginTell (std::uint32_t pass) noexcept
{
    followNewestWrite();
    Tell tell;
    tell.write = newest.load();
    auto told = unpack (tell.write);
    // The value the parameter holds, on its grid: what the host then shows is what the organ plays.
    told.value = parameter->convertTo0to1 (parameter->convertFrom0to1 (told.value));
    tell.value = told.value;
    tell.previousTeller = tellingThread.exchange (juce::Thread::getCurrentThreadId());
    told.pass = pass;
    lastTell.store (pack (told));
    // A tell that echoes the host's own edit tells it nothing it could have crossed.
    if (told.side == Side::organ)
    {
        remember (told);
        crossableOn.store (juce::Thread::getCurrentThreadId());
    }
    return tell;
}

void RtParam::endTell (const Tell& tell) noexcept
{
    tellingThread.store (tell.previousTeller);
    const auto word = newest.load();
    if (word == tell.write)
        return;
    // The host was told an older value than the newest write, which its wrapper may have written back over it.
    if (unpack (word).side == Side::host && newer (unpack (word).count, unpack (tell.write).count))
        crossedByTell (word);
    followNewestWrite();
    markHostOwed();
}

void RtParam::forgetBefore (std::uint32_t pass) noexcept
{
    const auto forget = [pass] (std::atomic<std::uint64_t>& slot) {
        auto word = slot.load();
        if (word != 0 && age (pass, unpack (word).pass) > kRememberPasses)
            slot.compare_exchange_strong (word, 0);
    };
    for (auto& entry : history)
        forget (entry);
    forget (lastTell);
}

// A value the host hands over that either side already had, after a newer write of the organ's side, with no other
// edit of the host's between: see the table in processor/HostTeller.h.
bool RtParam::isLate (float normalised, const Write& newestWrite, std::uint32_t pass) const noexcept
{
    if (newestWrite.side == Side::host)
        return false;

    std::array<Write, kHistoryLength> remembered;
    for (size_t i = 0; i < history.size(); ++i)
    {
        remembered[i] = unpack (history[i].load());
        const auto window = remembered[i].side == Side::organ ? kRememberPasses : kHostEditRememberPasses;
        if (age (pass, remembered[i].pass) > window)
            remembered[i].count = 0;
    }
    const auto newestOrganWriteBefore = [&remembered] (std::uint32_t count) {
        std::uint32_t found = 0;
        for (const auto& write : remembered)
            if (write.count != 0 && write.side == Side::organ && newer (count, write.count) && (found == 0 || newer (write.count, found)))
                found = write.count;
        return found;
    };

    // The host moved on from every write before its last edit; an edit told back was made before the tell it crossed.
    std::uint32_t from = 0;
    for (const auto& write : remembered)
    {
        if (write.count == 0 || write.side == Side::organ)
            continue;
        const auto crossedTell = write.side == Side::hostToldBack ? newestOrganWriteBefore (write.count) : 0u;
        const auto bound = crossedTell != 0 ? crossedTell : write.count;
        if (from == 0 || newer (bound, from))
            from = bound;
    }
    for (const auto& write : remembered)
        if (write.count != 0 && newer (newestWrite.count, write.count) && (from == 0 || ! newer (from, write.count))
            && sameSetting (write.value, normalised))
            return true;
    return false;
}

// JUCE's own VST3 host keeps a tell for its next tick, and an edit of its own on its message thread does not clear it:
// at that tick the told value comes back over the host's newer edit, off the audio thread, within a tick of the tell.
// A host's own edit back to the told value that quick, off the audio thread, cannot be told from it.
bool RtParam::isStaleCopyOfTell (float normalised, const Write& newestWrite, std::uint32_t pass) const noexcept
{
    const auto told = unpack (lastTell.load());
    return told.count != 0 && told.side == Side::organ && newestWrite.side != Side::organ && newer (newestWrite.count, told.count)
           && age (pass, told.pass) <= kTellCrossingPasses && sameSetting (told.value, normalised);
}

// Whether a host's edit of another value than the last tell crossed it: certainly where the tell's value was written
// back over it before its listeners heard it (the host took the tell after its edit); maybe where it is heard on the
// thread of a tell of the organ's own write within a host's tick of it, as JUCE's own VST3 host passes on an edit made
// off its message thread. Either is told back once: the crossing is spent.
RtParam::Crossing RtParam::crossingOf (float normalised, std::uint32_t pass) noexcept
{
    const auto told = unpack (lastTell.load());
    if (told.count == 0 || sameSetting (told.value, normalised) || age (pass, told.pass) > kTellCrossingPasses)
        return Crossing::none;
    if (sameSetting (parameter->getValue(), told.value))
    {
        crossableOn.store (nullptr);
        return Crossing::certainly;
    }
    auto thread = juce::Thread::getCurrentThreadId();
    const bool maybe = told.side == Side::organ && crossableOn.compare_exchange_strong (thread, nullptr);
    return maybe ? Crossing::maybe : Crossing::none;
}

// The host's newest edit, made while a tell was under way, was made before the host took the tell.
void RtParam::crossedByTell (std::uint64_t word) noexcept
{
    auto crossed = unpack (word);
    crossed.side = Side::hostToldBack;
    newest.compare_exchange_strong (word, pack (crossed));
    for (auto& entry : history)
    {
        auto remembered = entry.load();
        if (unpack (remembered).count == crossed.count && unpack (remembered).side == Side::host)
            entry.compare_exchange_strong (remembered, pack (crossed));
    }
}

void RtParam::hearWrite (float normalised, std::uint32_t pass, bool inBlock) noexcept
{
    if (parameter == nullptr)
        return;

    const auto thread = juce::Thread::getCurrentThreadId();
    if ((tellingThread.load() == thread || controlTellingThread.load() == thread) && unpack (lastTell.load()).value == normalised)
    {
        // The tell, or the wrapper writing it back before the host's callback returns.
        followNewestWrite();
        return;
    }

    // The mark is read before the write is recorded: a newer change of the organ's either records a newer write or
    // moves the mark on, and the host is then still owed it.
    auto mark = hostOwedMark.load();
    if (gestureOpen() && gestureThread.load() == thread)
    {
        // A control's edit, which its attachment tells the host once the parameter's listeners have heard it.
        const auto edit = record (normalised, Side::organ, pass);
        remember (edit);
        lastTell.store (pack (edit));
        controlTellingThread.store (thread);
        followNewestWrite();
        settleOwed (mark, edit);
        return;
    }

    const auto newestWrite = unpack (newest.load());
    if (sameSetting (newestWrite.value, normalised))
    {
        followNewestWrite();
        return;
    }
    if (isLate (normalised, newestWrite, pass) || (! inBlock && isStaleCopyOfTell (normalised, newestWrite, pass)))
    {
        followNewestWrite();
        markHostOwed();
        return;
    }

    const auto crossing = crossingOf (normalised, pass);
    const auto edit = record (normalised, crossing == Crossing::certainly ? Side::hostToldBack : Side::host, pass);
    remember (edit);
    followNewestWrite();
    if (crossing != Crossing::none)
        markHostOwed();
    else
        settleOwed (mark, edit);
}

void RtParam::hearWriteDone (float normalised) noexcept
{
    auto thread = juce::Thread::getCurrentThreadId();
    controlTellingThread.compare_exchange_strong (thread, nullptr);
    // The parameter moved on while the host's callbacks ran (a restore): the host last heard an older value.
    if (parameter != nullptr && ! sameSetting (parameter->getValue(), normalised))
        markHostOwed();
}

void RtParam::hearGesture (bool starting) noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();
    if (tellGestureThread.load() == thread)
        return;
    if (starting)
    {
        gestureThread.store (thread);
        gestures.fetch_add (1);
        return;
    }
    auto open = gestures.load();
    while (open > 0 && ! gestures.compare_exchange_weak (open, open - 1)) {}
}

void RtParam::openTellGesture() noexcept
{
    tellGestureThread.store (juce::Thread::getCurrentThreadId());
    parameter->beginChangeGesture();
    tellGestureThread.store (nullptr);
}

void RtParam::closeTellGesture() noexcept
{
    tellGestureThread.store (juce::Thread::getCurrentThreadId());
    parameter->endChangeGesture();
    tellGestureThread.store (nullptr);
}
