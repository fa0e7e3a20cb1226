// The dialog that imports pore distributions from text files into a sample's list and removes
// them; Cancel undoes every import and removal made while it was open.
#pragma once

#include <QString>
#include <functional>

#include "desktop/report/imported_pore_data.h"
#include "desktop/ui/form_dialog.h"

class CMMListBoxField;

enum EImportedDataControls : unsigned {
    kImportedDataTemplate = 1372,
    kCtlImportedList = 2603,
    kCtlImportedImport = 2604,
    kCtlImportedRemove = 2605,
};

void RegisterImportedDataTemplate();

class CImportedDataDialog : public CMMFormDialog {
public:
    CImportedDataDialog(QWidget* parent, CImportedPoreDataSetList& list);

    // The text file to import (empty when cancelled) and where a faulty import's report goes;
    // replaceable so tests can answer them.
    std::function<QString()> chooseFile;
    std::function<void(const CStr&)> warn;

    bool ImportFile(const QString& path);
    void RemoveSelected();

protected:
    bool OnInitDialog() override;

private:
    void Refresh();
    int OnImport(zEvent*);
    int OnRemove(zEvent*);
    int OnSelection(zEvent*);

    CImportedPoreDataSetList& m_list;
    CMMListBoxField* m_box = nullptr;
};

// Runs the dialog over the list: OK keeps what it did, Cancel restores the list. A script, when
// given, acts once the dialog's loop runs (tests).
bool EditImportedData(CImportedPoreDataSetList& list, QWidget* parent,
                      const std::function<void(CImportedDataDialog&)>& script = {});
