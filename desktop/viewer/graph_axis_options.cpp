#include "desktop/viewer/graph_axis_options.h"

#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

CGraphAxisOptions::CGraphAxisOptions(const TFormattedNumeric<double>& value)
    : Minimum(value), Maximum(value) {}

CGraphAxisOptions::CGraphAxisOptions(const CGraphAxisOptions& other)
    : CDataContainer(other),
      Automatic(other.Automatic),
      Minimum(other.Minimum),
      Maximum(other.Maximum),
      ScaleKind(other.ScaleKind) {}

CGraphAxisOptions& CGraphAxisOptions::operator=(const CGraphAxisOptions& other) {
    // The sub-editor, version byte and snapshots stay this record's own.
    if (this == &other) return *this;
    Minimum = other.Minimum;
    Maximum = other.Maximum;
    Automatic = other.Automatic;
    ScaleKind = other.ScaleKind;
    return *this;
}

void CGraphAxisOptions::SetDefaults() {
    Automatic = 1;
    Minimum.SetValue(Minimum.Formatter().GetMinimum());
    Maximum.SetValue(Maximum.Formatter().GetMaximum());
    ScaleKind = 0;
}

uint16_t CGraphAxisOptions::ReadData(CInStream& in) {
    Automatic = in.GetI16();
    if (in.Ok()) Minimum.SetValue(in.GetF64());
    if (in.Ok()) Maximum.SetValue(in.GetF64());
    ScaleKind = GetVersionByte() >= 2 ? in.GetI16() : int16_t{0};
    return in.Ok() ? 1 : 0;
}

uint16_t CGraphAxisOptions::WriteData(COutStream& out) const {
    out.PutI16(Automatic);
    out.PutF64(Minimum.GetValue());
    out.PutF64(Maximum.GetValue());
    out.PutI16(ScaleKind);
    return 1;
}

CGraphAxisSubEditor* CGraphAxisOptions::CreateSubEditor(CMMBaseView* view, unsigned firstId,
                                                        bool scaleChoice) {
    // The view owns its sub-editors; the record only remembers the last one.
    m_subEditor = new CGraphAxisSubEditor(view, *this, firstId, scaleChoice);
    return m_subEditor;
}

CGraphAxisSubEditor::CGraphAxisSubEditor(CMMBaseView* view, CGraphAxisOptions& options,
                                         unsigned firstId, bool scaleChoice)
    : CSubEditor(view), m_options(options) {
    auto* automatic = new CMMCheckField(firstId, &options.Automatic);
    AddField(automatic);
    const bool linked =
        options.Minimum.Formatter().GetDisplayFormat().notation != SNumberFormat::kScientific;
    const QWidget* form = view ? view->GetWnd() : nullptr;
    const unsigned label =
        form && FindControl(form, static_cast<int>(firstId + 1)) ? firstId + 1 : 0;
    const unsigned units =
        form && FindControl(form, static_cast<int>(firstId + 4)) ? firstId + 4 : 0;
    auto* minField = new CMMNumericEditField<double>(firstId + 2, &options.Minimum, label, 0);
    AddField(minField);
    automatic->EnableWhenUnchecked(minField);
    auto* maxField = new CMMNumericEditField<double>(firstId + 3, &options.Maximum, 0, units);
    AddField(maxField);
    automatic->EnableWhenUnchecked(maxField);
    if (linked) {
        m_minField = minField;
        m_maxField = maxField;
        new CMMMinMaxSubEditor(view, minField, maxField, 0);
    }
    if (scaleChoice) AddField(new CMMRadioField(firstId + 5, firstId + 6, &options.ScaleKind));
}

CGraphAxisSubEditor::~CGraphAxisSubEditor() {
    // The view deletes its sub-editors; the record must not keep pointing at this one.
    m_options.ForgetSubEditor(this);
}
