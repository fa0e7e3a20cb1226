// Pore-size distributions measured elsewhere and imported from text: the stored data set and
// list (at most 25, kept in the report options), and the reader of the text format.
#pragma once

#include <functional>

#include <istream>
#include <vector>

#include "desktop/calc/pore_distribution.h"
#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CImportedPoreDataSet : public qvx::CImportedPoreDistribution, public CDataContainer {
public:
    static constexpr uint8_t kVersion = 2;
    // A distribution of more points than a block may hold is damage, not data.
    static constexpr uint32_t kMaxPoints = 10001;

    CImportedPoreDataSet() = default;
    CImportedPoreDataSet(const CStr& name, const std::vector<double>& boundaries,
                         const std::vector<double>& values, double first, double last)
        : CImportedPoreDistribution(boundaries, values, first, last), m_name(name) {}

    void SetDefaults() override { m_name.Empty(); }
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    const CStr& GetName() const { return m_name; }
    void SetName(const CStr& n) { m_name = n; }

private:
    CStr m_name;
};

class QWidget;

class CImportedPoreDataSetList : public CDataContainer {
public:
    static constexpr uint16_t kMaxSets = 25;

    void SetDefaults() override { m_sets.clear(); }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetCount() const { return static_cast<uint16_t>(m_sets.size()); }
    const CImportedPoreDataSet& GetAt(size_t i) const { return m_sets[i]; }
    bool Add(CImportedPoreDataSet set);
    void RemoveAt(size_t i);
    // Imports the text on the clipboard; true when at least one block was imported. Problems
    // go to `warn` (the log's warning by default). Intrusion cycles pasted from another program
    // may be named after one text asked of the user (a form by default; false: cancelled).
    bool PasteFromClipboard(QWidget* window, const std::function<void(const CStr&)>& warn = {},
                            const std::function<bool(CStr&)>& askName = {});

private:
    std::vector<CImportedPoreDataSet> m_sets;
};

// Results of importing one block.
enum EPoreImportResult {
    kPoreImportDone = 0,
    kPoreImportMore = 1,
    kPoreImportCut = 2,
    kPoreImportTooFew = 3,
    kPoreImportNoIncrements = 4,
    kPoreImportInvalid = 5,
    kPoreImportNoHeader = 6,
    kPoreImportReadFailed = 7,
    kPoreImportNotMonotonic = 8,
    kPoreImportBadXUnit = 9,
    kPoreImportBadYUnit = 10,
    kPoreImportBadKind = 11,
};

int ImportPoreDataBlock(std::istream& in, CImportedPoreDataSetList& list);
// Imports every block of the text; the report text is empty unless a block failed or the list
// filled up. Returns the number of the last block imported.
int ImportPoreDataText(std::istream& in, CImportedPoreDataSetList& list, CStr& report,
                       const CStr& sourceName);

class CDataSetColumn;
class CRSGraphCurveData;
class CUnitsTypeList;

// The plot types of an imported distribution drawn as a curve.
enum EPorePlotType {
    kPorePlotCumulative = 0,
    kPorePlotIncremental = 1,
    kPorePlotDensity = 2,
    kPorePlotLogDensity = 3,
    // What a new selector holds: nothing drawn.
    kPorePlotNone = 4
};

// Fills a curve's two columns from a distribution: cumulative (summed forward when `flag`),
// incremental edge values, or density / log density at the interval midpoints (smoothed when
// `flag`). Widths go from angstrom to the display unit of `xUnits`; a density goes from per
// angstrom to per that unit, the other values are taken as they are. Another plot type, or a
// distribution that cannot give it, leaves both columns empty.
void FillCurveColumns(const qvx::CImportedPoreDistribution& dist, int plotType, bool flag,
                      CDataSetColumn& x, CDataSetColumn& y, const CUnitsTypeList& xUnits);
// The form the report types call with a curve: its own x and y columns are filled. The direction
// counts for the cumulative plot, the smoothing for the two densities. A curve without both
// columns is left alone (false).
bool FillCurveColumns(const qvx::CImportedPoreDistribution& dist, CRSGraphCurveData& curve,
                      int plotType, const CUnitsTypeList& xUnits, bool cumulativeForward,
                      bool smooth);
