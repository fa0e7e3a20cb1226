// The surface-area selector as a dialog: the BET and Langmuir areas of the sample (or "--"), an
// area typed in, and OK writing the thickness file (a failure warns and keeps it open).
#pragma once

#include <QString>
#include <functional>

#include "desktop/report/surface_area_selector.h"
#include "desktop/ui/form_dialog.h"

enum ESurfaceAreaControls : unsigned {
    kSurfaceAreaTemplate = 5278,
    kCtlAreaBetText = 103,
    kCtlAreaLangmuirText = 104,
    kCtlAreaEntered = 105,
};

void RegisterSurfaceAreaTemplate();

class SurfaceAreaSelectorDlg : public CMessageFormDlg {
public:
    // The rules hold the areas; the data set is the sample's, filled; the state is the sample's.
    SurfaceAreaSelectorDlg(QWidget* parent, SurfaceAreaSelector& rules, const GAD& dataSet,
                           uint16_t sampleState, const QString& output);
    bool OnApply() override;
    // Where the warnings go (the application log's warning by default).
    std::function<void(const CStr&)> warn;

protected:
    bool OnInitDialog() override;

private:
    int OnAreaTypeChanged(zEvent*);

    SurfaceAreaSelector& m_rules;
    const GAD& m_dataSet;
    uint16_t m_state;
    QString m_output;
};
