// The options form of the DFT report types: the kernel model (type, geometry and the models of
// the program's list that fit the sample), the smoothing choice with the analyst's own value, the
// pages of the report and their own options, and for the dual-model report the reference sample
// and its model. OK keeps the changes; Cancel puts the options back as they were.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class CDFTReportType;
class CGasAdsSample;
class CDFTModelSpec;
class CDFTPoreResultTable;
class CDFTResultGraph;

// The model choice of one model identity: type and geometry choose the kind, the model
// list offers the models of that kind (only ".DF3" models when restricted) made for the sample's
// gas and temperature when those are known.
class CDFTModelSpecEdit {
public:
    CDFTModelSpecEdit(CDFTModelSpec& identity, QComboBox* type, QComboBox* geometry,
                      QComboBox* model, bool onlyKind2);
    void SetGasAndTemperature(int sampleState, double temperatureK, const std::string& gas);
    void FillModelChoices();
    void OnKindChanged();
    void OnModelChosen();
    // The last model of the list that matches the stored model identity; -1 when none.
    int FindCurrentModel() const;
    // A DFT report whose options name no model is calculated with the first model made for the
    // sample's gas and temperature: its form shows that one rather than nothing. (A script's
    // model control has no such fallback and keeps the box empty until a model is chosen.)
    void ShowFallbackWhenUnnamed() {
        m_showFallback = true;
        FillModelChoices();
    }
    std::function<void()> onChanged;

private:
    CDFTModelSpec& m_identity;
    QComboBox* m_type;
    QComboBox* m_geometry;
    QComboBox* m_model;
    bool m_onlyKind2;
    double m_temperature = -1;
    std::string m_gas;
    bool m_showFallback = false;
};

// How the DFT options form tells of its changes: each entry does what the change means for the
// report's results and then runs its hook, which an editor that shows the results overrides.
class CModelSpecChangeNotify {
public:
    virtual ~CModelSpecChangeNotify() = default;
    virtual void OnModelSpecChanged() {}
    virtual int ModelSpecChanged() {
        OnModelSpecChanged();
        return 0;
    }
    virtual void OnRegularizationChanged() {}
    virtual int RegularizationChanged() {
        OnRegularizationChanged();
        return 0;
    }
    virtual void OnSmoothingChoiceChanged() {}
    virtual int SmoothingChoiceChanged() {
        OnSmoothingChoiceChanged();
        return 0;
    }
};

class CDFTReportEditor : public QDialog, public CModelSpecChangeNotify {
public:
    enum EControl {
        kTypeChoice = 111,
        kGeometryChoice = 112,
        kGeometryLabel = 113,
        kModelChoice = 114,
        kPages = 120,
        kEditPage = 121,
        kPressures = 122,
        kFirstDescription = 123,
        kSecondBrowse = 125,
        kSecondClear = 126,
        kSecondOpen = 128,
        kSecondDescription = 129,
        kSecondGeometryLabel = 143,
        kSecondModel = 144,
        kSecondModelLabel = 145,
        kSmoothingChoice = 10010,
        kUserSmoothing = 10011,
        kSmoothingFlag = 10012,
    };
    using FileChooser = std::function<std::string(QWidget*)>;

    // A dialog with OK and Cancel; `embedded`, a form inside another window whose changes hold
    // at once (no buttons, no snapshot of its own).
    CDFTReportEditor(QWidget* parent, CDFTReportType& report, bool embedded = false);
    ~CDFTReportEditor() override;

    // A change of the model (or of the second sample, or the fitted pressures) makes every result
    // void; a change of the analyst's smoothing value only the sweep's last calculation.
    int ModelSpecChanged() override;
    int RegularizationChanged() override;
    int SmoothingChoiceChanged() override;
    // Shows a smoothing chosen elsewhere (picked on a graph) without telling of it again.
    void SelectIndex(int index);
    // The dual model's choice of whose pressure range a pick changes sits on the form.
    void AddRangeFilter(QWidget* filter);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    QWidget* Control(int id) const;
    bool IsModified() const { return m_modified; }

    void FillSubReportList();
    void OnSubReportChecked(int row);
    void OnSubReportSelected();
    void OnEditSubReport();
    void FillValueChoices();
    void OnValueChosen(int index);
    void OnUserValueChanged();
    void SetSecondSample(const std::string& path);
    // The second model's choice and the controls that act on the second sample follow whether
    // one is loaded.
    void EnableSecondModel(bool enabled);
    // Opens the second sample in its own window, or brings forward the window it is open in;
    // false when there is no such file or it cannot be opened.
    bool OnOpenSecondSample();
    void OnEditPressures();
    bool HasSecondSample() const { return m_secondSample != nullptr; }
    void accept() override;
    void reject() override;

private:
    void Changed();
    CDFTReportType& m_report;
    bool m_embedded;
    std::unique_ptr<CDFTModelSpecEdit> m_model, m_secondModel;
    // The analysed sample (null when the report belongs to no sample) and the loaded second
    // sample of the dual model.
    CGasAdsSample* m_sample = nullptr;
    std::unique_ptr<CGasAdsSample> m_secondSample;
    QListWidget* m_pages = nullptr;
    QComboBox* m_smoothing = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_second = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;
    FileChooser m_chooser;
    bool m_filling = false;
    bool m_modified = false;
};

// The column chooser of the pore result table and the option form of a result graph; false when
// cancelled (nothing changed).
bool EditPoreColumns(QWidget* parent, CDFTPoreResultTable& table);
bool EditResultGraph(QWidget* parent, CDFTResultGraph& graph);
// Brings forward the window a sample file is open in, or opens it in a window of its own; false
// when neither happens. The program's main window registers it at start-up.
using SampleWindowOpener = std::function<bool(const QString& path)>;
void SetSampleWindowOpener(SampleWindowOpener opener);
// Registers the options editors of the isotherm and DFT report types.
void RegisterIsothermEditors();
