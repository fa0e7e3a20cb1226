// The setup options of a module process: the ten setup groups, their menus and the setup file.
#include "controller/setup_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "controller/analysis_directory.h"
#include "controller/analysis_setup.h"
#include "controller/message.h"
#include "controller/option_text.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "platform/board/unique_fd.h"

namespace {
// Write puts this number in the version line; Read hands the number it finds there to the
// versioned stream that all sections are read from. Both directions share the title constant
// below.
constexpr int kVersion = 2;
const char kVersionTitle[] = "Setup Options Version";

using NNamedValues::V;

// Holds the one setup object. The local static is built on the first call, so the slot is ready
// however early in the process Instance is asked for, and ResetInstance can replace its content.
std::unique_ptr<SSetupOptions>& InstanceSlot() {
    static std::unique_ptr<SSetupOptions> instance;
    return instance;
}

// Borrowed pointers, null until something registers. Nothing here deletes them, so a registered
// object must outlive its use or be replaced by null first.
ISetupSpooler* g_pPrinter = nullptr;
ISetupSpooler* g_pTransmitter = nullptr;
ISerialPortSetter* g_pSerialSetter = nullptr;

// Drops blanks at the end only: "ab  " has its last other character at index 1 and gives "ab". A
// text of nothing but blanks gives an empty string.
std::string TrailingBlanksOff(const std::string& s) {
    size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// Writes all of `text` to `fd`.
bool WriteText(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    // One write may take only part of the text. If 60 of 100 bytes are taken, p moves on by 60 and
    // the next pass offers the remaining 40; a negative result gives up.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

// ---- Setup group ----

SCommunications SSetupGroup::s_sCommunications;

// The setup type goes to all three sections, which choose their starting values by it. The number
// is kept twice, here and in cSystem, and both must agree; CopyGroup sets both again after a copy.
// 700 to 703 are the four sections that EditOption tells apart.
SSetupGroup::SSetupGroup(NNamedValues::EValue type, unsigned number)
    : CEditor(700, 703),
      eNumber(V(static_cast<int>(number))),
      cConditions(type),
      cReport(type),
      cSystem(type, number) {}

std::string SSetupGroup::Title() const {
    return NamedText(620) + " " + NamedText(eNumber);
}

void SSetupGroup::ShowSetupType(CControllerConsole* console, const COption& kind) const {
    console->SetLines(Title(), NamedText(621), kind.GetValueString(false), false);
}

// Runs once an edit of the group has been accepted. Whatever type the group had, it becomes kUsed,
// which lets it be printed, transmitted, copied from and chosen with [DONE].
void SSetupGroup::SetModified() {
    s_sCommunications.Network().RestartIfChanged();
    cSystem.cUsage.SetValue(V(SetupType::kUsed));
    cSystem.cChangeDate.SetToNow();
    cSystem.cChangeTime.SetToNow();
}

// Opens the section that the menu shows and returns the key that ended it. Section 702 is the
// static communications object, so a change made there through one group shows in all ten.
EKeyCode SSetupGroup::EditOption(CControllerConsole* console, const COption& kind, EKeyCode key) {
    switch (static_cast<int>(kind.Value())) {
        case 700:
            return console->EditOptionGroup(cConditions, key);
        case 701:
            return console->EditOptionGroup(cReport, key);
        case 702:
            return console->EditOptionGroup(s_sCommunications, key);
        case 703:
            return console->EditOptionGroup(cSystem, key);
        default:
            return KEY_NONE;
    }
}

bool SSetupGroup::Edit(CControllerConsole* console) {
    // Whole copies taken before the first key, because the section editors change the live members
    // directly. Giving up the edit means putting these copies back.
    const SAnalysisConditions conditions = cConditions;
    const SReportOptions report = cReport;
    const SSystemOptions system = cSystem;
    // The system options also edit what every group shares (language, instrument ID, volume
    // correction, units): abandoned with the group, or a run would use, and the next save would
    // write, a value the operator gave up.
    const SSystemOptions::SGlobalOptions globals = SSystemOptions::s_sGlobals;
    const SUnits units = SUnits::Instance();
    COption kind(V(700), V(700), V(703));
    ShowSetupType(console, kind);
    bool accept = false;
    while (true) {
        int key = console->GetKey();
        if (key == KEY_NEXT) {
            // Steps through the sections in a ring: 701 goes to 702, and 703 goes back to 700.
            kind.SetValue(kind.Value() >= 703 ? V(700) : V(kind.Value() + 1));
            ShowSetupType(console, kind);
        } else if (key == KEY_BACK || key == KEY_ENTER) {
            // A section's own [ESC] or [DONE] ends the edit of the whole group, abandoned or
            // accepted. Any other key it returns leads back to the section menu, which must be
            // drawn again because the section used the display.
            EKeyCode k = EditOption(console, kind, static_cast<EKeyCode>(key));
            if (k == KEY_ESCAPE) break;
            if (k == KEY_DONE) {
                accept = true;
                break;
            }
            ShowSetupType(console, kind);
        } else if (key == KEY_DONE) {
            accept = true;
            break;
        } else if (key == KEY_ESCAPE) {
            break;
        } else if (key != KEY_NONE) {
            console->Beep(1);
        }
        CTimer::SleepFor(0.2);
    }
    if (accept) {
        // Only an accepted edit gets here, so an abandoned one leaves the usage and the change
        // date and time as they were.
        SetModified();
        return true;
    }
    cConditions = conditions;
    cReport = report;
    cSystem = system;
    SSystemOptions::s_sGlobals = globals;
    SUnits::Instance() = units;
    return false;
}

std::ostream& SSetupGroup::PrintOptions(std::ostream& out) const {
    out << std::string(30, ' ') << NamedText(400) << " " << NamedText(401) << " " << NamedText(402)
        << "\n";
    out << std::string(27, ' ') << NamedText(2802) << " "
        << SSystemOptions::s_sGlobals.cInstrumentID.GetValueString(false) << "\n";
    out << std::string(29, ' ') << NamedText(620) << ": " << static_cast<int>(eNumber) << " - "
        << cSystem.GetGroupID() << "\n\n";
    cConditions.PrintOptions(out);
    cReport.PrintOptions(out);
    // Communications belong to no single group, yet the printed form of each group carries them,
    // so a sheet is complete by itself.
    s_sCommunications.PrintOptions(out);
    cSystem.PrintOptions(out);
    return out;
}

namespace {
// The common path of Print and Transmit: check the group, open the spooler, write the text, wait
// for a withdrawal, then release the job. The print flag only selects the wording and the message
// numbers.
void Output(const SSetupGroup& group, CControllerConsole* console, ISetupSpooler* spooler,
            bool print) {
    // A group never set up has nothing worth printing; the beep is the only answer and the spooler
    // is not touched.
    if (group.cSystem.cUsage.Value() == SetupType::kUnused) {
        console->Beep(1);
        return;
    }
    CMessageQueue& queue = CMessageQueue::Instance();
    if (spooler == nullptr || !spooler->Open()) {
        console->SetMessageForOperator(CMessage(V(print ? 4100 : 4101), V(4102)), 5.0);
        queue.Add(CMessageQueue::eOutput, CError(V(print ? 3805 : 3806), V(4104), "", false));
        if (spooler == nullptr) return;
    }
    console->SetLines(print ? "Queuing print job" : "Queuing transmission", NamedText(4201), false);
    // The form is built in memory first, so the spooler gets it in a single Write.
    std::ostringstream text;
    group.PrintOptions(text);
    spooler->Write(text.str());
    // The operator's two seconds to withdraw the job, in real time whatever the clock runs at.
    CTimer timer(CControllerConsole::OperatorSeconds(2.0), CControllerConsole::OperatorSeconds(0.2),
                 0.0);
    while (!timer.IsExpired()) {
        // The test for a link request must come before the plain [ESC] test below. In the other
        // order that same key would cancel the job.
        int key = console->GetKey();
        // An [ESC] that leaves the menus for a link request withdraws none of the operator's
        // jobs: it goes out now.
        if (key == KEY_ESCAPE && console->LeavingForRequest()) break;
        if (key == KEY_ESCAPE) {
            spooler->Cancel();
            return;
        }
        if (key != KEY_NONE) console->Beep(1);
        timer.Sleep();
    }
    // Up to here the job could still be cancelled; Spool releases it. A refusal is shown to the
    // operator and also put on the output queue, so that it outlasts the five seconds on the
    // display.
    if (!spooler->Spool()) {
        CError e(V(print ? 3805 : 3806), V(print ? 4105 : 4106), "", false);
        console->SetMessageForOperator(e, 5.0);
        queue.Add(CMessageQueue::eOutput, e);
        return;
    }
    // The job is with the spooler: said, or the key would show nothing done.
    console->SetMessageForOperator(CMessage(NamedText(print ? 3500 : 3501), NamedText(3907)), 2.0,
                                   false);
}
}  // namespace

void SSetupGroup::Print(CControllerConsole* console) const {
    Output(*this, console, g_pPrinter, true);
}

void SSetupGroup::Transmit(CControllerConsole* console) const {
    Output(*this, console, g_pTransmitter, false);
}

// ---- Setup options ----

SSetupOptions::SSetupOptions() {
    // Puts group n at index n. Group(n), Read, Write and the current group number all rely on
    // there being exactly ten groups in this order.
    for (unsigned n = 0; n < 10; ++n)
        m_apGroups.push_back(std::make_unique<SSetupGroup>(V(SetupType::kUnused), n));
}

// Creates the object on first use, with ten unused groups. The pointer stays valid until
// ResetInstance, so callers should ask again and not keep it across a reset.
SSetupOptions* SSetupOptions::Instance() {
    std::unique_ptr<SSetupOptions>& slot = InstanceSlot();
    if (!slot) slot.reset(new SSetupOptions());
    return slot.get();
}

// The communications, global options and units live outside the instance and would survive its
// replacement, so each is reset by itself. Registered spoolers and the serial port setter stay.
// Pointers and group references taken earlier are dangling afterwards.
void SSetupOptions::ResetInstance() {
    InstanceSlot().reset(new SSetupOptions());
    SSetupGroup::s_sCommunications = SCommunications();
    SSystemOptions::s_sGlobals = SSystemOptions::SGlobalOptions();
    SUnits::Instance().SetDefaults();
}

void SSetupOptions::SetSpoolers(ISetupSpooler* printer, ISetupSpooler* transmit) {
    g_pPrinter = printer;
    g_pTransmitter = transmit;
}

void SSetupOptions::SetSerialPortSetter(ISerialPortSetter* setter) {
    g_pSerialSetter = setter;
}

ISetupSpooler* SSetupOptions::Printer() {
    return g_pPrinter;
}

ISetupSpooler* SSetupOptions::Transmitter() {
    return g_pTransmitter;
}

// A number above 9 is ignored and the current group stays. This keeps m_cCurrent a valid index
// into the ten groups; a negative number converted to unsigned is very large and is refused too.
void SSetupOptions::SetCurrentGroup(unsigned n) {
    if (n > 9) return;
    m_cCurrent.SetValue(V(static_cast<int>(n)));
}

void SSetupOptions::SetInstrumentType(bool hasPoTube, bool hasTallElevator) {
    m_fPoTube = hasPoTube;
    m_fTallElevator = hasTallElevator;
    NotifyOfInstrumentType();
}

// The groups hold their own copies of these flags, and the BJH editor holds one more. A newly
// built group starts without them, so whatever replaces groups has to call this afterwards, as
// SetDefaults and ResetGroup do.
void SSetupOptions::NotifyOfInstrumentType() {
    for (auto& g : m_apGroups) {
        g->cConditions.fTallElevator = m_fTallElevator;
        g->cReport.fTallElevator = m_fTallElevator;
        g->cReport.cBJH.fTallElevator = m_fTallElevator;
        g->cSystem.SetPoTube(m_fPoTube);
    }
}

// Turns menu option numbers into plain line settings. A value outside its expected range leaves
// the field at -1, which means that the port keeps what it has.
SSerialSettings SSetupOptions::SerialSettings() const {
    const SCommunications& c = SSetupGroup::s_sCommunications;
    // Indexed by the option number less 2600, so the order here must follow the menu. The default
    // option 2606 gives index 6, which is 9600 baud.
    static const int kBauds[] = {110, 150, 300, 600, 1200, 4800, 9600, 19200};
    SSerialSettings s;
    int b = c.cBaud.Value() - 2600;
    if (b >= 0 && b < 8) s.iBaud = kBauds[b];
    if (c.cDataBits.Value() == 7 || c.cDataBits.Value() == 8) s.iDataBits = c.cDataBits.Value();
    if (c.cStopBits.Value() == 1 || c.cStopBits.Value() == 2) s.iStopBits = c.cStopBits.Value();
    // Options 2608, 2609 and 2610 become 0, 1 and 2, the parity codes of SSerialSettings.
    int p = c.cParity.Value() - 2608;
    if (p >= 0 && p <= 2) s.iParity = p;
    int x = c.cXonXoff.Value() - 2700;
    if (x == 0 || x == 1) s.iXonXoff = x;
    return s;
}

void SSetupOptions::Apply() const {
    // Without a registered setter the settings are just kept; a later Apply passes them on.
    if (g_pSerialSetter) g_pSerialSetter->Apply(SerialSettings());
}

// Builds all ten groups anew, so references to the old ones become invalid. The current group
// returns to 0.
void SSetupOptions::SetDefaults() {
    m_cCurrent.SetValue(V(0));
    // Types of groups 0 to 3 by index; for example, group 1 starts as kN300. Groups 4 to 9 start
    // unused.
    static const int kTypes[4] = {SetupType::kFactoryDefaults, SetupType::kN300, SetupType::kN100,
                                  SetupType::kOver130};
    for (unsigned n = 0; n < 10; ++n)
        m_apGroups[n] = std::make_unique<SSetupGroup>(V(n < 4 ? kTypes[n] : SetupType::kUnused), n);
    SSetupGroup::s_sCommunications = SCommunications();
    SSystemOptions::s_sGlobals = SSystemOptions::SGlobalOptions();
    SUnits::Instance().SetDefaults();
    // The new groups do not know the instrument yet, while m_fPoTube and m_fTallElevator still
    // hold what was last reported.
    NotifyOfInstrumentType();
}

// The sections carry no keys that Read could search for: it takes them strictly in this order.
// Moving, adding or dropping a section here needs the same change in Read, and a thought for files
// already saved.
void SSetupOptions::Write(std::ostream& file) const {
    // Every real of every section with the digits that read back the same value: a setup that
    // is loaded and saved again stays as it was.
    std::ostringstream out;
    WriteRealsExactly(out);
    out << MakeVersionString(kVersionTitle, kVersion) << "\n";
    for (unsigned n = 0; n < 10; ++n) {
        const SSetupGroup& g = *m_apGroups[n];
        out << "# == Setup Group " << n << " ==\n\n\n";
        out << g.cConditions << g.cReport << g.cSystem;
    }
    out << MakeSectionHeading("== Common Settings ==") << "\n";
    out << SSetupGroup::s_sCommunications << SSystemOptions::s_sGlobals << SUnits::Instance();
    // The text is handed over in one piece, so the exact format for reals is set only on the local
    // stream and never on the caller's.
    file << out.str();
}

// Reads straight into the live groups and shared settings, in the order in which Write puts them
// out. On false, part of the values may already be replaced; Load therefore sets the defaults
// beforehand.
bool SSetupOptions::Read(std::istream& in) {
    int version = ReadVersion(in, kVersionTitle);
    SVersionedIStream s(in, version, kSetupOptionsFileKind);
    for (unsigned n = 0; n < 10; ++n) {
        SSetupGroup& g = *m_apGroups[n];
        SkipSectionHeading(s);
        s >> g.cConditions;
        s >> g.cReport;
        s >> g.cSystem;
    }
    SkipSectionHeading(s);
    s >> SSetupGroup::s_sCommunications;
    s >> SSystemOptions::s_sGlobals;
    SkipSectionHeading(s);
    s >> SUnits::Instance();
    // The file holds the Po request as the operator chose it. What is in effect depends on the Po
    // tube, so it is worked out again after reading, even when the reading failed.
    NotifyOfInstrumentType();
    return s.Good();
}

// Blanks and slashes are dropped from the name, so it cannot lead into another folder: "Lab 1/a"
// becomes "Lab1a".
std::string SSetupOptions::FilePath(const std::string& modelText, const std::string& fileName) {
    std::string name;
    for (char c : fileName)
        if (c != ' ' && c != '/') name += c;
    // These names would give no file or name a folder. The test comes after the filter because
    // "../" only turns into ".." there.
    if (name.empty() || name == "." || name == "..") name = "setup";
    const CSetupDirectory dir(modelText, name);
    return dir.PathTo(dir.FileName());
}

// Builds the text, writes it to a neighbouring temporary file, syncs that and renames it over the
// old one. The temporary file lies in the same folder because a rename cannot cross file systems.
bool SSetupOptions::Save(const std::string& modelText, const std::string& fileName) const {
    const std::string path = FilePath(modelText, fileName);
    const std::string tmp = path + ".tmp";
    std::ostringstream text;
    Write(text);
    bool ok = false;
    {
        qvx::board::CUniqueFd fd(
            ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // Each step runs only if the one before it succeeded, and a failure of any of them
        // prevents the rename below.
        ok = fd.get() >= 0 && WriteText(fd.get(), text.str()) && ::fsync(fd.get()) == 0;
    }
    // The new file replaces the old only whole and on disk: a power failure leaves one or the
    // other, never a shortened setup.
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On failure only the temporary file goes and the old setup stays. On success the sync covers
    // the rename itself, a change to the folder that the earlier fsync of the file does not
    // promise to store.
    if (!ok) {
        std::remove(tmp.c_str());
    } else {
        ::sync();
    }
    // The settings in memory take effect on the serial port whether or not they could be stored.
    Apply();
    return ok;
}

// Leaves a complete setup in memory in each of its three outcomes and applies it to the serial
// port; the result only says where the values came from.
ESetupLoad SSetupOptions::Load(const std::string& modelText, const std::string& fileName) {
    const std::string path = FilePath(modelText, fileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetDefaults();
        Apply();
        return ESetupLoad::eMissing;
    }
    // Whatever a damaged file leaves unread keeps the factory values, not leftovers.
    SetDefaults();
    std::ifstream in(path);
    bool ok = in.is_open() && Read(in);
    if (!ok) {
        // The operator's settings may still be in there: keep the file aside, where the next
        // save cannot overwrite it, and say so.
        const std::string aside = path + ".damaged";
        std::rename(path.c_str(), aside.c_str());
        CMessageQueue::Instance().Add(
            CMessageQueue::eErrors, CMessage(NamedText(3804) + " Setup file", "kept as .damaged"));
    }
    // After a damaged file this applies what was read before the failure, with factory values for
    // the rest.
    Apply();
    return ok ? ESetupLoad::eLoaded : ESetupLoad::eDamaged;
}

// Takes a snapshot: later changes to the group do not reach the run setup until this is called
// again. ApplyReportOptions alone can renew the report part.
void SSetupOptions::ApplyToRunSetup() const {
    SRunSetup& r = SRunSetup::Current();
    const SSetupGroup& g = *m_apGroups[static_cast<size_t>(m_cCurrent.Value())];
    const SAnalysisConditions& c = g.cConditions;
    r.iEvacuationTimeS = c.cEvacuationTime.Value();
    r.eFreeSpace = c.cFreeSpace.Value();
    r.dDensity = c.cDensity.Value();
    r.adAdsorption = c.adAdsorption;
    r.adDesorption = c.adDesorption;
    r.eAnalysisMode = c.cAnalysisMode.Value();
    r.iEquilibrationTimeS = c.cEquilibrationTime.Value();
    r.iScanTimeMin = c.cScanTime.Value();
    r.ePoChoice = g.cSystem.cRequestPo.Value();
    // Must be cleared before ApplyReportOptions, which otherwise keeps the molecular area, density
    // conversion and nonideality of an earlier start request in place of this group's.
    r.fStartRequestConstants = false;
    ApplyReportOptions(m_cCurrent.Value(), r);
    r.dVolumeCorrection = SSystemOptions::s_sGlobals.cVolumeCorrection.Value();
    r.iGroup = static_cast<int>(g.eNumber);
    r.sGroupId = g.cSystem.GetGroupID();
}

void SSetupOptions::ApplyReportOptions(int group, SRunSetup& r) const {
    // Numbers outside 0 to 9 fall back to the current group: with group 4 current, both -1 and 12
    // give 4.
    const int n = group >= 0 && group <= 9 ? group : m_cCurrent.Value();
    const SSetupGroup& g = *m_apGroups[static_cast<size_t>(n)];
    const SReportOptions& o = g.cReport;
    if (!r.fStartRequestConstants) {
        r.dMolecularAreaNm2 = o.cMolecularArea.Value();
        r.dDensityConversion = o.cDensityConversion.Value();
        r.dNonidealityPctPerAtm = o.cNonideality.Value();
    }
    r.dSurfaceAreaLow = o.cAreaFrom.Value();
    r.dSurfaceAreaHigh = o.cAreaTo.Value();
    r.dTMethodLow = o.cTMethod.cRangeFrom.Value();
    r.dTMethodHigh = o.cTMethod.cRangeTo.Value();
    r.eReportBet = o.cBetMulti.cReport.Value();
    // The braces fill SResultChoice by position: report choice, minimum, maximum. The assignments
    // from plain braces further down depend on the same order.
    auto limits = [](const SPassFailEditor& e) {
        return SRunSetup::SResultChoice{e.cReport.Value(), e.cMinimum.Value(), e.cMaximum.Value()};
    };
    r.sBetMultiLimits = limits(o.cBetMulti);
    r.sLangmuir = limits(o.cLangmuir);
    r.sBetSingle = limits(o.cBetSingle);
    r.sAdsorptionVolume = limits(o.cAdsorptionVolume);
    r.sDesorptionVolume = limits(o.cDesorptionVolume);
    const STMethodEditor& t = o.cTMethod;
    // Has to be set before the lambda below is used, since that reads r.eReportTMethod through its
    // reference. The BJH and HK results also follow their own report choice.
    r.eReportTMethod = t.cReport.Value();
    r.sTMethod.eCurve = t.cCurve.cCurve.Value();
    for (size_t i = 0; i < 3; ++i) r.sTMethod.adParameter[i] = t.cCurve.acParameter[i].Value();
    r.sTMethod.dMinimumThickness = t.cMinimumThickness.Value();
    r.sTMethod.dMaximumThickness = t.cMaximumThickness.Value();
    r.sTMethod.dAreaCorrection = t.cAreaCorrection.Value();
    // Taken from the run and not from the group, so a value given by a start request also reaches
    // the t-method, BJH and HK calculations.
    r.sTMethod.dDensityConversion = r.dDensityConversion;
    // A result whose check is off keeps its own range: only a checked result can fail.
    auto checked = [&](const CChoice& check, double minimum, double maximum, double top) {
        // With the check on, the operator's limits apply. With it off, the range runs from 0 to
        // top, for example 0 to 9999.9999 for the external area, whatever limits are still stored
        // in the group.
        return check.Value() == Choice::kYes
                   ? SRunSetup::SResultChoice{r.eReportTMethod, minimum, maximum}
                   : SRunSetup::SResultChoice{r.eReportTMethod, 0.0, top};
    };
    r.sTExternalArea = checked(t.cExternalCheck, t.cExternalMinimum.Value(),
                               t.cExternalMaximum.Value(), 9999.9999);
    r.sTMicroporeArea = checked(t.cMicroAreaCheck, t.cMicroAreaMinimum.Value(),
                                t.cMicroAreaMaximum.Value(), 9999.9999);
    r.sTMicroporeVolume = checked(t.cMicroVolumeCheck, t.cMicroVolumeMinimum.Value(),
                                  t.cMicroVolumeMaximum.Value(), 999.999999);
    r.eTExternalCheck = t.cExternalCheck.Value();
    r.eTMicroAreaCheck = t.cMicroAreaCheck.Value();
    r.eTMicroVolumeCheck = t.cMicroVolumeCheck.Value();
    const SBJHEditor& b = o.cBJH;
    r.eReportBJH = b.cReport.Value();
    r.sBJH.eCurve = b.cCurve.cCurve.Value();
    for (size_t i = 0; i < 3; ++i) r.sBJH.adParameter[i] = b.cCurve.acParameter[i].Value();
    r.sBJH.dMinimumDiameter = b.cMinimumSize.Value();
    r.sBJH.dMaximumDiameter = b.cMaximumSize.Value();
    r.sBJH.dDensityConversion = r.dDensityConversion;
    r.sBJHAdsorption = {b.cAdsorption.Value(), b.cAdsorptionMinimum.Value(),
                        b.cAdsorptionMaximum.Value()};
    r.sBJHDesorption = {b.cDesorption.Value(), b.cDesorptionMinimum.Value(),
                        b.cDesorptionMaximum.Value()};
    const SHKEditor& h = o.cHK;
    r.eReportHK = h.cReport.Value();
    r.sHK.eGeometry = h.cGeometry.Value();
    r.sHK.dInteraction = h.cInteraction.Value();
    r.sHK.dRangeFrom = h.cRangeFrom.Value();
    r.sHK.dRangeTo = h.cRangeTo.Value();
    r.sHK.fChengYang = h.cChengYang.Value() == Choice::kYes;
    r.sHK.dAdsorptiveDiameter = h.cAdsorptiveDiameter.Value();
    r.sHK.dAdsorbentDiameter = h.cAdsorbentDiameter.Value();
    r.sHK.dMeanZeroDiameter = h.cMeanZeroDiameter.Value();
    r.sHK.dAdsorptiveSpherical = h.cAdsorptiveSpherical.Value();
    r.sHK.dAdsorbentSpherical = h.cAdsorbentSpherical.Value();
    r.sHK.dDensityConversion = r.dDensityConversion;
    r.eHKVolumeGate = h.cVolumeCheck.Value();
    r.eHKWidthGate = h.cWidthCheck.Value();
    r.sHKVolume = {r.eReportHK, h.cVolumeMinimum.Value(), h.cVolumeMaximum.Value()};
    r.sHKWidth = {r.eReportHK, h.cWidthMinimum.Value(), h.cWidthMaximum.Value()};
    r.eReportPrinter = o.cPrint.Value();
    r.eReportTransmit = o.cTransmit.Value();
    r.eTransmissionFormat = o.cFormat.Value();
    r.sHK.fSmooth = h.cSmooth.Value() == Choice::kYes;
    r.eReportMail = o.cMail.Value();
    r.sMailAddress = TrailingBlanksOff(SSetupGroup::s_sCommunications.cMailAddress.Value());
    r.sMailServer = SSetupGroup::s_sCommunications.Network().GetEMailServer();
}

// ---- Menus ----

void SSetupOptions::ShowGroupPrompt(CControllerConsole* console, const CChoice& group) {
    SSetupGroup& g = Group(group.Value());
    console->SetLines(NamedText(600) + " " + NamedText(group.Value()) + " ?",
                      g.cSystem.GetGroupID(), false);
}

// Lets the operator page through the groups or type a digit. Returns [ENTER] or [DONE] with the
// shown group made current, or [ESC] with the current group unchanged.
EKeyCode SSetupOptions::SelectGroup(CControllerConsole* console, bool allowUnused) {
    // A copy, so paging does not move the current group; only the two accepting keys store it.
    CChoice group = m_cCurrent;
    if (group.Value() < 0) group.SetValue(V(0));
    if (group.Value() > 9) group.SetValue(V(9));
    ShowGroupPrompt(console, group);
    while (true) {
        int key = console->GetKey();
        // Looked up on each pass because the shown group may have changed with the last key.
        bool unused = Group(group.Value()).cSystem.cUsage.Value() == SetupType::kUnused;
        if (key == KEY_NEXT) {
            group.SetValue(group.Value() >= 9 ? V(0) : V(group.Value() + 1));
            ShowGroupPrompt(console, group);
        } else if (key >= '0' && key <= '9') {
            group.SetValue(V(key - '0'));
            ShowGroupPrompt(console, group);
        } else if (key == KEY_PRINT || key == KEY_TRANSMIT) {
            if (key == KEY_PRINT) {
                Group(group.Value()).Print(console);
            } else {
                Group(group.Value()).Transmit(console);
            }
            // Print and Transmit write their own lines on the display, so the prompt has to be
            // drawn again.
            ShowGroupPrompt(console, group);
        } else if (key == KEY_ENTER && (allowUnused || !unused)) {
            SetCurrentGroup(static_cast<unsigned>(group.Value()));
            return KEY_ENTER;
        } else if (key == KEY_DONE && !unused) {
            // [DONE] needs a group in use even where allowUnused is set. On an unused one the key
            // falls through to the beep, while [ENTER] may open it to be set up.
            SetCurrentGroup(static_cast<unsigned>(group.Value()));
            return KEY_DONE;
        } else if (key == KEY_ESCAPE) {
            return KEY_ESCAPE;
        } else if (key != KEY_NONE) {
            console->Beep(1);
        }
        CTimer::SleepFor(0.2);
    }
}

// Two steps: choose a group, then an action on it. False means that the operator gave up; true
// covers an accepted choice of group, an accepted edit and a reset.
bool SSetupOptions::Edit(CControllerConsole* console) {
    // 602 edits the group, 603 copies another one into it, and 604 to 607 reset it to one of four
    // types.
    CChoice action(V(602), V(602), V(607));
    bool selectGroup = true;
    while (true) {
        if (selectGroup) {
            console->WriteLine(CControllerConsole::LINE_CONTEXT, "", false);
            const EKeyCode g = SelectGroup(console, true);
            if (g != KEY_ENTER) return g == KEY_DONE;
            selectGroup = false;
        }
        console->WriteLine(CControllerConsole::LINE_CONTEXT, Group().Title(), false);
        EKeyCode k = console->Edit(NamedText(601), &action, false);
        if (k == KEY_ESCAPE) return false;
        // [BACK] returns to the group's choice: it never carries out the action shown.
        if (k == KEY_BACK) {
            selectGroup = true;
            continue;
        }
        if (k != KEY_ENTER && k != KEY_DONE) continue;
        const int a = action.Value();
        if (a == 602 || a == 603) {
            // Editing and copying need further input, so they cannot be finished with [DONE] here;
            // only the resets can.
            if (k == KEY_DONE) {
                console->Beep(1);
                continue;
            }
            if (a == 602) return Group().Edit(console);
            const EKeyCode c = CopyGroup(console);
            // [BACK] on the source returns to the action, nothing copied.
            if (c == KEY_BACK) continue;
            // A copy taken with [ENTER] has been made, as "Copying settings" said, and opens in the
            // group's editor; leaving that with Escape gives up only what was changed in it, so
            // the copy stands and is saved (in memory and on file alike), as a reset is.
            if (c == KEY_ENTER) Group().Edit(console);
            return true;
        }
        // The reset takes place at once, as the menu says; leaving the group editor that
        // follows with Escape gives up only what was changed in it, so the reset group is saved
        // either way (in memory and on file alike).
        ResetGroup(console, action.Value());
        // [DONE] takes the reset group as it stands; [ENTER] goes on into its editor.
        if (k != KEY_DONE) Group().Edit(console);
        return true;
    }
}

// Copies a group the operator picks over the current one. [ENTER] and [DONE] are returned after
// the copy; any other key is passed back at once with nothing copied.
EKeyCode SSetupOptions::CopyGroup(CControllerConsole* console) {
    const unsigned current = static_cast<unsigned>(m_cCurrent.Value());
    // Offers the group after the current one first; from group 9, (9 + 1) % 10 gives 0.
    CChoice source(V(static_cast<int>((current + 1) % 10)), V(0), V(9), 0, NamedText(610));
    while (true) {
        EKeyCode k = console->Edit(NamedText(609), &source, false);
        if (k != KEY_ENTER && k != KEY_DONE) return k;
        SSetupGroup& from = Group(source.Value());
        if (from.cSystem.cUsage.Value() == SetupType::kUnused) {
            console->Beep(1);
            continue;
        }
        // Said in the operator's time, as a refusal is: on a clock run faster than real time
        // the copy would otherwise be made unseen.
        console->SetMessageForOperator(
            CMessage(NamedText(611), NamedText(612) + NamedText(source.Value()) + " -> " +
                                         NamedText(612) + NamedText(static_cast<int>(current))),
            2.0);
        // Choosing the current group itself changes nothing. Otherwise the assignment also brings
        // the source's own number: after copying 3 into 7, group 7 would call itself 3, so both
        // stored numbers are set back. The instrument flags need no renewal, as all groups hold
        // the same ones.
        if (&from != &Group()) {
            *m_apGroups[current] = from;
            m_apGroups[current]->eNumber = V(static_cast<int>(current));
            m_apGroups[current]->cSystem.uGroup = current;
        }
        return k;
    }
}

// 605, 606 and 607 select the three special types; 604, the remaining reset in the menu, falls to
// the factory defaults.
void SSetupOptions::ResetGroup(CControllerConsole* console, NNamedValues::EValue action) {
    int type = action == 605   ? SetupType::kN300
               : action == 606 ? SetupType::kN100
               : action == 607 ? SetupType::kOver130
                               : SetupType::kFactoryDefaults;
    console->SetMessageForOperator(
        CMessage(NamedText(608), NamedText(type == SetupType::kFactoryDefaults ? 619 : type)), 2.0);
    // The group is replaced by a new object, so a reference from Group() taken before this call
    // must not be used afterwards.
    const unsigned current = static_cast<unsigned>(m_cCurrent.Value());
    m_apGroups[current] = std::make_unique<SSetupGroup>(V(type), current);
    // The new group starts without the instrument flags and gets them here, before its editor can
    // open.
    NotifyOfInstrumentType();
}
