// The report options of a setup group and their sub-groups: pass/fail limits, thickness curves,
// the t-method, BJH and Horvath-Kawazoe options.
#include "controller/option_text.h"
#include "controller/setup_options.h"

namespace {
// Takes a plain int so that computed ids, such as a label plus one, can be looked up without a
// cast at each call.
std::string P(int id) {
    return NamedText(id);
}
using NNamedValues::V;
// Ids of plain pass/fail choices: decimal integers, only while the stream is good.
void ReadId(SVersionedIStream& in, CChoice& c) {
    in >> c;
}
// Replaces the console's context line with the text of an id. Editors that change the line finish
// by calling this with 701, the same text SReportOptions::Title returns.
void ShowContext(CControllerConsole* console, int id) {
    console->WriteLine(CControllerConsole::LINE_CONTEXT, NamedText(id), false);
}
// Edits one value again while the console refuses the entry.
template <class T>
EKeyCode EditUntilTaken(CControllerConsole* console, const std::string& prompt, T* value) {
    EKeyCode k;
    // KEY_NONE is the one result that repeats the question; every other key, including the ones
    // that leave, goes back to the caller to interpret.
    do {
        k = console->Edit(prompt, value, false);
    } while (k == KEY_NONE);
    return k;
}
}  // namespace

// ---- Pass/fail ----

SPassFailEditor::SPassFailEditor(NNamedValues::EValue name, NNamedValues::EValue minimumLabel,
                                 const TFormattedValue<double>& prototype)
    : eName(name), eMinimumLabel(minimumLabel), cMinimum(prototype), cMaximum(prototype) {
    // Both limits start as copies of the prototype, which gives them their format; the values are
    // then set to 0 and 1 whatever the prototype held.
    cMinimum.SetValue(0.0);
    cMaximum.SetValue(1.0);
}

// Asks for a pair of limits under two consecutive text ids: label for the minimum and label + 1
// for the maximum. With label 1300 the prompts are 1300 and 1301, so a new pair of texts must be
// numbered the same way. The references point at the caller's members, so a minimum already
// entered stays in place even if the operator leaves at the maximum.
EKeyCode EditPassFailOption(CControllerConsole* console, NNamedValues::EValue label,
                            TFormattedValue<double>& minimum, TFormattedValue<double>& maximum) {
    EKeyCode k = EditUntilTaken(console, P(label), &minimum);
    // Any key but KEY_ENTER ends the pair here, and the maximum is not asked for.
    if (k != KEY_ENTER) return k;
    // A separate retry loop is needed because EditMaximum also takes the minimum just entered,
    // which EditUntilTaken has no argument for.
    do {
        k = console->EditMaximum(P(label + 1), &maximum, minimum);
    } while (k == KEY_NONE);
    return k;
}

// Asks first whether to report, using the option's own text as the prompt. Only choice 102 goes on
// to the limits; with another choice, or a key other than KEY_ENTER, the key is returned at once
// and the context line is left alone.
EKeyCode SPassFailEditor::Edit(CControllerConsole* console, const COption& option) {
    EKeyCode k = console->Edit(option.GetValueString(false), &cReport, false);
    if (k != KEY_ENTER || cReport.Value() != 102) return k;
    ShowContext(console, eName);
    k = EditPassFailOption(console, eMinimumLabel, cMinimum, cMaximum);
    // Runs whichever key ended the limits, so the context line returns to the report options even
    // when the operator backs out.
    ShowContext(console, 701);
    return k;
}

// Prints the two limits but not cReport, which SReportOptions::PrintOptions prints itself just
// before calling this. The limits appear whatever the report choice is.
std::ostream& SPassFailEditor::PrintOptions(std::ostream& out) const {
    out << FormatOption(eMinimumLabel, cMinimum);
    out << FormatOption(V(eMinimumLabel + 1), cMaximum);
    return out;
}

// Writes the report choice, minimum and maximum, in the order the matching operator>> reads them.
// The three carry no labels, so position alone identifies them and both operators must change
// together.
std::ostream& operator<<(std::ostream& out, const SPassFailEditor& e) {
    out << e.cReport.Value() << "\n" << e.cMinimum.Value() << "\n" << e.cMaximum.Value() << "\n\n";
    return out;
}

SVersionedIStream& operator>>(SVersionedIStream& in, SPassFailEditor& e) {
    ReadId(in, e.cReport);
    in >> e.cMinimum >> e.cMaximum;
    return in;
}

// ---- Thickness curve ----

namespace {
// ParameterA and ParameterB differ in their numeric arguments, so a curve picks one for each slot
// by the numbers the slot has to hold.
TFormattedValue<double> ParameterA(double v) {
    return TFormattedValue<double>(v, 0.0001, 9999, 9, 4, "", NNamedValues::kNone, nullptr);
}
TFormattedValue<double> ParameterB(double v) {
    return TFormattedValue<double>(v, 0.01, 1.0, 6, 4, "", NNamedValues::kNone, nullptr);
}
// Placeholder for a slot before a curve has filled it; its value is 0.
TFormattedValue<double> ParameterBlank() {
    return TFormattedValue<double>(0.0, 0.0, 1.0, 1, 0, "", NNamedValues::kNone, nullptr);
}
}  // namespace

// The slots begin as blanks, and the curve must be set before SetDefaultParameters, which chooses
// by it. A curve id other than 1900, 1901 or 1902 leaves all three slots blank.
SThicknessCurve::SThicknessCurve(NNamedValues::EValue curve)
    : acParameter{ParameterBlank(), ParameterBlank(), ParameterBlank()} {
    cCurve.SetValue(curve);
    SetDefaultParameters();
}

void SThicknessCurve::SetDefaultParameters() {
    switch (static_cast<int>(cCurve.Value())) {
        case 1900:
            acParameter[0] = ParameterA(13.99);
            acParameter[1] = ParameterA(0.034);
            acParameter[2] = ParameterB(0.5);
            break;
        case 1901:
            acParameter[0] = ParameterA(3.54);
            acParameter[1] = ParameterA(5.0);
            acParameter[2] = ParameterB(0.333);
            break;
        case 1902:
            acParameter[0] = ParameterA(0.88);
            acParameter[1] = ParameterA(6.45);
            acParameter[2] = ParameterA(2.98);
            break;
        // An unlisted curve keeps the parameters it already has.
        default:
            break;
    }
}

// Only notes whether the choice changed; the parameters themselves are replaced later, on entry to
// EditParameters. Confirming the curve already set leaves the flag false, so parameters adjusted
// by hand are kept.
EKeyCode SThicknessCurve::EditCurve(CControllerConsole* console) {
    NNamedValues::EValue before = cCurve.Value();
    EKeyCode k = console->Edit(P(1800), &cCurve, false);
    fResetPending = cCurve.Value() != before;
    return k;
}

EKeyCode SThicknessCurve::EditParameters(CControllerConsole* console) {
    // Loads the defaults of a newly chosen curve before the first prompt, so the operator starts
    // from that curve's numbers and not the previous one's. Clearing the flag keeps a later visit
    // from overwriting what is entered now.
    if (fResetPending) {
        SetDefaultParameters();
        fResetPending = false;
    }
    EKeyCode k = KEY_ENTER;
    for (unsigned i = 0; i < 3; ++i) {
        k = EditUntilTaken(console, GetLabel(i), &acParameter[i]);
        // Just these three keys leave early; any other key moves on to the next parameter. This is
        // looser than EditPassFailOption, which stops on everything except KEY_ENTER.
        if (k == KEY_DONE || k == KEY_ESCAPE || k == KEY_BACK) return k;
    }
    return k;
}

// Builds the prompt from the curve's text, text 1801 and a number counted from 1. For curve 1902
// and index 0 that is text 1904, text 1801 and "1:". The text id is not always the curve id: 1900
// maps to 1903 and 1902 to 1904, while 1901 stands for itself.
std::string SThicknessCurve::GetLabel(unsigned index) const {
    int name = 0;
    switch (static_cast<int>(cCurve.Value())) {
        case 1900:
            name = 1903;
            break;
        case 1901:
            name = 1901;
            break;
        case 1902:
            name = 1904;
            break;
        default:
            break;
    }
    // An unlisted curve has no name part, so its label starts with the separating space.
    std::string s = name ? P(name) : std::string();
    return s + " " + P(1801) + " " + std::to_string(index + 1) + ":";
}

std::ostream& SThicknessCurve::PrintOptions(std::ostream& out) const {
    out << FormatOption(V(1800), cCurve);
    for (unsigned i = 0; i < 3; ++i) out << FormatOption(GetLabel(i), acParameter[i]);
    return out;
}

// Puts the curve id on one line and the three parameters on the next, separated by spaces. No
// newline follows the last one; the editor that embeds the curve writes it.
std::ostream& operator<<(std::ostream& out, const SThicknessCurve& c) {
    out << c.cCurve.Value() << "\n"
        << c.acParameter[0].Value() << " " << c.acParameter[1].Value() << " "
        << c.acParameter[2].Value();
    return out;
}

// Reads the three parameters stored after the curve id instead of loading the curve's defaults, so
// adjusted values come back as they were saved.
SVersionedIStream& operator>>(SVersionedIStream& in, SThicknessCurve& c) {
    in >> c.cCurve;
    for (auto& p : c.acParameter) in >> p;
    return in;
}

// ---- t-method ----

STMethodEditor::STMethodEditor() : CEditor(1500, 1506) {}

std::string STMethodEditor::Title() const {
    return P(2203);
}

// Handles one option id from the range given to the constructor, 1500 to 1506. The key goes
// straight back to the caller, with no retry here, and an id outside the range gives KEY_NONE.
EKeyCode STMethodEditor::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    switch (static_cast<int>(option.Value())) {
        case 1500:
            return console->Edit(prompt, &cRangeFrom, false);
        case 1501:
            // Checked against the lower end as it stands now, so 1500 belongs before 1501; 1504
            // and 1505 are paired in the same way.
            return console->EditMaximum(prompt, &cRangeTo, cRangeFrom);
        case 1502:
            return cCurve.EditCurve(console);
        case 1503:
            // Relies on 1502 having come first: EditCurve raises the reset flag that
            // EditParameters acts on.
            return cCurve.EditParameters(console);
        case 1504:
            return console->Edit(prompt, &cMinimumThickness, false);
        case 1505:
            return console->EditMaximum(prompt, &cMaximumThickness, cMinimumThickness);
        case 1506:
            return console->Edit(prompt, &cAreaCorrection, false);
        default:
            return KEY_NONE;
    }
}

// The report choice decides how far the dialogue goes: 100 stops after the question, other values
// open the option group, and 102 also runs the three pass/fail checks once the group ends with
// KEY_ENTER.
EKeyCode STMethodEditor::Edit(CControllerConsole* console, const COption& option) {
    EKeyCode k = console->Edit(option.GetValueString(false), &cReport, false);
    if (k != KEY_ENTER || cReport.Value() == 100) return k;
    k = console->EditOptionGroup(*this, KEY_ENTER);
    if (cReport.Value() == 102 && k == KEY_ENTER) {
        // One row per check: the yes/no question, where its answer goes, and the limits to ask for
        // when the answer is 101. The pointers refer to this editor's own members, so edits take
        // effect directly.
        struct Step {
            int question;
            CChoice* check;
            // Text id of the minimum; EditPassFailOption takes the next id for the maximum, so
            // 1302 also uses 1303.
            int label;
            TFormattedValue<double>* minimum;
            TFormattedValue<double>* maximum;
        } steps[] = {{1400, &cExternalCheck, 1300, &cExternalMinimum, &cExternalMaximum},
                     {1401, &cMicroAreaCheck, 1300, &cMicroAreaMinimum, &cMicroAreaMaximum},
                     {1402, &cMicroVolumeCheck, 1302, &cMicroVolumeMinimum, &cMicroVolumeMaximum}};
        // The key of each row carries into the next, so leaving any question or limit ends the
        // remaining checks and becomes the result. For instance, answering 1400 with 101 asks
        // limits 1300 and 1301 before moving on to question 1401.
        for (auto& s : steps) {
            if (k != KEY_ENTER) break;
            k = console->Edit(P(s.question), s.check, false);
            if (k == KEY_ENTER && s.check->Value() == 101)
                k = EditPassFailOption(console, V(s.label), *s.minimum, *s.maximum);
        }
    }
    ShowContext(console, 701);
    return k;
}

// Prints the checks before the ranges and leaves out cReport, which the caller prints. Limits are
// listed even where their check is not switched on.
std::ostream& STMethodEditor::PrintOptions(std::ostream& out) const {
    out << FormatOption(V(1400), cExternalCheck) << FormatOption(V(1300), cExternalMinimum)
        << FormatOption(V(1301), cExternalMaximum);
    out << FormatOption(V(1401), cMicroAreaCheck) << FormatOption(V(1300), cMicroAreaMinimum)
        << FormatOption(V(1301), cMicroAreaMaximum);
    out << FormatOption(V(1402), cMicroVolumeCheck) << FormatOption(V(1302), cMicroVolumeMinimum)
        << FormatOption(V(1303), cMicroVolumeMaximum);
    out << FormatOption(V(1500), cRangeFrom) << FormatOption(V(1501), cRangeTo);
    cCurve.PrintOptions(out);
    out << FormatOption(V(1504), cMinimumThickness) << FormatOption(V(1505), cMaximumThickness)
        << FormatOption(V(1506), cAreaCorrection);
    return out;
}

// The order here is the file layout: the checks with their limits, the range, the embedded curve,
// then the thickness values. It differs from the order of the option ids, and operator>> must
// follow it field by field.
std::ostream& operator<<(std::ostream& out, const STMethodEditor& e) {
    out << e.cReport.Value() << "\n"
        << e.cExternalCheck.Value() << "\n"
        << e.cExternalMinimum.Value() << "\n"
        << e.cExternalMaximum.Value() << "\n"
        << e.cMicroAreaCheck.Value() << "\n"
        << e.cMicroAreaMinimum.Value() << "\n"
        << e.cMicroAreaMaximum.Value() << "\n"
        << e.cMicroVolumeCheck.Value() << "\n"
        << e.cMicroVolumeMinimum.Value() << "\n"
        << e.cMicroVolumeMaximum.Value() << "\n"
        << e.cRangeFrom.Value() << "\n"
        << e.cRangeTo.Value() << "\n"
        << e.cCurve << "\n"
        << e.cMinimumThickness.Value() << "\n"
        << e.cMaximumThickness.Value() << "\n"
        << e.cAreaCorrection.Value() << "\n\n";
    return out;
}

// Mirrors operator<< exactly. All limits are read whatever the choices say, because the writer
// always puts them out.
SVersionedIStream& operator>>(SVersionedIStream& in, STMethodEditor& e) {
    ReadId(in, e.cReport);
    ReadId(in, e.cExternalCheck);
    in >> e.cExternalMinimum >> e.cExternalMaximum;
    ReadId(in, e.cMicroAreaCheck);
    in >> e.cMicroAreaMinimum >> e.cMicroAreaMaximum;
    ReadId(in, e.cMicroVolumeCheck);
    in >> e.cMicroVolumeMinimum >> e.cMicroVolumeMaximum;
    in >> e.cRangeFrom >> e.cRangeTo;
    in >> e.cCurve;
    in >> e.cMinimumThickness >> e.cMaximumThickness >> e.cAreaCorrection;
    return in;
}

// ---- BJH ----

SBJHEditor::SBJHEditor() : CEditor(1600, 1605) {}

std::string SBJHEditor::Title() const {
    return P(2206);
}

// Leaves out option 1603 when fTallElevator is not set. Its values are still printed and stored,
// so the record layout does not depend on the flag.
bool SBJHEditor::Skip(const COption& option) const {
    return option.Value() == 1603 && !fTallElevator;
}

EKeyCode SBJHEditor::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    // Shared by 1602 and 1603: asks for the choice, and asks for limits only when it is 102. Both
    // use labels 1302 and 1303, with the choice prompt telling them apart.
    auto branch = [&](CChoice& choice, TFormattedValue<double>& lo, TFormattedValue<double>& hi) {
        EKeyCode k = console->Edit(prompt, &choice, false);
        if (k != KEY_ENTER) return k;
        if (choice.Value() == 102) return EditPassFailOption(console, V(1302), lo, hi);
        return KEY_ENTER;
    };
    switch (static_cast<int>(option.Value())) {
        case 1600:
            return console->Edit(prompt, &cMinimumSize, false);
        case 1601:
            // The maximum is entered against the current minimum, so 1600 has to be settled first.
            return console->EditMaximum(prompt, &cMaximumSize, cMinimumSize);
        case 1602:
            return branch(cAdsorption, cAdsorptionMinimum, cAdsorptionMaximum);
        case 1603:
            return branch(cDesorption, cDesorptionMinimum, cDesorptionMaximum);
        case 1604:
            return cCurve.EditCurve(console);
        case 1605:
            return cCurve.EditParameters(console);
        default:
            return KEY_NONE;
    }
}

// Opens the option group only for report choice 101. Limits need no extra step afterwards, unlike
// in the t-method editor, because they are asked for within options 1602 and 1603.
EKeyCode SBJHEditor::Edit(CControllerConsole* console, const COption& option) {
    EKeyCode k = console->Edit(option.GetValueString(false), &cReport, false);
    if (k != KEY_ENTER || cReport.Value() != 101) return k;
    k = console->EditOptionGroup(*this, KEY_ENTER);
    ShowContext(console, 701);
    return k;
}

std::ostream& SBJHEditor::PrintOptions(std::ostream& out) const {
    out << FormatOption(V(1600), cMinimumSize) << FormatOption(V(1601), cMaximumSize);
    out << FormatOption(V(1602), cAdsorption) << FormatOption(V(1302), cAdsorptionMinimum)
        << FormatOption(V(1303), cAdsorptionMaximum);
    out << FormatOption(V(1603), cDesorption) << FormatOption(V(1302), cDesorptionMinimum)
        << FormatOption(V(1303), cDesorptionMaximum);
    cCurve.PrintOptions(out);
    return out;
}

// The curve ends without a newline of its own, so the two written after it finish its line and add
// the blank one that closes the record.
std::ostream& operator<<(std::ostream& out, const SBJHEditor& e) {
    out << e.cReport.Value() << "\n"
        << e.cMinimumSize.Value() << "\n"
        << e.cMaximumSize.Value() << "\n"
        << e.cAdsorption.Value() << "\n"
        << e.cAdsorptionMinimum.Value() << "\n"
        << e.cAdsorptionMaximum.Value() << "\n"
        << e.cDesorption.Value() << "\n"
        << e.cDesorptionMinimum.Value() << "\n"
        << e.cDesorptionMaximum.Value() << "\n"
        << e.cCurve << "\n\n";
    return out;
}

// Reads by position in the order of operator<<; both desorption limits are present even when
// option 1603 was skipped during editing.
SVersionedIStream& operator>>(SVersionedIStream& in, SBJHEditor& e) {
    ReadId(in, e.cReport);
    in >> e.cMinimumSize >> e.cMaximumSize;
    ReadId(in, e.cAdsorption);
    in >> e.cAdsorptionMinimum >> e.cAdsorptionMaximum;
    ReadId(in, e.cDesorption);
    in >> e.cDesorptionMinimum >> e.cDesorptionMaximum;
    in >> e.cCurve;
    return in;
}

// ---- Horvath-Kawazoe ----

SHKEditor::SHKEditor() : CEditor(1700, 1710) {}

std::string SHKEditor::Title() const {
    return P(2207);
}

// Some questions depend on the geometry chosen at 1702. With 2002, option 1703 is passed over and
// 1707 and 1708 are asked; 1706 is asked only with 2000. The other options are asked for every
// geometry.
EKeyCode SHKEditor::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    // Taken afresh on each call, so a change made at 1702 affects the options edited after it.
    const int geometry = cGeometry.Value();
    switch (static_cast<int>(option.Value())) {
        case 1700:
            return console->Edit(prompt, &cRangeFrom, false);
        case 1701:
            return console->EditMaximum(prompt, &cRangeTo, cRangeFrom);
        case 1702:
            return console->Edit(prompt, &cGeometry, false);
        case 1703:
            // A question that does not apply answers KEY_ENTER, which looks like an accepted entry
            // to the caller, and its stored value stays unchanged. KEY_NONE is kept for ids this
            // editor does not know.
            if (geometry == 2002) return KEY_ENTER;
            return console->Edit(prompt, &cInteraction, false);
        case 1704:
            return console->Edit(prompt, &cAdsorptiveDiameter, false);
        case 1705:
            return console->Edit(prompt, &cAdsorbentDiameter, false);
        case 1706:
            if (geometry != 2000) return KEY_ENTER;
            return console->Edit(prompt, &cMeanZeroDiameter, false);
        case 1707:
            if (geometry != 2002) return KEY_ENTER;
            return console->Edit(prompt, &cAdsorptiveSpherical, false);
        case 1708:
            if (geometry != 2002) return KEY_ENTER;
            return console->Edit(prompt, &cAdsorbentSpherical, false);
        case 1709:
            return console->Edit(prompt, &cChengYang, false);
        case 1710:
            return console->Edit(prompt, &cSmooth, false);
        default:
            return KEY_NONE;
    }
}

// Follows the t-method pattern: 100 ends after the report question, and 102 adds checks after the
// option group. There are two checks here, volume with limits 1302 and 1303 and width with limits
// 1304 and 1305.
EKeyCode SHKEditor::Edit(CControllerConsole* console, const COption& option) {
    EKeyCode k = console->Edit(option.GetValueString(false), &cReport, false);
    if (k != KEY_ENTER || cReport.Value() == 100) return k;
    k = console->EditOptionGroup(*this, KEY_ENTER);
    if (cReport.Value() == 102 && k == KEY_ENTER) {
        k = console->Edit(P(1402), &cVolumeCheck, false);
        // Answer 101 leads to the limits; any other answer confirmed with KEY_ENTER goes straight
        // on to the width check.
        if (k == KEY_ENTER && cVolumeCheck.Value() == 101)
            k = EditPassFailOption(console, V(1302), cVolumeMinimum, cVolumeMaximum);
        // Entered only if the volume question and any limits it led to ended with KEY_ENTER;
        // otherwise that key is returned.
        if (k == KEY_ENTER) {
            k = console->Edit(P(1403), &cWidthCheck, false);
            if (k == KEY_ENTER && cWidthCheck.Value() == 101)
                k = EditPassFailOption(console, V(1304), cWidthMinimum, cWidthMaximum);
        }
    }
    ShowContext(console, 701);
    return k;
}

// Lists every value, including those that EditOption passes over for the current geometry.
std::ostream& SHKEditor::PrintOptions(std::ostream& out) const {
    out << FormatOption(V(1402), cVolumeCheck) << FormatOption(V(1302), cVolumeMinimum)
        << FormatOption(V(1303), cVolumeMaximum);
    out << FormatOption(V(1403), cWidthCheck) << FormatOption(V(1304), cWidthMinimum)
        << FormatOption(V(1305), cWidthMaximum);
    out << FormatOption(V(1700), cRangeFrom) << FormatOption(V(1701), cRangeTo)
        << FormatOption(V(1702), cGeometry) << FormatOption(V(1703), cInteraction)
        << FormatOption(V(1704), cAdsorptiveDiameter) << FormatOption(V(1705), cAdsorbentDiameter)
        << FormatOption(V(1706), cMeanZeroDiameter) << FormatOption(V(1707), cAdsorptiveSpherical)
        << FormatOption(V(1708), cAdsorbentSpherical) << FormatOption(V(1709), cChengYang)
        << FormatOption(V(1710), cSmooth);
    return out;
}

// Writes all fields for every geometry, among them the five diameter and spherical values that the
// reader expects only from version 2 on.
std::ostream& operator<<(std::ostream& out, const SHKEditor& e) {
    out << e.cReport.Value() << "\n"
        << e.cVolumeCheck.Value() << "\n"
        << e.cVolumeMinimum.Value() << "\n"
        << e.cVolumeMaximum.Value() << "\n"
        << e.cWidthCheck.Value() << "\n"
        << e.cWidthMinimum.Value() << "\n"
        << e.cWidthMaximum.Value() << "\n"
        << e.cRangeFrom.Value() << "\n"
        << e.cRangeTo.Value() << "\n"
        << e.cGeometry.Value() << "\n"
        << e.cInteraction.Value() << "\n"
        << e.cAdsorptiveDiameter.Value() << "\n"
        << e.cAdsorbentDiameter.Value() << "\n"
        << e.cMeanZeroDiameter.Value() << "\n"
        << e.cAdsorptiveSpherical.Value() << "\n"
        << e.cAdsorbentSpherical.Value() << "\n"
        << e.cChengYang.Value() << "\n"
        << e.cSmooth.Value() << "\n\n";
    return out;
}

// Reads the fields in the order of operator<<, with one group depending on the version of the
// stream.
SVersionedIStream& operator>>(SVersionedIStream& in, SHKEditor& e) {
    ReadId(in, e.cReport);
    ReadId(in, e.cVolumeCheck);
    in >> e.cVolumeMinimum >> e.cVolumeMaximum;
    ReadId(in, e.cWidthCheck);
    in >> e.cWidthMinimum >> e.cWidthMaximum;
    in >> e.cRangeFrom >> e.cRangeTo >> e.cGeometry;
    in >> e.cInteraction;
    // Records below version 2 go directly from the interaction to cChengYang. Reading the five
    // values there would consume the fields that follow and shift everything after them, so they
    // are passed over and keep what the editor already holds.
    if (in.iVersion >= 2) {
        in >> e.cAdsorptiveDiameter >> e.cAdsorbentDiameter >> e.cMeanZeroDiameter >>
            e.cAdsorptiveSpherical >> e.cAdsorbentSpherical;
    }
    ReadId(in, e.cChengYang);
    ReadId(in, e.cSmooth);
    return in;
}

// ---- Report options ----

SReportOptions::SReportOptions(NNamedValues::EValue type)
    : CEditor(1200, 1217),
      cBetMulti(V(2200), V(1300), DSurfaceArea(0.0)),
      cLangmuir(V(2201), V(1300), DSurfaceArea(0.0)),
      cBetSingle(V(2202), V(1300), DSurfaceArea(0.0)),
      cAdsorptionVolume(V(2204), V(1302), DSpecificVolume(0.0)),
      cDesorptionVolume(V(2205), V(1302), DSpecificVolume(0.0)) {
    // Multipoint reporting starts at 101, a choice for which SPassFailEditor::Edit does not ask
    // for limits.
    cBetMulti.cReport.SetValue(V(101));
    // These three types get their own area range and the t-method switched on; other types keep
    // the defaults of the members.
    if (type == SetupType::kN300 || type == SetupType::kN100 || type == SetupType::kOver130) {
        cAreaFrom.SetValue(type == SetupType::kN300 ? 0.09 : 0.04);
        // Together with the line above this gives 0.09 to 0.31 for kN300, 0.04 to 0.21 for kN100
        // and 0.04 to 0.11 for kOver130.
        cAreaTo.SetValue(type == SetupType::kN300 ? 0.31 : type == SetupType::kN100 ? 0.21 : 0.11);
        cTMethod.cReport.SetValue(V(101));
        cTMethod.cRangeFrom.SetValue(0.19);
        cTMethod.cRangeTo.SetValue(0.51);
        // Assigning a newly built curve brings its parameters along, 0.88, 6.45 and 2.98. Setting
        // only the curve id would leave the previous parameters in place.
        cTMethod.cCurve = SThicknessCurve(V(1902));
        cTMethod.cMinimumThickness.SetValue(4.2);
        cTMethod.cMaximumThickness.SetValue(6.5);
    }
}

std::string SReportOptions::Title() const {
    return P(701);
}

// Leaves out option 1212 unless fTallElevator is set, as SBJHEditor::Skip does for 1603. The
// desorption values are printed and saved either way.
bool SReportOptions::Skip(const COption& option) const {
    return option.Value() == 1212 && !fTallElevator;
}

// Sends each id from 1200 to 1217 to a single value or to a sub-editor. Sub-editors receive the
// option itself because they use its text as the prompt for their report choice.
EKeyCode SReportOptions::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    switch (static_cast<int>(option.Value())) {
        case 1200:
            return console->Edit(prompt, &cPrint, false);
        case 1201:
            return console->Edit(prompt, &cTransmit, false);
        case 1202:
            return console->Edit(prompt, &cMail, false);
        case 1203:
            // The driver is chosen through the console and not kept in a member, so it is not part
            // of what operator<< saves.
            return console->EditPrinterDriver(prompt);
        case 1204:
            return console->Edit(prompt, &cFormat, false);
        case 1205:
            return console->Edit(prompt, &cAreaFrom, false);
        case 1206:
            return console->Edit(prompt, &cAreaTo, false);
        case 1207:
            return cBetMulti.Edit(console, option);
        case 1208:
            return cLangmuir.Edit(console, option);
        case 1209:
            return cBetSingle.Edit(console, option);
        case 1210:
            return cTMethod.Edit(console, option);
        case 1211:
            return cAdsorptionVolume.Edit(console, option);
        case 1212:
            return cDesorptionVolume.Edit(console, option);
        case 1213:
            return cBJH.Edit(console, option);
        case 1214:
            return cHK.Edit(console, option);
        case 1215:
            return console->Edit(prompt, &cMolecularArea, false);
        case 1216:
            return console->Edit(prompt, &cDensityConversion, false);
        case 1217:
            return console->Edit(prompt, &cNonideality, false);
        default:
            return KEY_NONE;
    }
}

// Prints each sub-editor's report choice here, followed by its details, because the PrintOptions
// of the sub-editors leave that choice out.
std::ostream& SReportOptions::PrintOptions(std::ostream& out) const {
    out << FormatHeading(V(701));
    out << FormatOption(V(1200), cPrint) << FormatOption(V(1201), cTransmit)
        << FormatOption(V(1202), cMail);
    // PrinterDrivers() may be null, in which case the driver is shown as empty text.
    out << FormatOption(V(1203),
                        CTextValue(CControllerConsole::PrinterDrivers()
                                       ? CControllerConsole::PrinterDrivers()->GetCurrentDriver()
                                       : std::string(),
                                   20, ' '));
    out << FormatOption(V(1204), cFormat) << FormatOption(V(1205), cAreaFrom)
        << FormatOption(V(1206), cAreaTo);
    out << FormatOption(V(1207), cBetMulti.cReport);
    cBetMulti.PrintOptions(out);
    out << FormatOption(V(1208), cLangmuir.cReport);
    cLangmuir.PrintOptions(out);
    out << FormatOption(V(1209), cBetSingle.cReport);
    cBetSingle.PrintOptions(out);
    out << FormatOption(V(1210), cTMethod.cReport);
    cTMethod.PrintOptions(out);
    out << FormatOption(V(1211), cAdsorptionVolume.cReport);
    cAdsorptionVolume.PrintOptions(out);
    out << FormatOption(V(1212), cDesorptionVolume.cReport);
    cDesorptionVolume.PrintOptions(out);
    out << FormatOption(V(1213), cBJH.cReport);
    cBJH.PrintOptions(out);
    out << FormatOption(V(1214), cHK.cReport);
    cHK.PrintOptions(out);
    out << FormatOption(V(1215), cMolecularArea) << FormatOption(V(1216), cDensityConversion)
        << FormatOption(V(1217), cNonideality);
    out << "\n";
    return out;
}

// The section heading comes first, then values identified only by their position. Adding, removing
// or moving one calls for the same change in operator>>, and records already saved need a version
// test like the one in the SHKEditor reader.
std::ostream& operator<<(std::ostream& out, const SReportOptions& r) {
    out << MakeSectionHeading(r.Title());
    out << r.cPrint.Value() << "\n" << r.cTransmit.Value() << "\n" << r.cMail.Value() << "\n";
    out << r.cFormat.Value() << "\n";
    // The upper end is stored before the lower one, the reverse of the prompts and the printout.
    // The reader uses the same order; changing one side alone would swap the two ends.
    out << r.cAreaTo.Value() << "\n" << r.cAreaFrom.Value() << "\n\n";
    out << r.cBetMulti << r.cLangmuir << r.cBetSingle;
    out << r.cTMethod;
    out << r.cAdsorptionVolume << r.cDesorptionVolume;
    out << r.cBJH << r.cHK;
    out << r.cMolecularArea.Value() << "\n"
        << r.cDensityConversion.Value() << "\n"
        << r.cNonideality.Value() << "\n";
    return out;
}

// Passes over the heading, then hands the same stream to each sub-editor in turn. Each must
// consume exactly its own fields, or all later values are read from the wrong place.
SVersionedIStream& operator>>(SVersionedIStream& in, SReportOptions& r) {
    SkipSectionHeading(in);
    ReadId(in, r.cPrint);
    ReadId(in, r.cTransmit);
    ReadId(in, r.cMail);
    in >> r.cFormat;
    in >> r.cAreaTo >> r.cAreaFrom;
    in >> r.cBetMulti >> r.cLangmuir >> r.cBetSingle;
    in >> r.cTMethod;
    in >> r.cAdsorptionVolume >> r.cDesorptionVolume;
    in >> r.cBJH >> r.cHK;
    in >> r.cMolecularArea >> r.cDensityConversion >> r.cNonideality;
    return in;
}
