// The controls that a user-defined report's script declared, shown on a form: a text edit, a
// number within its limits, a check box, a check list, a picture file or sample file to pick,
// a fixed text, the model a DFT-model control carries. The user's values go into the report's
// control sets on OK and reach the script at its next run.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/python/udr_control_set.h"

class QFormLayout;
class QWidget;

namespace ZEveZad {
class CUDRType;
}

// One set's fields on a form. Every change is written into the set at once; a set copied before
// the form opened restores it on Cancel.
class CUDRDFTModel;

class CUDRControlsForm {
public:
    // Answers whether a sub-dialog of that set id can open, and opens it when a button is given.
    using SubDialogOpener = std::function<bool(const CStr& setId, QWidget* button)>;
    CUDRControlsForm(CUDRControlSet& set, QFormLayout& layout, QWidget* parent,
                     SubDialogOpener subDialog = {});
    ~CUDRControlsForm();
    // The field of a control (its main window), found by the control's identifier.
    QWidget* FieldOf(const CStr& identifier) const;

private:
    void AddField(CUDRControl& control, QFormLayout& layout, QWidget* parent);

    CUDRControlSet& m_set;
    SubDialogOpener m_subDialog;
    std::vector<std::pair<CStr, QWidget*>> m_fields;
    std::vector<std::unique_ptr<CUDRDFTModel>> m_models;
};

class CUDRControlsDialog : public QDialog {
public:
    // The controls of report slot 0-4 of the type, as its last run declared them.
    CUDRControlsDialog(QWidget* parent, ZEveZad::CUDRType& type, int slot);
    ~CUDRControlsDialog() override;

    QWidget* FieldOf(const CStr& identifier) const;
    bool HasControls() const { return !m_forms.empty(); }
    void reject() override;

private:
    void OpenSubDialog(CUDRControlSet& set, QWidget* parent);

    std::vector<std::shared_ptr<CUDRControlSet>> m_sets;
    CUDRControlsForm* m_subForm = nullptr;  // the open sub-dialog's fields
    std::vector<CUDRControlSet> m_snapshots;
    std::vector<std::unique_ptr<CUDRControlsForm>> m_forms;
};

// Opens the dialog modally; true when the user pressed OK (the report should be run again).
bool EditUDRControls(QWidget* parent, ZEveZad::CUDRType& type, int slot);
