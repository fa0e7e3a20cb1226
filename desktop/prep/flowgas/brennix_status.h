// The status window of a flowing-gas degas unit: per port the sample being degassed, the port's
// status text, the temperature reading and the valve, with four buttons (valve, set point, skip,
// cancel). An MDI child of the main window; the unit opens it and feeds it from every status.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "desktop/core/base_units.h"
#include "desktop/prep/flowgas/brennix.h"
#include "desktop/ui/views.h"

class QLineEdit;
class QPushButton;
class CProfileFile;

enum EBrennixStatusControls : int {
    kBrennixStatusTemplate = 5070,
    kBrennixTempTemplate = 5056,
    kCtlBxValve = 100,
    kCtlBxTemperature = 106,
    kCtlBxSkip = 113,
    kCtlBxCancel = 119,
    kCtlBxSample = 125,
    kCtlBxStatus = 131,
    kCtlBxReading = 137,
    kCtlBxValveText = 143,
    kCtlBxTempEdit = 200,
    kCtlBxTempLabel = 201,
    kCtlBxTempUnit = 202,
};

// A label that shows as much of its text as its width allows, cut in the middle so that a path
// keeps its start and its file name, with the whole text as its tool tip. It never asks for more
// width than its minimum, so a long path cannot push its neighbours over one another.
class CFittedLabel : public QLabel {
public:
    CFittedLabel(QWidget* parent, int minimumWidth);
    void SetFullText(const QString& text);
    const QString& FullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    QString m_full;
    int m_minimumWidth;
};

// The set-point dialog of one port.
class CBrennixTempDlg : public QDialog {
public:
    // `setPoint` as the unit reports it (degrees C); clamped to the set point's limits.
    CBrennixTempDlg(QWidget* parent, int port, uint16_t setPoint);
    // The value entered, in degrees C, clamped to the limits.
    double Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;

private:
    int m_port;
    double m_value;
    QLineEdit* m_edit;
};

class CShowBrennixStatusDlg;

class CShowBrennixStatusFrame : public CMMViewFrame {
public:
    static constexpr int kMinViewWidth = 763;
    static constexpr int kMinViewHeight = 595;

    CShowBrennixStatusFrame(int left, int top, int right, int bottom);
    ~CShowBrennixStatusFrame() override;
    bool Create(CBrennix* unit);
    bool CreateViews() override;
    void OnClosing() override;
    void OnDestroying() override;
    void OnSized(int type, int width, int height) override;
    void OnResize(int width, int height);
    void ForgetUnit();

    void SetReading(int port, uint16_t value);
    void SetSetPoint(int port, uint16_t value);
    void SetValve(int port, bool open);
    using CMMViewFrame::SetStatusText;
    void SetStatusText(int port, const CStr& text);
    void SetSampleName(int port, const CStr& text);

    CShowBrennixStatusDlg* View() const { return m_view; }
    // The settings file that keeps the window's place (none: the place is not kept).
    static void SetPlacementProfile(CProfileFile* profile);

private:
    QRect m_rect;
    CShowBrennixStatusDlg* m_view = nullptr;
    // Holds the view: a frame made smaller than the view scrolls it.
    QPointer<QScrollArea> m_scroll;
    CBrennix* m_unit = nullptr;
};

class CShowBrennixStatusDlg : public CMMFrameInterface, public CBaseUnitsNotify {
public:
    CShowBrennixStatusDlg(CShowBrennixStatusFrame* frame, CBrennix* unit);
    ~CShowBrennixStatusDlg() override;
    QWidget* GetFrameWnd() const override { return m_wnd.data(); }
    bool CanActivate() override { return true; }
    QWidget* Widget() const { return m_wnd.data(); }

    void ForgetUnit() { m_unit = nullptr; }
    CBrennix* Unit() const { return m_unit; }
    void SetReading(int port, uint16_t value);
    void SetSetPoint(int port, uint16_t value) { m_setPoint.at(static_cast<size_t>(port)) = value; }
    void SetValve(int port, bool open);
    void SetStatusText(int port, const CStr& text);
    void SetSampleName(int port, const CStr& text);
    // The units of temperature changed: the readings are shown again.
    void RefreshReadings();
    void OnUnitChanged(CUnitsType, int16_t) override { RefreshReadings(); }
    void OnUnitsChanged() override { RefreshReadings(); }

    // The button handlers.
    void OnValve(int port);
    void OnTemperature(int port);
    void OnSkip(int port);
    void OnCancel(int port);

    QPushButton* Button(int id) const;
    QLabel* Text(int id) const;
    // The sample shown for a port, whole (the label may show it cut to its width).
    QString SampleText(int port) const;
    CStr Title() const;

private:
    QPointer<QWidget> m_wnd;
    CBrennix* m_unit;
    std::array<uint16_t, 6> m_reading{};
    std::array<uint16_t, 6> m_setPoint{};
    std::array<uint16_t, 6> m_valveOpen{};
};
