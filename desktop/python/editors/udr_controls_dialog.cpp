/*
 * Builds entry fields from the controls a report's script declared and writes changes straight
 * into those controls, where the next run finds them. EditUDRControls is the way in: it warns when
 * the slot has no controls, otherwise it shows CUDRControlsDialog, which lays out a
 * CUDRControlsForm for each set that no button opens. A form reaches the other sets through a
 * callback of the dialog, which can test for a set or open it in a nested dialog. As edits land at
 * once, OK has nothing to copy, and Cancel relies on snapshots taken before the fields are built.
 */
#include "desktop/python/editors/udr_controls_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "desktop/core/log.h"
#include "desktop/python/editors/udr_dft_model.h"
#include "desktop/python/udr_type.h"

namespace {
// The report's script has declared no settings (yet).
constexpr unsigned kMsgUDRNoSettings = 39030;
}  // namespace

// The form keeps a reference to the set, and its signal handlers keep references to single
// controls, so the set has to outlive the form and its controls must stay in place while the
// widgets can still signal.
CUDRControlsForm::CUDRControlsForm(CUDRControlSet& set, QFormLayout& layout, QWidget* parent,
                                   SubDialogOpener subDialog)
    : m_set(set), m_subDialog(std::move(subDialog)) {
    for (CUDRControl* control : m_set.OrderedControls()) AddField(*control, layout, parent);
}

CUDRControlsForm::~CUDRControlsForm() = default;

// Gives the first field with this identifier, so of two controls that share one only the earlier
// can be reached; null when there is none.
QWidget* CUDRControlsForm::FieldOf(const CStr& identifier) const {
    for (const auto& [id, field] : m_fields)
        if (id == identifier) return field;
    return nullptr;
}

// Makes the widget for one control, shows the current value, and only then connects the handler
// that writes changes back. In that order, filling the widget cannot alter the control. The
// widgets belong to their Qt parent; the form just remembers the pointers.
void CUDRControlsForm::AddField(CUDRControl& c, QFormLayout& layout, QWidget* parent) {
    QWidget* field = nullptr;
    const QString id = c.identifier.ToQString();
    switch (c.kind) {
        case kUDRText: {
            auto* edit = new QLineEdit(c.value.ToQString(), parent);
            // A longer declared value is cut in the field, but the control keeps it whole until
            // the user edits, because the handler is connected afterwards.
            edit->setMaxLength(200);
            QObject::connect(edit, &QLineEdit::textChanged,
                             [&c](const QString& t) { c.value = CStr::FromQString(t); });
            layout.addRow(id, edit);
            field = edit;
            break;
        }
        case kUDRStatic: {
            auto* label = new QLabel(c.value.ToQString(), parent);
            layout.addRow(label);
            field = label;
            break;
        }
        case kUDRCheckBox: {
            auto* box = new QCheckBox(id, parent);
            box->setChecked(c.checked);
            QObject::connect(box, &QCheckBox::toggled, [&c](bool on) { c.checked = on; });
            layout.addRow(box);
            field = box;
            break;
        }
        case kUDRNumeric: {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setDecimals(3);
            // Bounds declared the wrong way round are swapped: a minimum of 10 and a maximum of 0
            // give the range 0 to 10. Qt would otherwise allow the minimum alone.
            spin->setRange(std::min(c.minimum, c.maximum), std::max(c.minimum, c.maximum));
            // The box rounds to three decimals and clamps to the range. The control is not touched
            // by this: 1.23456 shows as 1.235 but stays 1.23456 until the user changes it.
            spin->setValue(c.number);
            QObject::connect(spin, &QDoubleSpinBox::valueChanged, [&c](double v) { c.number = v; });
            layout.addRow(c.label.ToQString(), spin);
            field = spin;
            break;
        }
        case kUDRListBox: {
            auto* list = new QListWidget(parent);
            // Rows are added in the order of the items, so a row's index is also the index of its
            // item; the handler below depends on that.
            for (const auto& item : c.items) {
                auto* row = new QListWidgetItem(item.text.ToQString(), list);
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
            }
            QObject::connect(list, &QListWidget::itemChanged, [&c, list](QListWidgetItem* row) {
                const int i = list->row(row);
                // row() gives -1 for an entry that is not in the list, so the index is checked
                // before use.
                if (i >= 0 && static_cast<size_t>(i) < c.items.size())
                    c.items[static_cast<size_t>(i)].checked = row->checkState() == Qt::Checked;
            });
            layout.addRow(c.label.ToQString(), list);
            field = list;
            break;
        }
        case kUDRFileSelect:
        case kUDRSample: {
            auto* button = new QPushButton(c.label.ToQString(), parent);
            auto* description = new QLabel(
                (c.kind == kUDRFileSelect ? c.GetDescription() : c.description).ToQString(),
                parent);
            // Both kinds share the button and file dialog; this flag picks the file filter and
            // which member of the control receives the path.
            const bool picture = c.kind == kUDRFileSelect;
            QObject::connect(button, &QPushButton::clicked, [&c, description, button, picture] {
                QFileDialog dialog(button);
                dialog.setOption(QFileDialog::DontUseNativeDialog);
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setNameFilter(picture ? QStringLiteral("*.EMF *.emf *.PNG *.png *.SVG *.svg")
                                             : QStringLiteral("*.SMP *.smp"));
                // A cancelled dialog leaves the control as it was.
                if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
                const CStr path = CStr::FromQString(dialog.selectedFiles().first());
                if (picture) {
                    c.value = path;
                    // A picture's description is worked out from its value, so the label is
                    // refreshed after the change; a sample's label keeps the text the script gave.
                    description->setText(c.GetDescription().ToQString());
                } else {
                    c.sampleFile = path;
                }
            });
            layout.addRow(button, description);
            field = button;
            break;
        }
        case kUDRSubDialog: {
            auto* button = new QPushButton(c.label.ToQString(), parent);
            // The button opens the controls of the set the script named for it, when the run
            // declared one; without such a set there is nothing to open.
            button->setEnabled(m_subDialog && m_subDialog(c.controls, nullptr));
            // The handler captures the form itself, so the form has to live as long as its button
            // can be clicked.
            QObject::connect(button, &QPushButton::clicked, [this, &c, button] {
                if (m_subDialog) m_subDialog(c.controls, button);
            });
            layout.addRow(button);
            field = button;
            break;
        }
        case kUDRDFTModel: {
            auto chooser = std::make_unique<CUDRDFTModel>(c, parent);
            chooser->UpdateTexts(m_set);
            auto* row = new QHBoxLayout();
            row->addWidget(chooser->TypeChoice());
            row->addWidget(chooser->GeometryChoice());
            row->addWidget(chooser->ModelChoice(), 1);
            layout.addRow(c.label.IsEmpty() ? id : c.label.ToQString(), row);
            // The model list stands for the whole row in FieldOf. It is read before the next line
            // moves the chooser away.
            field = chooser->ModelChoice();
            // The form owns the chooser, which keeps it alive along with its three combo boxes.
            m_models.push_back(std::move(chooser));
            break;
        }
        default:
            return;  // graph bars have no field
    }
    // The identifier doubles as the object name, so the widget can also be found through Qt's own
    // lookup.
    field->setObjectName(id);
    m_fields.emplace_back(c.identifier, field);
}

// A slot outside 0 to 4 gives a dialog with just the two buttons. The title is the one set for the
// report in that slot.
CUDRControlsDialog::CUDRControlsDialog(QWidget* parent, ZEveZad::CUDRType& type, int slot)
    : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    if (slot >= 0 && slot < 5) {
        auto state = type.GetGasAdsState();
        setWindowTitle(state->Configs[static_cast<size_t>(slot)]->Title.ToQString());
        const auto& sets = state->ControlSets[static_cast<size_t>(slot)];
        // A set that a sub-dialog button names is shown by that button, not on this form.
        auto named = [&sets](const CStr& setId) -> std::shared_ptr<CUDRControlSet> {
            // Finds the first set with this id that has controls. An empty id matches nothing, and
            // a set without controls counts as missing.
            for (const auto& set : sets)
                if (!setId.IsEmpty() && set->GetSetId() == setId && !set->OrderedControls().empty())
                    return set;
            return nullptr;
        };
        std::vector<CStr> opened;
        // Collects the ids of the sets that a button opens. A set whose button names that same set
        // is left out of the list; it would otherwise appear neither on the form nor behind a
        // reachable button.
        for (const auto& set : sets)
            for (const CUDRControl* c : set->OrderedControls())
                if (c->kind == kUDRSubDialog && named(c->controls) != set)
                    opened.push_back(c->controls);
        // Called without a button it only answers whether the set exists, which is how a form
        // decides to enable its button; with one it opens the set as well.
        auto opener = [this, named](const CStr& setId, QWidget* button) {
            std::shared_ptr<CUDRControlSet> set = named(setId);
            if (!set) return false;
            if (button) OpenSubDialog(*set, button);
            return true;
        };
        for (const auto& set : sets) {
            if (set->OrderedControls().empty()) continue;
            // Sets and snapshots are kept index by index. Both are stored before sets opened by a
            // button are skipped, so Cancel in the main dialog also undoes changes confirmed with
            // OK in a sub-dialog.
            m_sets.push_back(set);
            m_snapshots.push_back(*set);
            if (std::find(opened.begin(), opened.end(), set->GetSetId()) != opened.end()) continue;
            auto* group = new QGroupBox(set->GetSetId().ToQString(), this);
            auto* form = new QFormLayout(group);
            m_forms.push_back(std::make_unique<CUDRControlsForm>(*set, *form, group, opener));
            layout->addWidget(group);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Shows one set in a modal dialog of its own and returns once it is closed. The set is edited in
// place, as on the main form.
void CUDRControlsDialog::OpenSubDialog(CUDRControlSet& set, QWidget* parent) {
    // Cancel puts back every value changed in the sub-dialog.
    const CUDRControlSet snapshot = set;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("UDRSubDialog"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    {
        // Declared after the dialog, so the form goes first when the function ends. It is not
        // given this dialog's opener, so buttons in here cannot reach further sets through it.
        CUDRControlsForm fields(set, *form, &dialog);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // Makes the open fields visible to FieldOf while the dialog runs. The form is a local
        // object, so the pointer is cleared as soon as exec returns.
        m_subForm = &fields;
        const int result = dialog.exec();
        m_subForm = nullptr;
        // Closing with Esc counts as Cancel too. The snapshot dates from this opening: a box
        // ticked and confirmed earlier stays ticked when the set is opened again and cancelled.
        if (result != QDialog::Accepted) set = snapshot;
    }
}

CUDRControlsDialog::~CUDRControlsDialog() = default;

// While a sub-dialog is open its fields come first, so an identifier used in two sets gives the
// one the user is working on; otherwise the forms are searched in layout order.
QWidget* CUDRControlsDialog::FieldOf(const CStr& identifier) const {
    if (m_subForm)
        if (QWidget* w = m_subForm->FieldOf(identifier)) return w;
    for (const auto& form : m_forms)
        if (QWidget* w = form->FieldOf(identifier)) return w;
    return nullptr;
}

// Copies each snapshot back into the shared set itself, so the report type sees the old values
// again. Cancel, Esc and the window's close button all come through here.
void CUDRControlsDialog::reject() {
    for (size_t i = 0; i < m_sets.size(); ++i) *m_sets[i] = m_snapshots[i];
    QDialog::reject();
}

// Returns true when the user confirmed the dialog, and false after Cancel or when there was
// nothing to show.
bool EditUDRControls(QWidget* parent, ZEveZad::CUDRType& type, int slot) {
    // The settings are those the report's script declared on its last run: none yet (no run, or
    // a script that declares none) is said instead of an empty dialog.
    bool any = false;
    // A slot out of range is never used as an index; it ends in the same warning as a slot without
    // controls.
    if (slot >= 0 && slot < 5)
        for (const auto& set : type.GetGasAdsState()->ControlSets[static_cast<size_t>(slot)])
            any = any || !set->OrderedControls().empty();
    if (!any) {
        CLogMessage().ShowWarning(CStr::CStrFromResource(kMsgUDRNoSettings));
        return false;
    }
    CUDRControlsDialog dialog(parent, type, slot);
    return dialog.exec() == QDialog::Accepted;
}
