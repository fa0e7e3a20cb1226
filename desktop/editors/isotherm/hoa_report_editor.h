// The heat-of-adsorption editor: the analyst lists sample files of one material measured at
// different bath temperatures and the quantities adsorbed at which isosteres are formed, ticks the
// points to use and the pages to produce, and generates the report, which opens in a report
// window. The main menu's heat-of-adsorption command opens it.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/reporttypes/isotherm/hoa_list_file.h"
#include "desktop/reporttypes/isotherm/hoa_report.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class CEventServer;
class CReportModel;
class IReportFrameOwner;
class Hub;

class CHOAReportEditor : public QDialog {
public:
    enum EControl {
        kGrid = 120,
        kAddSamples = 121,
        kRemoveSample = 122,
        kClearSamples = 123,
        kEditQuantities = 124,
        kTableCheck = 125,
        kIsostereCheck = 126,
        kHeatCheck = 127,
        kGenerate = 130,
        kTitleCheck = 143,
        kTitleEdit = 144,
        kSaveList = 152,
        kLoadList = 153,
    };
    static constexpr double kDefaultQuantity = 0.0001;
    static constexpr int kMenuCommand = 1178;

    // Where the generated report goes; the program shows it in a report window.
    using ReportSink = std::function<void(std::shared_ptr<CReportModel>)>;
    // Asks the user for sample files; empty when cancelled.
    using FileChooser = std::function<std::vector<std::string>(QWidget*)>;
    // Asks the user for a ".HOA" list file to save to or to load; empty when cancelled.
    using ListChooser = std::function<std::string(QWidget*, bool save)>;
    // Reads a sample file's bath temperature (K); 0 when it has none.
    using TemperatureReader = std::function<double(const std::string&)>;

    CHOAReportEditor(QWidget* parent, Hub* hub, ReportSink sink);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetListChooser(ListChooser chooser) { m_listChooser = std::move(chooser); }
    // The state file that keeps the editor's content between uses: read now (its defaults when
    // it does not read) and written at once, and again after each report.
    void UseStateFile(const std::string& path);
    void SaveState() const;
    SHOAListState GetState() const;
    void SetState(const SHOAListState& state);

    // The editor's operations, as the buttons run them.
    void OnAddSamples();
    // Inserts a sample in order of bath temperature (equal ones in the order added); a path
    // already listed is not added again.
    void AddSample(const std::string& path, double bathTemperatureK, const std::string& flags);
    void RemoveSample();
    void ClearSamples();
    void OnEditQuantities();
    // The editor's content to and from a ".HOA" list file the analyst chooses. A list that does
    // not open or does not read changes nothing and says so.
    bool OnSaveList();
    bool OnLoadList();
    // Takes a new quantity list: flags of new positions become used, those of dropped ones go.
    void SetQuantities(const std::vector<double>& quantities);
    bool GenerateReport();

    size_t GetSampleCount() const { return m_paths.size(); }
    size_t GetQuantityCount() const { return m_quantities.size(); }
    const std::vector<double>& GetQuantities() const { return m_quantities; }
    const std::string& GetSamplePath(size_t n) const { return m_paths[n]; }
    double GetBathTemperature(size_t n) const { return n < m_temps.size() ? m_temps[n] : 77.3; }
    // Whether the grid's check cell of the sample's point at the quantity is marked.
    bool IsPointSelected(size_t sample, size_t quantity) const;
    // Whether at least two samples use the quantity.
    bool IsIsostereUsed(size_t quantity) const;
    // What the report reads of the editor.
    SHOAReportInput MakeInput() const;
    // The name a grid row shows for a sample file: its stem, a long one shortened.
    static QString ShownStem(const std::string& path);

    QTableWidget* Grid() const { return m_grid; }
    QPushButton* Button(int id) const;
    QCheckBox* Check(int id) const;
    QLineEdit* TitleEdit() const { return m_title; }
    const CStr& LastError() const { return m_lastError; }

private:
    void RefreshGrid();
    // Carries the ticks of the grid into the flags before the grid is rebuilt.
    void TakeGridTicks();

    Hub* m_hub;
    std::string m_statePath;
    ReportSink m_sink;
    FileChooser m_chooser;
    ListChooser m_listChooser;
    // What a list or the state file held that the form does not show (the logo and the
    // destination): written back as it was read.
    SHOAListState m_kept;
    std::vector<std::string> m_paths;
    std::vector<double> m_temps;
    std::vector<std::string> m_flags;
    std::vector<double> m_quantities{kDefaultQuantity};
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_title = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;
    CStr m_lastError;
};

// Binds the main menu's heat-of-adsorption command: the editor opens modally over the main
// window, reads sample files through the hub, shows its report in the owner's report windows and
// keeps its state in "hoastate" beside the program.
void SetupHOAMenuProcessing(CEventServer& menuEvents, QWidget* mainWindow, Hub* hub,
                            IReportFrameOwner* reports);
// The modal list editor of the quantities adsorbed; false when cancelled.
bool EditHOAQuantities(QWidget* parent, std::vector<double>& quantities);
