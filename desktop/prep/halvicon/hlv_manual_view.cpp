/*
 * Turns a character map into a live schematic of the degas unit. The view makes one prototype
 * control for each kind, lets the layout code place numbered instances from the map, and then
 * attaches itself to the manual source. A user's action goes from a control to the source as a
 * command, and the control's shown state is left as it was. That state changes when a report comes
 * back through the view's handlers, which find the instance by number, store the values and mark
 * it for repainting. Map numbers start at 1 and the unit's at 0, so both directions convert.
 */
#include "desktop/prep/halvicon/hlv_manual_view.h"

#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/views.h"
#include "platform/desktop/dc.h"

namespace {

const QColor kManualGreen(0, 192, 0);
const QColor kManualIdle(255, 255, 128);

// The unit's plumbing, one character per 8-pixel cell: valves M1-M9, heaters F1-F6, the servo
// valve J1, the transducer (B2) and vacuum gauge (B1) readouts, the captions O1 and O2.
const char* const kHLVMap[] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "          O1                                        O2                        ",
    "                        ~~td~~~~~kl           kr~~~~~~~~~                     ",
    "                          |-     |-           |-                              ",
    "                          |-     |-           |-                              ",
    "                          |-    J1--          !                               ",
    "                          |-    -  -          !                               ",
    "                          |-    -  -          !                               ",
    "        B2------------    |-    ----          !                               ",
    "        -            -kl  |-     |-           |-                              ",
    "        --------------|-  |-     |-           |-                              ",
    "                      |- M7--   M8--         M9--                             ",
    "        B1------------|- -  -   -  -         -  -                             ",
    "        -            -tl ----   ----         ----                             ",
    "        --------------|-  |-     |-           |-                              ",
    "                      |-  |-     |-           |-                              ",
    "                      tr~~tu~~td~tu~~~td~~~~~~c ~~~~~~td~~~~~~kl              ",
    "                     M1--    M2--    M3--    M4--    M5--    M6--             ",
    "                     -  -    -  -    -  -    -  -    -  -    -  -             ",
    "                     ----    ----    ----    ----    ----    ----             ",
    "                      |-      |-      |-      |-      |-      |-              ",
    "                      |-      |-      |-      |-      |-      |-              ",
    "                      |-      |-      |-      |-      |-      |-              ",
    "                      |-      |-      |-      |-      |-      |-              ",
    "                    F1-     F2-     F3-     F4-     F5-     F6-               ",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    nullptr,
};

// A whole number of degrees as the unit keeps them (u16, rounded half up).
uint16_t ManualWhole(double value) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here and never reaches the cast.
    if (!(value > -0.5)) return 0;  // negative or no number
    const double rounded = std::floor(value + 0.5);
    // The limit is tested before the cast because converting a double beyond the range of uint16_t
    // is undefined. For example 349.5 gives 350, 349.4 gives 349, and 70000 or infinity gives
    // 65535.
    return rounded >= 65535.0 ? 65535 : static_cast<uint16_t>(rounded);
}

}  // namespace

// ---- valves

CMCCtrlValve941::CMCCtrlValve941(CManualHLVSrc* source, char layoutChar)
    : CMCCtrlValve(true, true, layoutChar), m_pSource(source) {}

// The instance takes over the prototype's source, so every valve placed from the map commands the
// same unit.
CMCControl* CMCCtrlValve941::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlValve941(m_pSource, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// The map counts from 1 and the source from 0, so M3 opens valve 2. The picture is not touched
// here: it follows the unit's report through Show, so a command the unit does not carry out is not
// drawn as done.
void CMCCtrlValve941::Open() {
    if (m_pSource) m_pSource->OpenValve(m_parameter - 1);
}

void CMCCtrlValve941::Close() {
    if (m_pSource) m_pSource->CloseValve(m_parameter - 1);
}

void CMCCtrlValve941::Pulse() {
    if (m_pSource) m_pSource->PulseValve(m_parameter - 1);
}

// ---- heaters

CMCCtrlHLVHeater::OnDialog& CMCCtrlHLVHeater::Dialog() {
    // One function object serves all heaters, made at the first call. It is returned by reference,
    // so assigning to Dialog() replaces the dialog for every heater. A replacement must keep the
    // contract SwitchOn relies on: true with both values filled in, or false to send nothing.
    static OnDialog dialog = [](int port, double& target, double& ramp, QWidget* owner) {
        QDialog box(owner);
        box.setObjectName(QStringLiteral("HalviconHeaterDialog"));
        // The port counts from 0, while the user sees the number on the schematic, so port 0 is
        // titled 1.
        box.setWindowTitle(CStr(LoadFormat(kMsgDialogTitle) % (port + 1)).ToQString());
        auto* form = new QFormLayout(&box);
        const CStr unitName = DHLTempTarget::Formatter().GetUnitsText();
        auto* units = new QLabel(CStr(LoadFormat(kMsgDialogUnits) % unitName).ToQString(), &box);
        units->setObjectName(QStringLiteral("HalviconHeaterUnits"));
        form->addRow(units);
        auto* targetEdit =
            new QLineEdit(DHLTempTarget::Formatter().FormatEditText(target).ToQString(), &box);
        targetEdit->setObjectName(QStringLiteral("HalviconHeaterTarget"));
        auto* rampEdit =
            new QLineEdit(DHeaterRate::Formatter().FormatEditText(ramp).ToQString(), &box);
        rampEdit->setObjectName(QStringLiteral("HalviconHeaterRamp"));
        form->addRow(QObject::tr("Target temperature (%1):").arg(unitName.ToQString()), targetEdit);
        form->addRow(QObject::tr("Ramp rate:"), rampEdit);
        auto* error = new QLabel(&box);
        error->setObjectName(QStringLiteral("HalviconHeaterError"));
        error->setWordWrap(true);
        error->hide();
        form->addRow(error);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
        form->addRow(buttons);
        // The checks parse into these copies, so a rejected entry or a cancelled dialog leaves the
        // caller's target and ramp as they were.
        double t = target, r = ramp;
        // OK takes only values within the fields' limits: a value beyond them keeps the dialog
        // open with the limits, instead of closing it without switching the heater on.
        const auto valid = [error](QLineEdit* edit, const TFormatter<double>& f, double& value) {
            if (f.ParseText(CStr::FromQString(edit->text()), nullptr, value) && f.IsInRange(value))
                return true;
            // The limits go through the field's own formatter, so they read in the same form as
            // the value the user has to type.
            error->setText(
                UiFormat(1703, {f.FormatEditText(f.GetMinimum()).ToQString().trimmed(),
                                f.FormatEditText(f.GetMaximum()).ToQString().trimmed()}));
            error->show();
            edit->setFocus();
            edit->selectAll();
            return false;
        };
        // The target is checked first and the ramp only once the target passes, so one error shows
        // at a time and the focus goes to the field it is about. Capturing locals by reference
        // works because exec() below does not return until the dialog has closed.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &box, [&] {
            if (valid(targetEdit, DHLTempTarget::Formatter(), t) &&
                valid(rampEdit, DHeaterRate::Formatter(), r))
                box.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
        if (box.exec() != QDialog::Accepted) return false;
        target = t;
        ramp = r;
        return true;
    };
    return dialog;
}

CMCCtrlHLVHeater::CMCCtrlHLVHeater(CManualHLVSrc* source, char layoutChar)
    : CMCCtrlBitmap(2031, 1, true, kMenu, kCursor, false), m_pSource(source) {
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlHLVHeater::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlHLVHeater(m_pSource, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

// On wins over everything: a heater that is on stays green even while the schematic cannot be
// operated. An off heater is yellow when it can be operated and white when it cannot.
QColor CMCCtrlHLVHeater::GetColor() const {
    if (m_fOn) return kManualGreen;
    return IsInteractive() ? kManualIdle : QColor(255, 255, 255);
}

// Stores the unit's report. Target and temperature are kept as whole degrees, the ramp unrounded.
// Besides being drawn, the target and ramp are the starting values of the next dialog and are sent
// again by SwitchOff.
void CMCCtrlHLVHeater::Show(bool on, double target, double ramp, double temperature) {
    m_fOn = on;
    m_uTarget = ManualWhole(target);
    m_dRamp = ramp;
    m_uTemperature = ManualWhole(temperature);
}

// The command carries target and ramp even when switching off, so the last known ones go along.
// m_fOn stays set until the unit reports the heater off.
void CMCCtrlHLVHeater::SwitchOff() {
    if (m_pSource) m_pSource->SetPortTemperature(m_parameter - 1, false, m_uTarget, m_dRamp);
}

// Goes through OnCommand so that a double-click and the menu take the same path.
void CMCCtrlHLVHeater::Activate(CManualControlViewBase* view) {
    OnCommand(m_fOn ? kCmdSwitchOff : kCmdSwitchOn, view);
}

// Switching on stays enabled for a heater that is on: it is the way to give a running heater a new
// target or ramp, since a double-click would switch it off.
void CMCCtrlHLVHeater::PrepareMenu(CMCMenu& menu) {
    menu.Enable(kCmdSwitchOn, true);
    menu.Enable(kCmdSwitchOff, m_fOn);
}

void CMCCtrlHLVHeater::OnCommand(uint16_t command, CManualControlViewBase* view) {
    if (command == kCmdSwitchOn) SwitchOn(view);
    // A heater that is already off is not told again (the menu greys the command).
    if (command == kCmdSwitchOff && m_fOn) SwitchOff();
}

void CMCCtrlHLVHeater::SwitchOn(CManualControlViewBase* view) {
    // The dialog starts at the last values within the fields' limits; a ramp of almost nothing
    // starts at 10.
    const TFormatter<double>& t = DHLTempTarget::Formatter();
    const TFormatter<double>& r = DHeaterRate::Formatter();
    // The stored target may lie outside the dialog's limits, for instance 0 from a unit that
    // reports none, and OK would then refuse the dialog's own starting value.
    double target = std::clamp(static_cast<double>(m_uTarget), t.GetMinimum(), t.GetMaximum());
    // The small ramp is replaced before the clamp, which would otherwise raise it only to the
    // field's minimum: 0.1 starts at 10, while 0.2 is merely held within the limits.
    double ramp = m_dRamp < 0.15 ? 10.0 : std::clamp(m_dRamp, r.GetMinimum(), r.GetMaximum());
    if (!Dialog()(m_parameter - 1, target, ramp, view ? view->GetWnd() : nullptr)) return;
    // The target is sent in whole degrees, so an entry that comes to 349.6 goes out as 350; the
    // ramp is sent as entered.
    if (m_pSource) m_pSource->SetPortTemperature(m_parameter - 1, true, ManualWhole(target), ramp);
}

// The test uses the rounded value: a reading of 899.4 is kept as 899 and shown, while 899.5 is
// kept as 900 and shown as dashes.
CStr CMCCtrlHLVHeater::TemperatureText() const {
    if (m_uTemperature >= kNoTemperature) return CStr(u"---");
    return DHLVHeaterTemp::Formatter().FormatDisplayText(m_uTemperature);
}

CStr CMCCtrlHLVHeater::TargetText() const {
    return m_fOn ? DHLVHeaterTemp::Formatter().FormatDisplayText(m_uTarget) : CStr();
}

// One decimal place, so 12.34 shows as 12.3. snprintf cuts the text to the buffer, so a huge ramp
// cannot overrun it.
CStr CMCCtrlHLVHeater::RampText() const {
    if (!m_fOn) return CStr();
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", m_dRamp);
    return CStr::FromUtf8(text.data());
}

// The order must match the texts in Draw, which pairs names and boxes by index.
std::vector<CStr> CMCCtrlHLVHeater::LabelTexts() const {
    if (m_parameter != 1) return {};
    return {CStr::CStrFromResource(kMsgTemperatureLabel), CStr::CStrFromResource(kMsgTargetLabel),
            CStr::CStrFromResource(kMsgRampLabel)};
}

// The picture is drawn first and the texts over it. The saved state is restored at the end so that
// the font, background mode and text colour do not carry over to whatever is drawn next.
void CMCCtrlHLVHeater::Draw(CDC& dc) {
    CMCCtrlBitmap::Draw(dc);
    dc.SaveDC();
    dc.SelectFont(GetDialogFont());
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    const CStr texts[] = {TemperatureText(), TargetText(), RampText()};
    const std::vector<CStr> labels = LabelTexts();
    const int flags = DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_;
    for (size_t i = 0; i < 3; ++i) {
        // The first box starts 8 pixels above the picture's lower edge and each next one 14 lower:
        // with m_y 240 and m_cy 40 they start at 272, 286 and 300. The heaters stand 8 cells, or
        // 64 pixels, apart in the map, so boxes 53 wide leave a gap of 11 between neighbours.
        const int top = m_y + m_cy - 8 + 14 * static_cast<int>(i);
        dc.DrawText(texts[i].ToQString(), QRect(m_x - 5, top, 53, 14), flags);
        // Heater 1's names of the boxes stand on their left.
        if (i < labels.size())
            dc.DrawText(labels[i].ToQString(), QRect(m_x - 90, top, 90, 14), flags);
    }
    dc.RestoreDC();
}

// ---- servo valve

CMCCtrlServoValve941::CMCCtrlServoValve941(CManualHLVSrc* source, char layoutChar)
    : CMCCtrlStdServoValve(layoutChar, 3, 1, true), m_pSource(source) {}

CMCControl* CMCCtrlServoValve941::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlServoValve941(m_pSource, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

void CMCCtrlServoValve941::ApplyTarget(bool on, double target) {
    if (m_pSource) m_pSource->SetServo(on, target);
}

// Sends the last reported target along with the off command.
void CMCCtrlServoValve941::SwitchOff() {
    if (m_pSource) m_pSource->SetServo(false, m_target);
}

// The value itself does not matter to the user, only its sign; the regulating flag must be on with
// it, as false is what SwitchOff sends.
void CMCCtrlServoValve941::ThirdAction() {
    if (m_pSource) m_pSource->SetServo(true, -10.0);
}

void CMCCtrlServoValve941::Show(bool on, uint16_t target) {
    m_on = on ? 1 : 0;
    m_frame = on ? 2 : 0;
    m_target = target;
}

// ---- the view

CManualControlViewHLV::CManualControlViewHLV(QWidget* parent, CManualHLVSrc& source,
                                             CInstConfigBase& config)
    : CManualControlViewGraph(parent, 0, 0, kColumns * 8, kRows * 8),
      CInstConfigNotify(&config),
      m_fAlwaysShowGauge(AlwaysShowGauge()) {
    using BT = CMCCtrlBorderText;
    // These five prototypes are members because Valve, Heater, Servo and Text search from them for
    // as long as the view lives.
    m_pValve = std::make_unique<CMCCtrlValve941>(&source, 'M');
    m_pHeater = std::make_unique<CMCCtrlHLVHeater>(&source, 'F');
    m_pServo = std::make_unique<CMCCtrlServoValve941>(&source, 'J');
    m_pTextB = std::make_unique<BT>(112, 24, 0, 2, 1, BT::kRight, 'B', BT::kSingleLine);
    m_pTextO = std::make_unique<BT>(96, 24, 0, 0, 0, BT::kCentre, 'O', BT::kSingleLine);
    struct SPicture {
        char c;
        uint16_t image;
    };
    const SPicture pictures[] = {{'|', 1030}, {'/', 1031}, {'~', 1032}, {'`', 1033},
                                 {'=', 1034}, {'c', 1037}, {'_', 1035}, {'t', 1036},
                                 {'k', 1020}, {'e', 1021}, {'y', 1050}, {'r', 1023},
                                 {'.', 1054}, {'*', 1055}, {'[', 1056}, {'!', 1052}};
    // Pipes and pictures live only while the map is read; their instances stay.
    std::vector<std::unique_ptr<CMCCtrlBitmap>> pipes;
    std::vector<CMCControl*> protos;
    for (const SPicture& s : pictures) {
        // The prototypes are held by pointer, so the addresses put in protos stay good when the
        // vector grows.
        pipes.emplace_back(CreatePictureProto(s.image, s.c));
        protos.push_back(pipes.back().get());
    }
    // The list type is spelled out because the five pointers have different types and none could
    // be deduced.
    for (CMCControl* c : std::initializer_list<CMCControl*>{
             m_pValve.get(), m_pTextB.get(), m_pHeater.get(), m_pTextO.get(), m_pServo.get()})
        protos.push_back(c);
    BuildFromLayout(kHLVMap, protos);
    // protos still holds the addresses of the pictures destroyed here, so it must not be used
    // after this line.
    pipes.clear();
    // The captions can be set only now, since Text finds instances that the layout has placed.
    if (CMCCtrlBorderText* left = Text('O', 1))
        left->SetText(CStr::CStrFromResource(kMsgCaptionLeft));
    if (CMCCtrlBorderText* right = Text('O', 2))
        right->SetText(CStr::CStrFromResource(kMsgCaptionRight));
    // The notification tells only of changes, so the state at opening is read here.
    ApplyManualControl(config.GetManualControl());
    // Attached last, so that a report finds the controls already in place.
    CManualHLVSnk::Attach(&source);
}

CManualControlViewHLV::~CManualControlViewHLV() {
    // Detached in the destructor's body, before the members are destroyed, so that no report
    // reaches a control that is gone.
    CManualHLVSnk::Detach();
}

// Takes the map's number, from 1. A search that ends at the prototype itself counts as not found,
// because the prototype is not on the schematic; a null result passes through the cast as null.
// Heater, Servo and Text follow the same rule, and callers must check for null.
CMCCtrlValve941* CManualControlViewHLV::Valve(int number) const {
    CMCControl* c = m_pValve->FindInstance(static_cast<uint16_t>(number));
    return c == m_pValve.get() ? nullptr : dynamic_cast<CMCCtrlValve941*>(c);
}

CMCCtrlHLVHeater* CManualControlViewHLV::Heater(int number) const {
    CMCControl* c = m_pHeater->FindInstance(static_cast<uint16_t>(number));
    return c == m_pHeater.get() ? nullptr : dynamic_cast<CMCCtrlHLVHeater*>(c);
}

CMCCtrlServoValve941* CManualControlViewHLV::Servo() const {
    CMCControl* c = m_pServo->FindInstance(1);
    return c == m_pServo.get() ? nullptr : dynamic_cast<CMCCtrlServoValve941*>(c);
}

CMCCtrlBorderText* CManualControlViewHLV::Text(char code, int number) const {
    CMCCtrlBorderText* proto = code == 'B' ? m_pTextB.get() : m_pTextO.get();
    CMCControl* c = proto->FindInstance(static_cast<uint16_t>(number));
    return c == proto ? nullptr : dynamic_cast<CMCCtrlBorderText*>(c);
}

bool CManualControlViewHLV::AlwaysShowGauge() {
    IInstrumentHost* host = GetInstrumentHost();
    return host && host->IsOptionKeySet(kOptionAlwaysShowGauge);
}

// Repaints at once because the colour of an off heater depends on whether it can be operated.
void CManualControlViewHLV::ApplyManualControl(bool manual) {
    SetActive(manual);
    SetInteractive(manual);
    if (QWidget* w = GetWnd()) w->setEnabled(manual);
    PaintNow();
}

void CManualControlViewHLV::OnManualControlChanged(bool manual) {
    ApplyManualControl(manual);
}

// The readouts hold finished text, so new units show only after the values have been formatted
// again.
void CManualControlViewHLV::OnUnitsChanged() {
    CManualHLVSnk::Refresh();
}

void CManualControlViewHLV::OnUnitChanged(CUnitsType, int16_t) {
    CManualHLVSnk::Refresh();
}

void CManualControlViewHLV::OnAlwaysShowGaugeChanged(bool on) {
    m_fAlwaysShowGauge = on;
    ShowGauge(false);
    UpdateInvalidControls();
}

// Without checkTransducer only the gauge's own limit decides.
void CManualControlViewHLV::ShowGauge(bool checkTransducer) {
    CMCCtrlBorderText* b1 = Text('B', 1);
    if (!b1) return;
    // The gauge means something only near vacuum: shown while the transducer reads almost
    // nothing, unless the user always wants it.
    const bool nearVacuum =
        m_fGauge < kGaugeLimit && (!checkTransducer || m_fTransducer < kGaugeTransducer);
    // A reading that is not finite leaves the box blank even with the option on. Otherwise, with
    // the transducer checked, gauge 20 and transducer 1.5 show the reading; transducer 5 blanks it
    // unless the option is on.
    const bool show = std::isfinite(m_fGauge) && (m_fAlwaysShowGauge || nearVacuum);
    const CStr text = show ? DPressure4::Formatter().FormatDisplayText(m_fGauge) : CStr();
    if (b1->SetText(text)) InvalidateControl(b1);
}

// Both readings are stored first, since ShowGauge reads them here and again when the option
// changes without a new report.
void CManualControlViewHLV::OnVacuumGauge(float gauge, float transducer) {
    m_fGauge = gauge;
    m_fTransducer = transducer;
    ShowGauge(true);
}

void CManualControlViewHLV::OnPressure(float transducer) {
    CMCCtrlBorderText* b2 = Text('B', 2);
    if (!b2) return;
    if (b2->SetText(DMC1000Torr::Formatter().FormatDisplayText(transducer))) InvalidateControl(b2);
}

// Rounding turns a negative target into 0, so the target of -10 sent for fully open would be kept
// as 0 if reported back.
void CManualControlViewHLV::OnServo(const SHLVServoState& servo) {
    if (CMCCtrlServoValve941* j = Servo()) {
        j->Show(servo.regulating != 0, ManualWhole(servo.target));
        InvalidateControl(j);
    }
}

// The unit's valve 0 is M1 on the map; a number without a control is ignored.
void CManualControlViewHLV::OnValve(int valve, bool open) {
    if (CMCCtrlValve941* v = Valve(valve + 1)) {
        v->Show(open);
        InvalidateControl(v);
    }
}

void CManualControlViewHLV::OnHeater(int port, bool on, double target, double ramp,
                                     double temperature) {
    if (CMCCtrlHLVHeater* h = Heater(port + 1)) {
        h->Show(on, target, ramp, temperature);
        InvalidateControl(h);
    }
}

// The handlers above only mark controls as invalid; the marked ones are repainted together here,
// once for a whole report.
void CManualControlViewHLV::OnUpdateEnd() {
    UpdateInvalidControls();
}

void CManualControlViewHLV::OnFullStatus(const SHLVFullStatus&) {
    // The option is the program's: a change shows with the unit's next report.
    const bool always = AlwaysShowGauge();
    // Acts only on a difference, so an ordinary report does not format the gauge again.
    if (always != m_fAlwaysShowGauge) OnAlwaysShowGaugeChanged(always);
}
