#include "desktop/report/header_content.h"

#include <cstdio>

#include "desktop/core/formatted_value.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/coll_freespace.h"
#include "desktop/sample/value_formats.h"

namespace {

// 0 C as the older program held it (single precision), and the ambient temperature in K.
constexpr double kZeroCelsius = static_cast<double>(273.15f);
constexpr double kAmbientK = 298.0;

enum EHeaderContentMessage : unsigned {
    kMsgPoTableTitle = 6370,
    kMsgPoTableIndex = 6371,
    kMsgPoTableValue = 6372,
    kMsgDosingTitle = 7129,
    kMsgDosingIndex = 7130,
    kMsgDosingPressure = 7131,
    kMsgDosingAmount = 7132,
};

CStr HeaderMsg(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr Printf(const char* format, unsigned value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return CStr::FromUtf8(buf);
}

// A message with one "%s" filled with a unit text.
CStr WithUnit(unsigned id, const CStr& unit) {
    CStr text = HeaderMsg(id);
    if (text.Replace(CStr(u"%s"), unit) < 0) text += CStr(u" ") + unit;
    return text;
}

}  // namespace

void FreeSpaceFromDifference(double a, double b, double t, double d, double& warm, double& cold) {
    warm = 0;
    cold = d;
    if (b != 0 && t != 0) cold -= a / b * kZeroCelsius / t;
}

void FreeSpaceFromVolumes(double volumeA, double volumeB, double t, double& warm, double& cold) {
    if (t == 0) return;
    const double w = volumeB * kZeroCelsius / t;
    const double u = volumeA * kZeroCelsius / kAmbientK;
    warm = w * t / kAmbientK + u;
    cold = w + u;
}

void FreeSpaceFromVolumeDifference(double volumeA, double volumeB, double volumeD, double t,
                                   double& warm, double& cold) {
    if (t == 0) return;
    const double w = (volumeB - volumeD) * kZeroCelsius;
    const double u = volumeA * kZeroCelsius / kAmbientK;
    warm = w / kAmbientK + u;
    cold = w / t + u;
}

CStr FreeSpaceMethodText(const CGasCollFreespace& fs) {
    unsigned id = 0;
    switch (fs.m_type) {
        case CGasCollFreespace::kMeasured:
        case CGasCollFreespace::kMeasuredSecond:
        case CGasCollFreespace::kMeasuredThird:
            id = fs.m_haveMeasuredAmbient && fs.m_haveMeasuredAnalysis ? 6934u : 8267u;
            break;
        case CGasCollFreespace::kEntered:
            id = 6935;
            break;
        case CGasCollFreespace::kQuasi:
            id = 6690;
            break;
        case CGasCollFreespace::kCalculated:
        case CGasCollFreespace::kFromReference:
            id = 6936;
            break;
        case CGasCollFreespace::kNone:
            id = 6701;
            break;
        default:
            break;
    }
    return id ? CStr::CStrFromResource(id) : CStr();
}

bool FreeSpaceUsesDensity(const CGasCollFreespace& fs) {
    // A measured or entered free space holds the sample's volume already; a calculated one, one
    // from a reference and the quasi-equilibrium correction take it from the mass and density.
    switch (fs.m_type) {
        case CGasCollFreespace::kCalculated:
        case CGasCollFreespace::kFromReference:
        case CGasCollFreespace::kQuasi:
            return true;
        default:
            return false;
    }
}

CStr AnalyzerModelText(char letter) {
    switch (letter) {
        // The letter alone says nothing to the analyst: what it stands for follows it.
        case 'a':
            return CStr(u"6573 a");
        case 'p':
            return CStr(u"6573 p (Po tube)");
        case 't':
            return CStr(u"6573 t (Po tube, tall elevator)");
        // The analyzers of the other families that write the same sample files.
        case 'L':
        case 'M':
        case 'N':
        case 'S':
        case 'T':
        case 'U':
        case 'V': {
            char buf[16];
            std::snprintf(buf, sizeof buf, "Model %c", letter);
            return CStr::FromUtf8(buf);
        }
        default:
            return CStr(u"INTERNAL: Not Kestrin");
    }
}

CReportTableData* AddPoReportTable(const PoTable& table, CReportTypeData* section,
                                   CReportModel& model, CReportDataItemBase*& after, bool show) {
    auto b = CTabularTableBuilder::ConstructAfterFlagged(
        show, section, after, 3, HeaderMsg(kMsgPoTableTitle), 75, 775, model);
    const CStr titles[] = {CStr(u" "), HeaderMsg(kMsgPoTableIndex),
                           WithUnit(kMsgPoTableValue, DPoPress().GetUnitsText())};
    for (uint16_t c = 0; c < 3; ++c) {
        STableColumnInfo* info = b.AddColumn(c, titles[c]);
        if (info) info->SetAlignment(STableColumnInfo::kAlignRight);
    }
    const auto& items = table.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        b.AddText(0, Printf("%u", static_cast<unsigned>(i + 1)));
        b.AddText(1, Printf("%u", items[i].m_minutes));
        // The edit text of the value as it was stored, not clamped to the editor's range.
        b.AddText(2, DPoPress::Formatter().FormatEditText(items[i].m_po));
    }
    return b.GetTable();
}

CReportDataItemBase* AddDosingReportTable(const CQuasiKestrinTable& table, CReportTypeData* section,
                                          CReportModel& model, CReportDataItemBase*& after,
                                          bool show) {
    const auto& items = table.Items();
    if (items.empty()) return after;
    auto b = CTabularTableBuilder::ConstructAfterFlagged(
        show, section, after, 4, HeaderMsg(kMsgDosingTitle), 75, 775, model);
    b.AddColumn(0, CStr(u" "));
    b.AddColumn(1, HeaderMsg(kMsgDosingIndex));
    b.AddColumn(2, WithUnit(kMsgDosingPressure, DPressureAbs().GetUnitsText()));
    b.AddColumn(3, HeaderMsg(kMsgDosingAmount));
    for (size_t i = 0; i < items.size(); ++i) {
        b.AddNumber(0, static_cast<double>(i));
        b.AddNumber(1, items[i].m_minutes);
        // The entry's second real is the reference pressure, its first the amount dosed (as the
        // free-space part reads them).
        b.AddText(2, DPressureAbs::Formatter().FormatDisplayText(items[i].m_pressure));
        b.AddText(3, DQuantityDosed::Formatter().FormatDisplayText(items[i].m_quantity));
    }
    return b.GetTable();
}
