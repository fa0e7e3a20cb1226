// The small editors of the isotherm report's five graphs: which curves show, and the axis ranges
// or automatic scaling of each. The isotherm options editor opens them from its option buttons.
#pragma once

#include <QString>
#include <memory>

#include "desktop/calc/plot_data.h"
#include "desktop/records/data_container.h"
#include "desktop/ui/editor.h"

class CUnitsType;
class CMMCheckField;
template <typename T>
class CMMNumericEditField;

// The plot options as a record of the editor framework: snapshots and reverts go through the
// plot record's own stored form.
class CPlotDataRecord : public CDataContainer {
public:
    explicit CPlotDataRecord(qvx::CPlotData& plot) : m_plot(plot) {}
    void SetDefaults() override { m_plot.SetDefaults(); }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_plot.GetDataSize()); }
    uint8_t GetVersion() const override { return qvx::CPlotData::kVersion; }
    uint16_t ReadData(CInStream& in) override { return m_plot.ReadData(in) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override { return m_plot.WriteData(out) ? 1 : 0; }

private:
    qvx::CPlotData& m_plot;
};

// One row of the family: template, controls, and the x and y axes' units, formats and ranges.
struct SPlotOptionsForm {
    unsigned templateId;
    unsigned firstFlag, secondFlag, xAuto, yAuto;
    unsigned xMin, xMinLabel, xMax, xMaxUnits;
    const CUnitsType* xUnit;  // null: a plain number
    int xWidth, xDecimals;
    double xLow, xHigh;
    bool xLinked;
    unsigned yMin, yMinLabel, yMax, yMaxUnits;
    const CUnitsType* yUnit;
    int yWidth, yDecimals;
    double yLow, yHigh;
};

// The record the editor works on, made before the editor that is built on it.
struct SPlotRecordHolder {
    explicit SPlotRecordHolder(qvx::CPlotData& plot)
        : m_plotRecord(std::make_unique<CPlotDataRecord>(plot)) {}
    std::unique_ptr<CPlotDataRecord> m_plotRecord;
};

// The common editor; the five classes below only choose their row.
class CPlotOptionsEditor : private SPlotRecordHolder, public CMMIEditor {
public:
    CPlotOptionsEditor(const SPlotOptionsForm& form, qvx::CPlotData& plot, CContainer* container,
                       Hub* hub, const QString& filePath);
    ~CPlotOptionsEditor() override;

    CMMField* Field(unsigned controlId) const;
    const SPlotOptionsForm& Form() const { return m_form; }

private:
    SPlotOptionsForm m_form;
};

class CLinearPlotOptionsEditor : public CPlotOptionsEditor {
public:
    CLinearPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                             const QString& filePath);
};
class CLogPlotOptionsEditor : public CPlotOptionsEditor {
public:
    CLogPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                          const QString& filePath);
};
class CAbsLinearPlotOptionsEditor : public CPlotOptionsEditor {
public:
    CAbsLinearPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                                const QString& filePath);
};
class CAbsLogPlotOptionsEditor : public CPlotOptionsEditor {
public:
    CAbsLogPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                             const QString& filePath);
};
class CPressCompPlotOptionsEditor : public CPlotOptionsEditor {
public:
    CPressCompPlotOptionsEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub,
                                const QString& filePath);
};

// The rows of the five editors (templates 5160-5164).
const SPlotOptionsForm& LinearPlotForm();
const SPlotOptionsForm& LogPlotForm();
const SPlotOptionsForm& AbsLinearPlotForm();
const SPlotOptionsForm& AbsLogPlotForm();
const SPlotOptionsForm& PressCompPlotForm();

void RegisterPlotOptionsTemplates();
