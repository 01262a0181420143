#include "processor/WriteRecord.h"

#include <cmath>
#include <cstring>

namespace
{
// Block counts in a delivery wrap at 28 bits: what is compared lies within a few blocks of now.
constexpr std::uint32_t kStampMask = 0x0FFFFFFFu;

// Whether block count a comes after b.
bool after (std::uint32_t a, std::uint32_t b) noexcept
{
    const auto d = (a - b) & kStampMask;
    return d != 0 && d < (kStampMask + 1u) / 2u;
}

bool isOwedMark (std::uint32_t mark) noexcept { return (mark & 1u) != 0; }

std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float valueIn (std::uint64_t word) noexcept
{
    const auto bits = (std::uint32_t) word;
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool sameInUnits (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= 1.0e-6f * std::abs (range.end - range.start);
}
} // namespace

// A write in one word: its count (31 bits), its side, its value's bits.
std::uint64_t WriteRecord::pack (const Write& w) noexcept
{
    return ((std::uint64_t) (w.count & 0x7FFFFFFFu) << 33) | ((std::uint64_t) w.side << 32) | bitsOf (w.value);
}

WriteRecord::Write WriteRecord::writeIn (std::uint64_t word) noexcept
{
    return { (std::uint32_t) (word >> 33), (Side) ((word >> 32) & 1u), valueIn (word) };
}

// A delivery in one word: its stamp (28 bits), whether it may come off the message thread, its kind, its value's bits.
std::uint64_t WriteRecord::pack (const Delivery& d) noexcept
{
    return ((std::uint64_t) (d.stamp & kStampMask) << 36) | ((std::uint64_t) (d.offThreadToo ? 1 : 0) << 34)
           | ((std::uint64_t) d.kind << 32) | bitsOf (d.value);
}

WriteRecord::Delivery WriteRecord::deliveryIn (std::uint64_t word) noexcept
{
    return { (Kind) ((word >> 32) & 3u), (std::uint32_t) (word >> 36) & kStampMask, valueIn (word), ((word >> 34) & 1u) != 0 };
}

// Whether two normalised values give the parameter one setting: its own units snap each to its grid.
bool WriteRecord::sameSetting (float a, float b) const noexcept
{
    return sameInUnits (*parameter, parameter->convertFrom0to1 (a), parameter->convertFrom0to1 (b));
}

void WriteRecord::start (const char* newId, juce::RangedAudioParameter* newParameter, std::atomic<float>* newRawValue) noexcept
{
    id = newId;
    parameter = newParameter;
    rawValue = newRawValue;
    newest = pack (Write { 1u, Side::organ, parameter != nullptr ? parameter->getValue() : 0.0f });
}

void WriteRecord::writeOwn (float normalised) noexcept
{
    if (parameter == nullptr)
        return;
    auto word = newest.load();
    while (! newest.compare_exchange_weak (word, pack (Write { writeIn (word).count + 1u, Side::organ, normalised }))) {}
    followNewestWrite();
}

void WriteRecord::restore (float normalised) noexcept
{
    tellBackArmed = false;
    maybeEdit = 0;
    awaitedOn = nullptr;
    writeOwn (normalised);
    restored = newest.load();
}

void WriteRecord::followNewestWrite() noexcept
{
    if (parameter == nullptr)
        return;
    // Whichever thread writes last in time, the parameter and the engine end on the newest write: each looks again
    // after its own writes.
    for (;;)
    {
        const auto word = newest.load();
        // Exact: a switch holds a host's 0.3 as it was written, and a write of 0 must still reach it.
        const float value = writeIn (word).value;
        if (parameter->getValue() != value)
            parameter->setValue (value);
        const float raw = parameter->convertFrom0to1 (value);
        if (rawValue != nullptr && rawValue->load() != raw)
            rawValue->store (raw);
        if (newest.load() == word)
            return;
    }
}

void WriteRecord::bringEngineToParameter() noexcept
{
    if (parameter == nullptr || rawValue == nullptr)
        return;
    const float value = parameter->convertFrom0to1 (parameter->getValue());
    if (! sameInUnits (*parameter, rawValue->load(), value))
        rawValue->store (value);
}

float WriteRecord::standingValue() const noexcept
{
    const float value = parameter->getValue();
    const float newestValue = writeIn (newest.load()).value;
    if (sameSetting (value, newestValue))
        return value;
    // A late delivery the wrapper has written and the record has yet to hear; any other value is the parameter's own.
    for (const auto& slot : pending)
        if (deliveryIn (slot.load()).kind != Kind::none && sameSetting (deliveryIn (slot.load()).value, value))
            return newestValue;
    return value;
}

void WriteRecord::markOwed() noexcept
{
    holdingOwed = false;
    auto mark = owedMark.load();
    while (! owedMark.compare_exchange_weak (mark, mark + (isOwedMark (mark) ? 2u : 1u))) {}
}

bool WriteRecord::owed() const noexcept
{
    return isOwedMark (owedMark.load());
}

bool WriteRecord::takeOwed (std::uint32_t blocksBegun, bool hostPlaysBlocks) noexcept
{
    if (holdingOwed.load() && hostPlaysBlocks && after (holdOwedUntilBlock.load(), blocksBegun))
        return false;
    auto mark = owedMark.load();
    while (isOwedMark (mark))
        if (owedMark.compare_exchange_weak (mark, mark + 1u))
            return true;
    return false;
}

void WriteRecord::expect (const Delivery& delivery, std::uint32_t blocksBegun) noexcept
{
    // A free slot, or an input change no block can carry any more; else the oldest is forgotten.
    for (auto& slot : pending)
    {
        auto word = slot.load();
        const auto d = deliveryIn (word);
        const bool free = d.kind == Kind::none || (d.kind == Kind::inputChange && ! after (d.stamp, blocksBegun));
        if (free && slot.compare_exchange_strong (word, pack (delivery)))
            return;
    }
    pending[(size_t) (nextSlot.fetch_add (1u) % (std::uint32_t) pending.size())].store (pack (delivery));
}

// The pending delivery a value the host hands over is: a block's input change comes only off the message thread,
// and is preferred there; the controller's copy comes only while the transport is stopped.
int WriteRecord::explaining (float normalised, const Cadence& cadence, Path path) const noexcept
{
    int copy = -1;
    for (int i = 0; i < (int) pending.size(); ++i)
    {
        const auto d = deliveryIn (pending[(size_t) i].load());
        if (d.kind == Kind::none || ! sameSetting (d.value, normalised))
            continue;
        if (d.kind == Kind::inputChange)
        {
            if (path != Path::controller && ! cadence.onMessageThread && after (d.stamp, cadence.blocksBegun))
                return i;
        }
        else if (path != Path::input && copy < 0 && ! after (cadence.lastPlayingBlock, d.stamp)
                 && (cadence.onMessageThread || d.offThreadToo))
            copy = i;
    }
    return copy;
}

// The delivery arrived: it and the older ones of its path are settled.
void WriteRecord::settle (int slot) noexcept
{
    auto arrivedWord = pending[(size_t) slot].load();
    const auto arrived = deliveryIn (arrivedWord);
    pending[(size_t) slot].compare_exchange_strong (arrivedWord, 0);
    for (auto& entry : pending)
    {
        auto word = entry.load();
        const auto d = deliveryIn (word);
        if (d.kind != Kind::none && (d.kind == Kind::inputChange) == (arrived.kind == Kind::inputChange) && after (arrived.stamp, d.stamp))
            entry.compare_exchange_strong (word, 0);
    }
}

void WriteRecord::hear (float normalised, const Cadence& cadence) noexcept
{
    if (parameter == nullptr)
        return;
    const auto path = cadence.onMessageThread ? Path::controller : Path::any;
    for (;;)
    {
        auto word = newest.load();
        const auto current = writeIn (word);
        // Read before an edit is recorded: a newer change of the organ's either records a newer write or moves the
        // mark on, and the host is then still owed it.
        const auto markBefore = owedMark.load();
        const int slot = explaining (normalised, cadence, path);
        const bool maybe = slot >= 0 && maybeEdit.load() != 0 && writeIn (maybeEdit.load()).count == current.count
                           && sameSetting (writeIn (maybeEdit.load()).value, normalised);
        const bool byCopy = slot >= 0 && deliveryIn (pending[(size_t) slot].load()).kind != Kind::inputChange;
        if (sameSetting (current.value, normalised) || (slot >= 0 && ! maybe))
        {
            // Off the message thread the delivery it is stays pending until the next block shows its path.
            if (slot >= 0 && cadence.onMessageThread)
                settle (slot);
            if (! sameSetting (current.value, normalised))
                takeLate (current, normalised, cadence, byCopy);
            followNewestWrite();
            return;
        }
        // The other delivery of a value taken for a controller's copy, with no newer write since, shows it the host's.
        maybeEdit = 0;
        if (slot >= 0)
            settle (slot);
        bool crossedATell = false;
        if (! recordHostEdit (word, normalised, cadence, markBefore, crossedATell))
            continue;
        if (! cadence.onMessageThread)
            awaitBlock ({ current.count + 1u, Side::host, writeIn (restored.load()).value },
                        (std::uint8_t) ((crossedATell ? tellBack : 0) | (cadence.beforeBlockAfterRestore ? afterRestore : 0)));
        return;
    }
}

// A late delivery never stands: the newest write stays, and the host is told it once the blocks that may carry a
// deliberate edit of the same value have begun. A controller's copy may have been the host's own edit: its input
// change would come in those blocks.
void WriteRecord::takeLate (const Write& current, float normalised, const Cadence& cadence, bool byCopy) noexcept
{
    markOwed();
    holdOwedUntilBlock = (cadence.blocksBegun + 2u) & kStampMask;
    holdingOwed = true;
    if (byCopy)
        maybeEdit = pack (Write { current.count, Side::host, normalised });
    if (byCopy && cadence.onMessageThread)
        expect ({ Kind::inputChange, (cadence.blocksBegun + 2u) & kStampMask, normalised }, cadence.blocksBegun);
    if (! cadence.onMessageThread)
        awaitBlock ({ current.count, Side::host, normalised }, (std::uint8_t) (late | (byCopy ? lateByCopy : 0)));
}

void WriteRecord::awaitBlock (const Write& judgement, std::uint8_t awaiting) noexcept
{
    awaited = pack (judgement);
    awaitedFor = awaiting;
    awaitedOn = juce::Thread::getCurrentThreadId();
}

bool WriteRecord::recordHostEdit (std::uint64_t& word, float normalised, const Cadence& cadence, std::uint32_t markBefore,
                                  bool& crossedATell) noexcept
{
    const Write edit { writeIn (word).count + 1u, Side::host, normalised };
    if (! newest.compare_exchange_strong (word, pack (edit)))
        return false;

    // The host keeps one value a parameter: its next controller's copy carries this one. On the message thread this
    // is the controller's next value, no told value comes through it after, and a value told before it comes back,
    // if at all, in the next block, which may have taken its input changes already.
    const auto nextBlock = (cadence.blocksBegun + 1u) & kStampMask;
    for (auto& entry : pending)
    {
        auto old = entry.load();
        auto d = deliveryIn (old);
        if (d.kind == Kind::editCopy || (d.kind == Kind::toldCopy && cadence.onMessageThread))
            entry.compare_exchange_strong (old, 0);
        else if (d.kind == Kind::inputChange && cadence.onMessageThread && after (d.stamp, nextBlock))
            entry.compare_exchange_strong (old, pack (Delivery { d.kind, nextBlock, d.value }));
    }
    // Its other delivery: a block's input change after the controller's write, or the controller's copy after a
    // block's input change; off the message thread it may be either.
    expect ({ Kind::inputChange, (cadence.blocksBegun + 2u) & kStampMask, normalised }, cadence.blocksBegun);
    if (! cadence.onMessageThread)
        expect ({ Kind::editCopy, cadence.blocksBegun & kStampMask, normalised }, cadence.blocksBegun);

    followNewestWrite();
    // After a tell of the organ's, the host's edit through the controller may have crossed it: the host, which took the
    // tell after its edit, is told its edit back once. A block's input change is known to have crossed nothing.
    crossedATell = tellBackArmed.exchange (false);
    if (crossedATell && cadence.onMessageThread)
        markOwed();
    else if (isOwedMark (markBefore) && writeIn (newest.load()).count == edit.count)
        owedMark.compare_exchange_strong (markBefore, markBefore + 1u);  // its edit settles what the host was owed
    return true;
}

void WriteRecord::blockBegins (juce::Thread::ThreadID thread, const Cadence& cadence) noexcept
{
    auto heardOn = awaitedOn.load();
    if (heardOn == nullptr || ! awaitedOn.compare_exchange_strong (heardOn, nullptr))
        return;
    const bool inputChange = heardOn == thread;
    const auto judgement = writeIn (awaited.load());
    const auto awaiting = awaitedFor.load();
    auto word = newest.load();
    const bool nothingNewer = writeIn (word).count == judgement.count;
    Cadence before = cadence;
    before.blocksBegun = (cadence.blocksBegun - 1u) & kStampMask;

    if ((awaiting & late) == 0)
    {
        if (inputChange && (awaiting & afterRestore) != 0 && nothingNewer)
            writeOwn (judgement.value);  // the host gathered it before the restore
        else if (! inputChange && (awaiting & tellBack) != 0 && nothingNewer)
            markOwed();
        return;
    }
    if (! inputChange)
    {
        // The controller's copy it was taken for; the host's own edit of the same value would come as an input change.
        if (const int slot = explaining (judgement.value, before, Path::controller); slot >= 0)
            settle (slot);
        if ((awaiting & lateByCopy) != 0)
            expect ({ Kind::inputChange, (cadence.blocksBegun + 2u) & kStampMask, judgement.value }, cadence.blocksBegun);
        return;
    }
    if (const int slot = explaining (judgement.value, before, Path::input); slot >= 0)
        settle (slot);
    else if (nothingNewer)
    {
        // No input change explains it: the host's edit after all.
        maybeEdit = 0;
        bool crossedATell = false;
        recordHostEdit (word, judgement.value, before, owedMark.load(), crossedATell);
    }
}

WriteRecord::Tell WriteRecord::beginTell (std::uint32_t lastCarrier, std::uint32_t blocksBegun) noexcept
{
    followNewestWrite();
    Tell tell;
    tell.write = newest.load();
    const auto told = writeIn (tell.write);
    // The value the parameter holds, on its grid: what the host then shows is what the organ plays.
    tell.value = parameter->convertTo0to1 (parameter->convertFrom0to1 (told.value));
    toldValue = tell.value;
    // The controller's next value: a told value before it no longer comes through the controller (the host keeps one
    // value a parameter), and an edit's copy now only through a controller on the message thread, since a tell from
    // it replaces what a host keeps for a controller on any other.
    for (auto& entry : pending)
    {
        auto word = entry.load();
        auto d = deliveryIn (word);
        if (d.kind == Kind::toldCopy)
            entry.compare_exchange_strong (word, 0);
        else if (d.kind == Kind::editCopy)
        {
            d.offThreadToo = false;
            entry.compare_exchange_strong (word, pack (d));
        }
    }
    expect ({ Kind::inputChange, lastCarrier & kStampMask, tell.value }, blocksBegun);
    expect ({ Kind::toldCopy, blocksBegun & kStampMask, tell.value }, blocksBegun);
    // A tell that only echoes the host's own edit tells it nothing it could have crossed.
    tellBackArmed = told.side == Side::organ;
    return tell;
}

void WriteRecord::endTell (const Tell& tell) noexcept
{
    if (newest.load() == tell.write)
        return;
    followNewestWrite();
    markOwed();
}
