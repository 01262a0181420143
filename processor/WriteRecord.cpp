#include "processor/WriteRecord.h"

#include <cmath>
#include <cstring>

namespace
{
// Counts and block stamps wrap at 28 bits: what is compared lies within a few blocks of now.
constexpr std::uint32_t kStampMask = 0x0FFFFFFFu;

std::uint32_t stamp (std::uint32_t count) noexcept { return count & kStampMask; }

bool after (std::uint32_t a, std::uint32_t b) noexcept { return ((a - b) & kStampMask) - 1u < kStampMask / 2u; }

bool sameInUnits (const juce::RangedAudioParameter& p, float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-6f * std::abs (p.getNormalisableRange().end - p.getNormalisableRange().start);
}
} // namespace

std::uint64_t WriteRecord::pack (const Entry& e) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &e.value, sizeof (bits));
    return ((std::uint64_t) stamp (e.stamp) << 36) | ((std::uint64_t) e.offThreadToo << 35) | ((std::uint64_t) e.kind << 32) | bits;
}

WriteRecord::Entry WriteRecord::unpack (std::uint64_t word) noexcept
{
    Entry e { (Kind) ((word >> 32) & 7u), (std::uint32_t) (word >> 36), 0.0f, ((word >> 35) & 1u) != 0 };
    const auto bits = (std::uint32_t) word;
    std::memcpy (&e.value, &bits, sizeof (bits));
    return e;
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
    newest = pack ({ Kind::organ, 1u, parameter != nullptr ? parameter->getValue() : 0.0f });
}

void WriteRecord::writeOwn (float normalised, bool restoring, std::uint32_t blocksBegun) noexcept
{
    if (parameter == nullptr)
        return;
    if (restoring)
    {
        // Nothing before a restore waits on what comes after it; the host, which reads the restored values back, may
        // hand them over again in its next blocks.
        tellBackArmedOn = nullptr;
        maybeEdit = 0;
        awaitedOn = nullptr;
        expect ({ Kind::inputChange, blocksBegun + 2u, normalised }, blocksBegun);
    }
    auto word = newest.load();
    while (! newest.compare_exchange_weak (word, pack ({ Kind::organ, unpack (word).stamp + 1u, normalised }))) {}
    if (restoring)
        restored = newest.load();
    followNewestWrite();
}

// Whichever thread writes last in time, the parameter and the engine end on the newest write: each looks again after
// its own writes. Exact: a switch holds a host's 0.3 as written, and a write of 0 must still reach it.
void WriteRecord::followNewestWrite() noexcept
{
    for (auto word = newest.load(); parameter != nullptr; word = newest.load())
    {
        const float value = unpack (word).value;
        if (parameter->getValue() != value)
            parameter->setValue (value);
        if (const float units = parameter->convertFrom0to1 (value); rawValue != nullptr && rawValue->load() != units)
            rawValue->store (units);
        if (newest.load() == word)
            return;
    }
}

void WriteRecord::bringEngineToParameter() noexcept
{
    if (parameter != nullptr && rawValue != nullptr)
        if (const float value = parameter->convertFrom0to1 (parameter->getValue()); ! sameInUnits (*parameter, rawValue->load(), value))
            rawValue->store (value);
}

// A late delivery the wrapper has written and the record has yet to hear gives way to the newest write.
float WriteRecord::standingValue() const noexcept
{
    const float value = parameter->getValue();
    for (const auto& slot : pending)
        if (const auto d = unpack (slot.load()); d.kind != Kind::none && sameSetting (d.value, value))
            return unpack (newest.load()).value;
    return value;
}

void WriteRecord::markOwed() noexcept
{
    holdingOwed = false;
    for (auto mark = owedMark.load(); ! owedMark.compare_exchange_weak (mark, mark + ((mark & 1u) != 0 ? 2u : 1u));) {}
}

bool WriteRecord::takeOwed (std::uint32_t blocksBegun, bool hostPlaysBlocks) noexcept
{
    if (holdingOwed.load() && hostPlaysBlocks && after (holdOwedUntilBlock.load(), stamp (blocksBegun)))
        return false;
    for (auto mark = owedMark.load(); (mark & 1u) != 0;)
        if (owedMark.compare_exchange_weak (mark, mark + 1u))
            return true;
    return false;
}

// Into a free slot, or one of an input change no block can carry any more; else one is forgotten.
void WriteRecord::expect (const Entry& delivery, std::uint32_t blocksBegun) noexcept
{
    for (auto& slot : pending)
        if (auto word = slot.load(); unpack (word).kind == Kind::none || (unpack (word).kind == Kind::inputChange && ! after (unpack (word).stamp, blocksBegun)))
            if (slot.compare_exchange_strong (word, pack (delivery)))
                return;
    pending[(size_t) (nextSlot.fetch_add (1u) % (std::uint32_t) pending.size())].store (pack (delivery));
}

// Each pending delivery, replaced by what `change` makes of it (a kind of none: forgotten).
template <typename Change>
void WriteRecord::revise (Change&& change) noexcept
{
    for (auto& slot : pending)
        if (auto word = slot.load(); unpack (word).kind != Kind::none)
            if (const auto revised = change (unpack (word)); revised.kind == Kind::none || pack (revised) != word)
                slot.compare_exchange_strong (word, revised.kind == Kind::none ? 0 : pack (revised));
}

// The pending delivery a value the host hands over is: a block's input change comes only off the message thread,
// and is preferred there; the controller's copy comes only while the transport is stopped.
int WriteRecord::explaining (float normalised, const Cadence& cadence, Path path) const noexcept
{
    int copy = -1;
    for (int i = 0; i < (int) pending.size(); ++i)
    {
        const auto d = unpack (pending[(size_t) i].load());
        if (d.kind == Kind::none || ! sameSetting (d.value, normalised))
            continue;
        if (d.kind == Kind::inputChange && path != Path::controller && ! cadence.onMessageThread && after (d.stamp, cadence.blocksBegun))
            return i;
        if (d.kind != Kind::inputChange && path != Path::input && copy < 0 && ! after (cadence.lastPlayingBlock, d.stamp)
            && (cadence.onMessageThread || d.offThreadToo))
            copy = i;
    }
    return copy;
}

// The delivery arrived: it and the older ones of its path are settled.
void WriteRecord::settle (int slot) noexcept
{
    const auto arrived = unpack (pending[(size_t) slot].exchange (0));
    revise ([&arrived] (Entry d) {
        const bool samePath = (d.kind == Kind::inputChange) == (arrived.kind == Kind::inputChange);
        return samePath && after (arrived.stamp, d.stamp) ? Entry {} : d;
    });
}

// A late delivery never stands: the newest write stays, and the host is told it again once the blocks that may carry a
// deliberate edit of the same value have begun. A controller's copy may have been the host's own edit: its other
// delivery, with no newer write since, shows it was. Off the message thread, the next block shows a value's path.
void WriteRecord::hear (float normalised, const Cadence& cadence) noexcept
{
    for (bool done = parameter == nullptr; ! done;)
    {
        auto word = newest.load();
        const auto current = unpack (word);
        const auto markBefore = owedMark.load();  // before an edit: a newer change of the organ's moves it on
        const int slot = explaining (normalised, cadence, Path::any);
        const bool byCopy = slot >= 0 && unpack (pending[(size_t) slot].load()).kind != Kind::inputChange;
        const auto maybe = unpack (maybeEdit.load());
        const bool itsEdit = maybe.kind == Kind::host && maybe.stamp == current.stamp && sameSetting (maybe.value, normalised);
        if (slot >= 0 && (cadence.onMessageThread || itsEdit))
            settle (slot);
        if (sameSetting (current.value, normalised))
            return followNewestWrite();
        Entry judgement { Kind::host, current.stamp, normalised };
        auto awaiting = (std::uint8_t) (late | (byCopy ? lateByCopy : 0));
        if (slot >= 0 && ! itsEdit)
        {
            // A tell of a write the host has yet to hear of waits for nothing.
            const bool hostKnows = current.kind == Kind::host || toldWrite.load() == word;
            markOwed();
            holdOwedUntilBlock = stamp (cadence.blocksBegun + 2u);
            holdingOwed = hostKnows;
            done = true;
            if (byCopy)
                maybeEdit = pack (judgement);
            if (byCopy && cadence.onMessageThread)
                expect ({ Kind::inputChange, cadence.blocksBegun + 2u, normalised }, cadence.blocksBegun);
            followNewestWrite();
        }
        else if ((done = recordHostEdit (word, normalised, cadence, markBefore)))
        {
            judgement = { Kind::organ, current.stamp + 1u, unpack (restored.load()).value };
            awaiting = cadence.beforeBlockAfterRestore ? afterRestore : 0;
        }
        if (done && ! cadence.onMessageThread && awaiting != 0)
        {
            awaited = pack (judgement);
            awaitedFor = awaiting;
            awaitedOn = juce::Thread::getCurrentThreadId();
        }
    }
}

bool WriteRecord::recordHostEdit (std::uint64_t& word, float normalised, const Cadence& cadence, std::uint32_t markBefore) noexcept
{
    const Entry edit { Kind::host, unpack (word).stamp + 1u, normalised };
    if (! newest.compare_exchange_strong (word, pack (edit)))
        return false;
    maybeEdit = 0;
    // The host keeps one value a parameter: its next controller's copy carries this one. On the message thread this
    // is the controller's next value, no told value comes through it after, and a value told before comes back, if
    // at all, in the next block, which may have taken its input changes already.
    const auto nextBlock = stamp (cadence.blocksBegun + 1u);
    revise ([&cadence, nextBlock] (Entry d) {
        if (d.kind == Kind::editCopy || (d.kind == Kind::toldCopy && cadence.onMessageThread))
            return Entry {};
        if (d.kind == Kind::inputChange && cadence.onMessageThread && after (d.stamp, nextBlock))
            d.stamp = nextBlock;
        return d;
    });
    // Its other delivery: an input change after the controller's write, a copy after an input change; off it, either.
    expect ({ Kind::inputChange, cadence.blocksBegun + 2u, normalised }, cadence.blocksBegun);
    if (! cadence.onMessageThread)
        expect ({ Kind::editCopy, cadence.blocksBegun, normalised }, cadence.blocksBegun);
    followNewestWrite();
    // After a tell of the organ's, an edit through a controller on the message thread, or on the thread the tell was made
    // on (a wrapper moves its message thread away when the editor closes), may have crossed it: the host, which then took
    // the tell after its edit, is told it back once. A block's input change crossed nothing, and a tell from the message
    // thread replaces a crossed edit a host keeps for a controller on another thread.
    const auto armedOn = tellBackArmedOn.exchange (nullptr);
    if (armedOn != nullptr && (cadence.onMessageThread || armedOn == juce::Thread::getCurrentThreadId()))
        markOwed();
    else if ((markBefore & 1u) != 0 && unpack (newest.load()).stamp == stamp (edit.stamp))
        owedMark.compare_exchange_strong (markBefore, markBefore + 1u);  // its edit settles what the host was owed
    return true;
}

void WriteRecord::blockBegins (juce::Thread::ThreadID thread, const Cadence& cadence) noexcept
{
    auto heardOn = awaitedOn.load();
    if (heardOn == nullptr || ! awaitedOn.compare_exchange_strong (heardOn, nullptr))
        return;
    const bool inputChange = heardOn == thread;
    const auto judgement = unpack (awaited.load());
    const auto awaiting = awaitedFor.load();
    auto word = newest.load();
    Cadence before = cadence;
    before.blocksBegun = cadence.blocksBegun - 1u;
    const bool wasLate = (awaiting & late) != 0;
    const int slot = wasLate ? explaining (judgement.value, before, inputChange ? Path::input : Path::controller) : -1;
    if (slot >= 0)
        settle (slot);
    // Taken for a controller's copy, and one it was: the host's own edit of the same value would come as an input change.
    if (wasLate && ! inputChange && (awaiting & lateByCopy) != 0)
        expect ({ Kind::inputChange, cadence.blocksBegun + 2u, judgement.value }, cadence.blocksBegun);
    if (unpack (word).stamp != stamp (judgement.stamp) || ! inputChange)
        return;
    if (wasLate && slot < 0)
        recordHostEdit (word, judgement.value, before, owedMark.load());  // the host's edit after all
    else if ((awaiting & afterRestore) != 0)
        writeOwn (judgement.value);  // the host gathered it before the restore
}

WriteRecord::Tell WriteRecord::beginTell (std::uint32_t lastCarrier, std::uint32_t blocksBegun) noexcept
{
    followNewestWrite();
    Tell tell { newest.load() };
    toldWrite = tell.write;
    const auto told = unpack (tell.write);
    // The value the parameter holds, on its grid: what the host then shows is what the organ plays.
    toldValue = tell.value = parameter->convertTo0to1 (parameter->convertFrom0to1 (told.value));
    // The controller's next value: a told value before it no longer comes through the controller, and an edit's copy
    // now only through one on the message thread, as a tell from there replaces what a host keeps for any other.
    revise ([] (Entry d) {
        d.offThreadToo = d.offThreadToo && d.kind != Kind::editCopy;
        return d.kind == Kind::toldCopy ? Entry {} : d;
    });
    expect ({ Kind::inputChange, lastCarrier, tell.value }, blocksBegun);
    expect ({ Kind::toldCopy, blocksBegun, tell.value }, blocksBegun);
    // A tell that only echoes the host's own edit tells it nothing it could have crossed.
    tellBackArmedOn = told.kind == Kind::organ ? juce::Thread::getCurrentThreadId() : nullptr;
    return tell;
}

void WriteRecord::endTell (const Tell& tell) noexcept
{
    if (newest.load() == tell.write)
        return;
    followNewestWrite();
    markOwed();
}
