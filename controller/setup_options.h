// The setup of one analysis-module process: ten numbered setup groups (analysis conditions, report
// options, system options), the settings all groups share (communications, global options, units),
// the operator's menus over them and the versioned text file that keeps them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controller/controller_console.h"
#include "controller/editor.h"
#include "controller/network_interface.h"
#include "controller/setup_values.h"
#include "controller/versioned_stream.h"

using CChoice = TFormattedValue<NNamedValues::EValue>;
using CTextValue = TFormattedValue<std::string>;

// Setup types.
namespace SetupType {
inline constexpr int kUnused = 613;
inline constexpr int kFactoryDefaults = 614;
inline constexpr int kUsed = 615;
inline constexpr int kN300 = 616;
inline constexpr int kN100 = 617;
inline constexpr int kOver130 = 618;
}  // namespace SetupType

// ---- Analysis conditions ----
class SAnalysisConditions : public CEditor {
public:
    explicit SAnalysisConditions(NNamedValues::EValue type);

    NNamedValues::EValue GetFirstOption() const override;
    NNamedValues::EValue GetLastOption() const override;
    bool Skip(const COption& option) const override;
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;

    void MakePressureTable();
    EKeyCode EditPressures(CControllerConsole* console, const COption& option, EKeyCode key);
    static bool IsMonotonic(const std::vector<double>& table, bool rising, double value, unsigned n,
                            double tolerance);
    static std::string FormatPressurePoint(const COption& label, const IPressureTableSize& n);

    DMass cEmptyTubeMass{10.0};
    IEvacuationTime cEvacuationTime{60};
    CChoice cFreeSpace{NNamedValues::EValue(900), NNamedValues::EValue(900),
                       NNamedValues::EValue(903)};
    DDensity cDensity{1.0};
    CChoice cPressureTable{NNamedValues::EValue(1000), NNamedValues::EValue(1000),
                           NNamedValues::EValue(1002)};
    DRelativePressure cFirstPressure{0.1, 0.0001, 1.0};
    DRelativePressure cLastPressure{0.3, 0.0001, 1.0};
    std::vector<double> adAdsorption;
    std::vector<double> adDesorption;
    CChoice cAnalysisMode{NNamedValues::EValue(1100), NNamedValues::EValue(1100),
                          NNamedValues::EValue(1101)};
    IEquilibrationTime cEquilibrationTime{5};
    IScanTime cScanTime{10};
    bool fTallElevator = false;
};
std::ostream& operator<<(std::ostream& out, const SAnalysisConditions& c);
SVersionedIStream& operator>>(SVersionedIStream& in, SAnalysisConditions& c);
// A pressure table: "<count> [ p1 p2 ... ]". The table is replaced only when the whole line reads;
// a count without its points fails the stream and leaves the table as it was.
void ReadTable(SVersionedIStream& in, std::vector<double>& table);
void WriteTable(std::ostream& out, const std::vector<double>& table);

// ---- Pass/fail limits, thickness curves, t-method ----
class SPassFailEditor {
public:
    SPassFailEditor(NNamedValues::EValue name, NNamedValues::EValue minimumLabel,
                    const TFormattedValue<double>& prototype);
    virtual ~SPassFailEditor() = default;
    SPassFailEditor(const SPassFailEditor&) = default;
    SPassFailEditor& operator=(const SPassFailEditor&) = default;
    virtual EKeyCode Edit(CControllerConsole* console, const COption& option);
    std::ostream& PrintOptions(std::ostream& out) const;

    NNamedValues::EValue eName;
    NNamedValues::EValue eMinimumLabel;
    CChoice cReport{NNamedValues::EValue(100), NNamedValues::EValue(100),
                    NNamedValues::EValue(102)};
    TFormattedValue<double> cMinimum;
    TFormattedValue<double> cMaximum;
};
std::ostream& operator<<(std::ostream& out, const SPassFailEditor& e);
SVersionedIStream& operator>>(SVersionedIStream& in, SPassFailEditor& e);

EKeyCode EditPassFailOption(CControllerConsole* console, NNamedValues::EValue label,
                            TFormattedValue<double>& minimum, TFormattedValue<double>& maximum);

class SThicknessCurve {
public:
    explicit SThicknessCurve(NNamedValues::EValue curve);
    void SetDefaultParameters();
    EKeyCode EditCurve(CControllerConsole* console);
    EKeyCode EditParameters(CControllerConsole* console);
    std::string GetLabel(unsigned index) const;
    std::ostream& PrintOptions(std::ostream& out) const;

    CChoice cCurve{NNamedValues::EValue(1900), NNamedValues::EValue(1900),
                   NNamedValues::EValue(1902)};
    TFormattedValue<double> acParameter[3];
    bool fResetPending = false;
};
std::ostream& operator<<(std::ostream& out, const SThicknessCurve& c);
SVersionedIStream& operator>>(SVersionedIStream& in, SThicknessCurve& c);

class STMethodEditor : public CEditor {
public:
    STMethodEditor();
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    virtual EKeyCode Edit(CControllerConsole* console, const COption& option);

    CChoice cReport{NNamedValues::EValue(100), NNamedValues::EValue(100),
                    NNamedValues::EValue(102)};
    CChoice cExternalCheck{NNamedValues::EValue(100), NNamedValues::EValue(100),
                           NNamedValues::EValue(101)};
    DSurfaceArea cExternalMinimum{0.0};
    DSurfaceArea cExternalMaximum{1.0};
    CChoice cMicroAreaCheck{NNamedValues::EValue(100), NNamedValues::EValue(100),
                            NNamedValues::EValue(101)};
    DSurfaceArea cMicroAreaMinimum{0.0};
    DSurfaceArea cMicroAreaMaximum{1.0};
    CChoice cMicroVolumeCheck{NNamedValues::EValue(100), NNamedValues::EValue(100),
                              NNamedValues::EValue(101)};
    DSpecificVolume cMicroVolumeMinimum{0.0};
    DSpecificVolume cMicroVolumeMaximum{1.0};
    DRelativePressure cRangeFrom{0.0, 0.0, 1.0};
    DRelativePressure cRangeTo{0.7, 0.0001, 1.0};
    SThicknessCurve cCurve{NNamedValues::EValue(1900)};
    DThickness cMinimumThickness{3.5, 0.0, 99.999};
    DThickness cMaximumThickness{5.0, 0.0, 99.999};
    TFormattedValue<double> cAreaCorrection{1.0,    0.001, 1.0, 5, 3, "", NNamedValues::kNone,
                                            nullptr};
};
std::ostream& operator<<(std::ostream& out, const STMethodEditor& e);
SVersionedIStream& operator>>(SVersionedIStream& in, STMethodEditor& e);

// ---- BJH and Horvath-Kawazoe ----
class SBJHEditor : public CEditor {
public:
    SBJHEditor();
    bool Skip(const COption& option) const override;
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    EKeyCode Edit(CControllerConsole* console, const COption& option);

    CChoice cReport{NNamedValues::EValue(100), NNamedValues::EValue(100),
                    NNamedValues::EValue(101)};
    DPoreSize cMinimumSize{17.0};
    DPoreSize cMaximumSize{3000.0};
    CChoice cAdsorption{NNamedValues::EValue(100), NNamedValues::EValue(100),
                        NNamedValues::EValue(102)};
    DSpecificVolume cAdsorptionMinimum{0.0};
    DSpecificVolume cAdsorptionMaximum{1.0};
    CChoice cDesorption{NNamedValues::EValue(100), NNamedValues::EValue(100),
                        NNamedValues::EValue(102)};
    DSpecificVolume cDesorptionMinimum{0.0};
    DSpecificVolume cDesorptionMaximum{1.0};
    SThicknessCurve cCurve{NNamedValues::EValue(1901)};
    bool fTallElevator = false;
};
std::ostream& operator<<(std::ostream& out, const SBJHEditor& e);
SVersionedIStream& operator>>(SVersionedIStream& in, SBJHEditor& e);

class SHKEditor : public CEditor {
public:
    SHKEditor();
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    virtual EKeyCode Edit(CControllerConsole* console, const COption& option);

    CChoice cReport{NNamedValues::EValue(100), NNamedValues::EValue(100),
                    NNamedValues::EValue(102)};
    CChoice cVolumeCheck{NNamedValues::EValue(100), NNamedValues::EValue(100),
                         NNamedValues::EValue(101)};
    DSpecificVolume cVolumeMinimum{0.0};
    DSpecificVolume cVolumeMaximum{1.0};
    CChoice cWidthCheck{NNamedValues::EValue(100), NNamedValues::EValue(100),
                        NNamedValues::EValue(101)};
    DPoreWidth cWidthMinimum{0.0};
    DPoreWidth cWidthMaximum{1.0};
    DRelativePressure cRangeFrom{0.0, 0.0, 1.0};
    DRelativePressure cRangeTo{0.18, 0.0001, 1.0};
    CChoice cGeometry{NNamedValues::EValue(2000), NNamedValues::EValue(2000),
                      NNamedValues::EValue(2002)};
    DInteractionParameter cInteraction{3.49e-43};
    DMolecularDiameterParameter cAdsorptiveDiameter{3.0};
    DMolecularDiameterParameter cAdsorbentDiameter{3.04};
    DMeanZeroDiameterParameter cMeanZeroDiameter{2.5915};
    DSphericalParameter cAdsorptiveSpherical{4.25146e-38};
    DSphericalParameter cAdsorbentSpherical{6.05156e-38};
    CChoice cChengYang{NNamedValues::EValue(100), NNamedValues::EValue(100),
                       NNamedValues::EValue(101)};
    CChoice cSmooth{NNamedValues::EValue(100), NNamedValues::EValue(100),
                    NNamedValues::EValue(101)};
};
std::ostream& operator<<(std::ostream& out, const SHKEditor& e);
SVersionedIStream& operator>>(SVersionedIStream& in, SHKEditor& e);

// ---- Report options ----
class SReportOptions : public CEditor {
public:
    explicit SReportOptions(NNamedValues::EValue type);
    bool Skip(const COption& option) const override;
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;

    CChoice cPrint{NNamedValues::EValue(100), NNamedValues::EValue(100), NNamedValues::EValue(101)};
    CChoice cTransmit{NNamedValues::EValue(100), NNamedValues::EValue(100),
                      NNamedValues::EValue(101)};
    CChoice cMail{NNamedValues::EValue(100), NNamedValues::EValue(100), NNamedValues::EValue(101)};
    CChoice cFormat{NNamedValues::EValue(2100), NNamedValues::EValue(2100),
                    NNamedValues::EValue(2101)};
    DRelativePressure cAreaFrom{0.04, 0.0001, 1.0};
    DRelativePressure cAreaTo{0.31, 0.0001, 1.0};
    SPassFailEditor cBetMulti;
    SPassFailEditor cLangmuir;
    SPassFailEditor cBetSingle;
    STMethodEditor cTMethod;
    SPassFailEditor cAdsorptionVolume;
    SPassFailEditor cDesorptionVolume;
    SBJHEditor cBJH;
    SHKEditor cHK;
    DMolecularArea cMolecularArea{0.162};
    DDensityConversion cDensityConversion{0.0015468};
    DNonideality cNonideality{5.0};
    bool fTallElevator = false;
};
std::ostream& operator<<(std::ostream& out, const SReportOptions& r);
SVersionedIStream& operator>>(SVersionedIStream& in, SReportOptions& r);

// ---- Communications ----
// Checks a dotted IPv4 address, mask or gateway as typed on the keypad: four decimal numbers of
// at most three digits, each at most 255, nothing else. A mask must also be contiguous ones.
bool IsValidIPv4(const std::string& text);
bool IsValidSubnetMask(const std::string& text);

class SCommunications : public CEditor {
public:
    SCommunications();
    bool Skip(const COption& option) const override;
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    EKeyCode RequestDHCPAddress(CControllerConsole* console);

    // The system's network and mail-relay settings, read when first needed.
    CNetworkInterface& Network() const;
    void ForgetNetwork() { m_pNetwork.reset(); }

    CTextValue cMailAddress{"", 320, '.'};
    CChoice cBaud{NNamedValues::EValue(2606), NNamedValues::EValue(2600),
                  NNamedValues::EValue(2607)};
    CChoice cDataBits{NNamedValues::EValue(8), NNamedValues::EValue(7), NNamedValues::EValue(8)};
    CChoice cStopBits{NNamedValues::EValue(1), NNamedValues::EValue(1), NNamedValues::EValue(2)};
    CChoice cParity{NNamedValues::EValue(2608), NNamedValues::EValue(2608),
                    NNamedValues::EValue(2610)};
    CChoice cXonXoff{NNamedValues::EValue(2700), NNamedValues::EValue(2700),
                     NNamedValues::EValue(2701)};

private:
    EKeyCode EditAddress(CControllerConsole* console, const COption& option);
    mutable std::shared_ptr<CNetworkInterface> m_pNetwork;
};
// A mail relay as typed: an IPv4 address or a host name (letters, digits, '.', '-').
bool IsValidMailServer(const std::string& text);
std::ostream& operator<<(std::ostream& out, const SCommunications& c);
SVersionedIStream& operator>>(SVersionedIStream& in, SCommunications& c);

struct SRunSetup;

// ---- System options ----
class SSystemOptions : public CEditor {
public:
    struct SGlobalOptions {
        SGlobalOptions();
        CChoice cLanguage{NNamedValues::EValue(2900), NNamedValues::EValue(2900),
                          NNamedValues::EValue(2904)};
        CTextValue cInstrumentID{"", 20, '-'};
        TFormattedValue<CDate> cDate{CDate("01/01/00"), 8, '/'};
        TFormattedValue<CTime> cTime{CTime("00:00:00"), 8, ':'};
        DVolumeCorrection cVolumeCorrection{0.0};
    };
    static SGlobalOptions s_sGlobals;

    SSystemOptions(NNamedValues::EValue setupType, unsigned groupNumber);
    // The Po request in effect from the operator's choice: "During analysis" needs a Po tube.
    void SetPoTube(bool present);
    std::string GetGroupID() const;
    EKeyCode EditOption(CControllerConsole* console, const COption& option, EKeyCode key) override;
    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    std::string IdentificationPrompt() const;

    SUnits* pUnits;
    CTextValue cSetupID{"", 20, '-'};
    CDate cChangeDate;
    CTime cChangeTime;
    CChoice cUsage{NNamedValues::EValue(613), NNamedValues::EValue(613), NNamedValues::EValue(615)};
    CChoice cRequestSampleID{NNamedValues::EValue(101), NNamedValues::EValue(100),
                             NNamedValues::EValue(101)};
    CChoice cRequestMass{NNamedValues::EValue(201), NNamedValues::EValue(200),
                         NNamedValues::EValue(202)};
    // The Po request in effect on this analyzer: without a Po tube "During analysis" is used,
    // shown and offered as "Entered".
    CChoice cRequestPo{NNamedValues::EValue(3102), NNamedValues::EValue(3100),
                       NNamedValues::EValue(3102)};
    // The Po request as the operator chose it, which the setup file keeps: a setup read on an
    // analyzer without a Po tube (or before the analyzer has said whether it has one) saves
    // unchanged.
    NNamedValues::EValue eChosenPo = NNamedValues::EValue(3102);
    CChoice cRequestBath{NNamedValues::EValue(100), NNamedValues::EValue(100),
                         NNamedValues::EValue(101)};
    CChoice cRequestEvacuationRate{NNamedValues::EValue(101), NNamedValues::EValue(100),
                                   NNamedValues::EValue(101)};
    unsigned uGroup;
};
std::ostream& operator<<(std::ostream& out, const SSystemOptions& s);
SVersionedIStream& operator>>(SVersionedIStream& in, SSystemOptions& s);
std::ostream& operator<<(std::ostream& out, const SSystemOptions::SGlobalOptions& g);
SVersionedIStream& operator>>(SVersionedIStream& in, SSystemOptions::SGlobalOptions& g);

std::ostream& operator<<(std::ostream& out, const SUnits& u);
SVersionedIStream& operator>>(SVersionedIStream& in, SUnits& u);

// ---- Setup group and setup options ----
class SSetupGroup : public CEditor {
public:
    SSetupGroup(NNamedValues::EValue type, unsigned number);

    std::string Title() const override;
    std::ostream& PrintOptions(std::ostream& out) const override;
    void ShowSetupType(CControllerConsole* console, const COption& kind) const;
    void SetModified();
    EKeyCode EditOption(CControllerConsole* console, const COption& kind, EKeyCode key) override;
    bool Edit(CControllerConsole* console);
    void Print(CControllerConsole* console) const;
    void Transmit(CControllerConsole* console) const;

    static SCommunications s_sCommunications;

    NNamedValues::EValue eNumber;
    SAnalysisConditions cConditions;
    SReportOptions cReport;
    SSystemOptions cSystem;
};

// Where a group's printed form goes (the printer and the serial transmission spoolers register
// themselves; without one the port is reported as not responding).
class ISetupSpooler {
public:
    virtual ~ISetupSpooler() = default;
    virtual bool Open() = 0;
    virtual void Write(const std::string& text) = 0;
    virtual void Cancel() = 0;
    virtual bool Spool() = 0;
};

// The first serial port's line settings, as the communications give them.
struct SSerialSettings {
    int iBaud = -1;      // -1: unchanged
    int iDataBits = -1;  // 7 or 8
    int iStopBits = -1;  // 1 or 2
    int iParity = -1;    // 0 none, 1 odd, 2 even
    int iXonXoff = -1;   // 0 off, 1 on
};
class ISerialPortSetter {
public:
    virtual ~ISerialPortSetter() = default;
    virtual void Apply(const SSerialSettings& settings) = 0;
};

// What a load found.
enum class ESetupLoad { eLoaded, eMissing, eDamaged };

class SSetupOptions {
public:
    static SSetupOptions* Instance();
    // A fresh instance for tests and for a process that reloads its setup.
    static void ResetInstance();

    SSetupGroup& Group() { return *m_apGroups[static_cast<size_t>(m_cCurrent.Value())]; }
    SSetupGroup& Group(unsigned n) { return *m_apGroups[n]; }
    SSetupGroup& Group(NNamedValues::EValue n) { return Group(static_cast<unsigned>(n)); }
    const CChoice& CurrentGroup() const { return m_cCurrent; }
    void SetCurrentGroup(unsigned n);

    void SetInstrumentType(bool hasPoTube, bool hasTallElevator);
    void NotifyOfInstrumentType();
    SSerialSettings SerialSettings() const;
    void Apply() const;

    // Writes the whole setup to a temporary file in the setup folder, syncs it and renames it over
    // the old file, so that a crash never leaves a half-written setup. False when it failed.
    bool Save(const std::string& modelText, const std::string& fileName) const;
    // Reads the setup; the factory setup when there is no file. A file that does not read whole
    // is moved aside (".damaged") and reported on the operator's error queue, so that the next
    // save cannot overwrite the only copy of the operator's settings.
    ESetupLoad Load(const std::string& modelText, const std::string& fileName);
    void SetDefaults();
    void Write(std::ostream& out) const;
    bool Read(std::istream& in);

    EKeyCode SelectGroup(CControllerConsole* console, bool allowUnused);
    void ShowGroupPrompt(CControllerConsole* console, const CChoice& group);
    bool Edit(CControllerConsole* console);
    EKeyCode CopyGroup(CControllerConsole* console);
    void ResetGroup(CControllerConsole* console, NNamedValues::EValue action);

    static std::string FilePath(const std::string& modelText, const std::string& fileName);
    static void SetSpoolers(ISetupSpooler* printer, ISetupSpooler* transmit);
    static void SetSerialPortSetter(ISerialPortSetter* setter);
    static ISetupSpooler* Printer();
    static ISetupSpooler* Transmitter();

    bool HasPoTube() const { return m_fPoTube; }
    bool HasTallElevator() const { return m_fTallElevator; }

    // Copies the current group's values into the run setup that the measuring sequences read.
    void ApplyToRunSetup() const;
    // Lays the report and output options of `group` (0 to 9; any other number names the current
    // group) as they are now over `run`: what a report printed or data sent later follow. The
    // molecular area, density conversion and nonideality of a run that the desktop started stay
    // those of its start request.
    void ApplyReportOptions(int group, SRunSetup& run) const;

private:
    SSetupOptions();

    std::vector<std::unique_ptr<SSetupGroup>> m_apGroups;
    CChoice m_cCurrent{NNamedValues::EValue(0), NNamedValues::EValue(0), NNamedValues::EValue(9)};
    bool m_fPoTube = false;
    bool m_fTallElevator = false;
};
