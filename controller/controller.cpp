// The module's input loop and its menus: the key table, the pressure line with the Po guard,
// operator messages, analysis start, setup, manual mode, the restricted modes and diagnostics.
#include "controller/controller.h"

#include <fstream>
#include <sstream>

#include "controller/analysis_setup.h"
#include "controller/bootctrl.h"
#include "controller/calibration.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/qualitytest_menu.h"
#include "controller/setup_options.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "platform/board/paths.h"

namespace {
constexpr int kLang = NNamedValues::kCurrentLanguage;
constexpr unsigned kSerialLength = 4;  // the chain's serial-number command carries four characters

NNamedValues::EValue V(int id) {
    return NNamedValues::EValue(id);
}

std::string Trimmed(const std::string& s) {
    size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

bool OneOf(int key, std::initializer_list<int> keys) {
    for (int k : keys)
        if (key == k) return true;
    return false;
}
}  // namespace

bool CheckForReset() {
    const std::string path = qvx::board::BoardPath(qvx::board::kPathResetMarker);
    if (std::remove(path.c_str()) != 0) return false;
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, CMessage(V(5612)));
    return true;
}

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
    if (CBootControl::GetBroadcastID(&model, &stored) && stored != serial) {
        CMessageQueue::Instance().Add(
            CMessageQueue::eErrors,
            CError(V(3804), V(4023), "C:" + stored + " AM:" + serial, false));
    }
    m_pConsole->SetUnitString(NNamedValues::ModelNumber(kLang),
                              NNamedValues::SoftwareVersion(kLang), serial,
                              m_pAnalyzer->GetModelName());
    SSetupOptions::Instance()->SetInstrumentType(m_pAnalyzer->HasPoTube(),
                                                 m_pAnalyzer->HasTallElevator());
    CheckForReset();
    std::ofstream about(
        ModuleFolder(NNamedValues::ModelNumber(kLang), serial, "html") + "about.html",
        std::ios::trunc);
    if (about) {
        about << "<table>\n"
              << "<tr><th>Model:</th><td>" << NNamedValues::ModelNumber(kLang) << "</td></tr>\n"
              << "<tr><th>Serial Number:</th><td>" << serial << "</td></tr>\n"
              << "<tr><th>Software Version:</th><td>" << NNamedValues::SoftwareVersion(kLang)
              << "</td></tr>\n"
              << "<tr><th>Model Name:</th><td>" << m_pAnalyzer->GetModelName() << "</td></tr>\n"
              << "</table>\n";
    }
}

std::string CController::Text(int id) const {
    return NNamedValues::String(id, kLang);
}

void CController::Initialize() {
    m_pAnalyzer->Initialize();
}

void CController::StartInputLoop() {
    while (true) {
        try {
            ProcessAKey();
        } catch (const CTransducerRangeError& e) {
            ShowRangeError(e);
        }
        CTimer::SleepFor(0.2);
    }
}

void CController::ShowRangeError(const CTransducerRangeError& e) {
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
    m_pConsole->SetMessageAndWait(e, 5.0);
    m_pConsole->Beep(1);
    if (m_pLog) m_pLog->SendLogMessage(static_cast<ELogMessage>(e.LogMessage()));
}

void CController::ClearFrontEndMessages() {
    if (m_pLog) m_pLog->ClearMessages();
}

void CController::ProcessAKey() {
    int key = m_pConsole->GetKey();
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
            if (ViewNextMessage()) {
                m_fMessageShown = true;
                return;
            }
            break;
        case KEY_CLEAR:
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
        case KEY_SETUP:
            SetUp();
            ClearFrontEndMessages();
            break;
        case KEY_MANUAL:
            EnterManualMode();
            break;
        case Request::eStartAnalysis: {
            const std::vector<uint8_t>& bytes = m_pConsole->Base()->GetFrontEndAnalysisParameters();
            SStartAnalysis record;
            std::string error;
            if (SStartAnalysis::Parse(bytes.data(), bytes.size(), record, error)) {
                m_pAnalyzer->SetFrontEndAnalysisParameters(record);
                m_pAnalyzer->Analyze();
            } else {
                // A record with impossible counts starts nothing.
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
            if (m_fMessageShown) return;
            break;
        default:
            // Calibration requests of the desktop program run here; other keys are refused.
            if (!DispatchCalibrationRequest(*m_pAnalyzer, *m_pConsole->Base(), key)) {
                m_pConsole->Beep(1);
            }
            break;
    }
    if (m_pConsole->Base()->IsRemote()) return;
    m_fMessageShown = false;
    CMessageQueue::Instance().GoToFirstMessage();
    ShowCurrentPressure();
}

bool CController::CheckPoPressure(const DPressure& p) const {
    const bool open = m_pAnalyzer->GetValveState(CComManualTypes::EValve(7)) == 1;
    if (p.Value() < 800.0) {
        if (open) m_pAnalyzer->CloseValve(CComManualTypes::EValve(7));
        return true;
    }
    if (p.Value() > 900.0) {
        if (!open) m_pAnalyzer->OpenValve(CComManualTypes::EValve(7));
        m_pConsole->SetMessage(CError(V(3800), V(3903), "", false),
                               CMessageQueue::Instance().HasMessage());
        m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
        return false;
    }
    return !open;
}

void CController::ShowCurrentPressure() {
    CMessageQueue& q = CMessageQueue::Instance();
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
        text = e.Type() == CTransducerRangeError::eUnderRange ? " ---" : " +++";
        pressureOk = false;
    }
    bool mark =
        !q.Queue(CMessageQueue::eErrors).empty() || !q.Queue(CMessageQueue::eOutput).empty();
    m_pConsole->SetTwoColumnLine(CControllerConsole::LINE_CONTEXT, Text(500),
                                 SUnits::Instance().GetPressureString() + "=" + text, mark);
    if (poOk && pressureOk) ViewNextMessage();
}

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
    if (q.OffEnd()) return ViewNextMessage();
    q.ClearCurrentMessage();
    return ViewCurrentMessage();
}

template <class T>
EKeyCode CController::EditParameter(NNamedValues::EValue label, T* value, bool readOnly) {
    EKeyCode k;
    do {
        k = m_pConsole->Edit(Text(label), value, readOnly);
    } while (k == KEY_NONE);
    return k;
}

void CController::Analyze(bool full) {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(full ? 3404 : 3405), false);
    SSampleInformation copy = m_pAnalyzer->CollectedData().SampleInformation();
    SSetupOptions& setup = *SSetupOptions::Instance();
    if (full) {
        if (setup.SelectGroup(m_pConsole, false) == KEY_ESCAPE) return;
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(3404), false);
    }
    const SSetupGroup& group = setup.Group();
    const SSystemOptions& sys = group.cSystem;
    copy.iSetupGroup = static_cast<int>(group.eNumber);
    copy.sGroupId = sys.GetGroupID();
    TFormattedValue<std::string> id(copy.sSampleId, 20, '-');
    DMass mass(copy.dMassG);
    DMass tube(group.cConditions.cEmptyTubeMass.Value());
    DMass tubeAndSample(tube.Value() + copy.dMassG);
    DEnteredPo po(copy.dPoMmHg);
    DBathTemperature bath(copy.dBathTemperatureK);
    DEvacuationRate rate(copy.dEvacuationRateMmHgPerMin);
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
                return true;
        }
    };
    int step = 0;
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
                        key = EditParameter(V(3201), &mass, false);
                    } else {
                        key = EditParameter(V(800), &tube, false);
                        if (key != KEY_ESCAPE) {
                            tubeAndSample.SetMinimum(tube.Value());
                            if (!tubeAndSample.IsInRange())
                                tubeAndSample.SetValue((tube.Value() + 1.0) /
                                                       tubeAndSample.ConvertUnits(1.0));
                        }
                        key = EditParameter(V(203), &tubeAndSample, false);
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
        copy.sSampleId = Trimmed(id.Value());
        copy.dMassG = mass.Value();
        copy.dPoMmHg = po.Value();
        copy.dBathTemperatureK = bath.Value();
        copy.dEvacuationRateMmHgPerMin = rate.Value();
        if (key == KEY_ESCAPE) return;
        if (key == KEY_DONE) {
            m_pAnalyzer->SetSampleInformation(copy);
            return;
        }
        if (key == KEY_BACK) {
            if (step == 0) return;
            --step;
            direction = KEY_BACK;
            continue;
        }
        if (key != KEY_ENTER) continue;
        direction = KEY_ENTER;
        if (step == 5) break;
        ++step;
    }
    const SAnalysisConditions& c = group.cConditions;
    copy.eFreeSpace = c.cFreeSpace.Value();
    copy.ePoChoice = sys.cRequestPo.Value();
    copy.iEvacuationTimeS = c.cEvacuationTime.Value();
    copy.eAnalysisMode = c.cAnalysisMode.Value();
    copy.iEquilibrationTimeS = c.cEquilibrationTime.Value();
    copy.iScanTimeMin = c.cScanTime.Value();
    m_pAnalyzer->SetSampleInformation(copy);
    m_pAnalyzer->Analyze();
}

void CController::SetUp() {
    if (SSetupOptions::Instance()->Edit(m_pConsole))
        SSetupOptions::Instance()->Save(NNamedValues::ModelNumber(kLang),
                                        m_pAnalyzer->GetSerialNumber());
}

void CController::InitDataStorage() {
    SSetupOptions::Instance()->Load(NNamedValues::ModelNumber(kLang),
                                    m_pAnalyzer->GetSerialNumber());
    SSetupOptions::Instance()->NotifyOfInstrumentType();
}

// ---- Manual mode ----

std::string CController::FormatValveStates() const {
    static const char kLetters[] = "VNHRP0";
    static const int kValves[] = {0, 1, 2, 4, 6, 7};
    static const int kPositions[] = {0, 2, 1, 3, 4, 5};
    const bool po = m_pAnalyzer->HasPoTube();
    std::string s(po ? 6 : 5, '-');
    for (int i = 0; i < 6; ++i) {
        if (kPositions[i] >= static_cast<int>(s.size())) continue;
        if (m_pAnalyzer->GetValveState(CComManualTypes::EValve(kValves[i])) == 1)
            s[static_cast<size_t>(kPositions[i])] = kLetters[i];
    }
    return s;
}

std::string CController::FormatServo(EServoValve servo) const {
    std::string s = servo == eBalanceServo ? "B" : "S";
    s += m_pControl->GetServoOn() ? "*" : " ";
    s += m_pControl->GetServoDirection() ? "<" : ">";
    s += "=";
    s += m_pAnalyzer->GetServoTarget().GetValueString(false, false, 0);
    return s;
}

void CController::DisplayManualMode(bool converted, EServoValve servo) {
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

void CController::EnterManualMode() {
    bool converted = true;
    EServoValve servo = m_pControl->GetServoOn() && !m_pControl->GetBalanceServoEnabled()
                            ? eSampleServo
                            : eBalanceServo;
    using V8 = CComManualTypes::EValve;
    while (true) {
        DisplayManualMode(converted, servo);
        int key = m_pConsole->GetKey();
        switch (key) {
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
                m_pAnalyzer->ToggleValvePair(V8(4), V8(3));
                break;
            case '.':
                m_pAnalyzer->ToggleValvePair(V8(6), V8(5));
                break;
            case KEY_MANUAL:
                m_pAnalyzer->ToggleValve(V8(7));
                break;
            case '4':
                if (servo == eBalanceServo)
                    m_pAnalyzer->SetBalanceServoEnabled(!m_pControl->GetServoOn());
                m_pAnalyzer->ToggleServoValve();
                break;
            case '5':
                m_pAnalyzer->ToggleServoDirection();
                break;
            case '6': {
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
            case KEY_DONE:
            case KEY_ESCAPE:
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
            if (CheckPassword(EAccessCode::eService)) EnterCalibrationMenu();
            return;
        }
        timer.Sleep();
    }
}

bool CController::CheckPassword(EAccessCode which) {
    while (true) {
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
    g_fDiagnosticMode = mode.Value() == 101;
    if (k == KEY_DONE) return;
    TFormattedValue<std::string> serial(m_pAnalyzer->GetSerialNumber(), 5, ' ');
    k = m_pConsole->Edit("Instrument S/N:", &serial, false);
    if (k == KEY_ESCAPE) return;
    // One serial number for the module, the title line and the broadcast identity: the chain's
    // command carries four characters, so a longer entry would leave the module and the stored
    // identity different (and report a mismatch at every start).
    std::string text = Trimmed(serial.Value());
    if (text.size() > kSerialLength) text.resize(kSerialLength);
    m_pControl->SetSerialNumber(text);
    m_pConsole->SetUnitString(NNamedValues::ModelNumber(kLang),
                              NNamedValues::SoftwareVersion(kLang), text,
                              m_pAnalyzer->GetModelName());
    CBootControl::SetBroadcastID(NNamedValues::ModelNumber(kLang), text);
}

void CController::EnterCalibrationMenu() {
    // The calibrations themselves run in the analyzer's calibration sequences; without them the
    // menu offers its choices and returns the module to its reload state after each.
    TFormattedValue<NNamedValues::EValue> choice(V(3410), V(m_pAnalyzer->HasPoTube() ? 3406 : 3407),
                                                 V(3411));
    while (true) {
        m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4300), false);
        EKeyCode k = m_pConsole->Edit(Text(4301), &choice, false);
        if (k == KEY_DONE || k == KEY_ESCAPE) return;
        if (k == KEY_NONE) continue;
        m_pAnalyzer->ReturnToReload();
    }
}

void CController::EnterDiagnosticsMenu() {
    m_pConsole->WriteLine(CControllerConsole::LINE_CONTEXT, Text(4500), false);
    TFormattedValue<NNamedValues::EValue> choice(V(4502), V(4502), V(4507));
    EKeyCode k = m_pConsole->Edit(Text(4501), &choice, false);
    if (k == KEY_DONE || k == KEY_ESCAPE) return;
    if (choice.Value() == 4502) {
        ShowUnitConfiguration();
        return;
    }
    m_pConsole->SetMessageAndWait(CMessage(V(4557)), 5.0);
}

void CController::ShowUnitConfiguration() {
    const SSetupGroup& g = SSetupOptions::Instance()->Group();
    m_pConsole->SetLines(
        Text(4502), NNamedValues::ModelNumber(kLang) + " " + m_pAnalyzer->GetSerialNumber(),
        NNamedValues::SoftwareVersion(kLang) + " " + g.cSystem.GetGroupID(), false);
    while (true) {
        int key = m_pConsole->GetKey();
        if (OneOf(key, {KEY_ENTER, KEY_DONE, KEY_ESCAPE})) return;
        CTimer::SleepFor(0.2);
    }
}

template EKeyCode CController::EditParameter(NNamedValues::EValue, DMass*, bool);
