/*
 * Describes, copies, streams and edits the saved range setting of one graph axis. The value
 * constructor registers a reflected description once; it lists the flag, both limits and the scale
 * kind as text leaves. SetDefaults, ReadData and WriteData work on the same four fields, and the
 * reader and writer must agree on their order. The sub-editor binds form fields directly to the
 * record's members, so the record must outlive it; its destructor clears the record's pointer to
 * it.
 */
#include "desktop/viewer/graph_axis_options.h"

#include <QString>
#include <memory>
#include <string>

#include "desktop/records/meta.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Texts of the description (language resource ids).
constexpr unsigned kAxisAutomaticName = 3573;
constexpr unsigned kAxisMinimumName = 3574;
constexpr unsigned kAxisMaximumName = 3575;
constexpr unsigned kAxisScaleName = 3571;
constexpr unsigned kAxisLinearText = 3594;
constexpr unsigned kAxisLogText = 3593;
constexpr unsigned kAxisOtherScaleText = 3433;

// The leaf holds both forms of a member: the raw value as text and the text shown to the user.
void AxisLeaf(NMeta::STypeValue& node, const CStr& value, const CStr& display,
              const NMeta::TextGetter& name) {
    node.m_first.push_back(std::make_unique<NMeta::STypeValue>(value, display, name));
}

NMeta::DescribeFn AxisFlag() {
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const int16_t v = *static_cast<const int16_t*>(d.object);
        AxisLeaf(node, CStr::FromUtf8(std::to_string(v)), NMeta::BoolText(v != 0)(), d.getter);
        return node;
    };
}

NMeta::DescribeFn AxisLimit() {
    // The description passes members as untyped pointers, so this cast is right only for a
    // TFormattedNumeric<double> member.
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const auto& v = *static_cast<const TFormattedNumeric<double>*>(d.object);
        // Seventeen significant digits are enough to read any double back unchanged; the display
        // text uses the value's own format.
        AxisLeaf(node, CStr::FromQString(QString::number(v.GetValue(), 'g', 17)), v.FormatDisplay(),
                 d.getter);
        return node;
    };
}

NMeta::DescribeFn AxisScale() {
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const int16_t v = *static_cast<const int16_t*>(d.object);
        // A value other than 0 or 1 gets the neutral text, while the leaf's raw value still shows
        // the number.
        const unsigned text = v == 0   ? kAxisLinearText
                              : v == 1 ? kAxisLogText
                                       : kAxisOtherScaleText;
        AxisLeaf(node, CStr::FromUtf8(std::to_string(v)), CStr::CStrFromResource(text), d.getter);
        return node;
    };
}

// Pairs a member with its describer. The compiler does not check the pair: AxisFlag and AxisScale
// need an int16_t member, AxisLimit a formatted double.
template <typename M>
NMeta::SMemberInfo AxisMember(NMeta::DescribeFn describe, unsigned nameId,
                              M CGraphAxisOptions::*member) {
    return NMeta::SMemberInfo{std::move(describe), NMeta::TextFromId(nameId),
                              [member](const void* o) -> const void* {
                                  return &(static_cast<const CGraphAxisOptions*>(o)->*member);
                              }};
}

}  // namespace

void CGraphAxisOptions::RegisterDescription() {
    // A function-local static is initialised once, so later constructions cost only a check.
    static const bool registered = [] {
        using R = CGraphAxisOptions;
        return NMeta::RegisterType(
            typeid(R),
            NMeta::MakeRecordDesc({AxisMember(AxisFlag(), kAxisAutomaticName, &R::Automatic),
                                   AxisMember(AxisLimit(), kAxisMinimumName, &R::Minimum),
                                   AxisMember(AxisLimit(), kAxisMaximumName, &R::Maximum),
                                   AxisMember(AxisScale(), kAxisScaleName, &R::ScaleKind)}));
    }();
    (void)registered;
}

CGraphAxisOptions::CGraphAxisOptions(const TFormattedNumeric<double>& value)
    : Minimum(value), Maximum(value) {
    RegisterDescription();
}

// The sub-editor pointer is left out and starts null, since an editor is bound to the fields of
// the record it was made for.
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

// Back to automatic and linear, with the limits at the ends of the range their own formatters
// allow.
void CGraphAxisOptions::SetDefaults() {
    Automatic = 1;
    Minimum.SetValue(Minimum.Formatter().GetMinimum());
    Maximum.SetValue(Maximum.Formatter().GetMaximum());
    ScaleKind = 0;
}

// The version byte must be set before this runs: data below version 2 ends after the maximum, and
// the scale becomes linear. After a failed read the limits not yet reached keep their old values,
// and the result is 0.
uint16_t CGraphAxisOptions::ReadData(CInStream& in) {
    Automatic = in.GetI16();
    if (in.Ok()) Minimum.SetValue(in.GetF64());
    if (in.Ok()) Maximum.SetValue(in.GetF64());
    ScaleKind = GetVersionByte() >= 2 ? in.GetI16() : int16_t{0};
    return in.Ok() ? 1 : 0;
}

// Writes 2 + 8 + 8 + 2 bytes in the order ReadData takes them. The scale kind is written
// unconditionally, so the data needs a version byte of at least 2 to read back whole.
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
    // A second call replaces the remembered editor. ForgetSubEditor compares pointers, so deleting
    // the earlier one does not clear the newer.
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
    // An id of 0 stands for a control the form lacks. With firstId 100 the label is looked up at
    // 101 and the units at 104, around the limits at 102 and 103.
    const unsigned label =
        form && FindControl(form, static_cast<int>(firstId + 1)) ? firstId + 1 : 0;
    const unsigned units =
        form && FindControl(form, static_cast<int>(firstId + 4)) ? firstId + 4 : 0;
    auto* minField = new CMMNumericEditField<double>(firstId + 2, &options.Minimum, label, 0);
    AddField(minField);
    // The limits can be edited only while the automatic box is unchecked.
    automatic->EnableWhenUnchecked(minField);
    auto* maxField = new CMMNumericEditField<double>(firstId + 3, &options.Maximum, 0, units);
    AddField(maxField);
    automatic->EnableWhenUnchecked(maxField);
    if (linked) {
        // These pointers stay null for unlinked limits, which is what LimitsLinked tests.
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
