#include "engine/WheelVoicingExchange.h"

namespace qrv
{
WheelVoicingExchange::WheelVoicingExchange() noexcept
{
    editing.trimDb.fill (0.0f);
    editing.trimGain.fill (1.0f);
    editing.h2Scale.fill (1.0f);
    editing.h3Scale.fill (1.0f);
    slots.fill (editing);
}

void WheelVoicingExchange::publish() noexcept
{
    slots[(std::size_t) writeSlot] = editing;
    // Release: the reader that sees the flag sees the whole table written before it.
    writeSlot = newestSlot.exchange (writeSlot | kFreshFlag, std::memory_order_acq_rel) & ~kFreshFlag;
}

const WheelVoicingTable* WheelVoicingExchange::takeNewest() noexcept
{
    if ((newestSlot.load (std::memory_order_relaxed) & kFreshFlag) == 0)
        return nullptr;
    readSlot = newestSlot.exchange (readSlot, std::memory_order_acq_rel) & ~kFreshFlag;
    return &slots[(std::size_t) readSlot];
}
} // namespace qrv
