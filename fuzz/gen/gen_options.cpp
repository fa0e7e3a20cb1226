// Seeds of the report option records, the reference tables and the degas unit's channels,
// written by the program's own writers (called from gen_corpus.cpp).
#include <limits>

#include "desktop/conditions/report_options.h"
#include "desktop/core/profile.h"
#include "desktop/editors/shared/thickness_curve_editors.h"
#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/prep/halvicon/hlv_cal_data.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_wire.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/reporttypes/isotherm/hoa_list_file.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "gen/gen_util.h"
#include "sim/flowgas/flowgas_unit.h"

namespace qvxgen {

namespace {

std::string SeedName(const char* typeName) {
    std::string name = typeName;
    if (name.size() > 1 && name[0] == 'C') name.erase(0, 1);
    return name;
}

}  // namespace

void ReportOptions() {
    const std::vector<SReportCatalogueEntry>& entries = SampleReportCatalogueEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::unique_ptr<CReportTypeBase> type = MakeCatalogueReportType(entries[i]);
        if (!type) continue;
        // What an imported older sample stores when none of its points went to the report: an
        // empty range at the default upper bound, and no single-point pressures.
        if (auto* bjh = dynamic_cast<CBJHBaseReportType*>(type.get()))
            bjh->pressureRange.Set(1.0, 1.0, 1);
        if (auto* summary = dynamic_cast<CSummaryReportType*>(type.get())) {
            summary->SetSinglePointPressure(CSummaryReportType::kAdsVolume, -1.0);
            summary->SetSinglePointPressure(CSummaryReportType::kDesVolume, -1.0);
        }
        Put("report_options", SeedName(entries[i].typeName),
            Cat({U8(static_cast<uint8_t>(i)), Written([&](COutStream& o) { type->Write(o); })}));
    }
}

// The pore-size options alone: the first byte picks BJH adsorption, BJH desorption,
// Dollimore-Heal adsorption, Dollimore-Heal desorption or Horvath-Kawazoe.
void PoreOptions() {
    const std::pair<const char*, std::unique_ptr<CReportType>> types[] = {
        {"BJHAdReportType", std::make_unique<CBJHAdReportType>()},
        {"BJHDesReportType", std::make_unique<CBJHDesReportType>()},
        {"DHAdReportType", std::make_unique<CDHAdReportType>()},
        {"DHDesReportType", std::make_unique<CDHDesReportType>()},
        {"HKReportType", std::make_unique<CHKReportType>()},
    };
    for (size_t i = 0; i < std::size(types); ++i)
        Put("pore_options", types[i].first,
            Cat({U8(static_cast<uint8_t>(i)),
                 Written([&](COutStream& o) { types[i].second->Write(o); })}));
}

void HoaList() {
    SHOAListState state;
    state.quantities = {1.5, 3, 4.123456789012345};
    state.samples.push_back({"/data/qvx/cold.SMP", 77.35000000000001, "011"});
    state.samples.push_back({"/data/qvx/warm.SMP", 87.3, "110"});
    state.title = "Isosteric heat";
    state.logoFile = "qvxlogo.emf";
    Put("hoa_list", "two_samples.HOA", WriteHOAList(state, "Heat of adsorption", "qvxlogo.emf"));
}

void ReferenceTables() {
    const std::vector<CMMPoint> alpha = {
        {0.05, 0.31}, {0.1, 0.452}, {0.4, 1.0}, {0.9999996, 2.123456789}};
    Put("reference_tables", "standard.ALS", Cat({U8(0), B(FormatAlphaSTable(6.5, alpha))}));
    UserDefinedEquation thickness;
    for (const auto& [p, t] :
         std::vector<std::pair<double, double>>{{1e-9, 0.001}, {0.1, 3.51}, {0.9999996, 45.25}})
        thickness.AppendPoint(p, t);
    Put("reference_tables", "silica.THK", Cat({U8(1), B(FormatThicknessTable(thickness))}));
}

void Degas() {
    using Op = CComHLVOpTypes;
    using Man = CComHLVManTypes;
    Op::SHLVPortStatus status;
    for (unsigned p = 0; p < Op::kPorts; ++p) {
        status.SetU32At(p * Op::SHLVPortStatus::kEntry + 16, p + 1);
        HLVSetF32At(status, p * Op::SHLVPortStatus::kEntry, 25.0f + 10.0f * static_cast<float>(p));
    }
    Man::SHLVFullStatus full;
    HLVSetF32At(full, Man::SHLVFullStatus::kTransducer, 759.5f);
    HLVSetF32At(full, Man::SHLVFullStatus::kVacuumGauge, 0.0125f);
    const Bytes statusBytes(status.bytes.begin(), status.bytes.end());
    const Bytes fullBytes(full.bytes.begin(), full.bytes.end());
    // A port's stored entry as the status file keeps it.
    NHLV::CPortState entry(CFileSpec(CStr(u"/data/qvx/gone.SMP")), CStr(u"Port 1"));
    entry.endFlag = 2;
    const Bytes stored = Written([&](COutStream& o) { entry.Write(o); });
    auto ask = [](uint8_t which) { return Cat({U8(0), U8(which)}); };
    auto send = [](bool manual, uint8_t id, const Bytes& body) {
        return Cat({U8(1), U8(manual ? 1 : 0), U8(id), Piece(body)});
    };
    // The port status asked and answered, then the full status; a reply of the wrong size.
    Put("degas", "port_status",
        Cat({ask(6), send(false, Op::PortStatus, statusBytes), ask(7),
             send(true, Man::FullStatus, fullBytes), U8(0xFF), stored}));
    Put("degas", "readings",
        Cat({ask(5), send(false, Op::PressureReading, Bytes{0, 0, 0x3e, 0x44}), ask(4),
             send(false, Op::VacuumGaugeReading, Bytes{1, 2}), ask(2),
             send(false, Op::InitConfirmed, Bytes()), U8(0xFF), stored}));
}

// The degas unit's calibration file as the desktop saves it: a new unit's nominal record, and
// one calibrated item by item; each with a unit record to merge (undated items, an older one, a
// record that replaces the whole).
void DegasCalibration() {
    CFileManager manager{CStr(u"6573")};
    CFileManager* previous = GetProgramFileManager();
    SetProgramFileManager(&manager);
    const std::string folder = fs::temp_directory_path() / "qvx-gen-calibration";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        CProfileFile settings(CStr::FromUtf8(folder + "/6573.ini"));
        settings.WriteString(CStr(u"Halvicon 3"), CStr(u"Serial"), CStr(u"941-0042"));
        auto config = std::make_shared<CInstConfig941>(3, settings, folder);
        fs::create_directories(config->GetHardwareDir());
        using R = SCalRecord941;
        R calibrated = R::Defaults();
        calibrated.SetU32At(R::kOffsetDate, 1600000000);
        calibrated.SetF32(R::kPressureOffset, 64424600.0f);
        calibrated.SetU32At(R::kScaleDate, 1600000100);
        calibrated.SetF32(R::kPressureScale, 4.96e-6f);
        calibrated.SetU32At(R::kVacuumDate, 1600000200);
        calibrated.SetU32At(R::kServoLowDate, 1600000300);
        calibrated.SetU32At(R::kServoHighDate, R::kUndated);
        R undated = calibrated;
        for (size_t at : {R::kOffsetDate, R::kScaleDate, R::kVacuumDate, R::kServoLowDate})
            undated.SetU32At(at, R::kUndated);
        undated.SetF32(R::kVacuumActual, 0.0015f);
        R older = calibrated;
        older.SetU32At(R::kScaleDate, 1500000000);
        older.SetF32(R::kPressureScale, 4.8e-6f);
        const auto record = [](const R& r) { return Bytes(r.bytes.begin(), r.bytes.end()); };
        const auto fileOf = [&](const R& r) {
            fs::remove(config->GetCalibrationFileSpec());
            CCalData941 data(config);
            data.SetRecord(r);
            data.SaveToUnitFile();
            return qvxfuzz::ReadFile(config->GetCalibrationFileSpec());
        };
        const Bytes nominal = fileOf(R::Defaults());
        const Bytes dated = fileOf(calibrated);
        Put("degas_calibration", "new_unit", Cat({U8(0), record(undated), nominal}));
        Put("degas_calibration", "calibrated", Cat({U8(0), record(older), dated}));
        Put("degas_calibration", "replaced", Cat({U8(1), record(calibrated), nominal}));
    }
    SetProgramFileManager(previous);
    fs::remove_all(folder);
}

// The degas unit's evacuate/backfill conditions: as the program writes them, the first layout
// without the gas name, and the values a reader once kept though no field takes them (an
// evacuation rate of 7e-308, a vacuum level that is not a number).
void EvacBackfillCond() {
    NEvacBackfill::CCond cond;
    cond.SetDefaults();
    cond.evacRate = 12.5;
    cond.backfillPressure = 500;
    cond.gasName = CStr(u"Ar");
    Put("evac_backfill_cond", "written", Written([&](COutStream& o) { cond.Write(o); }));
    const auto stored = [](uint8_t version, std::initializer_list<double> values, bool named) {
        qvx::CByteWriter out;
        out.PutU8(version);
        for (double v : values) out.PutF64(v);
        if (named) CStr(u"N2").Write(out);
        return out.Take();
    };
    Put("evac_backfill_cond", "version1", stored(1, {7, 8, 0.5, 600}, false));
    Put("evac_backfill_cond", "finding-rate-7e-308", stored(2, {7e-308, 5, 0.01, 760}, true));
    Put("evac_backfill_cond", "finding-vacuum-nan-version1",
        stored(1, {5, 5, std::numeric_limits<double>::quiet_NaN(), 760}, false));
}

namespace {

// A record written as the bytes given (version byte and all), into a file of records.
class CGivenRecord : public CFileMMI {
public:
    CGivenRecord(uint16_t id, Bytes bytes)
        : CFileMMI(nullptr), m_id(id), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint16_t ReadData(CInStream&) override { return 0; }
    uint16_t WriteData(COutStream&) const override { return 1; }

private:
    uint16_t m_id;
    Bytes m_bytes;
};

void PutRecords(const std::string& path, const std::vector<CGivenRecord*>& records) {
    CFileManager hub{CStr(u"6573")};
    CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, 0);
    for (CGivenRecord* r : records) file.WriteSubset(r);
    file.Commit();
    file.Flush();
}

}  // namespace

// The degas unit's status file as the degas control writes it: a new unit's; one with a run
// started on a port; one that also holds records of others (the states the program's functions
// kept there before they had a file of their own); the first layout of the degas samples
// record, with evacuate/backfill conditions after the ports; and that one with the diagnostics
// record and attributes that name a family but no origin.
void DegasStatus() {
    CFileManager manager{CStr(u"6573")};
    CFileManager* previous = GetProgramFileManager();
    SetProgramFileManager(&manager);
    const std::string folder = fs::temp_directory_path() / "qvx-gen-degas-status";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        CProfileFile settings(CStr::FromUtf8(folder + "/6573.ini"));
        settings.WriteString(CStr(u"Halvicon 2"), CStr(u"Serial"), CStr(u"941-0077"));
        const CInstConfig941 config(2, settings, folder);
        fs::create_directories(config.GetHardwareDir());
        const std::string path = config.GetStatusFileSpec();
        { NHLV::CDegasSamplesData fresh(config); }
        Put("degas_status", "new_unit", qvxfuzz::ReadFile(path));
        {
            NHLV::CDegasSamplesData data(config);
            CDegasCond cond;
            cond.Description = CStr(u"bake");
            char entry[112] = {};
            data.PreparePort(2, CStr(u"Port 3"), CFileSpec(CStr::FromUtf8(folder + "/bake.DEG")),
                             cond, CStr(u"started"), true, entry);
            data.Port(2).endFlag = 1;
            data.Save();
        }
        Put("degas_status", "port_started", qvxfuzz::ReadFile(path));
        CGivenRecord wizard(1392, {1});
        CGivenRecord evac(1394, Cat({U8(1), Pattern(33, 3), Pattern(12, 0)}));
        CGivenRecord logPosition(1540, Cat({U8(1), U32(77), U32(1600000000)}));
        CGivenRecord segment(2000, Cat({U8(1), Pattern(40, 9)}));
        CGivenRecord high(3409, Cat({U8(2), Pattern(20, 1)}));
        CGivenRecord low(102, Cat({U8(1), Pattern(20, 5)}));
        PutRecords(path, {&wizard, &evac, &logPosition, &segment, &high, &low});
        Put("degas_status", "other_records", qvxfuzz::ReadFile(path));

        fs::remove(path);
        { NHLV::CDegasSamplesData fresh(config); }
        NHLV::CPortState free;
        NEvacBackfill::CCond dropped;
        dropped.SetDefaults();
        CGivenRecord first(NHLV::CDegasSamplesData::kSubsetId, Written([&](COutStream& o) {
                               o.PutU8(1);
                               for (int p = 0; p < 6; ++p) free.Write(o);
                               dropped.Write(o);
                           }));
        PutRecords(path, {&first});
        Put("degas_status", "version1", qvxfuzz::ReadFile(path));

        // The diagnostics record the unit's status window keeps beside the degas records, and
        // attributes that name a family but no origin: the first save settles the origin.
        CGivenRecord diagnostics(1616, Cat({U8(1), U8(1), U8(1), U32(0x3727C5AC)}));
        PutRecords(path, {&diagnostics});
        {
            CFileManager hub{CStr(u"6573")};
            CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, 0);
            file.SetAttribute(kAttrFamily, CStr(u"6573"));
            file.SetAttribute(kAttrDescription, CStr(u"Halvicon 941-0077"));
            file.Commit();
        }
        Put("degas_status", "family_no_origin", qvxfuzz::ReadFile(path));
    }
    SetProgramFileManager(previous);
    fs::remove_all(folder);
}

void FlowGas() {
    qvx::sim::CFlowGasUnit unit;
    qvx::sim::CFlowGasUnit::SPort& port = unit.MutablePort(2);
    port.readingC = 151.6;
    port.setPoint = 300;
    port.valveOpen = true;
    port.phase = qvx::sim::CFlowGasUnit::EPhase::kRamp;
    port.step = 1;
    port.message = 'S';
    port.messageNumbers = {1, 12, 0};
    Put("flowgas", "status", Cat({U8(0), B(unit.StatusPayload())}));
    // The same ports set on a simulated unit whose reply is read: reading, set point, flags
    // (valve, phase), step, message, three numbers a port.
    Bytes ports;
    const uint8_t messages[] = {0, 1, 3, 4, 5, 6};
    for (uint8_t p = 0; p < 6; ++p)
        ports = Cat({ports, U16(static_cast<uint16_t>(25 + 50 * p)), U16(300), U8(p), U16(p),
                     U8(messages[p]), U16(p), U16(7), U16(65535)});
    Put("flowgas", "ports", Cat({U8(1), ports}));
}

}  // namespace qvxgen
