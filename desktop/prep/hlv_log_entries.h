// The vacuum degas unit's script-log entries: the unit writes its own layout into the log ring
// (message number at byte 8, destination flags at 10, kind at 12, values as 32-bit floats from
// 16), which the common record reader hands over as number, kind and flags in that order. The
// handler turns an entry into its text and sends it where its flags say: bit 12 the program's
// message log, bit 13 the instrument log, bits 0 to 5 the samples on ports 0 to 5.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/core/expander.h"
#include "desktop/core/str.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/instrument/script_log_record.h"

struct SHLVLogEntry {
    static constexpr unsigned kTextBase = 8502;
    static constexpr int32_t kEventMessageBase = 2100;
    static constexpr uint16_t kOutgasRateEvent = 13;
    static constexpr uint16_t kToMessageLog = 0x1000;
    static constexpr uint16_t kToInstrumentLog = 0x2000;
    static constexpr uint16_t kPortBits = 0x003F;

    uint16_t number = 0;
    uint16_t flags = 0;
    uint16_t kind = 0;
    uint32_t timeStamp = 0;
    std::vector<float> values;

    // The unit's fields of an entry read with the common layout.
    static SHLVLogEntry FromRecord(const SScriptLogRecord& record);
    // The 16-bit number at byte 16 (a step's index); 0 without values.
    uint16_t FirstWord() const;
};

// A message number of the unit's events expanded with the values as numeric arguments.
CStr FormatHalviconValueMessage(int32_t messageId, const std::vector<float>& values,
                                const CExpandContextPtr& context);

// The text of an entry: kind 0 is text 8502 + number with eight numbers (the values, 0 for
// those missing), or with number 0 the caption of the step whose index is the first word;
// kind 1 is event message 2100 + number expanded with the values; other kinds have none.
CStr ComposeHalviconLogText(const SHLVLogEntry& entry,
                            const std::function<CStr(uint32_t step)>& stepCaption,
                            const CExpandContextPtr& context);

// The unit's entry handler. Without `stepCaption` a step's caption comes from the script the
// monitor's channel runs. `outgasRate` receives the first value of each outgas-rate event
// (event 13) that has one.
CScrLogMonitor::EntryHandler MakeHalviconLogEntryHandler(
    std::function<CStr(uint32_t step)> stepCaption = {},
    std::function<void(float rate)> outgasRate = {}, CExpandContextPtr context = nullptr);
