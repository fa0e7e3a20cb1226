/*
 * Shows a calibration or the pressure zero as a wizard window, with CCalFrame handling the caption
 * and CCalPage the controls for the machine's current state. Sync() carries data from the machine
 * to the page: it rebuilds the controls when the state has changed and then refreshes the texts.
 * Changed() goes the other way, storing the fields in the machine and then syncing the wizard
 * handler. Both directions find the kind of machine by dynamic_cast and the controls by id,
 * because a rebuild destroys the earlier widgets. OpenCalibration() is the way in from the menu
 * commands.
 */
#include "desktop/control/frames/cal_frame.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "desktop/control/analysis_state.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

QString Num(double v, int decimals = 3) {
    return QString::number(v, 'f', decimals);
}

CUnitsTypeList OneUnit(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// The value classes of the monitors: a port differential pressure of the zero calibration
// (-9 to 9 mmHg, one decimal), a quantity adsorbed (three decimals) and a percentage of nominal.
const TFormatter<double>& PortDifferentialFormat() {
    // Created at first use and deliberately never deleted, so no destruction order at program exit
    // can affect it. The two formats below work the same way.
    static const auto* f = new TFormatter<double>(
        -9.0, 9.0, 0.0, FixedFormat(3, 1), FixedFormat(0, 1), OneUnit(GasPressure_T::Instance()));
    return *f;
}
const TFormatter<double>& QuantityFormat() {
    static const auto* f =
        new TFormatter<double>(0.0, 1000.0, 0.0, FixedFormat(8, 3), FixedFormat(0, 3),
                               OneUnit(GasAmountAdsorbedAbs_T::Instance()));
    return *f;
}
const TFormatter<double>& PercentFormat() {
    // No unit list is given here, so PercentOfNominal() appends its own text.
    static const auto* f =
        new TFormatter<double>(0.0, 200.0, 0.0, FixedFormat(6, 2), FixedFormat(0, 2));
    return *f;
}

// A reading as its value class writes it, with the unit it is shown in (never clamped).
QString WithUnits(const TFormatter<double>& f, double value) {
    return f.FormatEditText(value).ToQString() + QStringLiteral(" ") + f.GetUnitsText().ToQString();
}

// A quantity-adsorbed scale as a percentage of the nominal 32.5.
QString PercentOfNominal(double scale) {
    // A scale of 33.15 gives 33.15 * 100 / 32.5 = 102 percent.
    return PercentFormat()
               .FormatEditText(scale * 100.0 / NCalValues::kNominalQuantityScale)
               .ToQString() +
           QStringLiteral("% of Nominal");
}

QString PressureZeroResult(const CPressZeroWizard& zero) {
    return QStringLiteral("%1 %2").arg(PoName().ToQString(),
                                       QString::fromStdString(CalPressureText(zero.MeasuredPo())));
}

}  // namespace

CStr PressureZeroCaption(const CInstConfigBase* config, bool minimized) {
    // A minimized window is told apart by unit number and Po name, a normal one by Po name and
    // configuration name. Without a configuration these fall back to 0 and an empty name.
    if (minimized)
        return FormatMessageId(
            kPressureZeroMinimizedCaption,
            {CStr::FromUtf8(std::to_string(config ? config->GetUnitNumber() : 0)), PoName()});
    return FormatMessageId(kPressureZeroCaption,
                           {PoName(), CStr::FromUtf8(config ? config->GetName() : std::string())});
}

// ---- the page

CCalPage::CCalPage(CCalWizardHandler& wizard, QWidget* parent)
    : CWizardPage(parent), m_rWizard(wizard) {
    auto* layout = new QVBoxLayout(this);
    m_pFields = new QWidget(this);
    // The layout installs itself on the widget it is given. The casts of m_pFields->layout() to
    // QFormLayout in this class rely on that.
    new QFormLayout(m_pFields);
    layout->addWidget(m_pFields);
    // The monitor label sits outside m_pFields, so Clear() leaves it in place from one state to
    // the next.
    m_pMonitor = new QLabel(this);
    m_pMonitor->setWordWrap(true);
    SetControlId(m_pMonitor, kMonitor);
    layout->addWidget(m_pMonitor);
    layout->addStretch(1);
    Sync();
}

// removeRow() deletes the widgets of the row as well, so no pointer to a field may be kept across
// a rebuild; the page looks its fields up by id instead.
void CCalPage::Clear() {
    auto* form = static_cast<QFormLayout*>(m_pFields->layout());
    while (form->rowCount() > 0) form->removeRow(0);
}

QCheckBox* CCalPage::AddCheck(int id, const QString& text, bool on) {
    auto* box = new QCheckBox(text, m_pFields);
    SetControlId(box, id);
    // Set before the signal is connected, so the initial value does not count as a change by the
    // user.
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    static_cast<QFormLayout*>(m_pFields->layout())->addRow(box);
    return box;
}

QLineEdit* CCalPage::AddEdit(int id, const QString& label, const QString& text) {
    auto* edit = new QLineEdit(text, m_pFields);
    SetControlId(edit, id);
    // textEdited is emitted for typing but not for setText(), so a reference pressure written by
    // ShowValues() does not come back through Changed().
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] { Changed(); });
    static_cast<QFormLayout*>(m_pFields->layout())->addRow(label, edit);
    return edit;
}

QLabel* CCalPage::AddText(int id, const QString& text) {
    auto* label = new QLabel(text, m_pFields);
    SetControlId(label, id);
    static_cast<QFormLayout*>(m_pFields->layout())->addRow(label);
    return label;
}

// The value label starts empty and is filled by ShowValues() through its id. Captions that are
// never looked up are given the id -1.
QLabel* CCalPage::AddValue(int captionId, const QString& caption, int id) {
    auto* label = new QLabel(caption, m_pFields);
    SetControlId(label, captionId);
    auto* value = new QLabel(m_pFields);
    SetControlId(value, id);
    static_cast<QFormLayout*>(m_pFields->layout())->addRow(label, value);
    return value;
}

void CCalPage::SetValue(int id, const QString& text) {
    // An id with no label on the page is ignored. ShowValues() depends on this when it writes Po
    // or desorption values that Rebuild() left out for this analyzer.
    if (auto* l = qobject_cast<QLabel*>(FindControl(m_pFields, id)))
        if (l->text() != text) l->setText(text);
}

void CCalPage::ShowValues() {
    CCalWizardBase& m = m_rWizard.Machine();
    using R = CCalWizardBase;
    const auto reading = [this, &m](int id, R::EReading which, const TFormatter<double>& f) {
        // A reading that has not arrived leaves its label as it is, rather than showing a made-up
        // number.
        if (m.HasReading(which)) SetValue(id, WithUnits(f, m.Reading(which)));
    };
    const TFormatter<double>& pressure = DPressure2::Formatter();
    if (auto* ext = dynamic_cast<CCalExtendedWizard*>(&m)) {
        // The reading labels exist only in the running state, so there is nothing to refresh in
        // the others.
        if (m.State() != CCalExtendedWizard::eRunning) return;
        reading(kSamplePressure, R::eSamplePressure, pressure);
        reading(kPoPressure, R::ePoPressure, pressure);
        // The balance servo works on the differential in the pressure's own value class.
        reading(
            kPortDifferential, R::ePortDifferential,
            ext->Type() == CCalExtendedWizard::eBalanceServo ? pressure : PortDifferentialFormat());
        reading(kQuantityAdsorbed, R::eQuantityAdsorbed, QuantityFormat());
    } else if (auto* scale = dynamic_cast<CCalScalePressureWizard*>(&m)) {
        if (m.State() == CCalScalePressureWizard::eRunning ||
            m.State() == CCalScalePressureWizard::eResult) {
            SetValue(kScaleSample, WithUnits(pressure, scale->LastSample()));
            SetValue(kScalePo, WithUnits(pressure, scale->LastPo()));
        } else if (m.State() == CCalScalePressureWizard::eReference &&
                   scale->ReferenceReads() != m_ulShownReads) {
            // The pressure read from the analyzer replaces what the field shows.
            m_ulShownReads = scale->ReferenceReads();
            if (auto* e = qobject_cast<QLineEdit*>(FindControl(m_pFields, kReference)))
                e->setText(QString::fromStdString(CalPressureNumber(scale->ReferencePressure())));
        }
    } else if (auto* volume = dynamic_cast<CCalVolumeWizard*>(&m)) {
        if (m.State() == CCalVolumeWizard::eRunning) {
            reading(kVolumeSample, R::eSamplePressure, pressure);
            reading(kVolumeTarget, R::eServoTarget, pressure);
            // While running, this label carries the new scale. In the result state the same id
            // carries the old one, and the new one moves to its own label.
            SetValue(kAdsorptionPercent, PercentOfNominal(volume->NewAdsorptionScale()));
            SetValue(kDesorptionPercent, PercentOfNominal(volume->NewDesorptionScale()));
        } else if (m.State() == CCalVolumeWizard::eResult) {
            SetValue(kAdsorptionPercent, PercentOfNominal(volume->OldAdsorptionScale()));
            SetValue(kNewAdsorptionPercent, PercentOfNominal(volume->NewAdsorptionScale()));
            SetValue(kDesorptionPercent, PercentOfNominal(volume->OldDesorptionScale()));
            SetValue(kNewDesorptionPercent, PercentOfNominal(volume->NewDesorptionScale()));
        }
    }
}

QRadioButton* CCalPage::AddRadio(int id, const QString& text, bool on) {
    auto* radio = new QRadioButton(text, m_pFields);
    SetControlId(radio, id);
    radio->setChecked(on);
    // Choosing one radio button unchecks the other, so both emit toggled and Changed() runs twice.
    // It reads the buttons afresh rather than flipping a value, so the second run stores the same
    // choice.
    QObject::connect(radio, &QRadioButton::toggled, this, [this] { Changed(); });
    static_cast<QFormLayout*>(m_pFields->layout())->addRow(radio);
    return radio;
}

void CCalPage::Sync() {
    CCalWizardBase& m = m_rWizard.Machine();
    // The controls are rebuilt only for a new state, so typing and focus survive the refreshes in
    // between. It has to come first, because the updates below look for the controls of the
    // current state.
    if (m.State() != m_uShownState) Rebuild();
    m_pMonitor->setText(QString::fromStdString(m.MonitorText()));
    ShowValues();
    // The Po measured while the pressure zero runs replaces the one shown at its start.
    auto* zero = dynamic_cast<CPressZeroWizard*>(&m);
    if (zero && m_uShownState == CPressZeroWizard::eRunning)
        if (auto* result = qobject_cast<QLabel*>(FindControl(m_pFields, kResult)))
            result->setText(PressureZeroResult(*zero));
}

void CCalPage::Rebuild() {
    // While this is set, Changed() returns at once, so a signal raised during the rebuild cannot
    // store a half-built set of fields in the machine.
    m_fBuilding = true;
    Clear();
    CCalWizardBase& m = m_rWizard.Machine();
    // Recorded before the fields are made. The Changed() at the end syncs the handler, and if that
    // leads back to Sync(), the state already counts as shown and no second rebuild starts.
    m_uShownState = m.State();
    if (auto* ext = dynamic_cast<CCalExtendedWizard*>(&m)) {
        if (m_uShownState == CCalExtendedWizard::eReady &&
            ext->Type() == CCalExtendedWizard::eZeroTransducer) {
            // Runs before Option() is read, so the boxes show the options as this call leaves
            // them.
            ext->CreateReadyView();
            const char* names[4] = {"Sample transducer", "Po transducer", "Balance transducer",
                                    "Quantity transducer"};
            // The ids run on from kFirstOption and Changed() maps them back the same way, so the
            // order of the names is tied to the option index: the balance transducer is option 2.
            for (int i = 0; i < 4; ++i)
                AddCheck(kFirstOption + i, QString::fromUtf8(names[i]), ext->Option(i) != 0);
        } else if (m_uShownState == CCalExtendedWizard::eRunning) {
            // The live readings the calibration works on, each beside its caption.
            for (int id : ext->MonitorControls()) {
                switch (id) {
                    case kSamplePressure:
                        AddValue(kSamplePressureCaption, QStringLiteral("Sample pressure:"), id);
                        break;
                    case kPoPressure:
                        AddValue(kPoPressureCaption, QStringLiteral("Po pressure:"), id);
                        break;
                    case kPortDifferential:
                        AddValue(kPortDifferentialCaption,
                                 QStringLiteral("Port differential pressure:"), id);
                        break;
                    case kQuantityAdsorbed:
                        AddValue(kQuantityAdsorbedCaption, QStringLiteral("Quantity adsorbed:"),
                                 id);
                        break;
                    // An id without a row here is skipped, and SetValue() then finds no label for
                    // it.
                    default:
                        break;
                }
            }
        }
    } else if (auto* scale = dynamic_cast<CCalScalePressureWizard*>(&m)) {
        if (m_uShownState == CCalScalePressureWizard::eChoice) {
            // The transducers to scale are chosen before any valve is opened for them; without
            // a Po tube only the sample transducer is scaled and there is no choice.
            if (scale->HasPoTube()) {
                AddCheck(kSampleFlag, QStringLiteral("Sample transducer"),
                         scale->SampleFlag() != 0);
                AddCheck(kPoFlag, QStringLiteral("Po transducer"), scale->PoFlag() != 0);
            }
        } else if (m_uShownState == CCalScalePressureWizard::eReference) {
            // Entered in the user's pressure unit; the wizard keeps mmHg.
            AddEdit(kReference,
                    QStringLiteral("Reference pressure (%1)")
                        .arg(QString::fromStdString(CalPressureUnit())),
                    QString::fromStdString(CalPressureNumber(scale->ReferencePressure())));
            // The field already shows the current value, so only a later reading may replace it.
            m_ulShownReads = scale->ReferenceReads();
            auto* read = new QPushButton(QStringLiteral("Read from Analyzer"), m_pFields);
            SetControlId(read, kReadReference);
            QObject::connect(read, &QPushButton::clicked, this, [this, scale] {
                // The button only sends the request. When the answer has raised ReferenceReads(),
                // ShowValues() puts the pressure into the field.
                scale->RequestPressureReference();
                m_rWizard.Sync();
            });
            static_cast<QFormLayout*>(m_pFields->layout())->addRow(read);
        } else if (m_uShownState == CCalScalePressureWizard::eRunning ||
                   m_uShownState == CCalScalePressureWizard::eResult) {
            AddValue(-1, QStringLiteral("Sample pressure:"), kScaleSample);
            // Without a Po tube this row is missing, and the Po value that ShowValues() still
            // writes is dropped.
            if (scale->HasPoTube()) AddValue(-1, QStringLiteral("Po pressure:"), kScalePo);
        }
    } else if (auto* volume = dynamic_cast<CCalVolumeWizard*>(&m)) {
        // The desorption branch exists only on an analyzer with the tall elevator.
        const bool desorption = volume->HasTallElevator();
        if (m_uShownState == CCalVolumeWizard::eInput) {
            // The controller doses the reference volume on the sample port and evacuates for
            // the evacuation time first. Each field takes digits up to its width and decimals;
            // a value outside its range is named with the range below the fields.
            const auto digits = [](QLineEdit* edit, int integers, int decimals) {
                // With 3 and 2 the pattern takes "123.45" but refuses "1234" and "1.234". It also
                // lets the field be empty, since the user must be able to clear it; Changed()
                // treats that as no number. The edit is the validator's parent and deletes it.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(
                        QStringLiteral("\\d{0,%1}(\\.\\d{0,%2})?").arg(integers).arg(decimals)),
                    edit));
            };
            digits(AddEdit(kFirstInput, QStringLiteral("Reference volume (cm3)"),
                           Num(volume->FirstInput(), 2)),
                   3, 2);
            digits(AddEdit(kSecondInput, QStringLiteral("Evacuation time (min)"),
                           Num(volume->SecondInput(), 1)),
                   3, 1);
            // Starts empty; the Changed() at the end of the rebuild fills it if a starting value
            // is out of range.
            AddText(kInputError, QString())->setWordWrap(true);
        } else if (m_uShownState == CCalVolumeWizard::eRunning) {
            AddValue(-1, QStringLiteral("Sample pressure:"), kVolumeSample);
            AddValue(-1, QStringLiteral("Servo target:"), kVolumeTarget);
            AddValue(-1, QStringLiteral("Adsorption:"), kAdsorptionPercent);
            // The running page has one row per branch, while the result page below has an old and
            // a new row for each.
            if (desorption) AddValue(-1, QStringLiteral("Desorption:"), kDesorptionPercent);
        } else if (m_uShownState == CCalVolumeWizard::eResult) {
            AddValue(-1, QStringLiteral("Adsorption, old:"), kAdsorptionPercent);
            AddValue(-1, QStringLiteral("Adsorption, new:"), kNewAdsorptionPercent);
            if (desorption) {
                AddValue(-1, QStringLiteral("Desorption, old:"), kDesorptionPercent);
                AddValue(-1, QStringLiteral("Desorption, new:"), kNewDesorptionPercent);
            }
        }
    } else if (auto* zero = dynamic_cast<CPressZeroWizard*>(&m)) {
        const QString po = PoName().ToQString();
        if (m_uShownState == CPressZeroWizard::eReady) {
            AddText(kPoName, po)->setStyleSheet(QStringLiteral("font-weight: bold"));
            // Without a Po tube there is no choice: the option stays set (the sample tube).
            if (zero->HasPoTube()) {
                AddText(kTubeChoiceLabel, QStringLiteral("Where to measure:"));
                // A set option means the sample tube, so this button shows the inverse of it.
                AddRadio(kPoTubeChoice,
                         FormatMessageId(kPressureZeroPoTubeChoice, {PoName()}).ToQString(),
                         !zero->Option());
                AddRadio(kSampleTubeChoice, QStringLiteral("In the sample tube"), zero->Option());
            }
            // The note concerns the sample tube only, so it is greyed out while the Po tube is
            // chosen.
            AddText(kSampleTubeNote,
                    QStringLiteral("The sample port must hold an empty tube, in the bath."))
                ->setEnabled(zero->Option());
        } else if (m_uShownState == CPressZeroWizard::eRunning)
            AddText(kResult, PressureZeroResult(*zero));
    }
    // Has to be cleared before the Changed() below, which would otherwise return without storing
    // the initial values.
    m_fBuilding = false;
    ShowValues();
    // The machine's defaults of the fields decide its buttons from the start.
    Changed();
}

void CCalPage::Changed() {
    // Signals raised while the fields are being made are dropped; Rebuild() calls this once itself
    // when they are complete.
    if (m_fBuilding) return;
    CCalWizardBase& m = m_rWizard.Machine();
    auto checked = [this](int id) {
        auto* b = qobject_cast<QAbstractButton*>(FindControl(m_pFields, id));
        // A control that is not on the page reads as unchecked, so callers test for its presence
        // wherever a missing one must not clear a setting.
        return b && b->isChecked();
    };
    auto number = [this](int id, bool& ok) {
        auto* e = qobject_cast<QLineEdit*>(FindControl(m_pFields, id));
        // Stays false when the field is missing. An empty or unreadable text also leaves it false,
        // so the returned 0.0 is not mistaken for an entered zero.
        ok = false;
        return e ? e->text().trimmed().toDouble(&ok) : 0.0;
    };
    if (auto* ext = dynamic_cast<CCalExtendedWizard*>(&m)) {
        if (m.State() == CCalExtendedWizard::eReady &&
            ext->Type() == CCalExtendedWizard::eZeroTransducer)
            for (int i = 0; i < 4; ++i)
                if (FindControl(m_pFields, kFirstOption + i))
                    ext->SetOption(i, checked(kFirstOption + i));
    } else if (auto* scale = dynamic_cast<CCalScalePressureWizard*>(&m)) {
        // Without a Po tube the choice page has no boxes. Storing flags then would clear both, so
        // the machine keeps its own.
        if (m.State() == CCalScalePressureWizard::eChoice && FindControl(m_pFields, kSampleFlag))
            scale->SetFlags(checked(kSampleFlag), checked(kPoFlag));
        if (m.State() == CCalScalePressureWizard::eReference) {
            bool ok = false;
            const double p = number(kReference, ok);
            // A reference that is not a number keeps the start back like one out of range.
            // The shown text is the kept value rounded in the user's unit: unless it was edited,
            // the kept value stands (760 mmHg shown as 101.33 kPa stays 760 mmHg).
            auto* edit = qobject_cast<QLineEdit*>(FindControl(m_pFields, kReference));
            const bool edited =
                !edit || edit->text().trimmed() !=
                             QString::fromStdString(CalPressureNumber(scale->ReferencePressure()));
            if (edited)
                scale->SetReferencePressure(ok ? CalPressureFromUser(p) : -1.0);
            else
                scale->SetReferencePressure(scale->ReferencePressure());
        }
    } else if (auto* volume = dynamic_cast<CCalVolumeWizard*>(&m)) {
        if (m.State() == CCalVolumeWizard::eInput) {
            bool ok1 = false, ok2 = false;
            const double a = number(kFirstInput, ok1);
            const double b = number(kSecondInput, ok2);
            // The validator admits no minus sign, so -1.0 cannot be typed and marks a field that
            // is empty or not a number.
            volume->SetInputs(ok1 ? a : -1.0, ok2 ? b : -1.0);
            // The first field out of its range is named with the range it takes.
            QString error;
            // The parse result is tested first because the value is 0.0 after a failed parse. Only
            // when this field is in range is the second one examined, so one message appears at a
            // time.
            if (!ok1 || a < CCalVolumeWizard::kFirstMin || a > CCalVolumeWizard::kFirstMax)
                error = QStringLiteral("Reference volume: ") +
                        UiFormat(1703, {Num(CCalVolumeWizard::kFirstMin, 2),
                                        Num(CCalVolumeWizard::kFirstMax, 2)});
            else if (!ok2 || b < CCalVolumeWizard::kSecondMin || b > CCalVolumeWizard::kSecondMax)
                error = QStringLiteral("Evacuation time: ") +
                        UiFormat(1703, {Num(CCalVolumeWizard::kSecondMin, 1),
                                        Num(CCalVolumeWizard::kSecondMax, 1)});
            // With both values in range the text is empty, which removes an earlier message.
            if (auto* label = qobject_cast<QLabel*>(FindControl(m_pFields, kInputError)))
                label->setText(error);
        }
    } else if (auto* zero = dynamic_cast<CPressZeroWizard*>(&m)) {
        // Without a Po tube there are no radio buttons, and reading them would give false. That
        // would switch the option away from the sample tube, so it is left alone.
        if (m.State() == CPressZeroWizard::eReady && zero->HasPoTube()) {
            zero->SetOption(checked(kSampleTubeChoice));
            if (QWidget* note = FindControl(m_pFields, kSampleTubeNote))
                note->setEnabled(zero->Option());
        }
    }
    // Comes last, so that the handler works from the values just stored.
    m_rWizard.Sync();
}

// ---- the frame

CCalFrame::CCalFrame(CCalController& controller)
    : CWizardFrameBase(controller, controller.Wizard()), m_rCal(controller) {
    SetDefaultClientSize(72, 22);
    // ShowCaption() does nothing without a window, so the frame is built before the caption is
    // set.
    Build();
    ShowCaption();
}

bool CCalFrame::IsPressureZero() const {
    // Decided by the type of the machine; false when the controller has no wizard.
    return m_rCal.Wizard() && dynamic_cast<CPressZeroWizard*>(&m_rCal.Wizard()->Machine());
}

void CCalFrame::ShowCaption() {
    if (!Window()) return;
    // Only the pressure zero has a separate caption for the minimized window; the others take the
    // controller's caption in either case.
    const CStr caption = IsPressureZero() ? PressureZeroCaption(m_rCal.Config(), IsMinimized())
                                          : m_rCal.GetCaption(false);
    Window()->setWindowTitle(caption.ToQString());
}

void CCalFrame::OnUnitChanged(CUnitsType type, int16_t code) {
    (void)code;
    // The Po name is chosen as the pressure symbol and followed by the Po type.
    if (!IsPressureZero() ||
        !(type.IsSameType(GasPo_T::Instance()) || type.IsSameType(GasPressureSym_T::Instance())))
        return;
    // The Po name appears in the caption and in the page's texts, so both are renewed. Other unit
    // changes, and other calibrations, have already returned above.
    ShowCaption();
    if (CCalPage* page = Page()) page->RefreshTexts();
}

QWidget* CCalFrame::CreateHeader(QWidget* parent) {
    (void)parent;
    // These windows have no header above the page.
    return nullptr;
}

CWizardPage* CCalFrame::CreateStatePage(QWidget* parent) {
    return new CCalPage(*m_rCal.Wizard(), parent);
}

CCalPage* CCalFrame::Page() const {
    // Null while there is no view or its content is not a calibration page, so the callers test
    // the result.
    return View() ? dynamic_cast<CCalPage*>(View()->Content()) : nullptr;
}

void CCalFrame::OnWizardChanged() {
    // A change in the machine reaches the page here; Sync() decides whether a refresh is enough or
    // the controls must be rebuilt.
    if (CCalPage* page = Page()) page->Sync();
}

bool OpenCalibration(CCalController& controller) {
    // The factory is installed at the first opening and kept by the controller for later ones. It
    // captures the controller by reference, which holds because the controller itself stores it.
    if (!controller.HasFrames()) {
        controller.SetFrames([&controller] {
            return std::unique_ptr<CInstrumentSystemFrame>(new CCalFrame(controller));
        });
    }
    controller.OnMenuCommand();
    // Success is judged by whether a frame exists after the command, so a window that was already
    // open counts as opened too.
    return controller.GetFrame() != nullptr;
}
