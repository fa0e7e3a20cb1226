// Graph items: a title and subtitle, axes, curves bound to data-set columns (chained through
// linked curves, each with an optional fit line), overlays, an optional surface and a legend. The
// axis, overlay, surface and legend objects belong to the viewer; their records live here because
// the report file holds them inside the graph record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/calc/num_polynomial.h"
#include "desktop/report/report_table.h"

class QPainterPath;
class QPointF;
class QRect;

class CRSGraphAxisData {
public:
    // Each record class carries a version number of its own (3 here, 6 for curves, 2 for the
    // surface), so the layout of one can change without the others.
    static constexpr uint8_t kVersion = 3;
    CRSGraphAxisData(uint8_t position = 0, int32_t id = 0);

    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);
    void ResetRange();

    uint8_t m_position;
    int32_t m_id;
    CStr m_title;
    SReportFont m_titleFont = SReportFont::WithSlot(6);
    SReportFont m_tickFont = SReportFont::WithSlot(7);
    uint8_t m_options[3] = {1, 1, 1};
    double m_storedMin = 0.1;
    double m_storedMax = 1.0;
    double m_furtherValue = 0;
    uint8_t m_furtherBytes[3] = {0, 0, 0};
    int32_t m_furtherNumber = 0;
    // The current range is held apart from the stored one. In a new axis both start at 0.1 to 1.0,
    // so the range is never empty before data arrives.
    double m_currentMin = 0.1;
    double m_currentMax = 1.0;
    uint8_t m_currentOptions[2] = {1, 1};
};

class CRSGraphOverlayData {
public:
    enum EKind : uint16_t { kLine = 0, kValue = 1 };
    static constexpr uint8_t kVersion = 3;

    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);

    // Every overlay holds both m_curve and m_value, whatever its kind. This field is what tells
    // the kinds apart, and a new overlay starts as kLine.
    uint16_t m_kind = kLine;
    qvx::CNumPolyCurve m_curve;
    double m_value = 0;
    uint8_t m_shown = 1;
    int32_t m_color = 0;
    int32_t m_styleNumber = 0;
    // Axes are named by number, not by pointer, and are looked up with CReportGraphData::FindAxis,
    // so an axis object can be replaced without touching the overlays that refer to it.
    int32_t m_xAxis = 0;
    int32_t m_yAxis = 0;
};

class CRSGraphSurfaceData {
public:
    static constexpr uint8_t kVersion = 2;

    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);
    void BindColumns(const CDataSetColumnList* columns);
    void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut, int& columnsOut) const;

    int32_t m_settings[4] = {0, 0, 0, 0};  // the last is the id of the x column
    int32_t m_furtherColumnId = 0;
    std::vector<int32_t> m_columnIds;
    // The column pointers do not own their columns, and the surface has no destructor that would
    // delete them. They are null or empty until set, and the columns must outlive the surface or
    // be bound again.
    CDataSetColumn* m_xColumn = nullptr;
    CDataSetColumn* m_furtherColumn = nullptr;
    std::vector<CDataSetColumn*> m_columns;
};

class CRSGraphCurveData {
public:
    static constexpr uint8_t kVersion = 6;
    static constexpr int kCoordinates = 5;

    CRSGraphCurveData();
    // Virtual because a linked curve is held, and so deleted, through a pointer to this base
    // class.
    virtual ~CRSGraphCurveData();
    // A curve owns its linked curve and its fit line, so it can't be copied. With copying deleted
    // and a destructor declared there is no move either; curves are handed over as unique_ptr.
    CRSGraphCurveData(const CRSGraphCurveData&) = delete;
    CRSGraphCurveData& operator=(const CRSGraphCurveData&) = delete;

    virtual void ExportCells(CReportSheet& sheet, int row, int column, const CStr& xTitle,
                             const CStr& yTitle, int& rowsOut, int& columnsOut) const;

    void SetDataColumn(int coordinate, CDataSetColumn* column, int32_t axis);
    void SetTitle(const CStr& title) { m_title = title; }
    const CStr& GetTitle() const { return m_title; }
    void SetGraphType(uint8_t v);
    void SetMarker(uint8_t v);
    void SetStyleByte18(uint8_t v);
    void SetColor(int32_t v);
    void SetSecondColor(int32_t v);
    void SetStyleNumber32(int32_t v);
    void SetLineStyle(int32_t v);
    void SetStyleByte40(uint8_t v);
    void SetStyleByte41(uint8_t v);
    void SetStyleNumber42(uint16_t v);
    void Show() { SetShown(1); }
    void Hide() { SetShown(0); }
    // The caller gives up the curve with the call, so a linked curve can't also sit in the graph's
    // own curve list.
    CRSGraphCurveData* LinkCurve(std::unique_ptr<CRSGraphCurveData> other);
    CRSGraphOverlayData* SetFitLine(double slope, double intercept);
    bool IsEmpty(bool includeLinked) const;

    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in, int depth = 0);
    void WriteXml(pugi::xml_node parent, const CStr& xTitle, const CStr& yTitle) const;
    void BindColumns(const CDataSetColumnList* columns);

    CRSGraphCurveData* GetLinked() const { return m_linked.get(); }
    CRSGraphOverlayData* GetFitLine() const { return m_fitLine.get(); }
    // The index goes straight into m_coord, so coordinate must be 0 to 4 (kCoordinates - 1). The
    // result is null while no column is bound.
    CDataSetColumn* GetColumn(int coordinate) const { return m_coord[coordinate].column; }
    int32_t GetAxis(int coordinate) const { return m_coord[coordinate].axis; }

    // One coordinate of the curve: the id and title name the column in a form that can be stored,
    // while the pointer has meaning only in memory and doesn't own the column.
    struct SCoordinate {
        uint8_t bound = 0;
        int32_t columnId = 0;
        CStr columnTitle;
        int32_t axis = 0;
        CDataSetColumn* column = nullptr;
    };

    CStr m_title;
    uint8_t m_graphType = 1;
    uint8_t m_marker = 0;
    uint8_t m_styleByte18 = 1;
    uint8_t m_shown = 1;
    uint8_t m_styleByte20 = 0;
    int32_t m_color = 0;
    int32_t m_secondColor = 0;
    int32_t m_styleNumber32 = -1;
    int32_t m_lineStyle = 0;
    uint8_t m_styleByte40 = 1;
    uint8_t m_styleByte41 = 1;
    uint16_t m_styleNumber42 = 1;
    uint8_t m_styleByte44 = 4;
    SReportFont m_font = SReportFont::WithSlot(8);
    SCoordinate m_coord[kCoordinates];

private:
    void SetShown(uint8_t v);
    // T is deduced from both the member and the value, so the two types must agree exactly.
    // Setting a uint8_t field with a plain 1 would not compile, because the literal is an int; the
    // typed parameters of the public setters avoid this.
    template <typename T>
    void ChainSet(T CRSGraphCurveData::*member, T v);

    // Destroying a curve destroys the one linked to it, and so on down the chain. Pointers got
    // from GetLinked are valid only while the curve before them lives.
    std::unique_ptr<CRSGraphCurveData> m_linked;
    std::unique_ptr<CRSGraphOverlayData> m_fitLine;
};

class CReportGraphData : public CReportDataItemBase, public CReportVersionCtrl {
public:
    static constexpr uint16_t kTag = 0x1D06;
    // More curves than this do not fit a legend beside the plot.
    static constexpr size_t kLegendCurveLimit = 18;

    CReportGraphData();

    void UpdateView(CLinkView<CReportDataItemBase>* view, unsigned long hint) override;

    CRSGraphAxisData* AddAxis(uint8_t position, int32_t id, const CStr& title);
    // Leaving out the last two arguments passes a null third column and axis 0, the form for a
    // curve with just an x and a y column.
    CRSGraphCurveData* AddCurve(const CStr& title, CDataSetColumn* xColumn, int32_t xAxis,
                                CDataSetColumn* yColumn, int32_t yAxis,
                                CDataSetColumn* thirdColumn = nullptr, int32_t thirdAxis = 0);
    CRSGraphOverlayData* AddFitLine(double slope, double intercept, int32_t xAxis, int32_t yAxis);
    CRSGraphOverlayData* AddValueLine(double value, int32_t xAxis, int32_t yAxis);
    // Goes through CReportTextData::SetText, which marks the text as plain, so a rich text title
    // loses its formatting. The item is used without a null test and must exist for the whole life
    // of the graph.
    void SetTitle(const CStr& text) { m_title->SetText(text); }
    void SetSubtitle(const CStr& text) { m_subtitle->SetText(text); }
    CReportTextData* GetTitleItem() const { return m_title.get(); }
    CReportTextData* GetSubtitleItem() const { return m_subtitle.get(); }
    void ResetAxisRanges();
    void BindColumns(CDataSetColumnList* columns);
    // Takes ownership and destroys the former surface, so a pointer got earlier from GetSurface is
    // no longer valid. Passing null removes the surface.
    void SetSurface(std::unique_ptr<CRSGraphSurfaceData> s) { m_surface = std::move(s); }

    size_t GetAxisCount() const { return m_axes.size(); }
    // An index past the end gives null: with two axes, GetAxis(2) is null. Loops can therefore
    // rely on the count or on the null. The curve and overlay getters follow the same rule.
    CRSGraphAxisData* GetAxis(size_t i) const {
        return i < m_axes.size() ? m_axes[i].get() : nullptr;
    }
    const CRSGraphAxisData* FindAxis(int32_t id) const;
    size_t GetCurveCount() const { return m_curves.size(); }
    CRSGraphCurveData* GetCurve(size_t i) const {
        return i < m_curves.size() ? m_curves[i].get() : nullptr;
    }
    size_t GetOverlayCount() const { return m_overlays.size(); }
    CRSGraphOverlayData* GetOverlay(size_t i) const {
        return i < m_overlays.size() ? m_overlays[i].get() : nullptr;
    }
    CRSGraphSurfaceData* GetSurface() const { return m_surface.get(); }
    uint8_t GetLegendMode() const { return m_legendMode; }
    // Only stores the mode. Views are not notified, so a caller that wants the change shown at
    // once has to see to that itself.
    void SetLegendMode(uint8_t mode) { m_legendMode = mode; }
    uint8_t m_graphFlags = 0;
    int32_t m_frameColor = 0;
    SReportFont m_legendFont = SReportFont::WithSlot(9);

    void WriteBinary(qvx::CByteWriter& out) const override;
    bool ReadBinary(qvx::CByteReader& in) override;
    virtual bool ReadGraphBody(qvx::CByteReader& in, uint16_t version);
    void WriteXml(pugi::xml_node parent) const override;
    void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                     int& columnsOut) const override;

private:
    // The items sit on the heap behind unique_ptr, so pointers given out for them stay valid when
    // the vector grows and moves its elements.
    std::vector<std::unique_ptr<CRSGraphAxisData>> m_axes;
    // Holds the first curve of each chain only. Linked curves belong to the curve before them, so
    // GetCurveCount does not count them and code that visits every curve must also follow
    // GetLinked.
    std::vector<std::unique_ptr<CRSGraphCurveData>> m_curves;
    std::vector<std::unique_ptr<CRSGraphOverlayData>> m_overlays;
    std::unique_ptr<CRSGraphSurfaceData> m_surface;
    std::unique_ptr<CReportTextData> m_title;
    std::unique_ptr<CReportTextData> m_subtitle;
    uint8_t m_legendMode = 0;
    // A plain pointer to a column list owned elsewhere, null until one is given. The list must
    // outlive the graph's use of it.
    CDataSetColumnList* m_columns = nullptr;
};

// A curve's finite points placed in a plotting box whose edges stand for the scale ends x0-x1 and
// y0-y1 (y upwards), joined in their order; `points` takes each placed point when given.
QPainterPath CurvePathInBox(const CRSGraphCurveData& curve, const QRect& box, double x0, double x1,
                            double y0, double y1, std::vector<QPointF>* points = nullptr);
