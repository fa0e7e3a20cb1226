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

#include "desktop/report/report_dest.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/hoa_list_file.h"
#include "desktop/reporttypes/isotherm/hoa_report.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class CEventServer;
class CReportModel;
class CReportDestSubEditor;
class IReportFrameOwner;
class Hub;
class CHOAHeaderPanel;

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
        kLogoCheck = 132,
        kLogoFile = 133,
        kBrowseLogo = 134,
        kLogoHeightLabel = 135,
        kLogoHeight = 136,
        kLogoHeightUnits = 137,
        kLogoWidthLabel = 140,
        kLogoWidth = 141,
        kLogoWidthUnits = 142,
        kTitleCheck = 143,
        kTitleEdit = 144,
        kSaveList = 152,
        kLoadList = 153,
    };
    // The file-name label of the destination, enabled while the report goes to a file.
    static constexpr int kDestNameLabel = 1457;
    static constexpr int kTemplate = 5262;
    static constexpr double kDefaultQuantity = 0.0001;
    static constexpr int kMenuCommand = 1178;
    static constexpr int kMaxLogoFileLength = 256;

    // Where the generated report goes: the program sends it to the editor's destination (a
    // report window, the printer or a file), named after the document given.
    using ReportSink =
        std::function<void(std::shared_ptr<CReportModel>, const CReportDest&, const CFileSpec&)>;
    // Asks the user for sample files; empty when cancelled.
    using FileChooser = std::function<std::vector<std::string>(QWidget*)>;
    // Asks the user for a ".HOA" list file to save to or to load; empty when cancelled.
    using ListChooser = std::function<std::string(QWidget*, bool save)>;
    // Asks the user for a logo picture; empty when cancelled.
    using LogoChooser = std::function<QString(QWidget*)>;

    CHOAReportEditor(QWidget* parent, Hub* hub, ReportSink sink);
    ~CHOAReportEditor() override;

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetListChooser(ListChooser chooser) { m_listChooser = std::move(chooser); }
    void SetLogoChooser(LogoChooser chooser) { m_logoChooser = std::move(chooser); }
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
    // Lets the user pick a logo picture ("*.EMF" in the program's folder) and shows it.
    void OnBrowseLogo();
    // OK: refused while the destination's file name is unusable; otherwise the state is kept
    // and the form closes. Cancel: the destination goes back to what it was when the form
    // opened, and the state file is left as it is.
    void accept() override;
    void reject() override;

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
    // The header-and-destination fields (logo, report destination) by control id.
    QWidget* Control(int id) const;
    const CReportDest& GetDestination() const { return m_dest; }
    const CStr& GetLogoFile() const { return m_logoFile; }
    double GetLogoHeight() const { return m_logoHeight.GetValue(); }
    double GetLogoWidth() const { return m_logoWidth.GetValue(); }
    const CStr& LastError() const { return m_lastError; }

private:
    // Builds the logo and destination fields over their template.
    void CreateFields();
    // Shows the members in the fields and applies the enable rules.
    void RefreshHeaderFields();
    // Takes what the focused field holds; false while a field or the destination's file name
    // holds an error.
    bool TakeFields();
    void RefreshGrid();
    // Carries the ticks of the grid into the flags before the grid is rebuilt.
    void TakeGridTicks();

    Hub* m_hub;
    std::string m_statePath;
    ReportSink m_sink;
    FileChooser m_chooser;
    ListChooser m_listChooser;
    LogoChooser m_logoChooser;
    // What a list or the state file held that the form does not show: written back as it was
    // read.
    SHOAListState m_kept;
    uint16_t m_logoFlag = 1;
    CStr m_logoFile;
    DBitmapHeight m_logoHeight;
    DBitmapWidth m_logoWidth;
    CReportDest m_dest;
    CReportDest m_savedDest;
    std::unique_ptr<CHOAHeaderPanel> m_panel;
    CReportDestSubEditor* m_destEditor = nullptr;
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
