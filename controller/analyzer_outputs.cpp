// Results and report outputs: the BET result of the collected points, the operator's result
// messages, the HTML page, the printer and transmission spools and the e-mailed report.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "controller/am_control.h"
#include "controller/analysis_directory.h"
#include "controller/analysis_report.h"
#include "controller/analysis_results.h"
#include "controller/analyzer.h"
#include "controller/message.h"
#include "controller/report_text.h"
#include "controller/setup_options.h"
#include "controller/setup_values.h"
#include "controller/spool.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "platform/board/command_runner.h"

namespace {
using NNamedValues::kCurrentLanguage;
// The highest page number given so far, in the web folder.
constexpr const char* kLastPageFile = ".last-page";
// The sender's domain of the e-mailed reports.
constexpr const char* kMailDomain = "@analyzer.local";
}  // namespace

bool IsValidMailAddress(const std::string& a) {
    // One plain address: local part, "@", a dotted domain; nothing a mail program would read as
    // an option or a second recipient.
    if (a.empty() || a.size() > 254 || a[0] == '-') return false;
    size_t at = a.find('@');
    if (at == std::string::npos || at == 0 || at != a.rfind('@') || at + 1 >= a.size())
        return false;
    for (char c : a) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-' || c == '+' || c == '@';
        if (!ok) return false;
    }
    std::string domain = a.substr(at + 1);
    return domain.find('.') != std::string::npos && domain.front() != '.' && domain.back() != '.' &&
           domain.find("..") == std::string::npos;
}

std::string StripLineBreaks(const std::string& text) {
    std::string s;
    for (char c : text)
        if (c != '\r' && c != '\n') s += c;
    return s;
}

std::string HtmlEscape(const std::string& text) {
    std::string s;
    for (char c : text) {
        switch (c) {
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '&':
                s += "&amp;";
                break;
            case '"':
                s += "&quot;";
                break;
            case '\'':
                s += "&#39;";
                break;
            default:
                s += c;
        }
    }
    return s;
}

void CAnalyzer::CalculateAnalysisData() {
    // A new run's data set never shows the previous run's results, also before its first point.
    m_cData.InvalidateResults();
    m_fBetValid = false;
    m_dBetArea = 0.0;
    if (m_cData.NumberOfPoints() == 0) return;
    // The reports judge each result by the limits of the options it was calculated with.
    m_cData.SetPassFailRanges();
    const SRunSetup& g = SRunSetup::Current();
    const SSampleInformation& s = m_cData.SampleInformation();
    if (g.eFreeSpace == Choice::kFreeSpaceCalculate)
        m_cData.ApplyFreeSpaceAdjustment(g.dVolumeCorrection, s.dMassG, g.dDensity);
    // A point without pressure or uptake takes part in no calculation; the BJH marks are those
    // of this calculation.
    std::vector<unsigned> bits;
    for (const SDataPoint& p : m_cData.Points())
        bits.push_back(p.dPressureMmHg > 0.0 && p.dQuantityCm3Stp > 0.0 ? p.ulAssignment & ~4u
                                                                        : 0u);
    m_cData.SetCalculationAssignments(bits);
    if (s.dMassG <= 0.0) return;
    std::vector<SIsothermPoint> area, thickness, all;
    for (const SDataPoint& p : m_cData.Points()) {
        if (p.dPoMmHg <= 0.0) continue;
        const SIsothermPoint ip{p.dPressureMmHg / p.dPoMmHg, p.dPressureMmHg,
                                p.dQuantityCm3Stp / s.dMassG};
        all.push_back(ip);
        if (!p.fDesorption && (p.ulAssignment & 1) != 0) area.push_back(ip);
        if ((p.ulAssignment & 2) != 0) thickness.push_back(ip);
    }
    if (g.eReportBet != Choice::kNo) {
        const SAreaResult r = BetMultiPointArea(area, g.dMolecularAreaNm2);
        m_cData.Results().sBet = r;
        m_fBetValid = r.fValid;
        m_dBetArea = r.dAreaM2PerG;
    }
    if (g.sLangmuir.eReport != Choice::kNo)
        m_cData.Results().sLangmuir = LangmuirArea(area, g.dMolecularAreaNm2);
    if (g.sBetSingle.eReport != Choice::kNo)
        m_cData.Results().sBetSingle = BetSinglePointArea(area, g.dMolecularAreaNm2);
    if (g.eReportTMethod != Choice::kNo) {
        // The reference area: the first surface-area result that holds, else the single-point
        // formula at the point nearest 0.3 Po.
        double reference = 0.0;
        if (m_fBetValid) {
            reference = m_dBetArea;
        } else if (m_cData.Results().sLangmuir.fValid) {
            reference = m_cData.Results().sLangmuir.dAreaM2PerG;
        } else if (m_cData.Results().sBetSingle.fValid) {
            reference = m_cData.Results().sBetSingle.dAreaM2PerG;
        } else {
            reference = NearestPointReferenceArea(all, m_cData.Points().back().dPoMmHg,
                                                  g.dMolecularAreaNm2);
        }
        m_cData.Results().sTMethod = TMethod(thickness, reference, g.sTMethod);
    }
    std::vector<SMeasuredPoint> measured;
    for (const SDataPoint& p : m_cData.Points())
        measured.push_back({p.dPressureMmHg, p.dPoMmHg, p.dQuantityCm3Stp, p.fDesorption});
    if (g.eReportBJH == Choice::kYes) {
        if (g.sBJHAdsorption.eReport != Choice::kNo)
            m_cData.SetBJHResults(eAdsorptionIsotherm, BJH(measured, false, s.dMassG, g.sBJH));
        if (g.sBJHDesorption.eReport != Choice::kNo)
            m_cData.SetBJHResults(eDesorptionIsotherm, BJH(measured, true, s.dMassG, g.sBJH));
        // In diagnostic mode the points a BJH branch was taken from carry bit 4, which the
        // transmission's assignment bits show.
        if (g_fDiagnosticMode) {
            std::vector<unsigned> marked = bits;
            for (EIsothermType type : {eAdsorptionIsotherm, eDesorptionIsotherm})
                for (unsigned i : m_cData.GetBJHResults(type).auPoints)
                    if (i < marked.size()) marked[i] |= 4u;
            m_cData.SetCalculationAssignments(marked);
        }
    }
    const int geometry = g.sHK.eGeometry;
    if (g.eReportHK != Choice::kNo &&
        (geometry == PoreGeometry::kSlit || geometry == PoreGeometry::kCylinder ||
         geometry == PoreGeometry::kSphere))
        m_cData.Results().sHK = HorvathKawazoe(measured, s.dMassG, s.dBathTemperatureK, g.sHK);
    if (g.sAdsorptionVolume.eReport != Choice::kNo)
        m_cData.SetTotalPoreVolumeResults(
            eAdsorptionIsotherm, TotalPoreVolume(measured, false, s.dMassG, g.dDensityConversion));
    if (g.sDesorptionVolume.eReport != Choice::kNo)
        m_cData.SetTotalPoreVolumeResults(
            eDesorptionIsotherm, TotalPoreVolume(measured, true, s.dMassG, g.dDensityConversion));
}

void CAnalyzer::GetFormattedAnalysisResults(std::vector<CMessage>& out) {
    out.clear();
    std::pair<CMessage, bool> summary(CMessage(), true);
    const SRunSetup& g = SRunSetup::Current();
    const SAnalysisResults& r = m_cData.Results();
    auto add = [&](int title, TFormattedValue<double> value, bool valid, int report,
                   const SResultRange& range, int gate = Choice::kYes,
                   int passFailTitle = NNamedValues::kNone, const std::string& mark = "") {
        // The pass/fail range of the result is the value's own range.
        value.SetMinimum(range.dMinimum);
        value.SetMaximum(range.dMaximum);
        CMessage m = FormatResultMessage(summary, NNamedValues::EValue(title), value, valid,
                                         NNamedValues::EValue(report), NNamedValues::EValue(gate),
                                         NNamedValues::EValue(passFailTitle), mark);
        if (!m.FirstLine().empty()) out.push_back(m);
        return !m.FirstLine().empty();
    };
    const SAnalysisResults::SRanges& ranges = r.sRanges;
    // A BET line with a negative C gives no surface area: its number is shown, marked, and the
    // screen after it says why.
    const bool negativeC = m_fBetValid && r.sBet.NegativeBetConstant();
    if (add(2300, DSurfaceArea(m_dBetArea), m_fBetValid, g.eReportBet, ranges.sBet, Choice::kYes,
            NNamedValues::kNone, negativeC ? " C<0" : "") &&
        negativeC)
        out.push_back(CMessage("BET C is negative:", "BET does not apply"));
    add(2301, DSurfaceArea(r.sLangmuir.dAreaM2PerG), r.sLangmuir.fValid, g.sLangmuir.eReport,
        ranges.sLangmuir);
    add(2302, DSurfaceArea(r.sBetSingle.dAreaM2PerG), r.sBetSingle.fValid, g.sBetSingle.eReport,
        ranges.sBetSingle);
    // The t-method's three results share its one report choice, but each is judged only while
    // its own check is on, as on the printed report; the two H-K results share theirs.
    const STMethodResult& t = r.sTMethod;
    add(2305, DSurfaceArea(t.dExternalAreaM2PerG), t.fValid,
        g.TMethodResultChoice(g.eTExternalCheck), ranges.sTExternalArea);
    add(2304, DSurfaceArea(t.dMicroporeAreaM2PerG), t.fValid,
        g.TMethodResultChoice(g.eTMicroAreaCheck), ranges.sTMicroporeArea);
    add(2303, DSpecificVolume(t.dMicroporeVolumeCm3PerG), t.fValid,
        g.TMethodResultChoice(g.eTMicroVolumeCheck), ranges.sTMicroporeVolume);
    const SPoreVolumeResult& va = m_cData.GetTotalPoreVolumeResults(eAdsorptionIsotherm);
    const SPoreVolumeResult& vd = m_cData.GetTotalPoreVolumeResults(eDesorptionIsotherm);
    add(2306, DPoreVolume(va.dVolumeCm3PerG), va.fValid, g.sAdsorptionVolume.eReport,
        ranges.sAdsorptionVolume);
    add(2307, DPoreVolume(vd.dVolumeCm3PerG), vd.fValid, g.sDesorptionVolume.eReport,
        ranges.sDesorptionVolume);
    const SBJHResult& ba = m_cData.GetBJHResults(eAdsorptionIsotherm);
    const SBJHResult& bd = m_cData.GetBJHResults(eDesorptionIsotherm);
    add(2308, DPoreVolume(ba.CumulativeVolume()), ba.fValid, g.sBJHAdsorption.eReport,
        ranges.sBJHAdsorption, g.eReportBJH, 2313);
    add(2309, DPoreVolume(bd.CumulativeVolume()), bd.fValid, g.sBJHDesorption.eReport,
        ranges.sBJHDesorption, g.eReportBJH, 2314);
    const SHKResult& hk = r.sHK;
    add(2310, DPoreVolume(hk.dMaximumVolume), hk.fValid, g.eReportHK, ranges.sHKVolume,
        g.eHKVolumeGate, 2315);
    add(2311, DPoreWidth(hk.dMedianWidth), hk.fValid, g.eReportHK, ranges.sHKWidth, g.eHKWidthGate,
        2316);
    if (!summary.first.FirstLine().empty()) out.insert(out.begin(), summary.first);
}

namespace {
// What cut a run off, in the twenty columns of a display line.
std::string CutOffCause(int code) {
    switch (code) {
        case eLogEvacuationTimeout:
            return "Evacuation timeout";
        case eLogDosingTimeout:
            return "Dosing timeout";
        case eLogElevatorTimeout:
            return "Elevator timeout";
        case eLogLeakTestFailed:
            return "Leak test failed";
        case eLogPoFillTimeout:
            return "Po fill timeout";
        case eLogOperatorCancelled:
            return "Operator cancelled";
        case eLogPowerFailure:
            return "Power Fail";
        case eLogZeroFailed:
            return "Zero cal. failed";
        case kRunCutOffModuleSilent:
            return "Module not answering";
        default:
            return code >= 12 && code <= 19 ? "Reading out of range" : "Error";
    }
}
}  // namespace

void CAnalyzer::QueueAnalysisResults() {
    CMessageQueue& q = CMessageQueue::Instance();
    q.Clear(CMessageQueue::eResults);
    if (m_cData.NumberOfPoints() == 0) {
        q.Add(CMessageQueue::eResults,
              CError(NNamedValues::EValue(3807), NNamedValues::EValue(3905), "", true));
        return;
    }
    // A run that did not reach its end says so ahead of its results, wherever they are shown
    // (the screen after the run, Review), as its page does.
    if (m_cData.Ended() && m_cData.CutOff() != 0)
        q.Add(CMessageQueue::eResults, CMessage("Run cut off:", CutOffCause(m_cData.CutOff())));
    // A desktop run that gave the analyzer no free space: the results here take none, the
    // desktop program's are the run's (as its page says).
    const SSampleInformation& s = m_cData.SampleInformation();
    if (s.fFromDesktop && s.eFreeSpace == Choice::kFreeSpaceNone)
        q.Add(CMessageQueue::eResults, CMessage("No free space here:", "desktop reduces run"));
    std::vector<CMessage> msgs;
    GetFormattedAnalysisResults(msgs);
    for (const CMessage& m : msgs) q.Add(CMessageQueue::eResults, m);
}

void CAnalyzer::ApplyRunConstants() {
    // The constants a desktop run was started with are the run's own: they come from its data,
    // whatever the run set-up held last (a restart, or a panel run since, resets that).
    const SSampleInformation& s = m_cData.SampleInformation();
    SRunSetup& r = SRunSetup::Current();
    r.fStartRequestConstants = s.fFromDesktop;
    if (!s.fFromDesktop) return;
    r.dMolecularAreaNm2 = s.dMolecularAreaNm2;
    r.dDensityConversion = s.dDensityConversion;
    r.dNonidealityPctPerAtm = s.dNonidealityPctPerAtm;
    r.sTMethod.dDensityConversion = s.dDensityConversion;
    r.sBJH.dDensityConversion = s.dDensityConversion;
    r.sHK.dDensityConversion = s.dDensityConversion;
}

void CAnalyzer::FollowReportOptions() {
    ApplyRunConstants();
    SSetupOptions::Instance()->ApplyReportOptions(m_cData.SampleInformation().iSetupGroup,
                                                  SRunSetup::Current());
}

void CAnalyzer::SendReport(std::ostream& os, bool continuous) {
    FollowReportOptions();
    CalculateAnalysisData();
    CAnalysisReport(m_cData, m_cData.Results(), SRunSetup::Current()).Print(os, continuous);
}

void CAnalyzer::SendData(std::ostream& os) {
    FollowReportOptions();
    CalculateAnalysisData();
    CAnalysisReport(m_cData, m_cData.Results(), SRunSetup::Current()).SendSerialTransmission(os);
}

namespace {
// The pattern shared by the printer and the serial transmission: an absent device is reported
// (and the job still tried), the job can be withdrawn with [ESCAPE] for 2 seconds, and a job the
// queue cannot take is reported.
struct SOutputTexts {
    int device;     // "Printer port" / "Transmission port"
    int category;   // "PRT_ERR:" / "TRN_ERR:"
    int queueFull;  // " Queue full\n..."
    std::string progress;
};

void ReportOutputError(CControllerConsole* console, const CMessage& shown, const CError& queued) {
    if (console) console->SetMessageForOperator(shown, 5.0);
    CMessageQueue::Instance().Add(CMessageQueue::eOutput, queued);
}

// How long the word that a job was queued stays, in the operator's time, unless a key takes it.
constexpr double kDoneSeconds = 2.0;

template <typename Job, typename Write>
void OutputJob(CControllerConsole* console, const SOutputTexts& t, Write write) {
    using NNamedValues::EValue;
    Job job;
    if (!job)
        ReportOutputError(console, CMessage(EValue(t.device), EValue(4102)),
                          CError(EValue(t.category), EValue(4104), "", true));
    if (console) console->SetLines(t.progress, NNamedValues::String(4201, kCurrentLanguage), false);
    write(job.OutputStream());
    // The operator's two seconds to withdraw the job, in real time: on a sped-up clock the
    // window would close before anybody could read it.
    CTimer timer(CControllerConsole::OperatorSeconds(2.0), CControllerConsole::OperatorSeconds(0.2),
                 0.0);
    while (console && !timer.IsExpired()) {
        const int key = console->GetKey();
        // The menus being left for a link request: the operator withdrew nothing, so the job
        // goes out now and the request follows.
        if (key == KEY_ESCAPE && console->LeavingForRequest()) break;
        if (key == KEY_ESCAPE) {
            job.Cancel();
            return;
        }
        if (key != KEY_NONE) console->Beep(1);
        timer.Sleep();
    }
    if (!job.Spool()) {
        const CError e(EValue(t.category), EValue(t.queueFull), "", true);
        ReportOutputError(console, e, e);
        return;
    }
    // The job is with the spooler: the operator is told so, or the key would have done nothing
    // that anybody could see. A key ends the word and is the operator's next command.
    if (console)
        console->SetMessageForOperator(
            CMessage(t.progress, NNamedValues::String(3907, kCurrentLanguage)), kDoneSeconds,
            false);
}

// A page name's characters: only those a file name can safely hold.
std::string PageBase(const std::string& name) {
    std::string base;
    for (char c : name)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return base;
}

// The number a page name of `base` carries ("base_12.html", or "12.html" for no base), 0 for
// none.
long PageNumber(const std::string& name, const std::string& base) {
    const std::string head = base.empty() ? "" : base + "_";
    if (name.size() <= head.size() + 5 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 5, 5, ".html") != 0)
        return 0;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - 5);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}

// A new page's path and its number. The number is above every number a page was ever given in
// this folder (kept in kLastPageFile once the page is written): a page deleted as one of the
// older ones never lends its name to a later run, so a name read once means one run for good.
std::string UniquePage(const std::string& dir, const std::string& base, long* number) {
    long last = 0;
    {
        std::ifstream in(dir + kLastPageFile);
        if (!(in >> last) || last < 0) last = 0;
    }
    for (const std::string& name : DataFileListing(dir, {}))
        last = std::max(last, PageNumber(name, base));
    std::string path;
    for (long n = last + 1; n < last + 100000; ++n) {
        path = dir + base + (base.empty() ? "" : "_") + std::to_string(n) + ".html";
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            *number = n;
            break;
        }
    }
    return path;
}
}  // namespace

void CAnalyzer::PrintHTMLReport(bool newFile, const std::string* text, std::string name) {
    const std::string dir = ModuleFolder(m_cData.Model(), GetSerialNumber(), "html");
    if (name.empty()) {
        name = m_cData.SampleInformation().sSampleId;
        while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    std::string base = PageBase(name);
    if (base.empty()) base = "analysis";
    std::string path = dir + "recent.html";
    long number = 0;
    if (newFile) {
        path = UniquePage(dir, base, &number);
        // A name the file system refuses (too long, say): a page on a plain number instead.
        if (!std::ofstream(path + ".tmp", std::ios::trunc)) path = UniquePage(dir, "", &number);
        std::ofstream(dir + "recent").write(path.data(), static_cast<std::streamsize>(path.size()));
    } else {
        std::ifstream recent(dir + "recent");
        std::string p;
        if (std::getline(recent, p) && !p.empty()) path = p;
    }
    std::ostringstream content;
    if (text)
        content << *text;
    else
        SendReport(content, true);
    // Whole page under a temporary name, then renamed: a reader or a power failure finds the old
    // page or the new one, never half of it.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "<pre>\n" << HtmlEscape(content.str()) << "</pre>\n";
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
    } else if (newFile) {
        std::ofstream(dir + kLastPageFile, std::ios::trunc) << number << "\n";
    }
    // The five newest pages stay (the unit's own page says so); the unit's own page, the pointer
    // to the newest and the page count are no pages.
    if (newFile) DeleteOldFiles(dir, -1, {"about.html", "recent", kLastPageFile});
}

void CAnalyzer::Print(const std::string* text) {
    OutputJob<CPrinter>(m_pConsole, {4100, 3805, 4105, Text(3500)}, [&](std::ostream& os) {
        if (text)
            os << *text;
        else
            SendReport(os, false);
    });
}

void CAnalyzer::Transmit(bool report, const std::string* text) {
    OutputJob<CSerialTransmit>(m_pConsole, {4101, 3806, 4106, Text(3501)}, [&](std::ostream& os) {
        if (text)
            os << *text;
        else if (report)
            SendReport(os, true);
        else
            SendData(os);
    });
}

bool CAnalyzer::SendMail(const std::string& serial, const std::string& sampleId,
                         const std::string& file) const {
    const std::string address = SRunSetup::Current().sMailAddress;
    if (address.empty() || !IsValidMailAddress(address)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream body;
    body << in.rdbuf();
    const std::string model = NNamedValues::String(401, kCurrentLanguage);
    std::string mail = "From: " + StripLineBreaks(model) + kMailDomain +
                       "\nContent-type: text/html\nSubject: " + StripLineBreaks(model) +
                       " SN: " + StripLineBreaks(serial);
    if (!sampleId.empty()) mail += " ID: " + StripLineBreaks(sampleId);
    mail += "\n";
    mail += body.str();
    mail += "\n\n";
    // The address is one argument of the mail program, never a shell word.
    auto r = qvx::board::RunCommand({"/usr/sbin/sendmail", address}, mail);
    return r.started && r.exitStatus == 0;
}

void CAnalyzer::SendEMailReport() {
    FollowReportOptions();
    const SRunSetup& g = SRunSetup::Current();
    int text = 0;
    if (g.sMailAddress.empty()) {
        text = 4109;
    } else if (g.sMailServer.empty()) {
        text = 4110;
    } else {
        const std::string dir = ModuleFolder(m_cData.Model(), GetSerialNumber(), "html");
        std::ifstream recent(dir + "recent");
        std::string path;
        std::getline(recent, path);
        std::string id = m_cData.SampleInformation().sSampleId;
        while (!id.empty() && id.back() == ' ') id.pop_back();
        if (!SendMail(GetSerialNumber(), id, path)) text = 4111;
    }
    if (text == 0) return;
    CError e(NNamedValues::EValue(3806), NNamedValues::EValue(text), "", true);
    CMessageQueue::Instance().Add(CMessageQueue::eOutput, e);
    if (m_pConsole) m_pConsole->SetMessageAndWait(e, 5.0);
}

void CAnalyzer::StorePo(const DPressure& po) {
    SSampleInformation s = m_cData.SampleInformation();
    s.dPoMmHg = po.Value();
    const uint16_t minutes = ElapsedMinutes();
    PutState<uint32_t>(88, 1);
    PutState<float>(92, static_cast<float>(po.Value()));
    PutState<uint16_t>(96, minutes);
    PutData<float>(0, static_cast<float>(po.Value()));
    PutData<uint16_t>(4, minutes);
    m_dPoTube = 0.0;
    CMessageQueue::Instance().Add(
        CMessageQueue::eResults,
        CMessage(Text(SUnits::Instance().GetPoSymbol()) + "=" + po.GetValueString(true, false, 0),
                 ""));
    m_cData.SetSampleInformation(s);
}
