/*
 * Turns the raw state records of the analyzer into typed callbacks for connected receivers. Two
 * sources, one for the operation state and one for the hardware state, each keep the last record;
 * Update compares a new record with it, marks the kinds that changed, stores the record and only
 * then calls the receivers. A receiver gets the whole current picture when it connects and just
 * the changes after that. Receivers may connect or disconnect from inside a callback: the pass
 * index and the primed pointer in the source are adjusted for it.
 */
#include "desktop/instrument/status_sinks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "desktop/core/base_units.h"
#include "desktop/core/formatter.h"
#include "desktop/core/units.h"

namespace {

template <typename T, size_t N>
T ReadAt(const SWireRecord<N>& record, size_t offset) {
    // A field that would run past the end of the record gets a reader of zero bytes, so nothing
    // outside the record is read. For example, a 4-byte field at offset N - 2 would end at N + 2
    // and is refused.
    T value{};
    qvx::CByteReader reader(record.data() + offset, offset + sizeof(T) <= N ? sizeof(T) : 0);
    reader.Get(value);
    return value;
}

template <size_t N>
uint16_t U16(const SWireRecord<N>& r, size_t offset) {
    return ReadAt<uint16_t>(r, offset);
}
template <size_t N>
uint32_t U32(const SWireRecord<N>& r, size_t offset) {
    return ReadAt<uint32_t>(r, offset);
}
template <size_t N>
float F32(const SWireRecord<N>& r, size_t offset) {
    return ReadAt<float>(r, offset);
}
template <size_t N>
bool Flag(const SWireRecord<N>& r, size_t offset) {
    return U32(r, offset) != 0;
}

// Unequal when the values differ or either is not a number, so a NaN always counts as a change.
bool FloatChanged(float a, float b) {
    // A field that stays NaN is therefore reported again at every update, while +0 and -0 count as
    // equal.
    return !(a == b);
}

// The whole part of a controller value; a value no integer can hold (NaN, infinity, beyond the
// range) gives 0 rather than an undefined conversion.
long long Truncated(float v) {
    // The limit lies just below 2^63, about 9.22e18, so the cast cannot overflow. The fraction is
    // cut towards zero: 2.7 gives 2 and -2.7 gives -2.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18f) return 0;
    return static_cast<long long>(v);
}

// A gas pressure shown with three decimals in the user's pressure unit.
const TFormatter<double>& Pressure3Formatter() {
    // Built on first use and never deleted, so the returned reference stays valid until the
    // process ends, even while other statics are being destroyed.
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.0, 1000.0, 0.0, FixedFormat(0, 3), FixedFormat(0, 3),
                               CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return *formatter;
}

// Ids are unique in the table but names are not: 3401 to 3403 all give "Po", and 4507 and 4528
// both give "Zero Test". A name can therefore not be turned back into one id.
struct SOperationName {
    uint32_t id;
    const char* name;
};

// The analyzer's names of the operations its front panel starts, by their text ids there.
constexpr SOperationName kOperationNames[] = {
    {3401, "Po"},
    {3402, "Po"},
    {3403, "Po"},
    {3404, "Analysis"},
    {3405, "QuickStart"},
    {3406, "Match Transducers"},
    {3407, "Cal. Dosing Servo"},
    {3408, "Zero Balance Servo"},
    {3409, "Cal. Quantity Ads."},
    {3410, "Zero Pressure"},
    {3411, "Cal. Pressure Scale"},
    {3426, "Initialization"},
    {4503, "Adsorp. Line Test"},
    {4504, "Helium Line Test"},
    {4505, "System Leak Test"},
    {4506, "System Check"},
    {4507, "Zero Test"},
    {4528, "Zero Test"},
};

}  // namespace

// ---- CStatusSnk ----

CStatusSnk::CStatusSnk(CStatusSource* source) : m_pSource(source) {}

// The source holds a plain pointer to the receiver, so the receiver has to leave the list before
// its memory goes.
CStatusSnk::~CStatusSnk() {
    Disconnect();
}

void CStatusSnk::Connect() {
    if (m_fConnected || !m_pSource) return;
    // Set before AddSink, because AddSink delivers the whole picture before it returns. A callback
    // in that delivery may call Disconnect, which does nothing unless the flag is already true.
    m_fConnected = true;
    m_pSource->AddSink(this);
}

void CStatusSnk::Disconnect() {
    if (!m_fConnected) return;
    // Only the flag is cleared; m_pSource stays, so the receiver can connect again later.
    m_fConnected = false;
    if (m_pSource) m_pSource->RemoveSink(this);
}

// ---- CStatusSource ----

CStatusSource::CStatusSource(const SOperationState& first, CComOperFE* oper)
    : m_Last(first), m_pOper(oper) {}

CStatusSource::~CStatusSource() {
    // The source does not own its receivers and may go first. Clearing their pointers turns a
    // later Connect, Disconnect or destructor of a receiver into a no-op instead of a call on a
    // dead source.
    for (CStatusSnk* sink : m_Sinks) {
        sink->m_fConnected = false;
        sink->m_pSource = nullptr;
    }
}

void CStatusSource::AddSink(CStatusSnk* sink) {
    m_Sinks.push_back(sink);
    SendCurrentState(sink);
}

void CStatusSource::RemoveSink(CStatusSnk* sink) {
    auto it = std::find(m_Sinks.begin(), m_Sinks.end(), sink);
    if (it == m_Sinks.end()) return;
    // Clearing the primed place stops the loop in SendCurrentState, so a receiver that leaves
    // while it is being primed gets no further calls.
    if (m_pPrimed == sink) m_pPrimed = nullptr;
    const ptrdiff_t pos = it - m_Sinks.begin();
    m_Sinks.erase(it);
    // Keeps a running pass in step with the shortened list. If the receiver at index 1 leaves
    // while index 2 is being served, the index drops to 1 and the loop's increment brings it to 2,
    // where the former number 3 now stands. A receiver at index 0 that removes itself takes the
    // index to -1, which is why it is signed.
    if (m_iPass >= pos) --m_iPass;
}

void CStatusSource::SendCurrentState(CStatusSnk* sink) {
    // A receiver connecting from inside another one's priming takes the primed place for its own
    // picture; the outer priming resumes afterwards unless its receiver left meanwhile.
    CStatusSnk* outer = m_pPrimed;
    m_pPrimed = sink;
    // The check of m_pPrimed before each kind ends the delivery as soon as the receiver has
    // disconnected.
    for (int kind = 0; kind < kKindCount && m_pPrimed == sink; ++kind) Dispatch(sink, kind);
    // While an inner receiver is primed, m_pPrimed does not name the outer one, so RemoveSink
    // cannot record that the outer one left. The list is searched instead; only the pointers are
    // compared, so a receiver that is already gone is not touched.
    if (outer && std::find(m_Sinks.begin(), m_Sinks.end(), outer) != m_Sinks.end())
        m_pPrimed = outer;
    else
        m_pPrimed = nullptr;
}

void CStatusSource::NotifyAll(int kind) {
    // The size is read anew for each step because callbacks can change the list. A receiver that
    // connects during the pass is added at the end, so it is primed at once and then also reached
    // by this pass.
    for (m_iPass = 0; m_iPass < static_cast<ptrdiff_t>(m_Sinks.size()); ++m_iPass)
        Dispatch(m_Sinks[static_cast<size_t>(m_iPass)], kind);
}

void CStatusSource::Update(const SOperationState& s) {
    // This refers to m_Last itself and is no copy, so all comparisons have to come before m_Last
    // is overwritten below.
    const SOperationState& l = m_Last;
    bool k[kKindCount] = {};
    if (U16(s, kStatusCode) != U16(l, kStatusCode) ||
        FloatChanged(F32(s, kStatusValue), F32(l, kStatusValue)))
        k[eStatusText] = true;
    if (U32(s, kStage) != U32(l, kStage) || U16(s, kPercent) != U16(l, kPercent)) k[eStage] = true;
    // One change can mark several kinds. Marks are only collected here, so a kind that is hit by
    // several conditions still goes out once per update.
    if (Flag(s, kRunning) != Flag(l, kRunning))
        k[ePointCount] = k[ePressure] = k[eRelativePressure] = k[eQuantity] = k[eElapsed] = true;
    if (U16(s, kPoint) != U16(l, kPoint) || U16(s, kPointTotal) != U16(l, kPointTotal))
        k[eStage] = k[ePointCount] = true;
    if (Flag(s, kPressureValid) != Flag(l, kPressureValid))
        k[ePressure] = k[eRelativePressure] = k[eQuantity] = true;
    if (Flag(s, kDataReady) != Flag(l, kDataReady)) k[eDataReady] = true;
    if (FloatChanged(F32(s, kPressure), F32(l, kPressure))) k[ePressure] = true;
    if (FloatChanged(F32(s, kRelativePressure), F32(l, kRelativePressure)))
        k[eRelativePressure] = true;
    // The sample mass counts as a change of the quantity because Dispatch may divide by it.
    if (FloatChanged(F32(s, kQuantity), F32(l, kQuantity)) ||
        FloatChanged(F32(s, kSampleMass), F32(l, kSampleMass)))
        k[eQuantity] = true;
    if (Flag(s, kPoValid) != Flag(l, kPoValid) || FloatChanged(F32(s, kPo), F32(l, kPo)))
        k[ePo] = true;
    if (U32(s, kElapsed) != U32(l, kElapsed)) k[eElapsed] = true;
    if (U32(s, kOperationState) != U32(l, kOperationState)) k[eOperationState] = true;
    if (U32(s, kLeadingFirst) != U32(l, kLeadingFirst) ||
        U32(s, kLeadingSecond) != U32(l, kLeadingSecond))
        k[eLeadingValues] = true;
    if (U32(s, kPanelOperation) != U32(l, kPanelOperation) ||
        U16(s, kOperatorPrompt) != U16(l, kOperatorPrompt))
        k[ePanelOperation] = true;
    // Only the kModuleSilent part is compared; changes elsewhere in the module state notify
    // nobody.
    if ((U16(s, kModuleState) & kModuleSilent) != (U16(l, kModuleState) & kModuleSilent))
        k[eModule] = true;
    if (Flag(s, kFreeSpaceAvailable) != Flag(l, kFreeSpaceAvailable) ||
        U16(s, kPointsAvailable) != U16(l, kPointsAvailable) ||
        U16(s, kCountA) != U16(l, kCountA) || U16(s, kCountB) != U16(l, kCountB))
        k[eDataAvailable] = true;

    // Stored before any notification, because Dispatch reads its values from m_Last. A callback
    // that asks the source for something, such as ModuleAnswers, then also sees the new state.
    m_Last = s;
    for (int kind = 0; kind < kKindCount; ++kind)
        if (k[kind]) NotifyAll(kind);
}

void CStatusSource::SetSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden,
                                  double mass) {
    m_SampleName = name;
    m_SampleDescription = description;
    m_uRelHidden = relHidden;
    // Not `mass > 0 ? mass : 1`: a NaN mass must not reach the division either.
    m_dMass = mass > 0.0 ? mass : 1.0;
    // Only the sample info goes out here. The new mass and the hidden flag take effect on
    // quantity, relative pressure and Po when those kinds are next dispatched.
    NotifyAll(eSampleInfo);
}

bool CStatusSource::ModuleAnswers() const {
    return (U16(m_Last, kModuleState) & kModuleSilent) == 0;
}

// Picks the divisor for the quantity: the mass from SetSampleInfo for a named sample, otherwise
// the mass the analyzer reports, if it is positive and finite. With a reported mass of 0 and no
// name, m_dMass is used as well.
double CStatusSource::QuantityMass() const {
    // A named sample is the desktop's own run.
    if (!m_SampleName.IsEmpty()) return m_dMass;
    const float reported = F32(m_Last, kSampleMass);
    // Not `reported > 0 ? ... : ...` alone: a NaN from the wire must not reach the division.
    return reported > 0.0f && std::isfinite(reported) ? static_cast<double>(reported) : m_dMass;
}

// Sends one kind to one receiver, with values taken from m_Last. Priming and change passes both
// end here, so a receiver cannot tell them apart.
void CStatusSource::Dispatch(CStatusSnk* sink, int kind) {
    if (!sink) return;
    const SOperationState& l = m_Last;
    const bool hidden = m_uRelHidden != 0;
    switch (kind) {
        case eSampleInfo:
            sink->OnSampleInfo(m_SampleName, m_SampleDescription, m_uRelHidden);
            break;
        case eOperationState:
            sink->OnOperationState(U32(l, kOperationState));
            break;
        case eDataAvailable:
            sink->OnDataAvailable();
            break;
        case eStage:
            sink->OnStage(U32(l, kStage), 0, U16(l, kPercent));
            break;
        case ePointCount:
            sink->OnPointCount(Flag(l, kRunning), U16(l, kPoint), U16(l, kPointTotal));
            break;
        case ePressure:
            sink->OnPressure(Flag(l, kPressureValid), F32(l, kPressure));
            break;
        case eRelativePressure:
            // Hiding works through the validity argument alone: the number is still passed, so
            // receivers have to check the flag before showing it. Po is treated the same way
            // below.
            sink->OnRelativePressure(Flag(l, kPressureValid) && !hidden, F32(l, kRelativePressure));
            break;
        case eDataReady:
            sink->OnDataReady(Flag(l, kDataReady));
            break;
        case eQuantity:
            // The quantity shares the validity flag of the pressure. A reported 12 with a mass of
            // 0.5 is passed on as 24.
            sink->OnQuantityAdsorbed(Flag(l, kPressureValid), F32(l, kQuantity) / QuantityMass());
            break;
        case ePo:
            sink->OnPo(Flag(l, kPoValid) && !hidden, F32(l, kPo));
            break;
        case eElapsed:
            sink->OnElapsedTime(Flag(l, kRunning), U16(l, kElapsed));
            break;
        case eStatusText:
            m_StatusText = BuildStatusText(U16(l, kStatusCode), F32(l, kStatusValue));
            sink->OnStatusText(m_StatusText);
            break;
        case ePanelOperation:
            sink->OnPanelOperation(U32(l, kPanelOperation), U16(l, kOperatorPrompt));
            break;
        case eModule:
            sink->OnModuleAnswers(ModuleAnswers());
            break;
        case eLeadingValues:
            sink->OnLeadingValues(static_cast<uint16_t>(U32(l, kLeadingFirst)),
                                  static_cast<uint16_t>(U32(l, kLeadingSecond)));
            break;
        default:
            break;
    }
}

CStr CStatusSource::PanelOperationName(uint32_t operation) {
    for (const SOperationName& n : kOperationNames)
        if (n.id == operation) return CStr::FromUtf8(n.name);
    // An id that is not in the table still gets a readable name: 9999 gives "Operation 9999".
    return CStr::FromUtf8("Operation " + std::to_string(operation));
}

CStr CStatusSource::BuildStatusText(uint16_t code, float value) {
    // Text resources are numbered by status code from kStatusTextBase, so a new code needs both a
    // resource at that offset and a case here. Codes without a case, such as 0, give an empty
    // text.
    const unsigned id = kStatusTextBase + code;
    switch (code) {
        case 1:
        case 2:
        case 7:
        case 9:
        case 10:
        case 14:
            return CStr::CStrFromResource(id);
        case 3: {
            const TFormatter<double>& f = Pressure3Formatter();
            // The value goes in before the unit, whereas code 13 below passes the unit first. The
            // order of the arguments has to match the placeholders of the text resource.
            return CStr(LoadFormat(id) % f.FormatDisplayText(value) % f.GetUnitsText());
        }
        case 4:
        case 5:
        case 6:
        case 8:
        case 11:
        case 12:
            // These texts take a whole number: 12.8 is shown as 12, and a NaN as 0.
            return CStr(LoadFormat(id) % Truncated(value));
        case 13: {
            const CStr unit = CBaseUnits::Instance().GetUnitsText(
                CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), true);
            return CStr(LoadFormat(id) % unit % static_cast<int16_t>(Truncated(value)));
        }
        default:
            return CStr();
    }
}

// ---- CManualSnk ----

CManualSnk::CManualSnk(CManualStatusSource* source) : m_pSource(source) {}

CManualSnk::~CManualSnk() {
    Disconnect();
}

void CManualSnk::Connect() {
    if (m_fConnected || !m_pSource) return;
    // Set first for the same reason as in CStatusSnk: AddSink calls back before it returns.
    m_fConnected = true;
    m_pSource->AddSink(this);
}

void CManualSnk::Disconnect() {
    if (!m_fConnected) return;
    m_fConnected = false;
    if (m_pSource) m_pSource->RemoveSink(this);
}

void CManualSnk::Refresh() {
    // Delivers the whole picture again to this receiver alone, changed or not; without a
    // connection nothing happens.
    if (m_fConnected && m_pSource) m_pSource->SendCurrentState(this);
}

// ---- CManualStatusSource ----

CManualStatusSource::CManualStatusSource(const SFullHardwareState& first, CComManualFE* manual)
    : m_pManual(manual), m_Last(first) {}

CManualStatusSource::~CManualStatusSource() {
    for (CManualSnk* sink : m_Sinks) {
        // Receivers that outlive the source are cut loose, so their own destructors no longer
        // reach it.
        sink->m_fConnected = false;
        sink->m_pSource = nullptr;
    }
}

bool CManualStatusSource::ValveOpen(const SFullHardwareState& state, int index) {
    // An index outside the table reads as closed. Each valve takes one 32-bit word, so valve 3 is
    // read at kValves + 12.
    if (index < 0 || index >= kValveCount) return false;
    return U32(state, kValves + 4 * static_cast<size_t>(index)) != 0;
}

void CManualStatusSource::AddSink(CManualSnk* sink) {
    m_Sinks.push_back(sink);
    SendCurrentState(sink);
}

void CManualStatusSource::RemoveSink(CManualSnk* sink) {
    auto it = std::find(m_Sinks.begin(), m_Sinks.end(), sink);
    if (it == m_Sinks.end()) return;
    if (m_pPrimed == sink) m_pPrimed = nullptr;
    const ptrdiff_t pos = it - m_Sinks.begin();
    m_Sinks.erase(it);
    // The same correction as in CStatusSource: without it, the receiver after the removed one
    // would be skipped in a running pass.
    if (m_iPass >= pos) --m_iPass;
}

void CManualStatusSource::SendCurrentState(CManualSnk* sink) {
    CManualSnk* outer = m_pPrimed;
    m_pPrimed = sink;
    // Priming can nest here too, when a callback connects or refreshes another receiver; the outer
    // one is resumed afterwards if it is still in the list.
    for (int kind = 0; kind < kKindCount && m_pPrimed == sink; ++kind) DispatchTo(sink, kind);
    if (outer && std::find(m_Sinks.begin(), m_Sinks.end(), outer) != m_Sinks.end())
        m_pPrimed = outer;
    else
        m_pPrimed = nullptr;
}

void CManualStatusSource::Update(const SFullHardwareState& s) {
    const SFullHardwareState& l = m_Last;
    bool k[kKindCount] = {};
    // Valves are compared by open or closed, not by word, so a change from one nonzero value to
    // another is no change.
    for (int i = 0; i < kValveCount; ++i) k[eValve0 + i] = ValveOpen(s, i) != ValveOpen(l, i);
    k[eElevator] = U32(s, kElevator) != U32(l, kElevator);
    // Each servo block is four 32-bit words, 16 bytes, and a difference in any of them reports the
    // whole block.
    for (size_t w = 0; w < 4; ++w) {
        if (U32(s, kSampleServo + 4 * w) != U32(l, kSampleServo + 4 * w)) k[eSampleServo] = true;
        if (U32(s, kBalanceServo + 4 * w) != U32(l, kBalanceServo + 4 * w)) k[eBalanceServo] = true;
    }
    // The raw counts and the float values are compared as 32-bit words.
    auto pair = [&](size_t raw, size_t value) {
        // Comparing bits differs from FloatChanged: a NaN that keeps its bits is no change, while
        // a switch between +0 and -0 is one.
        return U32(s, raw) != U32(l, raw) || U32(s, value) != U32(l, value);
    };
    k[eSamplePressure] = pair(kSamplePressureRaw, kSamplePressure);
    k[eQuantity] = pair(kQuantityRaw, kQuantity);
    k[ePortDiff] = pair(kPortDiffRaw, kPortDiff);
    k[ePoPressure] = pair(kPoPressureRaw, kPoPressure);
    k[eReservoirTemp] = pair(kReservoirTempRaw, kReservoirTemp);

    m_Last = s;
    bool any = false;
    for (int kind = 0; kind < eUpdateEnd; ++kind) {
        if (!k[kind]) continue;
        any = true;
        Dispatch(kind);
    }
    // Sent last, and only if something changed, so a receiver can collect the single changes and
    // act on them once per update.
    if (any) Dispatch(eUpdateEnd);
}

void CManualStatusSource::Dispatch(int kind) {
    for (m_iPass = 0; m_iPass < static_cast<ptrdiff_t>(m_Sinks.size()); ++m_iPass)
        DispatchTo(m_Sinks[static_cast<size_t>(m_iPass)], kind);
}

void CManualStatusSource::DispatchTo(CManualSnk* sink, int kind) {
    if (!sink) return;
    const SFullHardwareState& l = m_Last;
    // The elevator and servo callbacks get pointers into m_Last, not copies. The bytes behind them
    // change with the next Update, so a receiver that needs them longer has to copy them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(l.data());
    // Valve kinds form one consecutive range, so the valve index is the distance from eValve0:
    // kind eValve0 + 3 is valve 3.
    if (kind >= eValve0 && kind < eValve0 + kValveCount) {
        sink->OnValve(kind - eValve0, ValveOpen(l, kind - eValve0));
        return;
    }
    switch (kind) {
        case eElevator:
            sink->OnElevator(bytes + kElevator);
            break;
        case eSampleServo:
            sink->OnSampleServo(bytes + kSampleServo);
            break;
        case eBalanceServo:
            sink->OnBalanceServo(bytes + kBalanceServo);
            break;
        case eSamplePressure:
            sink->OnSamplePressure(F32(l, kSamplePressure), U32(l, kSamplePressureRaw));
            break;
        case eQuantity:
            sink->OnQuantityAdsorbed(F32(l, kQuantity), U32(l, kQuantityRaw));
            break;
        case ePortDiff:
            sink->OnPortDifferentialPressure(F32(l, kPortDiff), U32(l, kPortDiffRaw));
            break;
        case ePoPressure:
            sink->OnPoPressure(F32(l, kPoPressure), U32(l, kPoPressureRaw));
            break;
        case eReservoirTemp:
            sink->OnReservoirTemperature(F32(l, kReservoirTemp), U32(l, kReservoirTempRaw));
            break;
        case eUpdateEnd:
            sink->OnUpdateEnd();
            break;
        default:
            break;
    }
}
