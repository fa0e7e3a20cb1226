/*
 * Builds the schematic for operating the analyzer by hand and keeps it in step with the
 * instrument. The view owns one prototype per kind of control, and reading a text layout clones
 * them into placed instances. User actions go out as requests through CComManualFE and leave the
 * picture alone; status arrives through the On... handlers, which find an instance, set its frame
 * or text and mark it invalid until OnUpdateEnd repaints. Service mode and the units flag decide
 * how readings are formatted. Controls must exist before the view connects to its status source,
 * and it disconnects before they are destroyed.
 */
#include "desktop/control/views/manual_control_view_6573.h"

#include "desktop/control/views/content_size.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/instrument/channel_front_ends.h"
#include "desktop/ui/views.h"
#include "linklib/bytestream.h"
#include "platform/desktop/dc.h"

namespace {

// Wraps a single units type in the list form that the formatters and the units lookup take.
CUnitsTypeList One(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// The value types of the schematic's boxes.
class CSchematicValue : public TFormattedNumeric<double> {
public:
    // Writes m_value directly; the formatter supplies only the format and units, so a reading
    // outside its minimum and maximum is still shown as it is.
    CSchematicValue(const TFormatter<double>& f, double v) : TFormattedNumeric<double>(f) {
        m_value = v;  // shown as measured: a reading is never clamped into a range
    }
};
// Built on first use and deliberately not deleted, like the formatters below, so the returned
// reference stays valid until the process ends. This one is for normal mode, with one decimal.
const TFormatter<double>& DMC10TorrDiff() {
    static const auto* f = new TFormatter<double>(
        -9.0, 9.0, 0.0, FixedFormat(3, 1), FixedFormat(0, 1), One(GasPressure_T::Instance()));
    return *f;
}
// Same range of -9 to 9 as DMC10TorrDiff but with three decimals. DifferentialText picks this one
// in service mode.
const TFormatter<double>& DMC10TorrExtended() {
    static const auto* f = new TFormatter<double>(
        -9.0, 9.0, 0.0, FixedFormat(8, 3), FixedFormat(0, 3), One(GasPressure_T::Instance()));
    return *f;
}
const TFormatter<double>& DVolAds3() {
    static const auto* f =
        new TFormatter<double>(0.0, 1000.0, 0.0, FixedFormat(8, 3), FixedFormat(0, 3),
                               One(GasAmountAdsorbedAbs_T::Instance()));
    return *f;
}
// Gives the target dialog its limits, 0 to 1050. Command 1155 of the sample servo clamps to the
// same two numbers before it opens the dialog, so a change of range has to be made in both places.
const TFormatter<double>& DTargetPress() {
    static const auto* f = new TFormatter<double>(
        0.0, 1050.0, 760.0, FixedFormat(7, 2), FixedFormat(0, 2), One(GasPressure_T::Instance()));
    return *f;
}
// Ambient temperature in kelvin, shown in the user's temperature unit.
const TFormatter<double>& DAmbientTemperature() {
    static const auto* f = new TFormatter<double>(0.0, 1000.0, 295.0, FixedFormat(6, 1),
                                                  FixedFormat(0, 1), One(AbsTemp_T::Instance()));
    return *f;
}

// The two layouts, as text lines on the 8-pixel grid.
const char* const kPoTubeLayout[] = {
    "           X1              X2             X3",
    "                                                                  V8--    V9--",
    "                                                                  -  -    -  -",
    "               V0--            V1--           V2--                ----    ----",
    "               -  -            -  -           -  -",
    "               ----            ----           ----",
    "      kr~=======c ==============tu=============c =====~td~============~kl",
    "      |-       N3--       E1----------        N4--     |-              |-",
    "      |-       -  -       -          -        -  -     |-             V7--",
    "      |-       ----       ------------        ----     |-             -  -",
    "      |-      G1----          T1--           I1-----   |-             ----",
    "      |-      -    -          -  -           -     -   |-              |-",
    "      |-      -    -==`-===-  ---- -==-=--~~~-     -   |- S1---------- |-",
    "      |-      -    -                         -     -   |- -          -~tl",
    "      |-      -    -                         -     -   |- ------------ |-",
    "      |-      ------       U1                -------   |-    X6        |-",
    "      |-       J1-                            K1-      |-              |-",
    "      |-       - -                            - -      |-              |-",
    "      |-       ---                            ---      |-              |-",
    "      |-                                               |-              |-",
    "      |-        |-             M1--            |-      |-              |-",
    "      |-  H5-   |-             -  -            |- H6-  |-              |-",
    "      er~~- - ~=c ~=========------- ==========~c ~- - ~el              |-",
    "          ---   |-                             |- ---                  |-",
    "           Z1   |-                          Y1 |-      O1              |-",
    "               ~tl        D1----------      er~c =   `                 |-",
    "               P1--       -          -        Q1--                     |-",
    "               -  -       ------------        -  -                     |-",
    "               ----                           ----                     |-",
    "  X4                                               X5                  |-",
    "                                                                       |-",
    "                                                                       |-",
    "          R1                                                           |-",
    "                                                                       |-",
    "                                                                       |-",
    "                                                                       |-",
    nullptr,
};
// Has to equal the number of text rows in kPoTubeLayout without the closing nullptr. SPlainLayout
// reads exactly this many rows, so a larger value would build a string from the nullptr and a
// smaller one would drop rows from the plain layout.
constexpr int kLayoutLines = 36;

// The analyzer without a Po tube: the manifold ends at valve 6's branch and nothing lies beyond.
struct SPlainLayout {
    // Owns the trimmed rows. The entries of lines point into these strings, so an SPlainLayout
    // must stay where it was built: a copy's pointers would still lead to the first object's text.
    std::string text[kLayoutLines];
    const char* lines[kLayoutLines + 1] = {};
    SPlainLayout() {
        for (int r = 0; r < kLayoutLines; ++r) {
            std::string l = kPoTubeLayout[r];
            // Row 6 is the manifold. In the Po tube layout column 55 holds the 't' of the branch;
            // cutting at 55 and adding "kl" puts a 'k' there instead, right above the '|' that
            // runs down column 55 in the rows below.
            if (r == 6)
                l = l.substr(0, 55) + "kl";
            else if (r > 6 && l.size() > 58)
                l = l.substr(0, 58);
            // Store the row first and take c_str() from the stored copy, because l is gone at the
            // end of the pass. Rows 0 to 5 arrive here uncut, so V8 and V9 exist in both layouts,
            // while rows after 6 keep columns 0 to 57 and lose S1, which starts at column 58,
            // along with V7 and X6.
            text[r] = l;
            lines[r] = text[r].c_str();
        }
        lines[kLayoutLines] = nullptr;
    }
};

// True once at least kPulseGapMs has passed since the watch was last reset. Both valve classes use
// it to space out pulses.
bool Expired(const CTimeTimer& watch) {
    return watch.Elapsed().Msec() >= CMCCtrlValveKn::kPulseGapMs;
}

// Decodes one 32-bit word of a status block through the byte reader, so p needs no alignment but
// must have four readable bytes. F32 does the same for a float.
uint32_t U32(const uint8_t* p) {
    uint32_t v = 0;
    qvx::CByteReader r(p, 4);
    r.Get(v);
    return v;
}
float F32(const uint8_t* p) {
    float v = 0;
    qvx::CByteReader r(p, 4);
    r.Get(v);
    return v;
}

const QColor kViewGreen(0, 192, 0);

}  // namespace

// ---- the analyzer's controls ----

CMCCtrlValveKn::CMCCtrlValveKn(CComManualFE* manual, char layoutChar)
    : CMCCtrlValve(true, true, layoutChar), m_pManual(manual) {}

// The prototype calls this for a place in the layout. The copy carries the same front end and
// layout character, and parameter becomes the valve index that is later sent with each request and
// used by FindInstance.
CMCControl* CMCCtrlValveKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlValveKn(m_pManual, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// Only asks for the change. The picture follows when the status reports the valve and OnValve sets
// the frame. Without a front end the call does nothing, and the other controls here keep to that
// rule too.
void CMCCtrlValveKn::Open() {
    if (m_pManual) m_pManual->ReqOpenValve(m_parameter, 0);
}

void CMCCtrlValveKn::Close() {
    if (m_pManual) m_pManual->ReqCloseValve(m_parameter, 0);
}

// A pulse asked for within kPulseGapMs of the last one is dropped, not queued, so a held key
// cannot flood the instrument. The watch belongs to this instance, so two different valves can be
// pulsed in quick succession.
void CMCCtrlValveKn::Pulse() {
    if (!Expired(m_PulseWatch)) return;
    if (m_pManual) m_pManual->ReqPulseValve(m_parameter, kPulseLength);
    m_PulseWatch.Reset();
}

// pairVariant selects the picture here and the label position in Draw: 1 is used for the 'N'
// valves and 0 for the 'H' valves. The layout character is set in the body because the bitmap base
// is not given it.
CMCCtrlValveKnTandem::CMCCtrlValveKnTandem(CComManualFE* manual, uint8_t pairVariant,
                                           char layoutChar)
    : CMCCtrlBitmap(pairVariant == 1 ? 1044 : 1045, 2, true, 3532, 1046, true),
      m_pairVariant(pairVariant),
      m_pManual(manual) {
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlValveKnTandem::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlValveKnTandem(m_pManual, m_pairVariant, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// Frame 1 is the open state set by OnValve; any other frame falls back to the idle colour.
QColor CMCCtrlValveKnTandem::GetColor() const {
    if (m_frame == 1) return kViewGreen;
    return IdleColour();
}

// Falls back to the raw index until SetLabel is called. The two differ: the instance with index 3
// is labelled "4-b" by the view.
CStr CMCCtrlValveKnTandem::ShownLabel() const {
    if (!m_label.IsEmpty()) return m_label;
    return CStr::FromUtf8(std::to_string(m_parameter));
}

void CMCCtrlValveKnTandem::Draw(CDC& dc) {
    CMCCtrlBitmap::Draw(dc);
    // Variant 1 puts the label just inside the right edge of the picture, 3 pixels back. The other
    // variant puts it two thirds of the way across and 12 pixels above the top, so that text lies
    // outside the control's own rectangle.
    const QPoint offset = m_pairVariant == 1 ? QPoint(m_cx - 3, 0) : QPoint(2 * m_cx / 3, -12);
    dc.SaveDC();
    dc.SelectFont(GetDialogFont());
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    const QString label = ShownLabel().ToQString();
    dc.DrawText(label, QRect(GetPosition() + offset, dc.GetTextExtent(label) + QSize(2, 0)),
                DT_LEFT_ | DT_SINGLELINE_);
    dc.RestoreDC();
}

// Toggles by the last reported frame, so a second click before the status returns repeats the same
// request. A click passes 1 as the second argument, as commands 3543 and 3544 do, whereas 3540 and
// 3541 pass 0.
void CMCCtrlValveKnTandem::Activate(CManualControlViewBase* view) {
    (void)view;
    if (!m_pManual) return;
    if (m_frame == 1)
        m_pManual->ReqCloseValve(m_parameter, 1);
    else
        m_pManual->ReqOpenValve(m_parameter, 1);
}

void CMCCtrlValveKnTandem::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    // Accepts Ctrl+P and rejects it when Alt is also down, which keeps out AltGr combinations that
    // some systems report as Ctrl plus Alt.
    if (key != Qt::Key_P || !(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier))
        return;
    if (!Expired(m_PulseWatch)) return;
    if (m_pManual) m_pManual->ReqPulseValve(m_parameter, CMCCtrlValveKn::kPulseLength);
    m_PulseWatch.Reset();
}

void CMCCtrlValveKnTandem::PrepareMenu(CMCMenu& menu) {
    menu.Check(3540, m_frame == 1);
    menu.Check(3541, m_frame != 1);
}

void CMCCtrlValveKnTandem::OnCommand(uint16_t command, CManualControlViewBase* view) {
    (void)view;
    if (!m_pManual) return;
    switch (command) {
        case 3540:
            m_pManual->ReqOpenValve(m_parameter, 0);
            break;
        case 3541:
            m_pManual->ReqCloseValve(m_parameter, 0);
            break;
        case 3543:
            m_pManual->ReqOpenValve(m_parameter, 1);
            break;
        case 3544:
            m_pManual->ReqCloseValve(m_parameter, 1);
            break;
        case 3542:
            // Routed through OnKey so that the menu and the keyboard share one watch and one
            // minimum gap between pulses.
            OnKey(Qt::Key_P, Qt::ControlModifier);
            break;
        default:
            break;
    }
}

CMCCtrlBalanceServoKn::CMCCtrlBalanceServoKn(CComManualFE* manual, char layoutChar)
    : CMCCtrlServoBase(1024, 1142, 1046, layoutChar), m_pManual(manual) {}

CMCControl* CMCCtrlBalanceServoKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlBalanceServoKn(m_pManual, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// Toggles on IsPresent, not IsOn: the request enables or disables the servo, and presence is what
// OnBalanceServo takes from the status for that. The menu marks below use the same test, so a
// click and the menu agree.
void CMCCtrlBalanceServoKn::Activate(CManualControlViewBase* view) {
    OnCommand(IsPresent() ? 1154 : 1153, view);
}

void CMCCtrlBalanceServoKn::PrepareMenu(CMCMenu& menu) {
    menu.Check(1153, IsPresent());
    menu.Check(1154, !IsPresent());
}

void CMCCtrlBalanceServoKn::OnCommand(uint16_t command, CManualControlViewBase* view) {
    (void)view;
    if (!m_pManual) return;
    if (command == 1153) m_pManual->ReqServoBalanceEnable(1);
    if (command == 1154) m_pManual->ReqServoBalanceEnable(0);
}

CMCCtrlSampleServoKn::CMCCtrlSampleServoKn(CComManualFE* manual, char layoutChar)
    : CMCCtrlServoBase(1024, 1141, 1046, layoutChar), m_pManual(manual) {}

CMCControl* CMCCtrlSampleServoKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlSampleServoKn(m_pManual, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

void CMCCtrlSampleServoKn::Draw(CDC& dc) {
    CMCCtrlBitmap::Draw(dc);
    const QRect box = TargetBox();
    // Blank the target box before looking at the frame. When the servo goes to frame 0 the method
    // returns right after this, and without the fill the old target would stay on screen.
    dc.FillSolidRect(box, Qt::white);
    if (m_frame == 0) return;
    const DPressure2 target(m_target);
    // m_target is held in the formatter's own units and converted only for display. The line break
    // puts the number on the first line and its units on the second, and the font is then chosen
    // so that both fit the box.
    const QString text =
        QString::asprintf("%.2lf\n", DPressure2::Formatter().ToDisplayUnits(m_target)) +
        target.GetUnitsText().ToQString();
    dc.SaveDC();
    dc.SelectFont(FontToFit(GetDialogFont(), text, box));
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    dc.DrawText(text, box, DT_RIGHT_);
    dc.RestoreDC();
}

void CMCCtrlSampleServoKn::Activate(CManualControlViewBase* view) {
    OnCommand(IsOn() ? 1157 : 1156, view);
}

void CMCCtrlSampleServoKn::PrepareMenu(CMCMenu& menu) {
    menu.Check(1156, IsOn());
    menu.Check(1157, !IsOn());
    menu.Check(1151, GetDirection());
    menu.Check(1152, !GetDirection());
}

void CMCCtrlSampleServoKn::OnCommand(uint16_t command, CManualControlViewBase* view) {
    if (!m_pManual) return;
    switch (command) {
        case 1156:
            m_pManual->ReqServoSampleOn(1);
            break;
        case 1157:
            m_pManual->ReqServoSampleOn(0);
            break;
        case 1151:
            m_pManual->ReqServoSetServoDir(1);
            break;
        case 1152:
            m_pManual->ReqServoSetServoDir(0);
            break;
        case 1155: {
            // The reported target may lie outside what the dialog accepts, so it is brought into 0
            // to 1050 first; a target of 1200 opens the dialog at 1050.
            double target = std::clamp(m_target, 0.0, 1050.0);
            // The request is sent only on a true answer. If the schematic was destroyed while the
            // dialog was open the answer is false, and m_pManual must not be touched then because
            // this control may be gone as well.
            if (Dialog()(target, view ? view->GetWnd() : nullptr))
                m_pManual->ReqServoSampleTarget(static_cast<float>(target));
            break;
        }
        default:
            break;
    }
}

// Hands out the one dialog function shared by all sample servos. It is a non-const reference, so
// assigning to it replaces the dialog for every later command 1155. The function takes and returns
// the target in the formatter's units and changes it only when the answer is true.
CMCCtrlSampleServoKn::TargetDialog& CMCCtrlSampleServoKn::Dialog() {
    static TargetDialog dialog = [](double& target, QWidget* owner) {
        // The schematic that asks may go while the dialog is open (its window closes with an
        // analyzer that is lost): the dialog goes with it and the answer is a cancel.
        QPointer<QDialog> open = new QDialog(owner);
        QDialog& dlg = *open;
        auto* layout = new QVBoxLayout(&dlg);
        auto* edit = new QDoubleSpinBox(&dlg);
        const TFormatter<double>& f = DTargetPress();
        // Set the range before the value. A QDoubleSpinBox starts with a maximum of 99.99, so
        // setting 760 first would leave 99.99 in the box.
        edit->setRange(f.ToDisplayUnits(f.GetMinimum()), f.ToDisplayUnits(f.GetMaximum()));
        edit->setDecimals(2);
        edit->setValue(f.ToDisplayUnits(target));
        edit->setSuffix(" " + f.GetUnitsText().ToQString());
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        // exec() runs its own event loop, during which the owner can be destroyed and take the
        // dialog with it. The QPointer then turns null, which has to be tested before edit is
        // read, since edit is a child of the dialog.
        const bool ok = dlg.exec() == QDialog::Accepted && open;
        if (!open) return false;
        if (ok) target = f.FromDisplayUnits(edit->value());
        // The dialog lives on the heap so that its owner can delete it; when it survives exec() it
        // is deleted here, together with its child widgets.
        delete open.data();
        return ok;
    };
    return dialog;
}

// Keeps a pointer back to the view because its commands change a setting of the whole view, not of
// this one transducer.
CMCCtrlXDucerKn::CMCCtrlXDucerKn(CManualControlView6573* view, CComManualFE* manual,
                                 char layoutChar)
    : CMCCtrlBitmap(3005, 1, true, 1143, 3008, false), m_pView(view), m_pManual(manual) {
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlXDucerKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlXDucerKn(m_pView, m_pManual, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// The choice between engineering units and raw counts is offered only in service mode, so both
// entries are taken out of the menu otherwise.
void CMCCtrlXDucerKn::PrepareMenu(CMCMenu& menu) {
    if (!CManualControlView6573::IsServiceMode()) {
        menu.Remove(1160);
        menu.Remove(1161);
    }
}

void CMCCtrlXDucerKn::OnCommand(uint16_t command, CManualControlViewBase* view) {
    (void)view;
    if (!m_pView) return;
    // 1160 shows readings in engineering units, 1161 as raw counts. ValueText reads the flag for
    // all value boxes at once.
    if (command == 1160) m_pView->SetShowUnits(true);
    if (command == 1161) m_pView->SetShowUnits(false);
}

CMCCtrlDifferentialXDucerKn::CMCCtrlDifferentialXDucerKn(CComManualFE* manual, char layoutChar)
    : CMCCtrlBitmap(3006, 1, false, 0, 0, false), m_pManual(manual) {
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlDifferentialXDucerKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlDifferentialXDucerKn(m_pManual, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// The tall form, 540 units wide against 355, goes with the Po tube layout. The flag also moves the
// right rail in Draw and DrawnRect, so these three places must change together.
CMCCtrlElevatorKn::CMCCtrlElevatorKn(CComManualFE* manual, bool tall, char layoutChar)
    : CMCCtrlElevator(layoutChar), m_pManual(manual), m_fTall(tall) {
    SetSize(tall ? 540 : 355, 100);
}

CMCControl* CMCCtrlElevatorKn::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlElevatorKn(m_pManual, m_fTall, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

void CMCCtrlElevatorKn::Raise() {
    if (m_pManual) m_pManual->ReqElevator(1);
}
void CMCCtrlElevatorKn::Lower() {
    if (m_pManual) m_pManual->ReqElevator(0);
}
void CMCCtrlElevatorKn::Stop() {
    if (m_pManual) m_pManual->ReqElevator(2);
}

QRect CMCCtrlElevatorKn::DrawnRect() const {
    // As Draw lays it out: from its outline left of the left rail to that right of the right one.
    const int L = m_x + 17, R = m_x + (m_fTall ? 523 : 337);
    return QRect(QPoint(L - 2, m_y + 2), QPoint(R + 8, m_y + 102));
}

// The frame picks one of three heights, each with rails 48 pixels long and the platform's lower
// edge level with their ends: eUp ends at y + 52, eDown at y + 100, and the rest at y + 76. Save
// and restore keep the pen and brush from leaking into the next control.
void CMCCtrlElevatorKn::Draw(CDC& dc) {
    QPainter& p = dc.Painter();
    p.save();
    const int x = m_x, y = m_y, top = y + 4;
    const int L = x + 17, R = x + (m_fTall ? 523 : 337);
    const int cx = (L + R + 6) / 2;
    const QColor bg(255, 255, 255);
    // Clear every height, then draw the platform and rails at the one the frame says.
    p.fillRect(QRect(QPoint(L, top), QPoint(R + 5, y + 100)), bg);
    int railTop, railBottom, platTop;
    switch (m_frame) {
        case eUp:
            railTop = top;
            railBottom = top + 48;
            platTop = top + 42;
            break;
        case eDown:
            railTop = top + 48;
            railBottom = y + 100;
            platTop = y + 94;
            break;
        // Covers eBetween, eRaising and eLowering: while moving, the platform stays at mid height
        // and only the arrow tells the direction.
        default:
            railTop = top + 24;
            railBottom = y + 76;
            platTop = y + 70;
            break;
    }
    p.fillRect(QRect(QPoint(L, railTop), QPoint(L + 5, railBottom)), Qt::black);
    p.fillRect(QRect(QPoint(R, railTop), QPoint(R + 5, railBottom)), Qt::black);
    p.fillRect(QRect(QPoint(L + 6, platTop), QPoint(R, platTop + 6)), Qt::black);
    const QPoint up[3] = {QPoint(cx, y + 60), QPoint(cx - 4, y + 64), QPoint(cx + 4, y + 64)};
    const QPoint down[3] = {QPoint(cx, y + 64), QPoint(cx - 4, y + 60), QPoint(cx + 4, y + 60)};
    p.setPen(Qt::NoPen);
    // An arrow that does not apply is painted in the background colour instead of being skipped.
    // The arrows share the same small area, and the one that does apply is filled black.
    p.setBrush(m_frame == eRaising ? QColor(Qt::black) : bg);
    p.drawPolygon(up, 3);
    p.setBrush(m_frame == eLowering ? QColor(Qt::black) : bg);
    p.drawPolygon(down, 3);
    // The outline follows the U shape, dipping between the rails to 40 pixels below top.
    const QPoint outline[] = {QPoint(L - 2, top - 2),  QPoint(L - 2, y + 102),
                              QPoint(R + 8, y + 102),  QPoint(R + 8, top - 2),
                              QPoint(R - 2, top - 2),  QPoint(R - 2, top + 40),
                              QPoint(L + 8, top + 40), QPoint(L + 8, top - 2)};
    // Part of the outline lies outside the area cleared above, so an unhighlighted elevator draws
    // it in the background colour to wipe out an earlier highlight.
    p.setPen(IsHighlighted() ? QColor(127, 127, 127) : bg);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline, 8);
    p.restore();
}

// ---- the view ----

const char* const* CManualControlView6573::PoTubeLayout() {
    return kPoTubeLayout;
}

const char* const* CManualControlView6573::PlainLayout() {
    // Built on the first call and kept for the rest of the process, so the returned pointers stay
    // valid after the layout has been read.
    static const SPlainLayout plain;
    return plain.lines;
}

bool CManualControlView6573::IsServiceMode() {
    return IsServiceModeOn();
}

void CManualControlView6573::SetServiceMode(bool on) {
    SetServiceModeOn(on);
}

CManualControlView6573::CManualControlView6573(QWidget* parent, CManualStatusSource* source,
                                               CInstConfigBase* config, bool hasPoTube,
                                               const QRect& rect)
    : CManualControlViewGraph(parent, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1),
      CManualSnk(source),
      CInstConfigNotify(config),
      m_pConfig(config),
      m_fPoTube(hasPoTube) {
    // May be null when there is no source. The controls are still built and drawn, and they test
    // the pointer before sending a request.
    CComManualFE* fe = source ? source->GetManualFE() : nullptr;
    using BT = CMCCtrlBorderText;
    m_pTandemH = std::make_unique<CMCCtrlValveKnTandem>(fe, 0, 'H');
    m_pTandemN = std::make_unique<CMCCtrlValveKnTandem>(fe, 1, 'N');
    m_pValve = std::make_unique<CMCCtrlValveKn>(fe, 'V');
    m_pBalance = std::make_unique<CMCCtrlBalanceServoKn>(fe, 'J');
    m_pSample = std::make_unique<CMCCtrlSampleServoKn>(fe, 'K');
    m_pXDucer = std::make_unique<CMCCtrlXDucerKn>(this, fe, 'T');
    m_pDiff = std::make_unique<CMCCtrlDifferentialXDucerKn>(fe, 'M');
    m_pTextE = std::make_unique<BT>(112, 24, 0, 0, 1, BT::kRight, 'E', BT::kSingleLine);
    m_pTextO = std::make_unique<BT>(96, 24, 0, 0, 1, BT::kRight, 'O', BT::kSingleLine);
    m_pTextS = std::make_unique<BT>(96, 24, 0, 0, 1, BT::kRight, 'S', BT::kSingleLine);
    m_pTextD = std::make_unique<BT>(112, 24, 0, 0, 1, BT::kRight, 'D', BT::kSingleLine);
    m_pLabelX = std::make_unique<BT>(96, 24, 0, 0, 0, BT::kCentre, 'X', BT::kSingleLine);
    m_pTextU = std::make_unique<BT>(80, 24, 0, 0, 1, BT::kRight, 'U', BT::kSingleLine);
    m_pElevator = std::make_unique<CMCCtrlElevatorKn>(fe, hasPoTube, 'R');

    // Pipes and pictures live only while the layout is read; their instances stay.
    struct SPicture {
        char c;
        uint16_t image;
    };
    const SPicture pictures[] = {{'|', 1030}, {'/', 1031}, {'~', 1032}, {'`', 1033}, {'=', 1034},
                                 {'_', 1035}, {'t', 1036}, {'k', 1020}, {'e', 1021}, {'y', 1050},
                                 {'c', 1037}, {'G', 3004}, {'I', 3004}, {'P', 3007}, {'Q', 3007},
                                 {'Y', 1023}, {'Z', 3009}};
    std::vector<std::unique_ptr<CMCCtrlBitmap>> pipes;
    std::vector<CMCControl*> protos;
    for (const SPicture& s : pictures) {
        pipes.emplace_back(CreatePictureProto(s.image, s.c));
        // The raw pointer stays good while pipes grows, because the vector moves the unique_ptrs
        // and not the bitmaps they own.
        protos.push_back(pipes.back().get());
    }
    for (CMCControl* c : std::initializer_list<CMCControl*>{
             m_pDiff.get(), m_pXDucer.get(), m_pValve.get(), m_pTandemN.get(), m_pTandemH.get(),
             m_pTextE.get(), m_pTextO.get(), m_pTextS.get(), m_pTextD.get(), m_pLabelX.get(),
             m_pSample.get(), m_pBalance.get(), m_pElevator.get(), m_pTextU.get()})
        protos.push_back(c);
    BuildFromLayout(hasPoTube ? PoTubeLayout() : PlainLayout(), protos);
    // Only after BuildFromLayout, which clones from these prototypes. From here on the pointers in
    // protos to the pipes are dead and must not be used.
    pipes.clear();

    struct SLabel {
        CMCCtrlBitmap* proto;
        uint16_t parameter;
        const char* text;
    };
    // The text on the schematic is not the index used in requests and status: index 7 reads "6",
    // while indexes 5 and 6 read "5-b" and "5-s".
    const SLabel labels[] = {{m_pValve.get(), 0, "1"},     {m_pValve.get(), 1, "2"},
                             {m_pValve.get(), 2, "3"},     {m_pValve.get(), 7, "6"},
                             {m_pValve.get(), 8, "SP1"},   {m_pValve.get(), 9, "SP2"},
                             {m_pTandemN.get(), 3, "4-b"}, {m_pTandemN.get(), 4, "4-s"},
                             {m_pTandemH.get(), 5, "5-b"}, {m_pTandemH.get(), 6, "5-s"}};
    for (const SLabel& l : labels) {
        CMCControl* c = l.proto->FindInstance(l.parameter);
        // FindInstance answers with the prototype itself when the layout has no such instance, as
        // for valve 7 without a Po tube. That case is skipped here and compared for in the other
        // lookups.
        if (c == l.proto) continue;
        if (auto* v = dynamic_cast<CMCCtrlValve*>(c)) v->SetLabel(CStr::FromUtf8(l.text));
        if (auto* t = dynamic_cast<CMCCtrlValveKnTandem*>(c)) t->SetLabel(CStr::FromUtf8(l.text));
    }
    const bool service = IsServiceMode();
    // Valves 8 and 9 and the U box are built in every mode and only hidden outside service mode,
    // so OnServiceModeChanged can bring them back without reading the layout again.
    for (uint16_t hidden : {uint16_t{8}, uint16_t{9}}) {
        CMCControl* c = m_pValve->FindInstance(hidden);
        if (c != m_pValve.get()) c->SetVisible(service);
    }
    if (CMCControl* u = m_pTextU->FindInstance(1); u != m_pTextU.get()) u->SetVisible(service);
    // Slot 0 is unused because the X labels count from 1. X6 is missing here since its text
    // depends on the chosen units and is set by RefreshUnitsLabel.
    const char* names[] = {nullptr, "Vac", "Adsorptive", "He", "Balance", "Sample"};
    for (uint16_t i = 1; i <= 5; ++i)
        if (auto* x = dynamic_cast<CMCCtrlBorderText*>(m_pLabelX->FindInstance(i));
            x && x != m_pLabelX.get())
            x->SetText(CStr::FromUtf8(names[i]));
    RefreshUnitsLabel();

    ApplyManualControl(config ? config->GetManualControl() : false);
    SetContentSize(GetWnd(), ContentSize());
    // Connect last: the status handlers look up instances and change their frames and texts, so
    // the layout has to be complete by then.
    CManualSnk::Connect();
}

// Unites the rectangles of all controls, hidden ones included, so the size does not jump when
// service mode is switched. With a lowest edge at 358 the height is 358 + 1 + 4 = 363, the 1
// because bottom() is the last pixel inside.
QSize CManualControlView6573::ContentSize() const {
    QRect drawn;
    for (int i = 0; i < GetControlCount(); ++i) {
        const CMCControl* c = GetControl(i);
        if (!c) continue;
        drawn = drawn.united(c->Rect());
        if (const auto* elevator = dynamic_cast<const CMCCtrlElevatorKn*>(c))
            drawn = drawn.united(elevator->DrawnRect());
    }
    // The labels beside the valves; nothing lies below the elevator's outline.
    constexpr int kRightMargin = 24, kBottomMargin = 4;
    return QSize(drawn.right() + 1 + kRightMargin, drawn.bottom() + 1 + kBottomMargin);
}

CManualControlView6573::~CManualControlView6573() {
    // Stop notifications while the prototypes still exist; the members are destroyed only after
    // this body has run.
    CManualSnk::Disconnect();
}

void CManualControlView6573::RefreshUnitsLabel() {
    auto* x6 = dynamic_cast<CMCCtrlBorderText*>(m_pLabelX->FindInstance(6));
    // Without a Po tube the layout has no X6, and the lookup gives the prototype, whose text must
    // not be changed.
    if (!x6 || x6 == m_pLabelX.get()) return;
    if (x6->SetText(CBaseUnits::Instance().GetUnitsText(One(GasPo_T::Instance()), true)))
        InvalidateControl(x6);
}

// Manual control off leaves the schematic visible but without selection or input. When it is on,
// control 0 is tried first; if that leaves nothing selected, SelectFirst chooses another.
void CManualControlView6573::ApplyManualControl(bool manual) {
    SetActive(manual);
    SetInteractive(manual);
    SelectControl(manual ? 0 : -1);
    if (manual && GetSelectedIndex() < 0) SelectFirst();
    PaintNow();
}

void CManualControlView6573::OnManualControlChanged(bool manual) {
    ApplyManualControl(manual);
}

void CManualControlView6573::SetShowUnits(bool on) {
    m_fShowUnits = on;
    Refresh();
}

// Valve indexes form one number range spread over three prototypes: 0 to 2 and 7 to 9 under 'V', 5
// and 6 under 'H', 3 and 4 under 'N'. Index 5 is thus not found under 'V' and is taken from 'H'.
// The result is null when the layout lacks the valve.
CMCControl* CManualControlView6573::FindValve(int index) {
    for (CMCCtrlBitmap* proto : std::initializer_list<CMCCtrlBitmap*>{
             m_pValve.get(), m_pTandemH.get(), m_pTandemN.get()}) {
        CMCControl* c = proto->FindInstance(static_cast<uint16_t>(index));
        if (c != proto) return c;
    }
    return nullptr;
}

// Finds an instance by the same character and number that the layout text uses, such as 'K' and 1.
// It turns the prototype answer into null, so callers need only a null test.
CMCControl* CManualControlView6573::FindNamed(char layoutChar, uint16_t parameter) {
    for (CMCCtrlBitmap* proto : std::initializer_list<CMCCtrlBitmap*>{
             m_pValve.get(), m_pTandemH.get(), m_pTandemN.get(), m_pBalance.get(), m_pSample.get(),
             m_pXDucer.get(), m_pDiff.get(), m_pTextE.get(), m_pTextS.get(), m_pTextU.get(),
             m_pTextD.get(), m_pTextO.get(), m_pLabelX.get(), m_pElevator.get()}) {
        if (proto->GetLayoutChar() != layoutChar) continue;
        CMCControl* c = proto->FindInstance(parameter);
        return c == proto ? nullptr : c;
    }
    return nullptr;
}

// Marks the valve for repainting without drawing it; several changes from one status update are
// then painted together in OnUpdateEnd.
void CManualControlView6573::OnValve(int index, bool open) {
    auto* c = dynamic_cast<CMCCtrlBitmap*>(FindValve(index));
    if (!c) return;
    c->SetFrame(open ? 1 : 0);
    InvalidateControl(c);
}

// Expects four flags. Movement outranks position, so with flags 1, 0, 1, 0 the elevator is shown
// rising although the up flag is still set. With no flag set it is shown between its ends.
void CManualControlView6573::OnElevator(const uint8_t* flags) {
    auto* r = dynamic_cast<CMCCtrlBitmap*>(FindNamed('R', 1));
    if (!r) return;
    uint16_t frame = CMCCtrlElevator::eBetween;
    if (flags[3])
        frame = CMCCtrlElevator::eLowering;
    else if (flags[2])
        frame = CMCCtrlElevator::eRaising;
    else if (flags[0])
        frame = CMCCtrlElevator::eUp;
    else if (flags[1])
        frame = CMCCtrlElevator::eDown;
    r->SetFrame(frame);
    InvalidateControl(r);
}

void CManualControlView6573::OnSampleServo(const uint8_t* group) {
    auto* k = dynamic_cast<CMCCtrlSampleServoKn*>(FindNamed('K', 1));
    if (!k) return;
    // The group starts at offset 4 of the status: direction at 4, on at 8, target at 12.
    k->SetTarget(F32(group + 8));
    // This group carries no presence word, so the present state is handed back unchanged. On is
    // any nonzero word, but the direction is true only for exactly 1.
    k->SetState(U32(group + 4) != 0, U32(group) == 1, k->IsPresent());
    InvalidateControl(k);
}

void CManualControlView6573::OnBalanceServo(const uint8_t* group) {
    auto* j = dynamic_cast<CMCCtrlBalanceServoKn*>(FindNamed('J', 1));
    if (!j) return;
    // Offsets 20 (direction), 24 (on) and 32 (present) of the status.
    j->SetState(U32(group + 4) != 0, U32(group) == 1, U32(group + 12) != 0);
    InvalidateControl(j);
}

void CManualControlView6573::ShowValue(char box, uint16_t parameter, const CStr& text) {
    auto* t = dynamic_cast<CMCCtrlBorderText*>(FindNamed(box, parameter));
    // SetText reports whether the text changed, so a reading that formats to the same text causes
    // no repaint.
    if (t && t->SetText(text)) InvalidateControl(t);
}

namespace {
// Passed as a plain int to ValueText, whose default branch handles kTemperature.
enum EValueKind { kPressure2, kVolAds3, kDiff, kTemperature };
}

// Compares the limits after rounding to the shown decimals. If the display unit is the formatter's
// own, 9.04 rounds to 9.0 in normal mode and is shown, while 9.06 rounds to 9.1 and gives "+++".
// In service mode, with three decimals, 9.04 already gives "+++". Below the range the text is
// "---".
CStr CManualControlView6573::DifferentialText(float value) {
    const TFormatter<double>& f = IsServiceMode() ? DMC10TorrExtended() : DMC10TorrDiff();
    const double v = f.ToDisplayUnits(f.RoundedDisplayValue(value));
    const double lo = f.ToDisplayUnits(f.RoundedDisplayValue(f.GetMinimum()));
    const double hi = f.ToDisplayUnits(f.RoundedDisplayValue(f.GetMaximum()));
    if (v >= lo && v <= hi) return CSchematicValue(f, value).FormatWithUnits(0);
    return CStr::FromUtf8(value < f.GetMinimum() ? "---" : "+++");
}

CStr CManualControlView6573::ValueText(double value, uint32_t raw, int kind) const {
    if (!m_fShowUnits)
        return CStr::FromUtf8(std::to_string(static_cast<long>(static_cast<int32_t>(raw))));
    switch (kind) {
        case kPressure2:
            return CSchematicValue(DPressure2::Formatter(), value).FormatWithUnits(0);
        case kVolAds3:
            return CSchematicValue(DVolAds3(), value).FormatWithUnits(0);
        case kDiff:
            return DifferentialText(static_cast<float>(value));
        default:
            // The reading is in degrees Celsius and the formatter works in kelvin. The constant is
            // 273.15 as a float holds it, so 22 becomes about 295.15 before conversion to the
            // user's unit.
            return CSchematicValue(DAmbientTemperature(), value + 273.1499938964844)
                .FormatWithUnits(0);
    }
}

void CManualControlView6573::OnSamplePressure(float value, uint32_t raw) {
    ShowValue('O', 1, ValueText(value, raw, kPressure2));
}

void CManualControlView6573::OnQuantityAdsorbed(float value, uint32_t raw) {
    ShowValue('E', 1, ValueText(value, raw, kVolAds3));
}

void CManualControlView6573::OnPortDifferentialPressure(float value, uint32_t raw) {
    ShowValue('D', 1, ValueText(value, raw, kDiff));
}

void CManualControlView6573::OnPoPressure(float value, uint32_t raw) {
    // The S box exists only in the Po tube layout, so without the tube the reading is dropped
    // before it is formatted.
    if (m_fPoTube) ShowValue('S', 1, ValueText(value, raw, kPressure2));
}

void CManualControlView6573::OnReservoirTemperature(float value, uint32_t raw) {
    ShowValue('U', 1, ValueText(value, raw, kTemperature));
}

// Ends a status update by painting what the handlers above marked as invalid.
void CManualControlView6573::OnUpdateEnd() {
    UpdateInvalidControls();
}

void CManualControlView6573::OnUnitChanged(CUnitsType type, int16_t code) {
    (void)code;
    if (type == GasPressure_T::Instance() || type == GasPressureSym_T::Instance() ||
        type == AbsAnlTemp_T::Instance()) {
        RefreshUnitsLabel();
        Refresh();
    }
}

void CManualControlView6573::OnUnitsChanged() {
    RefreshUnitsLabel();
    Refresh();
}

void CManualControlView6573::OnServiceModeChanged(bool on) {
    // Set the shared flag first, because the differential format and the transducer menu read it
    // directly.
    SetServiceMode(on);
    CMCControl* v8 = m_pValve->FindInstance(8);
    CMCControl* v9 = m_pValve->FindInstance(9);
    CMCControl* u1 = m_pTextU->FindInstance(1);
    if (on) {
        for (CMCControl* c : {v8, v9, u1})
            if (c != m_pValve.get() && c != m_pTextU.get()) c->SetVisible(true);
    } else if (m_fShowUnits) {
        for (CMCControl* c : {v8, v9, u1}) {
            if (c == m_pValve.get() || c == m_pTextU.get()) continue;
            if (c->IsHighlighted() || GetControl(GetSelectedIndex()) == c) {
                c->Unhighlight();
                SelectFirst();
            }
            c->SetVisible(false);
        }
    } else {
        // Raw counts shown: back to engineering units; the service controls stay as they are.
        m_fShowUnits = true;
    }
    for (CMCControl* c : {v8, v9})
        if (c != m_pValve.get()) InvalidateControl(c);
    UpdateInvalidControls();
    Repaint();
}
