/*
 * Keeps a file specification, an optional open sample, a state and a value for each analysis port.
 * The specification outlives the sample: RemoveSample lets the sample go, and ReloadSample can
 * open it again from the specification. Write and Read carry everything except the open samples,
 * so after a Read the samples have to be reloaded. Setters ignore a port out of range.
 */
#include "desktop/control/analysis_samples.h"

#include <filesystem>

#include "desktop/records/file_manager.h"
#include "desktop/sample/sample.h"

// A count of zero is raised to one, so there is at least one port.
CGasAnalysisSamplesData::CGasAnalysisSamplesData(CFileManager* hub, uint16_t ports)
    : m_pHub(hub), m_Ports(ports == 0 ? 1 : ports) {}

CGasAnalysisSamplesData::~CGasAnalysisSamplesData() = default;

void CGasAnalysisSamplesData::SetSample(uint16_t port, std::shared_ptr<CGasAdsSample> sample) {
    if (port >= m_Ports.size()) return;
    // Taken before the move empties the pointer. A null sample skips this, so the port keeps its
    // old file specification.
    if (sample) m_Ports[port].fileSpec = sample->GetFileSpec();
    m_Ports[port].sample = std::move(sample);
}

void CGasAnalysisSamplesData::SetFileSpec(uint16_t port, const CFileSpec& fileSpec) {
    if (port >= m_Ports.size()) return;
    // The open sample belongs to the previous file and must not be paired with the new
    // specification.
    m_Ports[port].sample.reset();
    m_Ports[port].fileSpec = fileSpec;
}

std::shared_ptr<CGasAdsSample> CGasAnalysisSamplesData::GetSample(uint16_t port) const {
    return port < m_Ports.size() ? m_Ports[port].sample : nullptr;
}

const CFileSpec& CGasAnalysisSamplesData::GetFileSpec(uint16_t port) const {
    return port < m_Ports.size() ? m_Ports[port].fileSpec : CFileSpec::Empty();
}

void CGasAnalysisSamplesData::RemoveSample(uint16_t port) {
    if (port < m_Ports.size()) m_Ports[port].sample.reset();
}

void CGasAnalysisSamplesData::RemoveSamples() {
    for (SPort& p : m_Ports) p.sample.reset();
}

bool CGasAnalysisSamplesData::ReloadSample(uint16_t port, int32_t mode) {
    if (port >= m_Ports.size()) return false;
    SPort& p = m_Ports[port];
    // Let go before the file is opened again, so this port does not hold it twice. If a later step
    // fails, the port has no sample but keeps its specification for another try.
    p.sample.reset();
    if (p.fileSpec.IsEmpty() || !m_pHub) return false;
    // Opening a sample makes the file when it is missing: a port's file that has gone is empty.
    std::error_code ec;
    // With an error code the check returns false instead of throwing when the path cannot be
    // examined.
    if (!std::filesystem::is_regular_file(p.fileSpec.GetFullPath().ToUtf8(), ec)) return false;
    auto sample = std::make_shared<CGasAdsSample>(m_pHub, p.fileSpec, mode);
    // A file that is missing or damaged is not analysed: it would be saved over.
    if (!sample->IsComplete() || sample->IsSampleDamaged()) return false;
    p.sample = std::move(sample);
    return true;
}

int CGasAnalysisSamplesData::ReloadSamples(int32_t mode) {
    int n = 0;
    for (uint16_t port = 0; port < GetPortCount(); ++port) n += ReloadSample(port, mode) ? 1 : 0;
    return n;
}

bool CGasAnalysisSamplesData::AnyPortHoldsSample() const {
    for (const SPort& p : m_Ports)
        if (p.sample) return true;
    return false;
}

// Goes by file specification, so ports whose sample is not open are asked about too. The first
// refusal ends the loop, and editors closed before it stay closed.
bool CGasAnalysisSamplesData::CloseSampleEditors(
    const std::function<bool(const CFileSpec&)>& closeEditor) const {
    if (!closeEditor) return true;
    for (const SPort& p : m_Ports)
        if (!p.fileSpec.IsEmpty() && !closeEditor(p.fileSpec)) return false;
    return true;
}

bool CGasAnalysisSamplesData::SetAnalyst(const CStr& analyst) {
    bool saved = true;
    for (SPort& p : m_Ports) {
        if (!p.sample) continue;
        p.sample->SetDescription2(analyst);
        // A failed save is remembered but does not stop the loop, so the remaining ports still get
        // the analyst.
        if (p.sample->Create(CFileSpec()) == 0) saved = false;
    }
    return saved;
}

uint16_t CGasAnalysisSamplesData::GetPortState(uint16_t port) const {
    return port < m_Ports.size() ? m_Ports[port].state : uint16_t{kPortNoAnalysis};
}

void CGasAnalysisSamplesData::SetPortState(uint16_t port, uint16_t state) {
    if (port < m_Ports.size()) m_Ports[port].state = state;
}

uint16_t CGasAnalysisSamplesData::GetPortValue(uint16_t port) const {
    return port < m_Ports.size() ? m_Ports[port].value : 0;
}

void CGasAnalysisSamplesData::SetPortValue(uint16_t port, uint16_t value) {
    if (port < m_Ports.size()) m_Ports[port].value = value;
}

void CGasAnalysisSamplesData::SetDefaults() {
    for (SPort& p : m_Ports) p = SPort{};
}

void CGasAnalysisSamplesData::Write(COutStream& out) const {
    out.PutU16(GetPortCount());
    for (const SPort& p : m_Ports) {
        p.fileSpec.GetFullPath().Write(out);
        out.PutU16(p.state);
        out.PutU16(p.value);
    }
    out.PutU8(kTrailer);
}

bool CGasAnalysisSamplesData::Read(CInStream& in) {
    // Whatever fails below, the ports are left at their defaults and not with old values.
    SetDefaults();
    const uint16_t count = in.GetU16();
    // The port count is fixed by the instrument: a list of six ports is refused by an object with
    // one.
    if (!in.Ok() || count != m_Ports.size()) return false;
    std::vector<SPort> ports(count);
    for (SPort& p : ports) {
        CStr path;
        if (!path.Read(in)) return false;
        if (!path.IsEmpty()) p.fileSpec = CFileSpec(path);
        p.state = in.GetU16();
        p.value = in.GetU16();
    }
    // The second Ok() catches a stream that ends at the trailer byte itself. Only after this does
    // the local list replace the ports, so a half-read list never shows.
    if (!in.Ok() || in.GetU8() != kTrailer || !in.Ok()) return false;
    m_Ports = std::move(ports);
    return true;
}
