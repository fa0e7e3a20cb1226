// The status display of an analysis: one block per analysis port with its number, a four-phase
// progress bar, the sample title, a row of seven captioned values and a framed message line. The
// view owns no link to the analyzer; it is fed one value group per setter call and repaints
// everything from its per-port records.
#pragma once

#include <QColor>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/str.h"
#include "desktop/ui/views.h"

class CDC;

struct SPortData {
    CStr title;
    CStr stepText;
    CStr pointText;
    CStr pressureText;
    CStr secondPressureText;
    CStr quantityText;
    CStr poText;
    CStr elapsedText;
    CStr message;
    bool error = false;
    int32_t phase = 0;
    uint16_t percent = 0;
    bool pressureShown = false;
    double pressure = 0.0;
    int32_t pressureDecimals = -1;
    bool secondPressureShown = false;
    double secondPressure = 0.0;
    int32_t secondPressureDecimals = -1;
    bool quantityShown = false;
    double quantity = 0.0;
    bool poShown = false;
    double po = 0.0;
    bool wideLayout = false;
    uint8_t portIndex = 0;
};

class CGasAdsStatusView : public CMMDrawView, public CBaseUnitsNotify {
public:
    // Caption ids.
    enum : unsigned {
        kTitleCaption = 8205,
        kStepCaption = 8210,
        kPointsCaption = 8211,
        kPressureCaption = 8212,
        kQuantityCaption = 8213,
        kPoCaption = 8215,
        kElapsedCaption = 8216,
        kMessageCaption = 8218,
        kPhaseCaption1 = 8219,  // to 8222
        kErrorStep = 8224,
        kErrorMessage = 8225,
        kFinishedStep = 8226,
        kPhaseStep0 = 8227,  // + phase
        kPointOfTotal = 8236,
        kPointOnly = 8237,
    };
    static constexpr int kColumns = 7;
    static constexpr int kPhases = 4;

    CGasAdsStatusView(QWidget* parent, uint8_t portCount, QColor text, QColor background);
    ~CGasAdsStatusView() override;

    using CMMBaseView::SetTitle;  // the window's title stays reachable
    virtual void SetTitle(uint8_t port, const CStr& text);
    virtual void SetStep(uint8_t port, int32_t phase, bool error, uint16_t percent);
    virtual void SetPointCount(uint8_t port, bool shown, uint16_t first, uint16_t second);
    virtual void SetPressure(uint8_t port, bool shown, double value, int32_t decimals);
    virtual void SetSecondPressure(uint8_t port, bool shown, double value, int32_t decimals);
    virtual void SetQuantityAdsorbed(uint8_t port, bool shown, double value);
    virtual void SetPo(uint8_t port, bool shown, double value);
    virtual void SetElapsedTime(uint8_t port, bool shown, uint16_t minutes);
    virtual void SetMessage(uint8_t port, const CStr& text);
    virtual void SetWideLayout(uint8_t port, bool wide);
    // The step cell's text alone, phase and progress kept (an operation outside the analysis
    // phases names what runs there).
    void SetStepText(uint8_t port, const CStr& text);

    void Draw(CDC& dc) override;
    void OnUnitsChanged() override;
    // A single unit's change (the units dialog reports each) redraws the same way.
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    int GetMinWidth() override;
    int GetMinHeight() override { return GetPreferredHeight(); }
    virtual int GetPreferredHeight() const;

    // For the display's owner and tests.
    const SPortData* GetPort(uint8_t port) const;
    size_t GetPortCount() const { return m_Ports.size(); }
    const CStr& GetColumnCaption(int column) const { return m_ColumnCaptions[column]; }
    // How many repaints were asked for (each setter asks for one).
    int GetInvalidations() const { return m_iInvalidations; }
    // The fill of progress segment k (0 to 3) of a port: 0 to 100.
    static int SegmentFill(const SPortData& port, int segment);
    static QColor SegmentColour(const SPortData& port, int segment);
    static CStr PressureText(bool shown, double value, int32_t decimals);
    // The message row's text: the error form when a titled port is in error.
    static CStr MessageShown(const SPortData& port);
    // The left edges of the header and value rows' seven cells in a row, then the row's end.
    std::array<int, kColumns + 1> ColumnEdges(const QRect& row) const;
    // A port's value texts in column order.
    static std::array<const CStr*, kColumns> ValueTexts(const SPortData& port);

protected:
    virtual void DrawPortNumber(CDC& dc, const SPortData& port, const QRect& box);
    virtual void DrawProgress(CDC& dc, const SPortData& port, const QRect& bar, const int* columns);
    virtual void DrawTitleRow(CDC& dc, const SPortData& port, const QRect& row);
    virtual QRect DrawMessageRow(CDC& dc, const SPortData& port, const QRect& row);
    virtual int GetTopMargin(int lineHeight) const { return lineHeight / 2; }
    virtual QRect DrawPortBlock(CDC& dc, const SPortData& port, const QRect& block,
                                const int* columns);
    virtual void DrawHeaderRow(CDC& dc, const QRect& row);
    virtual void DrawValueRow(CDC& dc, const SPortData& port, const QRect& row);

private:
    SPortData* Port(uint8_t port);
    void LoadCaptions();
    void Invalidate();

    std::vector<std::shared_ptr<SPortData>> m_Ports;
    CStr m_TitleCaption;
    CStr m_ColumnCaptions[kColumns];
    CStr m_MessageCaption;
    CStr m_PhaseCaptions[kPhases];
    QColor m_TextColour;
    QColor m_BackColour;
    int m_iInvalidations = 0;
};

// Line height and average character width of the screen font, fetched once.
int StatusLineHeight();
int StatusCharWidth();
