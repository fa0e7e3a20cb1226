#include "desktop/conditions/pressure_opt_editor.h"

#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

void RegisterPressureOptTemplate() {
    RegisterDialogTemplate(
        {kPressureOptTemplate,
         0,
         "Pressure options",
         {{kCtlSecondDoseSwitch, ECtlKind::Check, 0, "Low-pressure dose", 0, 0},
          {kCtlSecondDose, ECtlKind::Edit, 0, "", 0, 1},
          {kCtlMaxIncSwitch, ECtlKind::Check, 0, "Maximum volume increment", 1, 0},
          {kCtlMaxInc, ECtlKind::Edit, 0, "", 1, 1},
          {kCtlAbsTolerance, ECtlKind::Edit, 0, "", 2, 1},
          {kCtlRelTolerance, ECtlKind::Edit, 0, "", 3, 1},
          {kCtlFirstDoseSwitch, ECtlKind::Check, 0, "First low-pressure dose", 4, 0},
          {kCtlFirstDose, ECtlKind::Edit, 0, "", 4, 1}}});
}

CGasAdsPressureOptEditor::CGasAdsPressureOptEditor(CContainer* container,
                                                   CGasAdsPressureOpt& record, Hub* hub,
                                                   const QString& filePath, bool option7178)
    : CMMIEditor(kPressureOptTemplate, container, &record, hub, filePath), m_opt(record) {
    PushSnapshot();
    const unsigned short mask = option7178 ? 5 : 7;

    m_second = new CMMCheckField(kCtlSecondDoseSwitch, &m_opt.SecondLowDoseSwitch);
    AddField(m_second);
    RegisterLockField(m_second, mask);
    auto* secondDose = new CMMNumericEditField<double>(kCtlSecondDose, &m_opt.SecondLowDose, 0, 0,
                                                       FixedFormat(7, 4), 0.01, 50);
    AddField(secondDose);
    RegisterLockField(secondDose, mask);
    m_second->EnableWhenChecked(secondDose);

    auto* incSwitch = new CMMCheckField(kCtlMaxIncSwitch, &m_opt.MaxVolumeIncrementSwitch);
    AddField(incSwitch);
    RegisterLockField(incSwitch, mask);
    auto* inc = new CMMNumericEditField<double>(kCtlMaxInc, &m_opt.MaxVolumeIncrement, 0, 0,
                                                FixedFormat(9, 5), 0.001, 999);
    AddField(inc);
    RegisterLockField(inc, mask);
    incSwitch->EnableWhenChecked(inc);

    auto* absTol = new CMMNumericEditField<double>(kCtlAbsTolerance, &m_opt.AbsoluteTolerance, 0, 0,
                                                   FixedFormat(8, 3), 0, 760);
    AddField(absTol);
    RegisterLockField(absTol, mask);
    auto* relTol = new CMMNumericEditField<double>(kCtlRelTolerance, &m_opt.RelativeTolerance, 0, 0,
                                                   FixedFormat(5, 1), 0, 100);
    AddField(relTol);
    RegisterLockField(relTol, mask);

    m_first = new CMMCheckField(kCtlFirstDoseSwitch, &m_opt.FirstLowDoseSwitch);
    AddField(m_first);
    auto* firstDose = new CMMNumericEditField<double>(kCtlFirstDose, &m_opt.FirstLowDose, 0, 0,
                                                      FixedFormat(7, 4), 0.01, 50);
    AddField(firstDose);
    RegisterLockField(firstDose, mask);
    m_first->EnableWhenChecked(firstDose);

    m_second->Subscribe(kEvClicked, this, &CGasAdsPressureOptEditor::OnSecondDoseClicked);
    m_first->Subscribe(kEvClicked, this, &CGasAdsPressureOptEditor::OnFirstDoseClicked);
    FinishConstruction();
}

int CGasAdsPressureOptEditor::OnSecondDoseClicked(zEvent*) {
    if (m_opt.SecondLowDoseSwitch && m_opt.FirstLowDoseSwitch) {
        m_opt.FirstLowDoseSwitch = 0;
        RefreshFields();
    }
    return 0;
}

int CGasAdsPressureOptEditor::OnFirstDoseClicked(zEvent*) {
    if (m_opt.SecondLowDoseSwitch && m_opt.FirstLowDoseSwitch) {
        m_opt.SecondLowDoseSwitch = 0;
        RefreshFields();
    }
    return 0;
}
