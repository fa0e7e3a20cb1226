// The module's input loop and its menus: the key table, the pressure line with the Po guard,
// operator messages, analysis start, setup, manual mode, the restricted modes and diagnostics.
#include "controller/controller.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "controller/analysis_directory.h"
#include "controller/analysis_setup.h"
#include "controller/bootctrl.h"
#include "controller/calibration.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/network_interface.h"
#include "controller/qualitytest_menu.h"
#include "controller/setup_options.h"
#include "controller/spool.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "platform/board/paths.h"

namespace {
using NNamedValues::kCurrentLanguage;
constexpr unsigned kSerialLength = 4;  // the chain's serial-number command carries four characters

using NNamedValues::V;

// The panel shows a mass with four decimals: a sample mass is taken when, so shown, it lies in
// the range of a sample mass. A pair of weighings that gives nothing, or less than nothing, is no
// sample, and a run on it would give every quantity per gram as nought or worse.
bool IsSampleMass(double grams) {
    // Rounding leaves an infinity or a NaN as it is, so such a mass is turned away before the
    // range check sees it.
    if (!std::isfinite(grams)) return false;
    // The test runs on the rounded figure, so the decision agrees with the panel: 0.12346 g is
    // tested as 0.1235, and 0.00004 g is tested as 0.
    DMass shown(std::round(grams * 1e4) / 1e4);
    return shown.IsInRange();
}

// The smallest tube + sample mass that still holds a sample: the tube and the smallest sample
// mass, on the four decimals the field is typed in.
double SmallestTubeAndSample(double tubeG) {
    // The sum is rounded again because adding two decimal masses in binary can leave a tail beyond
    // the fourth place, and a minimum with such a tail could refuse a typed mass that looks equal
    // to it. With a smallest sample of 0.0001 g, a tube of 12.3456 g gives 12.3457 g.
    return std::round((tubeG + DMass(0.0).Minimum()) * 1e4) / 1e4;
}

// Manual mode's reading sent over the serial transmission port: the value shown (converted or
// raw counts, not averaged) and a line end. False when nothing could be sent.
bool SendReading(CAnalyzer& analyzer, bool pressure, bool converted) {
    CSerialTransmit job;
    // The job is tested before its stream is used; one that tests false has nowhere to write.
    if (!job) return false;
    try {
        // Nothing reaches the port until Spool() below, so a range error thrown while the value is
        // being read leaves by the catch and no half-written line is spooled.
        std::ostream& os = job.OutputStream();
        if (converted)
            os << (pressure ? analyzer.GetSamplePressure(false).Value()
                            : analyzer.GetQuantityAdsorbed(false).Value());
        else
            os << (pressure ? analyzer.GetRawSamplePressure() : analyzer.GetRawQuantityAdsorbed());
        os << "\r\n";
    } catch (const CTransducerRangeError&) {
        // A reading out of range has no value to send; the display already shows it as such.
        return false;
    }
    return job.Spool();
}

// Strips blanks at the end only; leading and inner blanks stay, and a string of nothing but blanks
// becomes empty. The edited IDs, serial numbers and passwords come from fields of fixed width, so
// "AB   " has to be stored as "AB".
std::string Trimmed(const std::string& s) {
    size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}
}  // namespace

// Deleting the marker is both the test and the acknowledgement: a successful remove proves it was
// there and makes sure the same marker is reported once. False covers a marker that does not exist
// as well as one that could not be deleted.
bool CheckForReset() {
    const std::string path = qvx::board::BoardPath(qvx::board::kPathResetMarker);
    if (std::remove(path.c_str()) != 0) return false;
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, CMessage(V(5612)));
    return true;
}

// The analyzer is dereferenced already in the initialisers, so it must exist and be ready to
// answer HasPoTube() before the controller is built. The log handler may be null and is tested at
// each use. The zero and scale selections start without the Po transducer on a module that has no
// Po tube, and the scale selections also start without the last two entries, which its questions
// do not offer.
CController::CController(CControllerConsole* console, CAnalyzer* analyzer, ILogHandler* logHandler,
                         int frontPanelPid, CAMControlBase* control)
    : m_pConsole(console),
      m_pAnalyzer(analyzer),
      m_pControl(control),
      m_pLog(logHandler),
      m_cZeroSelections(true, analyzer->HasPoTube(), true, true),
      m_cScaleSelections(true, analyzer->HasPoTube(), false, false),
      m_cPoPlace(V(4401), V(4401), V(4402)),
      m_iFrontPanelPid(frontPanelPid) {
    const std::string serial = m_pAnalyzer->GetSerialNumber();
    std::string model, stored;
    // A mismatch is reported only when a stored identity could be read; a failed read is not taken
    // as a different serial number. The message carries both numbers, the stored one after "C:"
    // and the module's own after "AM:".
    if (CBootControl::GetBroadcastID(&model, &stored) && stored != serial) {
        CMessageQueue::Instance().Add(
            CMessageQueue::eErrors,
            CError(V(3804), V(4023), "C:" + stored + " AM:" + serial, false));
    }
    m_pConsole->SetUnitString(NNamedValues::ModelNumber(kCurrentLanguage),
                              NNamedValues::SoftwareVersion(kCurrentLanguage), serial,
                              m_pAnalyzer->GetModelName());
    SSetupOptions::Instance()->SetInstrumentType(m_pAnalyzer->HasPoTube(),
                                                 m_pAnalyzer->HasTallElevator());
    CheckForReset();
    // The three callbacks below capture this controller by pointer, so it must outlive every call
    // the console makes to them. The module counts as idle only when no operation runs and no
    // missed ending is still waiting to be sent, since ProcessAKey() handles that ending before it
    // takes any key.
    m_pConsole->SetIdleQuery([this] {
        return m_pAnalyzer->RunStatus().Operation() == Operation::kIdle &&
               !m_pAnalyzer->SendingMissedEnding();
    });
    m_pConsole->SetRequestRefusal([this](int request) { m_pAnalyzer->RefuseLinkRequest(request); });
    // Goes through the same dispatcher as the default case of ProcessAKey(), so a calibration
    // request is handled alike whichever way it arrives.
    m_pConsole->SetRecordTaker([this](int request) {
        DispatchCalibrationRequest(*m_pAnalyzer, *m_pConsole->Base(), request);
    });
    // Truncated and written afresh at each construction, so the page follows the present serial
    // number and software version. If the file cannot be opened the page is skipped and the start
    // goes on.
    std::ofstream about(
        ModuleFolder(NNamedValues::ModelNumber(kCurrentLanguage), serial, "html") + "about.html",
        std::ios::trunc);
    if (about) {
        about << "<table>\n"
              << "<tr><th>Model:</th><td>" << NNamedValues::ModelNumber(kCurrentLanguage)
              << "</td></tr>\n"
              << "<tr><th>Serial Number:</th><td>" << serial << "</td></tr>\n"
              << "<tr><th>Software Version:</th><td>"
              << NNamedValues::SoftwareVersion(kCurrentLanguage) << "</td></tr>\n"
              << "<tr><th>Model Name:</th><td>" << m_pAnalyzer->GetModelName() << "</td></tr>\n"
              << "<tr><th>Report pages:</th><td>the five newest are kept; each new page deletes "
                 "the oldest beyond them</td></tr>\n"
              << "</table>\n";
    }
}

std::string CController::Text(int id) const {
    return NNamedValues::String(id, kCurrentLanguage);
}

void CController::Initialize() {
    m_pAnalyzer->Initialize();
}

// Never returns in normal running. A transducer range error that leaves a key's handler ends only
// that key: it is shown here and the loop carries on. Exceptions of other kinds are not caught and
// leave the loop.
void CController::StartInputLoop() {
    while (true) {
        try {
            ProcessAKey();
        } catch (const CTransducerRangeError& e) {
            ShowRangeError(e);
        }
        // The pause follows the error path as well, and sets the pace at which the panel is polled
        // and its pressure line refreshed.
        CTimer::SleepFor(0.2);
    }
}

// The error goes into the queue as well as onto the display, so the operator can still page to it
// once the timed display has gone.
void CController::ShowRangeError(const CTransducerRangeError& e) {
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
    m_pConsole->SetMessageAndWait(e, 5.0);
    m_pConsole->Beep(1);
    if (m_pLog) m_pLog->SendLogMessage(static_cast<ELogMessage>(e.LogMessage()));
}

void CController::ClearFrontEndMessages() {
    if (m_pLog) m_pLog->ClearMessages();
}

// Takes one key or request and then settles the display. A case that breaks falls through to the
// redraw at the end, which rewinds the message queue and shows the pressure; a case that returns
// early keeps what it has put on the panel. m_fMessageShown carries that choice over to the
// following passes, where no key is pressed.
void CController::ProcessAKey() {
    // A module that answers again after it missed the end of an operation is brought to its
    // idle state before it takes anything else.
    if (m_pAnalyzer->SendMissedEnding()) {
        m_fMessageShown = false;
        ShowCurrentPressure();
        return;
    }
    // Panel keys and requests from the desktop link arrive as one integer, so the switch below
    // handles both kinds.
    int key = m_pConsole->GetTopLevelKey();
    switch (key) {
        case KEY_ANALYZE:
            Analyze(true);
            ClearFrontEndMessages();
            break;
        case KEY_QUICKSTART:
            Analyze(false);
            break;
        case KEY_BACK:
            EnterRestrictedMode();
            break;
        case KEY_DIAGNOSTICS:
            EnterDiagnosticsMenu();
            break;
        case KEY_NEXT:
            // While there is a message to show, the early return skips the rewind at the end, so
            // the next press moves on from here. Past the last message nothing is shown, and the
            // break lets the normal pressure display come back.
            if (ViewNextMessage()) {
                m_fMessageShown = true;
                return;
            }
            break;
        case KEY_CLEAR:
            // Works like KEY_NEXT: the message that follows the cleared one stays on the panel,
            // and the normal display returns when none is left.
            if (ClearCurrentMessage()) {
                m_fMessageShown = true;
                return;
            }
            break;
        case KEY_PRINT:
            m_pAnalyzer->Print(nullptr);
            ClearFrontEndMessages();
            break;
        case KEY_TRANSMIT:
            m_pAnalyzer->Transmit(false, nullptr);
            break;
        case KEY_REVIEW:
            Review();
            ClearFrontEndMessages();
            // Review ends on the results it computed, also where errors (a power failure of a
            // later operation, say) stand before them in the queue.
            if (!CMessageQueue::Instance().Queue(CMessageQueue::eResults).empty() &&
                !m_pConsole->Base()->IsRemote()) {
                ShowCurrentPressure();
                // This has to come after ShowCurrentPressure(), which may itself step the queue on
                // to another message and so lose the place set here.
                CMessageQueue::Instance().GoToFirstMessageOf(CMessageQueue::eResults);
                ViewCurrentMessage();
                m_fMessageShown = true;
                return;
            }
            break;
        case KEY_SETUP:
            SetUp();
            ClearFrontEndMessages();
            break;
        case KEY_MANUAL:
            EnterManualMode();
            break;
        case KEY_CALIBRATE:
            MeasurePo();
            break;
        case Request::eStartAnalysis: {
            const std::vector<uint8_t>& bytes = m_pConsole->Base()->GetFrontEndAnalysisParameters();
            SStartAnalysis record;
            std::string error;
            // The whole record is parsed before anything is handed to the analyzer, so a refused
            // record leaves the earlier analysis parameters untouched.
            if (SStartAnalysis::Parse(bytes.data(), bytes.size(), record, error)) {
                m_pAnalyzer->SetFrontEndAnalysisParameters(record);
                m_pAnalyzer->Analyze();
            } else {
                // A record with impossible counts or values starts nothing and saves nothing.
                m_pAnalyzer->RefuseFrontEndAnalysis(error);
                m_pConsole->Beep(1);
            }
            break;
        }
        case Request::eReset:
            m_pAnalyzer->ReturnToReload();
            break;
        case Request::eInitDataStorage:
            InitDataStorage();
            break;
        case KEY_NONE:
            // A message the operator paged to stays until another key is pressed. With none shown,
            // the break leads to the redraw below, which is how the pressure line stays current
            // while nobody touches the panel.
            if (m_fMessageShown) return;
            break;
        default:
            // Calibration requests of the desktop program run here; other keys are refused.
            if (!DispatchCalibrationRequest(*m_pAnalyzer, *m_pConsole->Base(), key)) {
                m_pConsole->Beep(1);
            }
            break;
    }
    // Under remote control the panel is not redrawn from here, and m_fMessageShown keeps its
    // value.
    if (m_pConsole->Base()->IsRemote()) return;
    m_fMessageShown = false;
    // Rewinding comes first because ShowCurrentPressure() steps into the queue through
    // ViewNextMessage(). Without it each idle pass would creep one message further.
    CMessageQueue::Instance().GoToFirstMessage();
    ShowCurrentPressure();
}

// A guard with a dead band, returning true when the Po side is in order. Below 800 valve 7 is
// closed; above 900 it is opened and a warning shown; from 800 to 900 the valve is left as it
// stands. With the valve closed, 850 on the way up is fine; 905 opens it; 850 on the way down
// still returns false because the valve is open; 799 closes it and returns true. A single limit
// would make the valve chatter around it.
bool CController::CheckPoPressure(const DPressure& p) const {
    // The valve's own state is the guard's only memory between calls, so a valve 7 left open by
    // something else is also closed once the pressure is below 800.
    const bool open = m_pAnalyzer->GetValveState(CComManualTypes::EValve(7)) == 1;
    if (p.Value() < 800.0) {
        if (open) m_pAnalyzer->CloseValve(CComManualTypes::EValve(7));
        return true;
    }
    if (p.Value() > 900.0) {
        if (!open) m_pAnalyzer->OpenValve(CComManualTypes::EValve(7));
        m_pConsole->SetMessage(CError(V(3800), V(3903), "", false),
                               CMessageQueue::Instance().HasMessage());
        // The beep is spaced by an interval because this check runs on every refresh of the
        // pressure line, several times a second.
        m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
        return false;
    }
    // Inside the band an open valve returns false without writing a message. The caller then
    // leaves the message lines alone, so the warning already there stays until the pressure has
    // dropped below 800.
    return !open;
}

// Refreshes the pressure line and decides who owns the message lines. Warnings are written in the
// order module, Po, sample pressure, and a later one overwrites an earlier one. Queued messages
// get their turn only when no warning stands. Range errors are caught here rather than left to the
// input loop, which would add the same error to the queue on every refresh.
void CController::ShowCurrentPressure() {
    CMessageQueue& q = CMessageQueue::Instance();
    if (!m_pAnalyzer->ModuleAnswers()) {
        // The last readings of a module that no longer answers are no readings: none is shown,
        // and the operator is told at once, until it answers again.
        m_pConsole->SetTwoColumnLine(CControllerConsole::LINE_CONTEXT, Text(500),
                                     SUnits::Instance().GetPressureString() + "=", true);
        m_pConsole->SetMessage(CMessage(V(702), V(4102)), q.HasMessage());
        m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
        return;
    }
    // A module without a Po tube skips the guard and counts as in order.
    bool poOk = true;
    if (m_pAnalyzer->HasPoTube()) {
        try {
            poOk = CheckPoPressure(m_pAnalyzer->GetPoPressure(false));
        } catch (const CTransducerRangeError& e) {
            m_pConsole->SetMessage(e, q.HasMessage());
            m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
            poOk = false;
        }
    }
    bool pressureOk = true;
    std::string text;
    try {
        text = m_pAnalyzer->GetSamplePressure(false).GetValueString(false, false, 0);
    } catch (const CTransducerRangeError& e) {
        m_pConsole->SetMessage(e, q.HasMessage());
        m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
        // Dashes stand for a reading below the range and plus signs for any other range error, so
        // the line never shows a number that was not measured.
        text = e.Type() == CTransducerRangeError::eUnderRange ? " ---" : " +++";
        pressureOk = false;
    }
    // Only waiting errors and output messages raise the mark; results alone do not.
    bool mark =
        !q.Queue(CMessageQueue::eErrors).empty() || !q.Queue(CMessageQueue::eOutput).empty();
    m_pConsole->SetTwoColumnLine(CControllerConsole::LINE_CONTEXT, Text(500),
                                 SUnits::Instance().GetPressureString() + "=" + text, mark);
    // Showing a queued message now would overwrite the warning set above, so the queue waits until
    // both checks pass.
    if (poOk && pressureOk) ViewNextMessage();
}

// Shows the message at the queue's present position without moving it. With none there the message
// lines are blanked and false is returned, which ProcessAKey() takes as the signal to go back to
// the normal display.
bool CController::ViewCurrentMessage() const {
    const CMessage* m = CMessageQueue::Instance().GetCurrentMessage();
    if (m == nullptr) {
        m_pConsole->SetLines("", "", false);
        return false;
    }
    m_pConsole->SetMessage(*m, false);
    return true;
}

bool CController::ViewNextMessage() const {
    CMessageQueue::Instance().GoToNextMessage();
    return ViewCurrentMessage();
}

bool CController::ClearCurrentMessage() const {
    CMessageQueue& q = CMessageQueue::Instance();
    // Past the end there is no current message to delete, so the key only steps on and the queue
    // loses nothing.
    if (q.OffEnd()) return ViewNextMessage();
    q.ClearCurrentMessage();
    return ViewCurrentMessage();
}

// Edits one value under its label and repeats while the console reports KEY_NONE, so callers can
// rely on getting a real key. Which keys keep the value and which drop it is left to each caller.
template <class T>
EKeyCode CController::EditParameter(NNamedValues::EValue label, T* value, bool readOnly) {
    EKeyCode k;
    do {
        k = m_pConsole->Edit(Text(label), value, readOnly);
    } while (k == KEY_NONE);
    return k;
}

// Walks the operator through the sample questions and starts a run. With full set the setup group
// is chosen first; otherwise the current group is used. Everything is edited in a copy: [ESC], or
// [BACK] on the first question, drops it, [DONE] keeps it without starting, and [ENTER] on the
// final confirmation keeps it and starts.
void CController::Analyze(bool full) {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(full ? 3404 : 3405), false);
    SSampleInformation copy = m_pAnalyzer->CollectedData().SampleInformation();
    // The Po that the last analysis left in the Po tube is the best guess for the next sample.
    if (m_pAnalyzer->HasPoTube() && m_pAnalyzer->PoTubeValue() != 0.0)
        copy.dPoMmHg = m_pAnalyzer->PoTubeValue();
    SSetupOptions& setup = *SSetupOptions::Instance();
    if (full) {
        if (setup.SelectGroup(m_pConsole, false) == KEY_ESCAPE) return;
        // The group selection has used the panel, so the title is written again before the
        // questions.
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3404), false);
    }
    const SSetupGroup& group = setup.Group();
    const SSystemOptions& sys = group.cSystem;
    // The tube the operator weighed stays weighed: only choosing another group brings that
    // group's empty tube mass. A sample the desktop program started was weighed by nobody here:
    // its ID and tube are not the next panel sample's.
    const bool fromDesktop = copy.fFromDesktop;
    const bool otherGroup =
        fromDesktop || (full && copy.iSetupGroup != static_cast<int>(group.eNumber));
    if (fromDesktop) copy.sSampleId.clear();
    copy.fFromDesktop = false;
    copy.iSetupGroup = static_cast<int>(group.eNumber);
    copy.sGroupId = sys.GetGroupID();
    TFormattedValue<std::string> id = copy.SampleId();
    DMass mass = copy.SampleMass();
    DMass tube(otherGroup ? group.cConditions.cEmptyTubeMass.Value() : copy.dEmptyTubeMassG);
    // Built from the tube chosen above and the known sample mass, so the two weighings agree from
    // the start. With a sample of 0.5 g, a tube of 10.0 gives 10.5, and another group's tube of
    // 12.0 gives 12.5.
    DMass tubeAndSample(tube.Value() + copy.dMassG);
    DEnteredPo po = copy.SaturationPressure();
    DBathTemperature bath = copy.BathTemperature();
    DEvacuationRate rate = copy.EvacuationRate();
    // 201 asks for the sample mass itself and 202 for the two weighings; with any other value the
    // mass is not asked and the one in the copy is used.
    const int massRequest = sys.cRequestMass.Value();
    // Each step: whether it is asked, and what it edits.
    auto asked = [&](int step) {
        switch (step) {
            case 0:
                return sys.cRequestSampleID.Value() == 101;
            case 1:
                return massRequest == 201 || massRequest == 202;
            case 2:
                return sys.cRequestPo.Value() == 3101;
            case 3:
                return sys.cRequestBath.Value() == 101;
            case 4:
                return sys.cRequestEvacuationRate.Value() == 101;
            default:
                // Step 5 is the start confirmation. It is always asked, so a group that asks
                // nothing else still cannot start a run without the operator's [ENTER].
                return true;
        }
    };
    int step = 0;
    // The direction of travel stands in for the key at a step that is not asked, so the step is
    // passed the way the operator was going. With step 2 not asked, [BACK] on step 3 lands on step
    // 1 and [ENTER] on step 1 lands on step 3. Going back with no earlier question left runs down
    // to step 0 and leaves.
    int direction = KEY_ENTER;
    while (true) {
        int key = direction;
        if (asked(step)) {
            switch (step) {
                case 0:
                    key = EditParameter(V(3200), &id, false);
                    break;
                case 1:
                    if (massRequest == 201) {
                        key = EditSampleMass(&mass);
                    } else {
                        // Coming back from a later question opens the pair at the tube + sample
                        // mass, the last thing that was asked there.
                        key = EditTubeMasses(&tube, &tubeAndSample, direction == KEY_BACK);
                        mass.SetValue(tubeAndSample.Value() - tube.Value());
                    }
                    break;
                case 2:
                    key = EditParameter(V(3202), &po, false);
                    break;
                case 3:
                    key = EditParameter(V(3203), &bath, false);
                    break;
                case 4:
                    do {
                        key = m_pConsole->Edit(Text(3204), &rate, false);
                    } while (key == KEY_NONE);
                    break;
                default:
                    key = m_pConsole->ConfirmStartOperation(V(full ? 3404 : 3405), "", "");
                    break;
            }
        }
        // The answers are copied before the key is looked at, so the mass check and [DONE] see
        // what was just typed. On [ESC] the copy is simply abandoned.
        copy.sSampleId = Trimmed(id.Value());
        copy.dMassG = mass.Value();
        copy.dEmptyTubeMassG = tube.Value();
        // With two weighings the weighed total is stored; otherwise it is worked out, so that the
        // three masses agree: a 12.0 g tube and a 0.5 g sample store 12.5.
        copy.dTubeAndSampleMassG =
            massRequest == 202 ? tubeAndSample.Value() : tube.Value() + mass.Value();
        copy.dPoMmHg = po.Value();
        copy.dBathTemperatureK = bath.Value();
        copy.dEvacuationRateMmHgPerMin = rate.Value();
        if (key == KEY_ESCAPE) return;
        // Neither kept nor run without a sample mass: [BACK] may have left one that the weighings
        // no longer give, or the mass may not be asked at all.
        if ((key == KEY_DONE || (key == KEY_ENTER && step == 5)) &&
            !CheckSampleMass(copy, asked(1), &step, &direction))
            continue;
        if (key == KEY_DONE) {
            // Keeps the answers for the next time the questions are opened; no run starts.
            m_pAnalyzer->SetSampleInformation(copy);
            return;
        }
        if (key == KEY_BACK) {
            if (step == 0) return;
            --step;
            direction = KEY_BACK;
            continue;
        }
        // Any other key asks the same step again, with the direction of travel unchanged.
        if (key != KEY_ENTER) continue;
        direction = KEY_ENTER;
        if (step == 5) break;
        ++step;
    }
    // The conditions below come from the group rather than from a question, and are copied only
    // when a run starts; [DONE] has returned before this point.
    const SAnalysisConditions& c = group.cConditions;
    copy.eFreeSpace = c.cFreeSpace.Value();
    copy.ePoChoice = sys.cRequestPo.Value();
    copy.iEvacuationTimeS = c.cEvacuationTime.Value();
    copy.eAnalysisMode = c.cAnalysisMode.Value();
    copy.iEquilibrationTimeS = c.cEquilibrationTime.Value();
    copy.iScanTimeMin = c.cScanTime.Value();
    m_pAnalyzer->SetSampleInformation(copy);
    // The analysis runs with the group just chosen: its targets, free space and report options.
    setup.ApplyToRunSetup();
    m_pAnalyzer->Analyze();
}

// When this returns [ENTER] or [DONE] the difference of the two masses is a valid sample mass.
// [BACK] and [ESC] leave without that check, so a caller that goes on to keep the values must
// check them itself, as CheckSampleMass() does.
EKeyCode CController::EditTubeMasses(DMass* tube, DMass* tubeAndSample, bool fromEnd) {
    // The two masses are two steps: [BACK] on the tube + sample mass returns to the empty tube,
    // [BACK] on the empty tube leaves for the question before; coming back into the pair starts
    // at its last field. [DONE] on the empty tube still asks the tube + sample mass: a new tube
    // is never kept beside a tube + sample mass that it outweighs.
    bool second = fromEnd;
    while (true) {
        if (!second) {
            const EKeyCode key = EditParameter(V(800), tube, false);
            if (key == KEY_ESCAPE || key == KEY_BACK) return key;
        }
        // The tube with the sample weighs more than the tube: by the smallest sample mass at
        // least. A mass that the new tube outweighs is offered as the tube and a gram.
        tubeAndSample->SetMinimum(SmallestTubeAndSample(tube->Value()));
        if (!tubeAndSample->IsInRange())
            tubeAndSample->SetValue((tube->Value() + 1.0) / tubeAndSample->ConvertUnits(1.0));
        const EKeyCode key = EditParameter(V(203), tubeAndSample, false);
        if (key == KEY_BACK) {
            second = false;
            continue;
        }
        // A refused total is asked again on its own; the tube question comes back only with
        // [BACK].
        second = true;
        if (key == KEY_ESCAPE || IsSampleMass(tubeAndSample->Value() - tube->Value())) return key;
        // Kept as shown without typing, where no tube + sample mass fits (the tube at the top of
        // its range): refused as a typed one would be.
        m_pConsole->SetMessageForOperator(
            CError(V(3800), V(3900), tubeAndSample->GetRangeString(), false), 5.0);
    }
}

// Asks until the mass is a sample mass or the operator leaves. [BACK] and [ESC] go out unchecked,
// so that a bad value cannot trap the operator here; the value may then still be out of range.
EKeyCode CController::EditSampleMass(DMass* mass) {
    while (true) {
        const EKeyCode key = EditParameter(V(3201), mass, false);
        if (key == KEY_ESCAPE || key == KEY_BACK || IsSampleMass(mass->Value())) return key;
        // A mass out of range is shown as nought and can be kept without typing: it is refused
        // as a typed one is.
        m_pConsole->SetMessageForOperator(CError(V(3800), V(3900), mass->GetRangeString(), false),
                                          5.0);
    }
}

// The last check before a sample is kept or run, shared by Analyze() and Review(). True lets the
// caller go on. False means the refusal has been shown, and step and direction are changed only
// where the mass is one of the questions.
bool CController::CheckSampleMass(const SSampleInformation& copy, bool massAsked, int* step,
                                  int* direction) {
    if (IsSampleMass(copy.dMassG)) return true;
    // The mass the operator would keep, as the panel shows masses; a language whose label leaves
    // it no room shows the label alone, never a cut number.
    std::string shown = DMass(copy.dMassG).GetValueString(false, false, 0);
    // The formatted number is padded on the left. For a text of blanks only, find_first_not_of
    // gives npos, which std::min turns into the length, so the whole text is erased.
    shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    std::string line = Text(3201);
    // The panel line holds 20 columns: a label of 12, a blank and "0.0000" make 19 and fit, while
    // a label of 14 would make 21 and is shown alone.
    if (line.size() + 1 + shown.size() <= 20) line += " " + shown;
    m_pConsole->SetMessageForOperator(CError(V(3800), V(3900), line, false), 5.0);
    // Where the mass is asked, the operator is taken to it; elsewhere the step stands.
    if (massAsked) {
        *step = 1;
        *direction = KEY_BACK;
    }
    return false;
}

// Lets the operator correct the sample answers and the use of each point in the stored analysis.
// Results are computed once on the data as found, so that leaving without changes still ends on
// results, and a second time after the answers are committed. As in Analyze(), the editing is done
// on copies.
void CController::Review() {
    CCollectedData& data = m_pAnalyzer->CollectedData();
    // The point walk starts at the first point without testing for it, so data without points must
    // be turned away here.
    if (data.NumberOfPoints() == 0) {
        m_pConsole->SetMessageForOperator(CError(V(3800), V(3904), "", true), 5.0);
        return;
    }
    std::vector<unsigned> assignments;
    // One entry for each point, in the same order; the point walk uses one index for both lists.
    for (const SDataPoint& p : data.Points()) assignments.push_back(p.ulAssignment);
    SSampleInformation copy = data.SampleInformation();
    // The results are those the sample's own setup group asks for, as it is now, as a print of
    // the same data gives them: not those of the group the module last started or printed with.
    m_pAnalyzer->FollowReportOptions();
    m_pAnalyzer->CalculateAnalysisData();
    m_pAnalyzer->QueueAnalysisResults();
    // The questions are those of the group the sample was analysed with, whichever group the
    // panel has selected since.
    const SSystemOptions& sys = copy.SystemOptions();
    const int massRequest = sys.cRequestMass.Value();
    TFormattedValue<std::string> id = copy.SampleId();
    DMass mass = copy.SampleMass();
    DMass tube(copy.dEmptyTubeMassG);
    DMass tubeAndSample(copy.dTubeAndSampleMassG);
    DEnteredPo po = copy.SaturationPressure();
    DBathTemperature bath = copy.BathTemperature();
    auto asked = [&](int step) {
        switch (step) {
            case 0:
                return sys.cRequestSampleID.Value() == 101;
            case 1:
                return massRequest == 201 || massRequest == 202;
            case 2:
                // Wider than in Analyze(), which asks for the Po only with 3101: here every choice
                // but 3102 lets the operator correct the stored value.
                return sys.cRequestPo.Value() != 3102;
            case 3:
                return sys.cRequestBath.Value() == 101;
            default:
                return true;
        }
    };
    int step = 0;
    int direction = KEY_ENTER;
    bool commit = false;
    while (true) {
        // As in Analyze(), a step that is not asked is passed in the direction of travel.
        int key = direction;
        if (asked(step)) {
            switch (step) {
                case 0:
                    key = EditParameter(V(3200), &id, false);
                    break;
                case 1:
                    if (massRequest == 201) {
                        key = EditSampleMass(&mass);
                    } else {
                        key = EditTubeMasses(&tube, &tubeAndSample, direction == KEY_BACK);
                        mass = DMass(tubeAndSample.Value() - tube.Value());
                    }
                    break;
                case 2:
                    key = EditParameter(V(3202), &po, false);
                    break;
                case 3:
                    key = EditParameter(V(3203), &bath, false);
                    break;
                // Step 4, the point walk, is always asked, so every review passes through the
                // points.
                default:
                    key = EditAssignments(assignments, data, copy);
                    break;
            }
        }
        // The copy holds every answer at once: the point walk shows the uptake per gram of the
        // mass just corrected.
        copy.sSampleId = Trimmed(id.Value());
        copy.dMassG = mass.Value();
        if (massRequest == 202) {
            copy.dEmptyTubeMassG = tube.Value();
            copy.dTubeAndSampleMassG = tubeAndSample.Value();
        }
        copy.dPoMmHg = po.Value();
        copy.dBathTemperatureK = bath.Value();
        if (key == KEY_ESCAPE) break;
        // [ENTER] past the last point finishes the review just as [DONE] does at any question.
        if (key == KEY_DONE || (key == KEY_ENTER && step == 4)) {
            // A mass the operator answered is committed only when it is a sample mass; one the
            // group does not ask for is the data's own and stays as it was.
            if (asked(1) && !CheckSampleMass(copy, true, &step, &direction)) continue;
            commit = true;
            break;
        }
        if (key == KEY_BACK) {
            // [BACK] on the first question leaves with commit still false, so it drops the
            // corrections as [ESC] does.
            if (step == 0) break;
            --step;
            direction = KEY_BACK;
            continue;
        }
        if (key != KEY_ENTER) continue;
        direction = KEY_ENTER;
        ++step;
    }
    if (commit) {
        // The sample and the point assignments are handed over before the save, so the saved data
        // holds the corrections. Without a commit the data is saved with the values it had.
        m_pAnalyzer->SetSampleInformation(copy);
        m_pAnalyzer->SetCalculationAssignments(assignments);
    }
    m_pAnalyzer->SaveData(false);
    if (commit) {
        m_pAnalyzer->FollowReportOptions();
        m_pAnalyzer->CalculateAnalysisData();
        m_pAnalyzer->QueueAnalysisResults();
    }
}

// Walks through the points one at a time and lets the operator change how each is used. Needs at
// least one point and as many assignments as points. [ENTER] and [BACK] move and, off either end
// of the list, return that key to the caller; [DONE] and [ESC] return at once. Changes go straight
// into the caller's vector, so it is up to the caller to drop them on [ESC].
EKeyCode CController::EditAssignments(std::vector<unsigned>& assignments,
                                      const CCollectedData& data, const SSampleInformation& info) {
    const std::vector<SDataPoint>& points = data.Points();
    // Finds the point of highest pressure, the first one where several are equal. Points after it
    // cannot be reassigned: for pressures 100, 400, 760, 500 the index is 2, so the first three
    // can be changed and the fourth only beeps.
    size_t highest = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dPressureMmHg > points[highest].dPressureMmHg) highest = i;
    const std::string letters = Text(5609);
    size_t i = 0;
    while (true) {
        // A working value for this point. It goes back into the vector on [ENTER], [BACK] or
        // [DONE], so [ESC] loses the change made on the point being shown.
        unsigned a = assignments[i];
        auto show = [&] {
            char number[8];
            std::snprintf(number, sizeof number, "%3u", static_cast<unsigned>(i + 1));
            std::string line1 =
                std::string(number) + ") P=" +
                DPressure(points[i].dPressureMmHg, -99.9, 1000.0).GetValueString(false, false, 0);
            // Without a sample mass there is no uptake per gram; nought is shown instead of
            // dividing by it.
            double perGram = info.dMassG > 0.0 ? points[i].dQuantityCm3Stp / info.dMassG : 0.0;
            const DQuantityAdsorbed quantity(perGram, -99.999, 999.999, 3);
            std::string line2 = "   Q=" + quantity.GetValueString(false, false, 0);
            // A Po measured during the run is each point's own: shown beside its uptake. Both
            // numbers then lose their padding, and where the 20 columns still cannot hold both
            // whole, the uptake gives up decimals: a number is never cut.
            if (info.ePoChoice == Choice::kPoDuringAnalysis) {
                auto unpadded = [](const std::string& text) {
                    const size_t first = text.find_first_not_of(' ');
                    return first == std::string::npos ? std::string() : Trimmed(text.substr(first));
                };
                const std::string po = Text(SUnits::Instance().GetPoSymbol()) + "=" +
                                       unpadded(DPressure(points[i].dPoMmHg, -99.9, 1000.0)
                                                    .GetValueString(false, false, 0));
                // The full value in the unit being shown. Each shortening below starts from it, so
                // a number is never rounded from one that was rounded already.
                const double shown = quantity.ConvertUnits(quantity.Value());
                std::string q = unpadded(quantity.GetValueString(false, false, 0));
                // The label takes 5 columns and a blank separates the two numbers. With 123.456
                // and a Po text of 9 columns the line needs 5 + 7 + 1 + 9 = 22, so the uptake is
                // tried as 123.46, which gives 21, and then as 123.5, which gives 20 and fits. The
                // loop stops after no decimals at the latest.
                for (int decimals = quantity.CurrentFormat().iDecimals - 1;
                     5 + q.size() + 1 + po.size() > 20 && decimals >= 0; --decimals) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.*f", decimals, shown);
                    q = text;
                }
                line2 = "   Q=" + q;
                // The blank between the numbers is added only where it fits; on a full line it is
                // the first thing given up.
                if (line2.size() + 1 + po.size() <= 20) line2 += " ";
                line2 += po;
            }
            // The line is filled to the panel's width, so shorter text leaves nothing of the
            // previous point behind.
            if (line2.size() < 20) line2.resize(20, ' ');
            // Each of the three lowest bits of the assignment switches on one letter in the first
            // three columns, which both forms of the line leave blank. An assignment of 2 shows
            // the second letter alone, and 3 shows the first two.
            for (unsigned b = 0; b < 3 && b < letters.size(); ++b)
                line2[b] = (a & (1u << b)) ? letters[b] : ' ';
            m_pConsole->SetLines(line1, line2, false);
        };
        show();
        while (true) {
            int key = m_pConsole->GetKey();
            if (key == KEY_NEXT) {
                if (i > highest) {
                    m_pConsole->Beep(1);
                } else {
                    // The key runs through the four combinations of the two lowest bits: 0, 1, 2,
                    // 3 and back to 0.
                    a = (a + 1) % 4;
                    show();
                }
            } else if (key == KEY_ENTER || key == KEY_BACK || key == KEY_DONE) {
                assignments[i] = a;
                if (key == KEY_DONE) return KEY_DONE;
                if (key == KEY_ENTER) {
                    if (i + 1 >= points.size()) return KEY_ENTER;
                    ++i;
                } else {
                    if (i == 0) return KEY_BACK;
                    --i;
                }
                // Leaves the key loop only; the outer loop then loads the assignment of the new
                // point and draws it.
                break;
            } else if (key == KEY_ESCAPE) {
                return KEY_ESCAPE;
            }
            CTimer::SleepFor(0.2);
        }
    }
}

void CController::SetUp() {
    if (SSetupOptions::Instance()->Edit(m_pConsole))
        SSetupOptions::Instance()->Save(NNamedValues::ModelNumber(kCurrentLanguage),
                                        m_pAnalyzer->GetSerialNumber());
}

// Clears the stored data on disk first and then reloads from it, so that what the analyzer holds
// in memory matches the emptied folder.
void CController::InitDataStorage() {
    const std::string model = NNamedValues::ModelNumber(kCurrentLanguage);
    const std::string serial = m_pAnalyzer->GetSerialNumber();
    // Every data set and report page goes; the data folder keeps the module's calibration files,
    // and the web folder its "about.html", which describes the unit rather than a data set and is
    // only written when the module process starts.
    DeleteOldFiles(ModuleFolder(model, serial, "data"), 0, CalibrationFileNames());
    DeleteOldFiles(ModuleFolder(model, serial, "html"), 0, {"about.html"});
    std::string name;
    // The status entry is named after the serial number with its blanks left out, so the same name
    // has to be built here to find it.
    for (char c : serial)
        if (c != ' ') name += c;
    // With an empty name the path would be the status folder itself, which std::remove can delete
    // when it is empty.
    if (!name.empty()) std::remove((ModuleFolder(model, "", "status") + name).c_str());
    m_pAnalyzer->LoadDataSetsFromDisk();
    SSetupOptions::Instance()->NotifyOfInstrumentType();
}

// ---- Manual mode ----

std::string CController::FormatValveStates() const {
    // Three parallel tables: entry i gives a letter, the valve it stands for and the column where
    // it is shown. Valves 3 and 5 have no letter; manual mode switches them together with 4 and 6,
    // which do. With every valve listed here open the text reads "VHNRP0", and with only valves 0
    // and 2 open "VH----".
    static const char kLetters[] = "VNHRP0";
    static const int kValves[] = {0, 1, 2, 4, 6, 7};
    static const int kPositions[] = {0, 2, 1, 3, 4, 5};
    const bool po = m_pAnalyzer->HasPoTube();
    // Closed valves show as dashes. Without a Po tube the text is one column shorter, and the
    // check in the loop then skips valve 7, whose column would lie outside it.
    std::string s(po ? 6 : 5, '-');
    for (int i = 0; i < 6; ++i) {
        if (kPositions[i] >= static_cast<int>(s.size())) continue;
        if (m_pAnalyzer->GetValveState(CComManualTypes::EValve(kValves[i])) == 1)
            s[static_cast<size_t>(kPositions[i])] = kLetters[i];
    }
    return s;
}

// The first letter is the servo chosen in manual mode; the on mark, the direction and the target
// are read from the hardware side each time. A running servo reads "*" and a stopped one a blank,
// and "<" or ">" gives the direction.
std::string CController::FormatServo(EServoValve servo) const {
    std::string s = servo == eBalanceServo ? "B" : "S";
    s += m_pControl->GetServoOn() ? "*" : " ";
    s += m_pControl->GetServoDirection() ? "<" : ">";
    s += "=";
    s += m_pAnalyzer->GetServoTarget().GetValueString(false, false, 0);
    return s;
}

void CController::DisplayManualMode(bool converted, EServoValve servo) {
    // Takes the two ways of reading as functions, so only the one in use is carried out and a
    // range error stays with its own value: one transducer out of range shows dashes or plus signs
    // while the other readings still appear.
    auto reading = [&](auto convertedRead, auto rawRead) {
        try {
            if (converted) return convertedRead();
            return rawRead();
        } catch (const CTransducerRangeError& e) {
            return std::string(e.Type() == CTransducerRangeError::eUnderRange ? " ---" : " +++");
        }
    };
    auto raw = [](unsigned long counts) {
        return IRawCounts(static_cast<int>(counts)).GetValueString(false, false, 0);
    };
    std::string sample = reading(
        [&] { return m_pAnalyzer->GetSamplePressure(true).GetValueString(false, false, 0); },
        [&] { return raw(m_pAnalyzer->GetRawSamplePressure()); });
    std::string quantity = reading(
        [&] { return m_pAnalyzer->GetQuantityAdsorbed(true).GetValueString(false, false, 0); },
        [&] { return raw(m_pAnalyzer->GetRawQuantityAdsorbed()); });
    // Stays empty on a module without a Po tube, which leaves that place on the panel blank.
    std::string po;
    if (m_pAnalyzer->HasPoTube()) {
        po = SUnits::Instance().GetPoString() + "=" +
             reading(
                 [&] { return m_pAnalyzer->GetPoPressure(true).GetValueString(false, false, 0); },
                 [&] { return raw(m_pAnalyzer->GetRawPoPressure()); });
    }
    std::string port =
        converted ? m_pAnalyzer->GetPortDifferentialPressure().GetValueString(false, true, 0)
                  : raw(m_pAnalyzer->GetRawPortDifferentialPressure());
    m_pConsole->SetTwoColumnLines(SUnits::Instance().GetPressureString() + "=" + sample,
                                  FormatValveStates(), "Q=" + quantity, FormatServo(servo), po,
                                  "D=" + port, false);
}

// Redraws the readings and then takes one key on each turn, so the effect of a switched valve
// shows on the next turn. Nothing here is a queued operation: each key acts on the hardware at
// once, and the loop ends only with [DONE] or [ESC].
void CController::EnterManualMode() {
    bool converted = true;
    // Starts on the servo that is already working: the sample servo if the servo runs without
    // balance control, otherwise the balance servo.
    EServoValve servo = m_pControl->GetServoOn() && !m_pControl->GetBalanceServoEnabled()
                            ? eSampleServo
                            : eBalanceServo;
    using V8 = CComManualTypes::EValve;
    while (true) {
        DisplayManualMode(converted, servo);
        int key = m_pConsole->GetKey();
        switch (key) {
            // Keys 1, 2 and 3 follow the columns shown by FormatValveStates(), which is why key 2
            // switches valve 2 and key 3 switches valve 1.
            case '1':
                m_pAnalyzer->ToggleValve(V8(0));
                break;
            case '2':
                m_pAnalyzer->ToggleValve(V8(2));
                break;
            case '3':
                m_pAnalyzer->ToggleValve(V8(1));
                break;
            case '0':
                // Valves 4 and 3 are switched as a pair, and so are 6 and 5 on the next key. The
                // first of each pair is the one whose state the panel shows.
                m_pAnalyzer->ToggleValvePair(V8(4), V8(3));
                break;
            case '.':
                m_pAnalyzer->ToggleValvePair(V8(6), V8(5));
                break;
            case KEY_MANUAL:
                m_pAnalyzer->ToggleValve(V8(7));
                break;
            case '4':
                // The servo has not been toggled yet, so the negated state is the one it is about
                // to take: balance control is enabled just before the servo goes on and disabled
                // just before it goes off. Swapping the two calls would reverse that.
                if (servo == eBalanceServo)
                    m_pAnalyzer->SetBalanceServoEnabled(!m_pControl->GetServoOn());
                m_pAnalyzer->ToggleServoValve();
                break;
            case '5':
                m_pAnalyzer->ToggleServoDirection();
                break;
            case '6': {
                // Edits a copy of the target, so [ESC] leaves the servo on the target it had.
                DPressure target = m_pAnalyzer->GetServoTarget();
                EKeyCode k = m_pConsole->Edit(Text(501), &target, false);
                if (k != KEY_ESCAPE) m_pAnalyzer->SetServoTarget(target);
                break;
            }
            case '7':
                converted = !converted;
                break;
            case KEY_SERVO:
                if (servo == eSampleServo) {
                    servo = eBalanceServo;
                    // Balance control is enabled only if the servo is already running; otherwise
                    // key 4 enables it when the servo is switched on.
                    m_pAnalyzer->SetBalanceServoEnabled(m_pControl->GetServoOn());
                } else {
                    servo = eSampleServo;
                }
                break;
            case KEY_ENTER:
                m_pAnalyzer->ToggleLowerElevator();
                break;
            case KEY_NEXT:
                m_pAnalyzer->ToggleRaiseElevator();
                break;
            case KEY_SEND_PRESSURE:
            case KEY_SEND_QUANTITY:
                (void)SendReading(*m_pAnalyzer, key == KEY_SEND_PRESSURE, converted);
                break;
            case KEY_DONE:
            case KEY_ESCAPE:
                // Both ways out end the averaging and bring the module back to its reload state,
                // so valves and servo are not left as the operator last set them.
                m_pControl->AveragePressures(false);
                m_pAnalyzer->ReturnToReload();
                return;
            case KEY_NONE:
                break;
            default:
                m_pConsole->Beep(1);
                break;
        }
        CTimer::SleepFor(0.2);
    }
}

// ---- Restricted modes ----

void CController::EnterRestrictedMode() {
    // The timer limits the wait for the second key of the sequence that began with [BACK]. If it
    // runs out, the panel beeps and the normal display returns. Keys other than the three below
    // are ignored and do not extend the wait.
    CTimer timer(1.0, 0.2, 0.0);
    while (true) {
        if (timer.IsExpired()) {
            m_pConsole->Beep(1);
            return;
        }
        int key = m_pConsole->GetKey();
        if (key == KEY_DONE) {
            m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, "Quality Test", false);
            if (CheckPassword(EAccessCode::eQualityTest)) EnterQltyTestMenu();
            return;
        }
        if (key == KEY_ESCAPE) {
            m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, "Service Mode", false);
            if (CheckPassword(EAccessCode::eService)) EditServiceParameters();
            return;
        }
        if (key == KEY_CALIBRATE) {
            m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4300), false);
            // The calibration menu asks for the same access code as the service mode; the quality
            // test has its own.
            if (CheckPassword(EAccessCode::eService)) EnterCalibrationMenu();
            return;
        }
        timer.Sleep();
    }
}

// Asks until the code matches or [ESC] gives up; there is no limit on attempts. Any other key,
// [DONE] included, asks again.
bool CController::CheckPassword(EAccessCode which) {
    while (true) {
        // Created anew on each turn, so every attempt starts from an empty field.
        TFormattedValue<std::string> code("", 20, '-');
        EKeyCode k = m_pConsole->Edit("Password:", &code, false);
        if (k == KEY_ENTER) {
            if (CAccessCodes::Matches(which, code.Value())) return true;
            m_pConsole->Beep(1);
        } else if (k == KEY_ESCAPE) {
            return false;
        }
    }
}

void CController::EnterQltyTestMenu() {
    SQualityTestMenu::Instance(m_pAnalyzer, m_iFrontPanelPid)->Edit(m_pConsole);
}

void CController::EditServiceParameters() {
    TFormattedValue<NNamedValues::EValue> mode(V(g_fDiagnosticMode ? 101 : 100), V(100), V(101));
    EKeyCode k = m_pConsole->Edit("Diagnostic Mode?", &mode, false);
    if (k == KEY_ESCAPE) return;
    // The mode takes effect at once and stays even if the serial number question that follows is
    // left with [ESC].
    g_fDiagnosticMode = mode.Value() == 101;
    if (k == KEY_DONE) return;
    TFormattedValue<std::string> serial(m_pAnalyzer->GetSerialNumber(), 5, ' ');
    k = m_pConsole->Edit("Instrument S/N:", &serial, false);
    if (k == KEY_ESCAPE) return;
    // One serial number for the module, the title line and the broadcast identity: the chain's
    // command carries four characters, so a longer entry would leave the module and the stored
    // identity different (and report a mismatch at every start).
    std::string text = Trimmed(serial.Value());
    // The field takes one character more than the chain can carry, so an entry of "12345" is kept
    // as "1234". Cutting it before the three calls below gives them all the same text.
    if (text.size() > kSerialLength) text.resize(kSerialLength);
    m_pControl->SetSerialNumber(text);
    m_pConsole->SetUnitString(NNamedValues::ModelNumber(kCurrentLanguage),
                              NNamedValues::SoftwareVersion(kCurrentLanguage), text,
                              m_pAnalyzer->GetModelName());
    CBootControl::SetBroadcastID(NNamedValues::ModelNumber(kCurrentLanguage), text);
}

// Repeats the menu until [DONE] or [ESC], keeping the last choice selected.
void CController::EnterCalibrationMenu() {
    // The lower limit of the choice depends on the module: 3406, which matches the transducers,
    // can be chosen only with a Po tube. The menu opens on 3410.
    TFormattedValue<NNamedValues::EValue> choice(V(3410), V(m_pAnalyzer->HasPoTube() ? 3406 : 3407),
                                                 V(3411));
    while (true) {
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4300), false);
        EKeyCode k = m_pConsole->Edit(Text(4301), &choice, false);
        if (k == KEY_DONE || k == KEY_ESCAPE) return;
        if (k == KEY_NONE) continue;
        // Range errors are caught here rather than in the input loop, so the module still goes
        // through the return below and the operator stays in the menu.
        try {
            switch (static_cast<int>(choice.Value())) {
                case 3406:
                    CalibrateMatchTransducers();
                    break;
                case 3407:
                    CalibrateDosingServo();
                    break;
                case 3408:
                    CalibrateBalanceServo();
                    break;
                case 3409:
                    CalibrateQuantityAdsorbed();
                    break;
                case 3410:
                    CalibrateZeroPressure();
                    break;
                default:
                    CalibratePressureScale();
                    break;
            }
        } catch (const CTransducerRangeError& e) {
            ShowRangeError(e);
        }
        // Whatever the calibration did or left, the module goes back to its resting state.
        m_pAnalyzer->ReturnToReload();
    }
}

void CController::CalibrateMatchTransducers() {
    if (!m_pAnalyzer->HasPoTube()) return;
    // Leaving at the confirmation returns before anything has started, so there is no operation to
    // terminate. The next two calibrations follow the same pattern.
    if (m_pConsole->ConfirmStartOperation(V(3406), "", "") != KEY_ENTER) return;
    m_pAnalyzer->MatchTransducers();
    m_pAnalyzer->Terminate(true);
}

void CController::CalibrateDosingServo() {
    if (m_pConsole->ConfirmStartOperation(V(3407), "", "") != KEY_ENTER) return;
    m_pAnalyzer->CalibrateDosingServo();
    m_pAnalyzer->Terminate(true);
}

void CController::CalibrateBalanceServo() {
    if (m_pConsole->ConfirmStartOperation(V(3408), "", "") != KEY_ENTER) return;
    m_pAnalyzer->ZeroBalanceServo();
    m_pAnalyzer->Terminate(true);
}

// The volume is edited in a copy. [ENTER] keeps it and calibrates, [DONE] keeps it for the next
// time without calibrating, and any other key leaves the stored volume as it was.
void CController::CalibrateQuantityAdsorbed() {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3409), false);
    DReferenceVolume copy(m_cReferenceVolume.Value());
    EKeyCode k = EditParameter(V(4308), static_cast<TFormattedValue<double>*>(&copy), false);
    if (k == KEY_ESCAPE) return;
    if (k != KEY_DONE && k != KEY_ENTER) return;
    m_cReferenceVolume.SetValue(copy.Value());
    if (k == KEY_DONE) return;
    m_pAnalyzer->CalibrateQuantityAdsorbed(m_cReferenceVolume, 1800);
    m_pAnalyzer->Terminate(true);
}

// The yes/no questions of the zero and scale calibrations: each answer is kept whatever key ended
// its question. KEY_DONE and KEY_ESCAPE end the questions (returned); KEY_ENTER otherwise.
EKeyCode CController::AskTransducers(CTransducerSelections& copy, bool scale) {
    // Ties a question's text to the entry of the selections that its answer fills.
    struct Question {
        int label;
        int entry;
    };
    std::vector<Question> questions = {{4302, CTransducerSelections::eSample}};
    if (m_pAnalyzer->HasPoTube()) questions.push_back({4303, CTransducerSelections::ePo});
    // Balance and quantity are asked for the zero calibration only. For the scale their entries
    // stay as they came in.
    if (!scale) {
        questions.push_back({4304, CTransducerSelections::eBalance});
        questions.push_back({4305, CTransducerSelections::eQuantity});
    }
    for (const Question& q : questions) {
        TFormattedValue<NNamedValues::EValue> answer(V(copy[q.entry] ? 101 : 100), V(100), V(101));
        EKeyCode k;
        do {
            k = m_pConsole->Edit(Text(q.label), &answer, false);
        } while (k == KEY_NONE);
        copy[q.entry] = answer.Value() == 101;
        if (k == KEY_DONE || k == KEY_ESCAPE) return k;
    }
    return KEY_ENTER;
}

// The selections are remembered between calibrations. [DONE], at a question or at the
// confirmation, stores them without calibrating; [ENTER] at the confirmation stores them and runs;
// [ESC] leaves the old ones in place.
void CController::CalibrateZeroPressure() {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3410), false);
    CTransducerSelections copy = m_cZeroSelections;
    EKeyCode k = AskTransducers(copy, false);
    if (k == KEY_DONE) m_cZeroSelections = copy;
    if (k != KEY_ENTER) return;
    const int confirm = m_pConsole->ConfirmStartOperation(V(3410), "", "");
    if (confirm == KEY_DONE) m_cZeroSelections = copy;
    if (confirm != KEY_ENTER) return;
    m_cZeroSelections = copy;
    m_pAnalyzer->ZeroTransducers(m_cZeroSelections);
    m_pAnalyzer->Terminate(true);
}

void CController::CalibratePressureScale() {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3411), false);
    CTransducerSelections copy = m_cScaleSelections;
    EKeyCode k = AskTransducers(copy, true);
    if (k == KEY_DONE) m_cScaleSelections = copy;
    if (k != KEY_ENTER) return;
    // The valves are set before the pressure is asked, so the reference gas can settle while the
    // operator types. If the question is left without calibrating the valves stay open for the
    // moment, and ReturnToReload() in EnterCalibrationMenu() puts the module back.
    if (copy[CTransducerSelections::ePo]) {
        // The reference pressure reaches the Po transducer through valves 5-s and Po.
        m_pAnalyzer->CloseAllValves();
        m_pAnalyzer->OpenValve(CComManualTypes::EValve(6));
        m_pAnalyzer->OpenValve(CComManualTypes::EValve(7));
    }
    // Offers 760 as the usual case; the operator replaces it with the reference pressure actually
    // applied.
    DPressure reference(760.0, -99.9, 1000.0);
    k = EditParameter(V(4307), static_cast<TFormattedValue<double>*>(&reference), false);
    if (k == KEY_DONE) m_cScaleSelections = copy;
    if (k != KEY_ENTER) return;
    m_cScaleSelections = copy;
    m_pAnalyzer->ScaleTransducers(m_cScaleSelections, reference);
    m_pConsole->Beep(3);
}

// 4401 measures in the sample tube and 4402 in the Po tube. Without a Po tube the question is
// skipped and the sample tube taken. [DONE] only remembers the place for the next time, while
// [ENTER] at the confirmation remembers it and measures.
void CController::MeasurePo() {
    TFormattedValue<NNamedValues::EValue> place = m_cPoPlace;
    if (!m_pAnalyzer->HasPoTube()) {
        place.SetValue(V(4401));
    } else {
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3401), false);
        EKeyCode k = EditParameter(V(4400), &place, false);
        if (k == KEY_DONE) m_cPoPlace = place;
        if (k == KEY_DONE || k == KEY_ESCAPE) return;
    }
    const int confirm = m_pConsole->ConfirmStartOperation(V(3401), "", "");
    if (confirm == KEY_DONE) m_cPoPlace = place;
    if (confirm == KEY_ENTER) {
        m_cPoPlace = place;
        // Range errors are handled inside this call, so Terminate() below still runs after a
        // measurement that failed with one.
        m_pAnalyzer->RunCatchingRangeErrors([&] {
            if (place.Value() == 4402) {
                m_pAnalyzer->MeasurePoInPoTube();
            } else {
                m_pAnalyzer->MeasurePoInSampleTube();
            }
        });
    }
    if (confirm == KEY_ENTER || confirm == KEY_BACK) m_pAnalyzer->Terminate(true);
}

// Offers the unit configuration and the diagnostic tests. The configuration page starts nothing on
// the module and returns on its own; a test reports through completed, and one that did not
// complete gets a short notice on the panel.
void CController::EnterDiagnosticsMenu() {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4500), false);
    TFormattedValue<NNamedValues::EValue> choice(V(4502), V(4502), V(4507));
    EKeyCode k = m_pConsole->Edit(Text(4501), &choice, false);
    if (k == KEY_DONE || k == KEY_ESCAPE) return;
    if (choice.Value() == 4502) {
        ShowUnitConfiguration();
        return;
    }
    bool completed = false;
    try {
        switch (static_cast<int>(choice.Value())) {
            case 4503:
            case 4504:
                completed = m_pAnalyzer->StartDiagnosticLineTest(choice.Value());
                break;
            case 4505:
                completed = m_pAnalyzer->StartDiagnosticSystemLeakTest();
                break;
            case 4506:
                completed = m_pAnalyzer->StartDiagnosticSystemCheck();
                break;
            default:
                completed = m_pAnalyzer->StartDiagnosticZeroTest();
                break;
        }
    } catch (const CTransducerRangeError&) {
        // A reading out of range ended the test where it stood: the module goes back to its
        // reload state and idle before the key loop shows the error.
        m_pAnalyzer->RunStatus().SetTask(CRunStatus::eDiagnostic);
        m_pAnalyzer->ReturnToReload();
        // Idle is set last, so the console's idle query does not report a free module while it is
        // still on its way to the reload state.
        m_pAnalyzer->RunStatus().SetOperation(Operation::kIdle);
        // Passed on to StartInputLoop(), which shows, queues and logs it. The notice about an
        // incomplete test is skipped on this path.
        throw;
    }
    if (!completed) m_pConsole->SetMessageAndWait(CMessage(V(4557)), 5.0);
}

// Collects the values once and then only pages through them, so the readings do not change while
// the page is open; leaving and entering again refreshes them.
void CController::ShowUnitConfiguration() {
    CNetworkInterface network;
    network.ReadConfiguration();
    // Zeroed first, so it is a valid empty string even if no version gets written into it.
    char boot[32] = {};
    CBootControl::GetBootVer(boot, sizeof boot);
    SUnitConfigurationSource source;
    source.sIPAddress = network.GetIPAddress();
    source.sBootVersion = boot;
    source.dPoMmHg = m_pAnalyzer->CollectedData().SampleInformation().dPoMmHg;
    source.dVolumeCorrection = SSystemOptions::s_sGlobals.cVolumeCorrection.Value();
    source.sCalibration = m_pAnalyzer->GetCalibration();
    source.fPoTube = m_pAnalyzer->HasPoTube();
    const std::vector<SUnitConfigurationItem> items = BuildUnitConfiguration(source);
    size_t at = 0;
    auto show = [&] {
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(items[at].eLabel), false);
        m_pConsole->SetMessage(CMessage(items[at].sText, ""), false);
    };
    show();
    while (true) {
        CTimer::SleepFor(0.2);
        const int key = m_pConsole->GetKey();
        if (key == KEY_ENTER) {
            // Paging wraps at both ends. The step back relies on the list not being empty, which
            // holds because BuildUnitConfiguration() adds its first items unconditionally.
            at = at + 1 < items.size() ? at + 1 : 0;
            show();
        } else if (key == KEY_BACK) {
            at = at > 0 ? at - 1 : items.size() - 1;
            show();
        } else if (key == KEY_PRINT) {
            const std::string report = UnitConfigurationReport(items);
            m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4502), false);
            m_pAnalyzer->Print(&report);
            // Printing has changed the title line, so the item that was on the panel is drawn
            // again.
            show();
        } else if (key == KEY_ESCAPE) {
            return;
        }
    }
}

// A time of 0 marks a calibration that was never made and gives the word for that; a time that
// cannot be converted gives the same word. Otherwise the text is in local time, the clock first
// and then day, month and two-digit year.
std::string GetCalibrationTime(long time) {
    if (time == 0) return NNamedValues::String(5608, kCurrentLanguage);
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return NNamedValues::String(5608, kCurrentLanguage);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S %d/%m/%y", &local);
    return text;
}

// Turns the raw calibration record into labelled texts. The panel pages through the items and the
// report receives them in the order they are added here. It reads only what the source structure
// holds, apart from the language and the units behind the formatting.
std::vector<SUnitConfigurationItem> BuildUnitConfiguration(const SUnitConfigurationSource& src) {
    std::vector<SUnitConfigurationItem> items;
    // Fifteen characters hold the longest dotted IPv4 address, four groups of three digits and
    // three dots.
    std::string ip = src.sIPAddress.substr(0, 15);
    ip = Trimmed(ip);
    items.push_back({V(4600), ip});
    items.push_back({V(4601), src.sBootVersion});
    items.push_back(
        {V(4602), DPressure(src.dPoMmHg, -99.9, 1000.0).GetValueString(true, false, 0)});
    DVolumeCorrection correction(src.dVolumeCorrection);
    items.push_back({V(4603), correction.GetValueString(true, false, 0)});
    const SCalibrationARM& c = src.sCalibration;
    // Adds one calibrated value with its time on a second line. The time decides whether the value
    // means anything: it is formatted only when that time is not 0.
    auto calibrated = [&](int label, const TFormattedValue<double>& value, int32_t time) {
        // An uncalibrated value means nothing: only the word, and no time under it.
        items.push_back({V(label), time == 0 ? NNamedValues::String(5608, kCurrentLanguage)
                                             : value.GetValueString(true, false, 0) + "\n" +
                                                   GetCalibrationTime(time)});
    };
    auto pressure = [](double mmHg) { return DPressure(mmHg, -99.9, 1000.0); };
    // A zero is shown as a pressure: its distance from 887000 counts times the scale. With 888000
    // counts and a scale of 0.0001252 that is 1000 * 0.0001252 = 0.1252 mmHg. The other zeros
    // below work the same way with their own count and factor.
    calibrated(4604, pressure((c.lSampleZero - 887000.0) * c.dSampleScale), c.lSampleZeroTime);
    // A slope is shown as a percentage of a fixed factor, so 0.0001252 reads 100 and 0.0001265
    // about 101.04. For the quantity factor below, 32.5 reads 100.
    calibrated(4605, DCalibrationSlope(c.dSampleScale / 0.0001252 * 100.0), c.lSampleScaleTime);
    calibrated(4606, pressure((c.lResDiffZero - 3200000.0) * 6.16e-05), c.lResDiffZeroTime);
    calibrated(4607, DCalibrationSlope(c.dQuantityFactorAbove / 32.5 * 100.0), c.lQuantityTime);
    calibrated(4608, pressure((c.lPortDiffZero - 9469000.0) * 1.478e-06), c.lPortDiffZeroTime);
    calibrated(4609, pressure((c.lBalanceZero - 33600.0) * 0.0003784), c.lBalanceZeroTime);
    // The low and high servo pressures share one calibration time, so both appear as calibrated or
    // neither does.
    calibrated(4610, pressure(c.dServoLowPressure), c.lServoTime);
    calibrated(4611, pressure(c.dServoHighPressure), c.lServoTime);
    // The Po transducer's zero and slope are listed only on a module with a Po tube, so the list
    // holds 14 items there and 12 elsewhere.
    if (src.fPoTube) {
        calibrated(4612, pressure((c.lPoZero - 887000.0) * c.dPoScale), c.lPoZeroTime);
        calibrated(4613, DCalibrationSlope(c.dPoScale / 0.0001252 * 100.0), c.lPoScaleTime);
    }
    return items;
}

std::string UnitConfigurationReport(const std::vector<SUnitConfigurationItem>& items) {
    std::ostringstream os;
    // The report is stamped with the time of this call, not with the time the items were
    // collected.
    CUnitConfigurationReport(items, static_cast<int64_t>(std::time(nullptr))).Print(os, true);
    return os.str();
}

// The body of the template is visible in this source file only. This line makes the compiler emit
// the DMass version here, so that other source files which call it can link.
template EKeyCode CController::EditParameter(NNamedValues::EValue, DMass*, bool);
