/*
 * Turns a raw script-log record into the degas unit's own entry, composes its text and sends that
 * text to the logs its flags ask for. The handler takes a record through these stages in order:
 * the fields, the text, the outgas callback and last the destinations, which all get the same
 * text.
 */
#include "desktop/prep/hlv_log_entries.h"

#include <bit>
#include <utility>

SHLVLogEntry SHLVLogEntry::FromRecord(const SScriptLogRecord& record) {
    SHLVLogEntry e;
    e.number = record.number;
    // The common reader names the words at 10 and 12 the other way round.
    e.flags = record.kind;
    e.kind = record.flags;
    e.timeStamp = record.timeStamp;
    // Bounded by the array as well as by the record's own count, so an argCount larger than args
    // cannot read past its end. The bits are taken over as they are, not converted.
    for (size_t i = 0; i < record.argCount && i < record.args.size(); ++i)
        e.values.push_back(std::bit_cast<float>(record.args[i]));
    return e;
}

uint16_t SHLVLogEntry::FirstWord() const {
    if (values.empty()) return 0;
    // Undoes the bit cast of FromRecord to get the stored word back: bits 0x00050003 give 3.
    return static_cast<uint16_t>(std::bit_cast<uint32_t>(values[0]) & 0xFFFFu);
}

CStr FormatHalviconValueMessage(int32_t messageId, const std::vector<float>& values,
                                const CExpandContextPtr& context) {
    std::vector<SExpandArg> args;
    args.reserve(values.size());
    for (float v : values) args.emplace_back(static_cast<double>(v));
    return ExpandMessageArgs(messageId, args, context);
}

CStr ComposeHalviconLogText(const SHLVLogEntry& entry,
                            const std::function<CStr(uint32_t step)>& stepCaption,
                            const CExpandContextPtr& context) {
    if (entry.kind == 0 && entry.number == 0)
        return stepCaption ? stepCaption(entry.FirstWord()) : CStr();
    if (entry.kind == 0) {
        // The format gets eight numbers even when the entry has fewer; with two values the last
        // six are 0.
        CWideFormat format = LoadFormat(SHLVLogEntry::kTextBase + entry.number);
        for (size_t j = 0; j < 8; ++j)
            format % (j < entry.values.size() ? static_cast<double>(entry.values[j]) : 0.0);
        return CStr(format);
    }
    if (entry.kind == 1)
        return FormatHalviconValueMessage(SHLVLogEntry::kEventMessageBase + entry.number,
                                          entry.values, context);
    return CStr();
}

CScrLogMonitor::EntryHandler MakeHalviconLogEntryHandler(
    std::function<CStr(uint32_t step)> stepCaption, std::function<void(float rate)> outgasRate,
    CExpandContextPtr context) {
    return [stepCaption = std::move(stepCaption), outgasRate = std::move(outgasRate),
            context = std::move(context)](const SScriptLogRecord& record, CScrLogMonitor& monitor) {
        const SHLVLogEntry entry = SHLVLogEntry::FromRecord(record);
        const CScrCommTransport* channel = monitor.GetTransport();
        const CStr text = ComposeHalviconLogText(
            entry,
            stepCaption ? stepCaption : std::function<CStr(uint32_t)>([channel](uint32_t step) {
                return CScrLogMonitor::StepCaption(channel, step);
            }),
            context);
        // Does not depend on the destination flags, so a rate reaches the callback even from an
        // entry that goes to no log.
        if (entry.kind == 1 && entry.number == SHLVLogEntry::kOutgasRateEvent &&
            !entry.values.empty() && outgasRate)
            outgasRate(entry.values[0]);
        if (entry.flags & SHLVLogEntry::kToMessageLog) monitor.PostMessage(text);
        if (entry.flags & SHLVLogEntry::kToInstrumentLog)
            monitor.LogInstrumentMessage(entry.timeStamp, text);
        // The flags are independent bits: 0x2005 puts the text in the instrument log and on ports
        // 0 and 2.
        for (uint16_t port = 0; port < 6; ++port)
            if (entry.flags & (1u << port)) monitor.AddPortLogEntry(port, entry.timeStamp, text);
    };
}
