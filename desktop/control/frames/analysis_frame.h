// The window of an analysis controller: the wizard frame with the analysis header (view choices
// wizard, instrument log and schematic; port, live-graph and action buttons), the page of each
// step of the start-analysis wizard (choosing the sample, the running and the finished analysis
// with its live graph) and the analyzer's status view at the bottom.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/control/frames/wizard_header.h"
#include "desktop/control/views/live_graph.h"
#include "desktop/core/formatted_value.h"
#include "desktop/instrument/status_sinks.h"

class CManualStatusSource;
class CProfileFile;
class CInstConfigBase;
class QLineEdit;
class QLabel;
class QRadioButton;
class QPushButton;
class CGasAnalysisStateView;
class CStatusView;
class CAnalysisSelectSamplesState;
class CAnalysisSamplesView;
class CMMFormView;
class CAnalysisSamplesData;
class CReportDest;
class IPortSampleHost;

// What the analysis windows need of the program beyond the controller.
struct SAnalysisFrameServices {
    // The manual-status distributor (the schematic of header choice 2); none: no schematic.
    CManualStatusSource* manual = nullptr;
    bool hasPoTube = true;
    // The settings file of the live graph; none: its defaults.
    CProfileFile* settings = nullptr;
    // The file selector of a port's sample file; false when cancelled. None: a file dialog.
    std::function<bool(CFileSpec&)> chooseSample;
    // Opens a sample file (the header's port buttons).
    std::function<void(const CFileSpec&)> openSample;
    // The main window's side of the port rows (file choice, sample editors); none: the one
    // registered with SetAnalysisPortSampleHost, and without that the page's own file field.
    IPortSampleHost* portHost = nullptr;
    // Edits the wizard's two report destinations (true: OK); none: the destination dialog.
    std::function<bool(CReportDest& first, CReportDest& second)> editReportDestinations;
};

// The main window's port-row host for every analysis window opened from now on (null: none).
void SetAnalysisPortSampleHost(IPortSampleHost* host);
IPortSampleHost* GetAnalysisPortSampleHost();

// The samples of an analysis as the live graph reads them; the graph is told of new points.
class CAnalysisGraphSamples : public CLiveGraphSamples, public CStatusSnk {
public:
    CAnalysisGraphSamples(std::shared_ptr<CGasAnalysisSamplesData> samples, CStatusSource* status);
    ~CAnalysisGraphSamples() override;

    int GetPortCount() const override;
    bool HasSample(int port) const override;
    int GetPortNumber(int port) const override { return port + 1; }
    SIsotherm GetIsothermColumns(int port, bool thermalTranspiration) const override;
    bool UsesPortTitle(int) const override { return false; }
    CStr GetFileStem(int port) const override;
    bool ThermalTranspirationAvailable(int) const override { return false; }
    void AddObserver(int port, CCollDataView* view) override;
    void RemoveObserver(int port, CCollDataView* view) override;

    // New points reach the sample file after their count is reported: each report redraws.
    void OnPointCount(bool shown, uint16_t point, uint16_t total) override;
    void OnOperationState(uint32_t state) override;
    void NotifyChanged();
    // The points the samples hold now, all ports together.
    int PointTotal() const;

private:
    std::shared_ptr<CGasAnalysisSamplesData> m_pSamples;
    std::vector<std::pair<int, CCollDataView*>> m_Views;
};

// The page of state 1: the sample of port 0, the Po and bath temperature of the run and, in the
// reference-analysis window, the reference material's kind, serial number, volume and
// description.
class CSelectSamplesPage : public CWizardPage {
public:
    enum EControl : int {
        kFile = 750,
        kBrowse = 600,
        kDescription = 800,
        kPo = 380,
        kPoUnit = 381,
        kPoUnits = 382,
        kBath = 383,
        kBathLabel = 384,
        kBathUnits = 385,
        kSerialLabel = 18,
        kSerial = 19,
        kVolumeLabel = 20,
        kVolume = 21,
        kVolumeUnits = 22,
        kFirstKind = 1360,
        kUserDescription = 1043,
        kReportDestinations = 1460,
    };
    static constexpr int kSerialLength = 40;
    static constexpr int kUserDescriptionLength = 51;

    CSelectSamplesPage(CAnalysisWizardNormal& wizard, CAnalysisSelectSamplesState& state,
                       const SAnalysisFrameServices& services, QWidget* parent);
    ~CSelectSamplesPage() override;

    void Refresh() override;
    // The analyst chose a file for port 0.
    void ChooseFile(const CFileSpec& file);
    // Takes the fields into the wizard (and, in the reference window, into its new sample);
    // false when a field is in error. Nothing is written to a sample file.
    bool Apply();
    // The volume reference (kind 3): the acceptance-band report of the sample takes the entered
    // reference volume and is selected among its reports.
    void TakeReferenceVolume(CGasAdsSample& sample) const;
    // Once the analyst has agreed to everything at Start: the rows and the typed Po and bath
    // temperature go into the samples, the rows let go of them for the run; false when an
    // editor open on a port's file stays open.
    bool Commit();
    // Button 1 of the wizard: a sample in a port and no field in error.
    void UpdateButton1();
    bool HasFieldError() const;

    // The sample in port 0 gives the run its Po and bath temperature: what the analyst typed
    // there before is replaced, and the text that says so is returned (empty when nothing typed
    // was lost).
    QString TakeSampleConditions(const CGasAdsSample& sample);
    // Said when a chosen sample's Po and bath temperature replace those the analyst typed.
    static constexpr unsigned kMsgTypedReplaced = 30124;
    // The captions of the Po and bath temperature rows: each says where its value comes from
    // (typed here, or measured or derived in the run, when the row has no field).
    static constexpr unsigned kTextPoEntered = 30396;
    static constexpr unsigned kTextPoForTemperature = 30397;
    static constexpr unsigned kTextPoMeasured = 30398;
    static constexpr unsigned kTextPoFromBath = 30399;
    static constexpr unsigned kTextBathEntered = 30400;
    static constexpr unsigned kTextBathFromPo = 30401;

    // The port rows of the main window's sample files, when a host is registered.
    CAnalysisSamplesView* PortRows() const;
    // The quick-start window's choice of the new sample's tube (none in the other windows).
    static constexpr unsigned kTubeTemplate = 30049;
    static constexpr unsigned kTubeControl = 240;
    CMMFormView* TubeView() const { return m_pTube.get(); }

    // The destination button: both report destinations of the wizard, edited on copies and
    // kept on OK.
    bool EditReportDestinations();

    // Where the page's fields say what is wrong with what is typed (the window's status line).
    std::function<void(const QString&)> showStatus;

private:
    class CRowsHost;
    class CFieldView;
    void OnBrowse();
    void OnKindChosen(int kind);
    // The rows changed a port's sample: the wizard's list follows.
    void OnRowsChanged();
    // The rows show the wizard's list.
    void FillRows();
    // The Po and bath temperature rows as the sample's choices use them: a value the run takes
    // as typed shows in its field, one the run measures or derives shows only its source.
    void ShowValueSources(const CGasAdsSample* sample);
    bool PoTyped() const;
    bool BathTyped() const;

    CAnalysisWizardNormal& m_rWizard;
    CAnalysisSelectSamplesState& m_rState;
    SAnalysisFrameServices m_Services;
    QLineEdit* m_pFile = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pPo = nullptr;
    QLineEdit* m_pBath = nullptr;
    QLineEdit* m_pSerial = nullptr;
    QLineEdit* m_pVolume = nullptr;
    QLineEdit* m_pUserDescription = nullptr;
    std::array<QRadioButton*, 5> m_aKinds{};
    bool m_fFilling = false;
    std::unique_ptr<CRowsHost> m_pRowsHost;
    std::shared_ptr<CAnalysisSamplesData> m_pRowsList;
    std::unique_ptr<CAnalysisSamplesView> m_pRows;
    std::unique_ptr<CMMFormView> m_pTube;
    // The typed numbers, checked as they are typed: the Po in the user's pressure unit, the bath
    // temperature and the reference volume.
    DPoPress m_Po;
    double m_dBathEntry = 0;
    double m_dVolumeEntry = 0;
    std::unique_ptr<CFieldView> m_pFields;
    // The sample whose Po and bath temperature the wizard holds (to take a new one's when the
    // port's sample changes by any way), and its Po and temperature choices and values as they
    // were taken (to take them again when the sample's own window changed them).
    const CGasAdsSample* m_pTaken = nullptr;
    std::string m_sTaken;
    // The sample's choices and values the window's Po and bath rows follow.
    static std::string PoAndBathOf(const CGasAdsSample& sample);
    // The focus came back into this window (the sample's own window, opened by Edit..., was
    // closed or left): its rows show the sample as that window left it.
    void OnFocusBack();
};

// The page of states 2 and 3: the live graph of the analysis's samples.
class CAnalysisLivePage : public CWizardPage {
public:
    CAnalysisLivePage(std::shared_ptr<CGasAnalysisSamplesData> samples, CStatusSource* status,
                      CProfileFile* settings, QWidget* parent);
    ~CAnalysisLivePage() override;
    void Refresh() override;
    CGasAnalysisStateGraphView* Graph() const;

private:
    // The run saves a batch of points after the analyzer reported their count: the graph
    // follows what the samples hold.
    void FollowPoints();

    std::unique_ptr<CAnalysisGraphSamples> m_pSamples;
    std::unique_ptr<CGasAnalysisStateView> m_pView;
    int m_iPointsShown = -1;
};

class CAnalysisFrame : public CWizardFrameBase {
public:
    // Keys of the header's view choices and their names.
    enum EKey : int32_t { kKeyWizard = 0, kKeyLog = 1, kKeySchematic = 2 };
    static constexpr unsigned kNameWizard = 2171, kNameLog = 2172, kNameSchematic = 2173;

    CAnalysisFrame(CAnalysisControllerBase& controller, SAnalysisFrameServices services);
    ~CAnalysisFrame() override;

    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateHeaderView(int32_t key, QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    QWidget* CreateStatusView(QWidget* parent) override;
    void OnWizardChanged() override;

    CWizardHeader* AnalysisHeader() const { return m_pAnalysisHeader; }
    // The run's status display at the window's foot (null before the window is made).
    CStatusView* StatusView() const { return m_pStatus.get(); }
    CAnalysisWizardNormal& AnalysisWizard() const {
        return *static_cast<CAnalysisWizardNormal*>(Wizard());
    }

private:
    CAnalysisControllerBase& m_rController;
    SAnalysisFrameServices m_Services;
    CWizardHeader* m_pAnalysisHeader = nullptr;
    std::unique_ptr<CStatusView> m_pStatus;
    // The state the header was last bound to.
    const CWizzardState* m_pHeaderState = nullptr;
};

// The entry the program's menu calls: opens (or brings to the top) the analysis window of the
// controller, drawn by this library from now on. True when the window is open.
bool OpenStartAnalysis(CAnalysisControllerBase& controller,
                       const SAnalysisFrameServices& services = {});

// The window of a wizard that is active at the program's start (its run was picked up), opened
// without the command's checks: the run is the unit's own whatever the menu would allow now.
bool ReopenStartAnalysis(CAnalysisControllerBase& controller,
                         const SAnalysisFrameServices& services = {});

// The forms of the sample-selection pages (templates 30045 to 30048).
void RegisterAnalysisTemplates();
