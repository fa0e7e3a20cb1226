// The controls of the schematics: bitmap controls drawn from monochrome image strips (pipe pieces,
// vessels, valves, servos), framed text boxes, valves, the elevator and the servo valve. Each kind
// exists once as a prototype that the layout refers to by its character; the instances made from
// one prototype stay in its ring, so the instrument's code finds the valve with a given number.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/control/views/manual_control_view.h"

// The monochrome image strip of an identifier, made by the program (black lines on white): one
// column per frame, the silhouette column when masked, two rows when focusable. Null when the
// identifier has no image.
QImage MakeStripImage(uint16_t bitmapId);

class CMCCtrlBitmap : public CMCControl {
public:
    static constexpr uint16_t kNoParameter = 65535;

    CMCCtrlBitmap(uint16_t bitmapId, uint16_t frameCount, bool focusable, uint16_t menuId,
                  uint16_t cursorId, bool masked, uint32_t overlayCount = 0);
    ~CMCCtrlBitmap() override;

    bool HasFocusImage() const override { return true; }
    void Draw(CDC& dc) override;
    void DrawPlain(CDC& dc) override;
    char GetLayoutChar() const override { return m_layoutChar; }
    bool TakesParameter() const override { return m_takesNumber != 0 || m_takesLetter != 0; }
    CMCControl* CreateInstance(QPoint position, char parameter) override;

    virtual CMCControl* FindInstance(uint16_t parameter);
    virtual void SetColor(QColor colour) { m_colour = colour; }
    virtual QColor GetColor() const { return m_colour; }
    virtual bool IsOverlayShown(int index) const {
        (void)index;
        return false;
    }
    virtual QColor GetOverlayColor(int index) const {
        (void)index;
        return Qt::black;
    }

    void SetLayoutChar(char c) { m_layoutChar = c; }
    void SetBitmapId(uint16_t id);
    uint16_t GetBitmapId() const { return m_bitmapId; }
    void SetTakesNumber() { m_takesNumber = 1; }
    void SetAlphabet(const char* letters);
    uint16_t GetFrame() const { return m_frame; }
    void SetFrame(uint16_t frame) { m_frame = frame; }
    uint16_t GetFrameCount() const { return m_frameCount; }
    uint16_t GetParameter() const { return m_parameter; }
    void SetParameter(uint16_t p) { m_parameter = p; }
    // Places a new control made from this prototype and links it (parameter, ring, frame).
    void PlaceInstance(CMCCtrlBitmap* made, QPoint position, char parameter);

    // '0'-'9' give 0-9, letters 10-35 (either case), anything else none.
    static uint16_t ParameterOfChar(char c);
    // Process-wide state of the bitmap cache (tests).
    static int LiveControls();
    static int CachedBitmaps();
    static int LoadedBitmaps();
    static bool HasSharedContext();

protected:
    // Colour helpers shared by the valve, elevator and servo kinds.
    QColor IdleColour() const;
    void DrawStrip(CDC& dc, bool plain);

    uint16_t m_bitmapId;
    uint16_t m_frame = 0;
    uint16_t m_frameCount;
    uint16_t m_masked;
    QColor m_colour{255, 255, 255};
    char m_layoutChar = 0;
    uint32_t m_overlayCount;
    CMCCtrlBitmap* m_pNext;
    CMCCtrlBitmap* m_pPrev;
    uint16_t m_parameter = kNoParameter;
    uint16_t m_takesNumber = 0;
    uint16_t m_takesLetter = 0;
    char m_alphabet[9] = {};
};

// The font, made smaller where needed, in which every line of the text fits the box's width.
QFont FontToFit(QFont font, const QString& text, const QRect& box);

class CMCCtrlBorderText : public CMCCtrlBitmap {
public:
    enum : uint16_t { kCentre = 1, kRight = 2, kSingleLine = 32 };
    CMCCtrlBorderText(int width, int height, int marginX, int marginY, uint16_t border,
                      uint16_t alignment, char layoutChar, uint16_t textFlags);
    bool HasFocusImage() const override { return false; }
    void Draw(CDC& dc) override;
    void DrawHidden(CDC& dc) override;
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    // Answers whether the text changed (the caller then queues the control).
    bool SetText(const CStr& text);
    const CStr& GetText() const { return m_text; }

protected:
    CStr m_text;
    int m_marginX, m_marginY;
    uint16_t m_border;
    uint16_t m_alignment;
    uint16_t m_textFlags;
};

class CMCCtrlValve : public CMCCtrlBitmap {
public:
    CMCCtrlValve(bool variant, bool menuVariant, char layoutChar);
    void Draw(CDC& dc) override;
    void Activate(CManualControlViewBase* view) override;
    void OnKey(int key, Qt::KeyboardModifiers modifiers) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    QColor GetColor() const override;

    virtual void Open() { m_frame = 1; }
    virtual void Close() { m_frame = 0; }
    virtual void Pulse() {}
    virtual QPoint GetLabelOffset() const;
    void SetLabel(const CStr& label) { m_label = label; }
    // The label shown: its text, or the valve number when it has none.
    CStr ShownLabel() const;

protected:
    uint8_t m_variant;
    uint8_t m_menuVariant;
    CStr m_label;
};

class CMCCtrlElevator : public CMCCtrlBitmap {
public:
    enum EFrame : uint16_t { eDown = 0, eBetween, eUp, eRaising, eLowering };
    CMCCtrlElevator(char layoutChar, uint16_t image = 0, uint16_t menu = 0, uint16_t cursor = 0);
    void Activate(CManualControlViewBase* view) override;
    void OnKey(int key, Qt::KeyboardModifiers modifiers) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    QColor GetColor() const override;
    virtual void OtherAction() {}
    virtual void Raise() { m_frame = eRaising; }
    virtual void Lower() { m_frame = eLowering; }
    virtual void Stop() { m_frame = eBetween; }
};

class CMCCtrlServoBase : public CMCCtrlBitmap {
public:
    CMCCtrlServoBase(uint16_t bitmapId, uint16_t menuId, uint16_t cursorId, char layoutChar);
    QColor GetColor() const override;
    void SetState(bool on, bool direction, bool present);
    bool IsOn() const { return m_on != 0; }
    bool GetDirection() const { return m_direction != 0; }
    bool IsPresent() const { return m_present != 0; }

protected:
    uint8_t m_direction = 1;
    uint8_t m_on = 1;
    uint8_t m_present = 1;
};

// A servo valve of the vacuum degas unit's schematic: its target is set in a dialog; the
// instrument's subclass turns the actions into requests.
class CMCCtrlStdServoValve : public CMCCtrlBitmap {
public:
    enum EPlacement : int32_t { eAbove = 0, eBelow, eLeft, eRight };
    // What the target dialog shows and answers.
    struct STargetAnswer {
        bool ok = false;
        bool on = false;
        double target = 0.0;
    };
    using TargetDialog =
        std::function<STargetAnswer(bool numeric, bool on, double target, QWidget* owner)>;

    CMCCtrlStdServoValve(char layoutChar, int32_t placement, int32_t type, bool numericTarget);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Draw(CDC& dc) override;
    void Activate(CManualControlViewBase* view) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    QColor GetColor() const override;

    virtual void ApplyTarget(bool on, double target) {
        (void)on;
        (void)target;
    }
    virtual void SwitchOff() {}
    virtual void ThirdAction() {}
    void SetOn() {
        m_on = 1;
        m_frame = 2;
    }
    bool IsOn() const { return m_on != 0; }
    void SetTarget(double target) { m_target = target; }
    double GetTarget() const { return m_target; }
    // The target's text: the value with its unit while the valve is not closed.
    CStr TargetText() const;
    static TargetDialog& Dialog();

protected:
    uint8_t m_on = 1;
    uint8_t m_numericTarget;
    int32_t m_type;
    int32_t m_placement;
    double m_target = 0.0;
    QRect m_textRect;
};

// A pipe piece or fixed picture: not focusable, no menu, unmasked, white.
CMCCtrlBitmap* CreatePictureProto(uint16_t image, char layoutChar);
