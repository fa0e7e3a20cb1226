// The analysis conditions of a setup group: how an analysis is run, and its pressure table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "controller/message.h"
#include "controller/option_text.h"
#include "controller/setup_options.h"

namespace {
// Limits the adsorption table, and in EditPressures both tables together. ReadTable applies it to
// each table it reads.
constexpr unsigned kMaxTablePoints = 1000;
// The smallest distance between neighbouring pressures. It equals one unit in the last of the four
// decimals that RelativeText prints.
constexpr double kStep = 0.0001;

std::string RelativeText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Asks the group that SSetupOptions currently returns, not the object being edited, so
// SSetupOptions must be usable before the option range or Skip is asked.
int SampleMassRequest() {
    return SSetupOptions::Instance()->Group().cSystem.cRequestMass.Value();
}
}  // namespace

SAnalysisConditions::SAnalysisConditions(NNamedValues::EValue type) : CEditor(800, 812) {
    // Each case fills the point table along with the limits. The seven points of the second case
    // are unevenly spaced, so MakePressureTable could not produce them: from 0.05 to 0.5 it would
    // step by 0.075. Fields not named in a case keep their defaults.
    switch (static_cast<int>(type)) {
        case SetupType::kN300:
            cFreeSpace.SetValue(NNamedValues::EValue(903));
            cDensity.SetValue(1.9);
            cLastPressure.SetValue(0.5);
            adAdsorption = {0.1, 0.2, 0.3, 0.4, 0.5};
            cEquilibrationTime.SetValue(2);
            break;
        case SetupType::kN100:
        case SetupType::kOver130:
            cFreeSpace.SetValue(NNamedValues::EValue(903));
            cDensity.SetValue(1.9);
            cFirstPressure.SetValue(0.05);
            cLastPressure.SetValue(0.5);
            adAdsorption = {0.05, 0.075, 0.1, 0.2, 0.3, 0.4, 0.5};
            cEquilibrationTime.SetValue(2);
            break;
        default:
            adAdsorption = {0.1, 0.15, 0.2, 0.25, 0.3};
            break;
    }
}

std::string SAnalysisConditions::Title() const {
    return NamedText(700);
}

// Option 800 comes first only when the sample mass request is 202, the same test as in Skip. The
// two must change together, or the editor could start on an option that is passed over.
NNamedValues::EValue SAnalysisConditions::GetFirstOption() const {
    return NNamedValues::EValue(SampleMassRequest() == 202 ? 800 : 801);
}

NNamedValues::EValue SAnalysisConditions::GetLastOption() const {
    // Mode 1100 uses 811 and passes over 812, so its list ends one option earlier.
    return NNamedValues::EValue(cAnalysisMode.Value() == 1100 ? 811 : 812);
}

// The table kind in cPressureTable decides what is asked: 1000 takes two limits and a count, 1002
// takes the points one by one. Desorption points also need the tall elevator.
bool SAnalysisConditions::Skip(const COption& option) const {
    switch (static_cast<int>(option.Value())) {
        case 800:
            return SampleMassRequest() != 202;
        case 803:
            return cFreeSpace.Value() != 903;
        case 805:
        case 806:
        case 807:
            return cPressureTable.Value() != 1000;
        case 808:
            return cPressureTable.Value() != 1002;
        case 809:
            return !(fTallElevator && cPressureTable.Value() == 1002);
        case 811:
            return cAnalysisMode.Value() != 1100;
        case 812:
            return cAnalysisMode.Value() != 1101;
        default:
            return false;
    }
}

// Spreads the existing number of points evenly between the first and last pressure, replacing what
// was there. With five points from 0.1 to 0.3 the step is 0.2 / 4, giving 0.1, 0.15, 0.2, 0.25 and
// 0.3. An empty table stays empty.
void SAnalysisConditions::MakePressureTable() {
    size_t n = adAdsorption.size();
    double f = cFirstPressure.Value(), l = cLastPressure.Value();
    // A single point has to be handled apart, since n - 1 would make the division below one by
    // zero.
    if (n == 1) {
        adAdsorption[0] = f;
    } else if (n >= 2) {
        for (size_t i = 0; i < n; ++i)
            adAdsorption[i] = f + static_cast<double>(i) * (l - f) / static_cast<double>(n - 1);
    }
    adDesorption.clear();
}

// Tells whether value may follow point n, counted from 1. Without such a point there is nothing to
// compare with and the answer is true. The tolerance sets the least distance: after 0.2, with
// 9.999e-5, a rising 0.2001 passes and 0.2 does not.
bool SAnalysisConditions::IsMonotonic(const std::vector<double>& table, bool rising, double value,
                                      unsigned n, double tolerance) {
    if (n == 0 || table.empty() || n > table.size()) return true;
    double p = table[n - 1];
    return rising ? p + tolerance < value : value < p - tolerance;
}

std::string SAnalysisConditions::FormatPressurePoint(const COption& label,
                                                     const IPressureTableSize& n) {
    char buf[16];
    // Both forms are four characters wide, so the labels line up: 7 gives two blanks, "7" and a
    // colon, while 1000 takes the place of the colon.
    if (n.Value() < 1000) {
        std::snprintf(buf, sizeof buf, "%3d:", n.Value());
    } else {
        std::snprintf(buf, sizeof buf, "%4d", n.Value());
    }
    return label.GetValueString(false) + buf;
}

EKeyCode SAnalysisConditions::EditPressures(CControllerConsole* console, const COption& option,
                                            EKeyCode key) {
    const bool rising = option.Value() == 808;
    std::vector<double>& t = rising ? adAdsorption : adDesorption;
    // Desorption gets what adsorption leaves of the common limit: 990 adsorption points leave room
    // for 10. With a full adsorption table the limit is 0 and the test below returns at once.
    const unsigned highest =
        rising ? kMaxTablePoints
               : (adAdsorption.size() >= kMaxTablePoints
                      ? 0
                      : kMaxTablePoints - static_cast<unsigned>(adAdsorption.size()));
    // Coming backwards, the operator starts at the last point, otherwise at the first. Going back
    // into an empty table gives 0, which returns the key so that the editor moves on in the same
    // direction.
    unsigned n = key == KEY_BACK ? static_cast<unsigned>(t.size()) : 1;
    if (n < 1 || n > highest) return key;
    while (true) {
        // Moving past the end adds one zero point to edit. If it is left at zero, the end-of-table
        // case below removes it again.
        if (n > t.size()) t.resize(n, 0.0);
        double lo, hi;
        if (rising) {
            // The first adsorption point must be above zero. For later points zero is allowed
            // because it ends the table.
            lo = n == 1 ? kStep : 0.0;
            hi = 1.0;
        } else {
            lo = 0.0;
            // Without adsorption points (a table read from a file) nothing bounds the first
            // desorption point but the relative-pressure range itself.
            double before =
                n > 1 ? t[n - 2] : (adAdsorption.empty() ? 1.0 + kStep : adAdsorption.back());
            hi = before - kStep;
            if (hi < 0.0) hi = 0.0;
        }
        DRelativePressure value(t[n - 1], lo, hi);
        EKeyCode k = console->Edit(
            FormatPressurePoint(option, IPressureTableSize(static_cast<int>(n))), &value, false);
        double v = value.Value();
        // The tolerance lies just under kStep, so that an entry exactly one step away is not lost
        // to rounding. Zero is exempt as the end mark. A refused value is not stored, and the same
        // point is asked again.
        if (k != KEY_NONE && v != 0.0 && n > 1 && !t.empty() &&
            !IsMonotonic(t, rising, v, n - 1, 9.999e-5)) {
            double before = t[n - 2];
            std::string range = rising ? RelativeText(before + kStep) + " -> " + RelativeText(1.0)
                                       : RelativeText(before - kStep) + " -> " + RelativeText(1.0);
            console->SetMessageForOperator(CMessage(NamedText(3800) + NamedText(3900), range), 5.0);
            continue;
        }
        if (k == KEY_NONE) continue;
        t[n - 1] = v;
        // Zero drops this point and all after it: entered at point 4, it leaves three points.
        if (v == 0.0) {
            t.resize(n - 1);
            return k;
        }
        // A changed point can overtake the one after it, and then the rest is cut off. In 0.1,
        // 0.2, 0.3, 0.4, changing the second to 0.35 leaves 0.1, 0.35.
        if (n < t.size() && !IsMonotonic(t, rising, t[n], n, 0.0)) t.resize(n);
        if (k == KEY_DONE || k == KEY_ESCAPE || v == 1.0) return k;
        if (k == KEY_ENTER) {
            ++n;
        } else if (k == KEY_BACK) {
            --n;
        }
        // Going back from point 1 gives 0 and Enter at the last allowed point gives highest + 1.
        // Both leave with the key, so the editor can go on to the neighbouring option.
        if (n < 1 || n > highest) return k;
    }
}

EKeyCode SAnalysisConditions::EditOption(CControllerConsole* console, const COption& option,
                                         EKeyCode key) {
    const std::string prompt = option.GetValueString(false);
    EKeyCode k = KEY_NONE;
    switch (static_cast<int>(option.Value())) {
        case 800:
            return console->Edit(prompt, &cEmptyTubeMass, false);
        case 801: {
            // The time is stored in whole seconds but edited in minutes: 90 is shown as 1.5. The
            // small addition on the way back keeps a product just under a whole second from being
            // cut to the second below.
            DEvacuationMinutes minutes(cEvacuationTime.Value() / 60.0);
            k = console->Edit(prompt, &minutes, false);
            cEvacuationTime.SetValue(static_cast<int>(minutes.Value() * 60.0 + 1e-9));
            return k;
        }
        case 802:
            return console->Edit(prompt, &cFreeSpace, false);
        case 803:
            return console->Edit(prompt, &cDensity, false);
        case 804:
            k = console->Edit(prompt, &cPressureTable, false);
            break;
        case 805:
        case 806: {
            // A regular table runs upward: the first pressure stays below the last, and an
            // entry that would turn it round is refused with the range it may take.
            const bool first = option.Value() == 805;
            auto& field = first ? cFirstPressure : cLastPressure;
            // The limits are narrowed on a copy, so the field keeps its own full range. With a
            // last pressure of 0.5 the first may be at most 0.4999.
            auto bounded = field;
            if (first) {
                bounded.SetMaximum(std::min(field.Maximum(), cLastPressure.Value() - kStep));
            } else {
                bounded.SetMinimum(std::max(field.Minimum(), cFirstPressure.Value() + kStep));
            }
            k = console->Edit(prompt, &bounded, false);
            // Without a completed entry the field stays as it was, and the test after the switch
            // does not rebuild the table for these two keys.
            if (k == KEY_NONE || k == KEY_ESCAPE) break;
            // A table stored turned round shows no value to keep: one must be typed.
            if (!bounded.IsInRange()) {
                console->SetMessageForOperator(
                    CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900),
                           bounded.GetRangeString(), false),
                    5.0);
                return KEY_NONE;
            }
            field.SetValue(bounded.Value());
            break;
        }
        case 807: {
            IPressureTableSize count(static_cast<int>(adAdsorption.size()));
            k = console->Edit(prompt, &count, false);
            size_t n = static_cast<size_t>(count.Value() < 0 ? 0 : count.Value());
            if (n > kMaxTablePoints) n = kMaxTablePoints;
            // Added points are zero only until MakePressureTable fills them after the switch.
            adAdsorption.resize(n, 0.0);
            break;
        }
        case 808:
        case 809:
            return EditPressures(console, option, key);
        case 810:
            return console->Edit(prompt, &cAnalysisMode, false);
        case 811:
            return console->Edit(prompt, &cEquilibrationTime, false);
        case 812:
            return console->Edit(prompt, &cScanTime, false);
        default:
            return KEY_NONE;
    }
    // Reached only from options 804 to 807. Choosing the regular table at 804 is thus enough to
    // replace points typed by hand and to clear the desorption points.
    if (cPressureTable.Value() == 1000 && (k == KEY_BACK || k == KEY_ENTER || k == KEY_DONE))
        MakePressureTable();
    return k;
}

std::ostream& SAnalysisConditions::PrintOptions(std::ostream& out) const {
    // Builds an option just to carry the label that FormatPressurePoint needs. The points are
    // numbered from 1, as in the editor.
    auto opt = [](int id) {
        return COption(NNamedValues::EValue(id), NNamedValues::EValue(id),
                       NNamedValues::EValue(id));
    };
    out << FormatHeading(NNamedValues::EValue(700));
    out << FormatOption(NNamedValues::EValue(800), cEmptyTubeMass);
    out << FormatOption(NNamedValues::EValue(801), cEvacuationTime);
    out << FormatOption(NNamedValues::EValue(802), cFreeSpace);
    out << FormatOption(NNamedValues::EValue(803), cDensity);
    out << FormatOption(NNamedValues::EValue(804), cPressureTable);
    out << FormatOption(NNamedValues::EValue(805), cFirstPressure);
    out << FormatOption(NNamedValues::EValue(806), cLastPressure);
    out << FormatOption(NNamedValues::EValue(807),
                        IPressureTableSize(static_cast<int>(adAdsorption.size())));
    for (size_t i = 0; i < adAdsorption.size(); ++i)
        out << FormatOption(
            FormatPressurePoint(opt(808), IPressureTableSize(static_cast<int>(i + 1))),
            DRelativePressure(adAdsorption[i], 0.0001, 1.0));
    for (size_t i = 0; i < adDesorption.size(); ++i)
        out << FormatOption(
            FormatPressurePoint(opt(809), IPressureTableSize(static_cast<int>(i + 1))),
            DRelativePressure(adDesorption[i], 0.0001, 1.0));
    out << FormatOption(NNamedValues::EValue(810), cAnalysisMode);
    out << FormatOption(NNamedValues::EValue(811), cEquilibrationTime);
    out << FormatOption(NNamedValues::EValue(812), cScanTime);
    out << "\n";
    return out;
}

// Writes the count, then the points between brackets, for example "2 [ 0.1 0.2 ]". An empty table
// gives "0 [ ]", which ReadTable accepts.
void WriteTable(std::ostream& out, const std::vector<double>& table) {
    out << table.size() << " [ ";
    for (double p : table) out << p << ' ';
    out << "]\n";
}

// Collects the points in a local vector and moves it into the table only after the closing
// bracket, so a damaged entry leaves the old table whole.
void ReadTable(SVersionedIStream& in, std::vector<double>& table) {
    if (!in.Good()) return;
    long count = 0;
    in.rIn >> count;
    if (in.rIn.fail()) return;
    // A count beyond what a table can hold is damage: nothing is allocated for it.
    if (count < 0 || count > static_cast<long>(kMaxTablePoints)) {
        in.Fail();
        return;
    }
    char c = 0;
    if (!(in.rIn >> c) || c != '[') {
        in.Fail();
        return;
    }
    std::vector<double> points(static_cast<size_t>(count));
    for (double& p : points) {
        if (!(in.rIn >> p)) {
            in.Fail();
            return;
        }
    }
    // The bracket confirms the count. With "2 [ 0.1 0.2 0.3 ]" the next character is the 0 of a
    // third point, and the read fails instead of shifting the fields that follow.
    if (!(in.rIn >> c) || c != ']') {
        in.Fail();
        return;
    }
    table = std::move(points);
}

// Writes all fields, including those that Skip passes over for the present choices, so the number
// of entries does not depend on the settings.
std::ostream& operator<<(std::ostream& out, const SAnalysisConditions& c) {
    out << MakeSectionHeading(c.Title());
    out << c.cEmptyTubeMass.Value() << "\n";
    out << c.cEvacuationTime.Value() << "\n";
    out << c.cFreeSpace.Value() << "\n";
    out << c.cDensity.Value() << "\n";
    out << c.cPressureTable.Value() << "\n";
    out << c.cFirstPressure.Value() << "\n";
    out << c.cLastPressure.Value() << "\n";
    WriteTable(out, c.adAdsorption);
    WriteTable(out, c.adDesorption);
    out << c.cAnalysisMode.Value() << "\n";
    out << c.cEquilibrationTime.Value() << "\n";
    out << c.cScanTime.Value() << "\n";
    out << "\n";
    return out;
}

// Must follow the writer's order exactly, since the values have no names. If an earlier field
// failed, ReadTable returns at once and both tables keep their points.
SVersionedIStream& operator>>(SVersionedIStream& in, SAnalysisConditions& c) {
    SkipSectionHeading(in);
    in >> c.cEmptyTubeMass;
    in >> c.cEvacuationTime;
    in >> c.cFreeSpace;
    in >> c.cDensity;
    in >> c.cPressureTable;
    in >> c.cFirstPressure;
    in >> c.cLastPressure;
    ReadTable(in, c.adAdsorption);
    ReadTable(in, c.adDesorption);
    in >> c.cAnalysisMode;
    in >> c.cEquilibrationTime;
    in >> c.cScanTime;
    return in;
}
