// The settings every setup group shares: communications, global options and units; and the
// system options of each group.
#include <cctype>
#include <cstdlib>

#include "controller/option_text.h"
#include "controller/setup_options.h"
#include "controller/timer.h"
#include "controller/units.h"

namespace {
using NNamedValues::V;

// Cuts only blanks at the end; those in front or between words stay. A text of nothing but blanks
// gives an empty string, because find_last_not_of then returns npos. EditAddress and the stream
// writers use it to drop trailing blanks from an edit field's value.
std::string TrailingBlanksCut(const std::string& s) {
    size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// Splits "a.b.c.d" into four numbers; false for anything else.
bool ParseIPv4(const std::string& text, unsigned out[4]) {
    // One position walks through the text and each pass takes one number, plus the dot after it
    // for the first three. When the result is false, out may already hold some of the numbers, so
    // callers must not use it then.
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        size_t digits = 0;
        unsigned v = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            v = v * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            // Stopping at the fourth digit also keeps v small, so the sum above cannot overflow
            // however long the typed number is.
            if (++digits > 3) return false;
        }
        // Catches an empty part, as in "10..0.1", and a three-digit part that is too large, such
        // as 256.
        if (digits == 0 || v > 255) return false;
        out[part] = v;
        if (part < 3) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
    }
    // Anything left after the fourth number, such as a blank or a fifth part, makes the text
    // invalid. Callers therefore cut trailing blanks first.
    return pos == text.size();
}

const char kAddressRange[] = "0.0.0.0 -> 255.255.255.255";
}  // namespace

bool IsValidIPv4(const std::string& text) {
    unsigned v[4];
    return ParseIPv4(text, v);
}

bool IsValidSubnetMask(const std::string& text) {
    unsigned v[4];
    if (!ParseIPv4(text, v)) return false;
    // The four parts become one 32-bit number with the first part on top, so that the mask can be
    // tested as a single run of bits.
    uint32_t m = (v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
    // Ones from the top, then only zeros.
    uint32_t inverted = ~m;
    return (inverted & (inverted + 1)) == 0;
}

bool IsValidMailServer(const std::string& text) {
    // 15 characters is also the width of the entry field that EditAddress opens. An empty name is
    // refused.
    if (text.empty() || text.size() > 15) return false;
    bool allNumeric = true;
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) allNumeric = false;
    }
    if (allNumeric) return IsValidIPv4(text);
    return text.front() != '.' && text.front() != '-';
}

// ---- Communications ----

SCommunications::SCommunications() : CEditor(2400, 2412) {}

// Creates the interface at the first call and hands out the same object afterwards. The const
// members use it too, so asking Skip or printing can be what creates it.
CNetworkInterface& SCommunications::Network() const {
    if (!m_pNetwork) m_pNetwork = std::make_shared<CNetworkInterface>();
    return *m_pNetwork;
}

std::string SCommunications::Title() const {
    return NamedText(702);
}

// The fixed addresses 2401 to 2403 are passed over while DHCP is on. Of 2404 and 2405 at most one
// remains: with DHCP on and no address yet it is 2404, which requests one; once an address is
// there it is 2405, which shows it. With DHCP off both are passed over.
bool SCommunications::Skip(const COption& option) const {
    const bool dhcp = Network().UsingDHCP();
    const bool have = Network().HaveDHCPAddress();
    switch (static_cast<int>(option.Value())) {
        case 2401:
        case 2402:
        case 2403:
            return dhcp;
        case 2404:
            return !(dhcp && !have);
        case 2405:
            return !(dhcp && have);
        default:
            return false;
    }
}

// Edits one of four addresses: 2401 to 2403 or, as the last case of each selection, the mail
// server 2407. The three selections on the option value must stay in step, or a text would be
// checked or stored as the wrong kind.
EKeyCode SCommunications::EditAddress(CControllerConsole* console, const COption& option) {
    CNetworkInterface& net = Network();
    const char* current = option.Value() == 2401   ? net.GetIPAddress()
                          : option.Value() == 2402 ? net.GetSubnetMask()
                          : option.Value() == 2403 ? net.GetGateway()
                                                   : net.GetEMailServer();
    CTextValue text(current, 15, '.');
    EKeyCode k = console->Edit(option.GetValueString(false), &text, false);
    std::string typed = TrailingBlanksCut(text.Value());
    // An unchanged text returns before the check, so the operator can pass over a stored or empty
    // value that would not be accepted as a new entry.
    if (typed == current) return k;
    bool ok = option.Value() == 2402   ? IsValidSubnetMask(typed)
              : option.Value() == 2407 ? IsValidMailServer(typed)
                                       : IsValidIPv4(typed);
    if (!ok) {
        // What reaches the system's network and mail files must be an address: a refused entry
        // is shown and the option asked again, the settings unchanged.
        console->SetMessageForOperator(CError(V(3800), V(3900), kAddressRange, false), 5.0);
        return KEY_NONE;
    }
    switch (static_cast<int>(option.Value())) {
        case 2401:
            net.SetIPAddress(typed.c_str());
            break;
        case 2402:
            net.SetSubnetMask(typed.c_str());
            break;
        case 2403:
            net.SetGateway(typed.c_str());
            break;
        default:
            net.SetEMailServer(typed.c_str());
            break;
    }
    return k;
}

EKeyCode SCommunications::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    switch (static_cast<int>(option.Value())) {
        case 2400: {
            // The settings are read again before the question, so that the choice offered first is
            // the one in force now.
            Network().ReadConfiguration();
            CChoice dhcp(V(Network().UsingDHCP() ? 2500 : 2501), V(2500), V(2501));
            EKeyCode k = console->Edit(prompt, &dhcp, false);
            Network().UseDHCP(dhcp.Value() == 2500);
            return k;
        }
        case 2401:
        case 2402:
        case 2403:
        case 2407:
            return EditAddress(console, option);
        case 2404:
            return RequestDHCPAddress(console);
        case 2405: {
            // The address is copied into a local value that nothing writes back, so this option
            // cannot change the network settings.
            CTextValue address(Network().GetIPAddress(), 15, '.');
            return console->Edit(prompt, &address, true);
        }
        case 2406:
            return console->Edit(prompt, &cMailAddress, false);
        case 2408:
            return console->Edit(prompt, &cBaud, false);
        case 2409:
            return console->Edit(prompt, &cDataBits, false);
        case 2410:
            return console->Edit(prompt, &cStopBits, false);
        case 2411:
            return console->Edit(prompt, &cParity, false);
        case 2412:
            return console->Edit(prompt, &cXonXoff, false);
        default:
            return KEY_NONE;
    }
}

// Turns DHCP on, restarts the network if that changed something and then waits for an address.
// There is no time limit: the loop ends with KEY_ENTER when an address arrives or with KEY_ESCAPE
// when the operator gives up. Escape does not take back the switch to DHCP.
EKeyCode SCommunications::RequestDHCPAddress(CControllerConsole* console) {
    CNetworkInterface& net = Network();
    net.UseDHCP(true);
    console->SetLines(NamedText(2404), NamedText(4201), false);
    net.RestartIfChanged();
    while (true) {
        CTimer::SleepFor(1.0);
        // The configuration has to be read anew in each pass, before the question whether an
        // address has come.
        net.ReadConfiguration();
        // The address is tested before the key, so one that arrives in the same pass as Escape
        // still counts as success.
        if (net.HaveDHCPAddress()) return KEY_ENTER;
        int key = console->GetKey();
        if (key == KEY_ESCAPE) return KEY_ESCAPE;
        if (key != KEY_NONE) console->Beep(1);
    }
}

// Prints the settings without asking Skip, so the addresses appear with DHCP on as well. 2404 and
// 2405 are left out: the first is an action and the second would repeat the address of 2401.
std::ostream& SCommunications::PrintOptions(std::ostream& out) const {
    CNetworkInterface& net = Network();
    out << FormatHeading(V(702));
    out << FormatOption(V(2400), V(net.UsingDHCP() ? 2500 : 2501));
    out << FormatOption(V(2401), CTextValue(net.GetIPAddress(), 15, '.'));
    out << FormatOption(V(2402), CTextValue(net.GetSubnetMask(), 15, '.'));
    out << FormatOption(V(2403), CTextValue(net.GetGateway(), 15, '.'));
    out << FormatOption(V(2406), cMailAddress);
    out << FormatOption(V(2407), CTextValue(net.GetEMailServer(), 15, '.'));
    out << FormatOption(V(2408), cBaud) << FormatOption(V(2409), cDataBits)
        << FormatOption(V(2410), cStopBits) << FormatOption(V(2411), cParity)
        << FormatOption(V(2412), cXonXoff);
    out << "\n";
    return out;
}

// Writes the mail address and the serial settings, in the order in which the reader below takes
// them. The values carry no names, so a change of order must be made in both. The addresses held
// by the network interface are not part of this section.
std::ostream& operator<<(std::ostream& out, const SCommunications& c) {
    out << MakeSectionHeading(c.Title());
    out << QuoteText(TrailingBlanksCut(c.cMailAddress.Value())) << "\n";
    out << c.cBaud.Value() << "\n"
        << c.cDataBits.Value() << "\n"
        << c.cStopBits.Value() << "\n"
        << c.cParity.Value() << "\n"
        << c.cXonXoff.Value() << "\n\n";
    return out;
}

SVersionedIStream& operator>>(SVersionedIStream& in, SCommunications& c) {
    SkipSectionHeading(in);
    // Starts from the present address, so that a read which leaves the string alone puts the same
    // address back.
    std::string address = c.cMailAddress.Value();
    ReadQuotedText(in, address);
    c.cMailAddress.SetValue(address);
    in >> c.cBaud >> c.cDataBits >> c.cStopBits >> c.cParity >> c.cXonXoff;
    return in;
}

// ---- Global options and system options ----

SSystemOptions::SGlobalOptions SSystemOptions::s_sGlobals;

namespace {
// Every text lookup reads the language of the global options and the units settings as they are
// at that moment: a language chosen at "Language?" changes the next screen, prompt and setup file.
class CSetupTextSettings : public NNamedValues::ISettings {
public:
    // Looks the language up at each call and keeps no copy, which is what lets a new choice take
    // effect at once.
    NNamedValues::EValue Language() const override {
        return SSystemOptions::s_sGlobals.cLanguage.Value();
    }
    NNamedValues::EValue PoSymbol() const override { return SUnits::Instance().GetPoSymbol(); }
    NNamedValues::EValue PoreDimension() const override {
        return SUnits::Instance().ePoreDimension;
    }
};
// Its address is handed to SetSettings below, so the object has to live as long as texts are
// looked up; at namespace scope it does.
const CSetupTextSettings g_cTextSettings;
// Registered once the global options above exist.
[[maybe_unused]] const bool g_fTextSettingsRegistered = [] {
    // The bool exists only so that its initializer runs at start-up. Within one source file such
    // objects are set up from top to bottom, so this must stay below s_sGlobals and
    // g_cTextSettings.
    NNamedValues::SetSettings(&g_cTextSettings);
    return true;
}();
}  // namespace

SSystemOptions::SGlobalOptions::SGlobalOptions() {
    // A setup that names no language (a fresh one) speaks the start-up language.
    cLanguage.SetValue(NNamedValues::DefaultLanguage());
    // The volume correction shows its sign: one character wider in both units.
    for (SDisplayFormat& f : cVolumeCorrection.Formats()) {
        f.iWidth += 1;
        f.fSign = true;
    }
}

SSystemOptions::SSystemOptions(NNamedValues::EValue setupType, unsigned groupNumber)
    : CEditor(2800, 2815), pUnits(&SUnits::Instance()), uGroup(groupNumber) {
    // These four types start as used groups named after the type. Any other type keeps the default
    // usage and identification of the members.
    if (setupType == SetupType::kFactoryDefaults || setupType == SetupType::kN300 ||
        setupType == SetupType::kN100 || setupType == SetupType::kOver130) {
        cUsage.SetValue(V(SetupType::kUsed));
        cSetupID.SetValue(NamedText(setupType));
    }
}

// Narrows the choice for an analyzer without a Po tube but leaves eChosenPo alone. With 3102
// stored and no tube, cRequestPo offers 3100 to 3101 and stands at 3101; a later call with a tube
// starts again from the stored 3102.
void SSystemOptions::SetPoTube(bool present) {
    NNamedValues::EValue v = eChosenPo;
    if (!present && v == 3102) v = V(3101);
    cRequestPo = CChoice(v, V(3100), V(present ? 3102 : 3101));
}

std::string SSystemOptions::GetGroupID() const {
    // Only a used group goes by its own identification. For any other usage the name of that usage
    // is shown in its place.
    return cUsage.Value() == SetupType::kUsed ? cSetupID.Value() : NamedText(cUsage.Value());
}

std::string SSystemOptions::Title() const {
    return NamedText(703);
}

std::string SSystemOptions::IdentificationPrompt() const {
    // The group number is itself looked up as a named text and set between the option's text and a
    // colon.
    return NamedText(2801) + NamedText(static_cast<int>(uGroup)) + ":";
}

EKeyCode SSystemOptions::EditOption(CControllerConsole* console, const COption& option, EKeyCode) {
    const std::string prompt = option.GetValueString(false);
    SGlobalOptions& g = s_sGlobals;
    switch (static_cast<int>(option.Value())) {
        case 2800:
            return console->Edit(prompt, &g.cLanguage, false);
        case 2801:
            return console->Edit(IdentificationPrompt(), &cSetupID, false);
        case 2802:
            return console->Edit(prompt, &g.cInstrumentID, false);
        case 2803: {
            // The field is filled with the present date before each edit, so the operator never
            // starts from an old one.
            g.cDate.Value().SetToNow();
            // The system clock is set only when the entry ends with Enter or Done and the cursor
            // is not at 1. Escape, or a key pressed with the cursor at 1, leaves the clock alone.
            EKeyCode k = console->Edit(prompt, &g.cDate, false);
            if ((k == KEY_ENTER || k == KEY_DONE) && console->Cursor() != 1)
                g.cDate.Value().SetSystemTime();
            return k;
        }
        case 2804: {
            // Works like the date above: present time first, then the clock is set under the same
            // two conditions.
            g.cTime.Value().SetToNow();
            EKeyCode k = console->Edit(prompt, &g.cTime, false);
            if ((k == KEY_ENTER || k == KEY_DONE) && console->Cursor() != 1)
                g.cTime.Value().SetSystemTime();
            return k;
        }
        case 2805:
            return console->Edit(prompt, &cRequestSampleID, false);
        case 2806:
            return console->Edit(prompt, &cRequestMass, false);
        case 2807: {
            // Only a new choice replaces the stored one: passing over "Entered" on an analyzer
            // without a Po tube keeps "During analysis" for the analyzers that have one.
            const NNamedValues::EValue before = cRequestPo.Value();
            EKeyCode k = console->Edit(prompt, &cRequestPo, false);
            if (cRequestPo.Value() != before) eChosenPo = cRequestPo.Value();
            return k;
        }
        case 2808:
            return console->Edit(prompt, &cRequestBath, false);
        case 2809:
            return console->Edit(prompt, &cRequestEvacuationRate, false);
        case 2810:
            return console->Edit(prompt, &g.cVolumeCorrection, false);
        case 2811:
        case 2812:
        case 2813:
        case 2814:
        case 2815: {
            // One row for each option from 2811 on, in option order, since the row is picked by
            // subtraction: 2813 gives row 2, the pore dimension with choices 3005 to 3007. A new
            // units option needs its row at the matching place. The pointers lead into the shared
            // SUnits object, so a choice here holds for all groups.
            struct Field {
                NNamedValues::EValue* value;
                int first, last;
            } fields[] = {{&pUnits->eQuantity, 3000, 3001},
                          {&pUnits->eLength, 3002, 3003},
                          {&pUnits->ePoreDimension, 3005, 3007},
                          {&pUnits->ePressure, 3008, 3010},
                          {&pUnits->ePressureSymbol, 3011, 3012}};
            Field& f = fields[option.Value() - 2811];
            CChoice choice(*f.value, V(f.first), V(f.last));
            EKeyCode k = console->Edit(prompt, &choice, false);
            *f.value = choice.Value();
            return k;
        }
        default:
            return KEY_NONE;
    }
}

std::ostream& SSystemOptions::PrintOptions(std::ostream& out) const {
    const SGlobalOptions& g = s_sGlobals;
    out << FormatHeading(V(703));
    out << FormatOption(V(2800), g.cLanguage);
    out << FormatOption(IdentificationPrompt(), cSetupID);
    out << FormatOption(V(2802), g.cInstrumentID);
    // The date and time printed here are those of the group's last change, not the clock values
    // that options 2803 and 2804 edit.
    out << FormatOption(NamedText(2803), cChangeDate.GetValueString());
    out << FormatOption(NamedText(2804), cChangeTime.GetValueString(true, true));
    out << FormatOption(V(2805), cRequestSampleID) << FormatOption(V(2806), cRequestMass)
        << FormatOption(V(2807), cRequestPo) << FormatOption(V(2808), cRequestBath)
        << FormatOption(V(2809), cRequestEvacuationRate);
    out << FormatOption(V(2810), g.cVolumeCorrection);
    out << FormatOption(V(2811), pUnits->eQuantity) << FormatOption(V(2812), pUnits->eLength)
        << FormatOption(V(2813), pUnits->ePoreDimension) << FormatOption(V(2814), pUnits->ePressure)
        << FormatOption(V(2815), pUnits->ePressureSymbol);
    return out;
}

// Writes the options of one group. The global options and the units have their own operators, so
// they are not repeated for each group.
std::ostream& operator<<(std::ostream& out, const SSystemOptions& s) {
    out << MakeSectionHeading(s.Title());
    out << QuoteText(TrailingBlanksCut(s.cSetupID.Value())) << "\n";
    out << s.cChangeDate.GetValueString() << "\n";
    out << s.cChangeTime.GetValueString(true, true) << "\n";
    out << s.cUsage.Value() << "\n";
    // The request for Po is written from eChosenPo, not cRequestPo. Saving on an analyzer without
    // a Po tube therefore keeps the stored 3102.
    out << s.cRequestSampleID.Value() << "\n"
        << s.cRequestMass.Value() << "\n"
        << s.eChosenPo << "\n"
        << s.cRequestBath.Value() << "\n"
        << s.cRequestEvacuationRate.Value() << "\n\n";
    return out;
}

SVersionedIStream& operator>>(SVersionedIStream& in, SSystemOptions& s) {
    SkipSectionHeading(in);
    std::string id = s.cSetupID.Value();
    ReadQuotedText(in, id);
    // After a failed read the group keeps its old identification.
    if (in.Good()) s.cSetupID.SetValue(id);
    if (in.Good()) {
        std::string date, time;
        if (in.rIn >> date) s.cChangeDate.SetValueString(date);
        if (in.rIn >> time) s.cChangeTime.SetValueString(time);
    }
    in >> s.cUsage >> s.cRequestSampleID >> s.cRequestMass;
    if (in.Good()) {
        in >> s.cRequestPo;
        // SetPoTube works from eChosenPo, so the value read must be copied there or the next call
        // would bring back the old choice.
        s.eChosenPo = s.cRequestPo.Value();
    }
    // Files before version 2 have no bath entry. Reading one anyway would take the evacuation rate
    // for it and shift all that follows. For such a file cRequestBath keeps the value it had.
    if (in.iVersion >= 2) in >> s.cRequestBath;
    in >> s.cRequestEvacuationRate;
    return in;
}

// Writes the language, instrument identification and volume correction, once for all groups. The
// date and time are left out because they are taken from the clock whenever they are edited.
std::ostream& operator<<(std::ostream& out, const SSystemOptions::SGlobalOptions& g) {
    out << MakeSectionHeading(NamedText(703));
    out << g.cLanguage.Value() << "\n";
    out << QuoteText(TrailingBlanksCut(g.cInstrumentID.Value())) << "\n";
    out << g.cVolumeCorrection.Value() << "\n\n";
    return out;
}

// Takes the fields in the order of the writer above. Text lookups use cLanguage directly, so texts
// fetched after it is read are already in the new language.
SVersionedIStream& operator>>(SVersionedIStream& in, SSystemOptions::SGlobalOptions& g) {
    SkipSectionHeading(in);
    in >> g.cLanguage;
    std::string id = g.cInstrumentID.Value();
    ReadQuotedText(in, id);
    if (in.Good()) g.cInstrumentID.SetValue(id);
    in >> g.cVolumeCorrection;
    return in;
}

// The units go out without a section heading, and the reader below accordingly skips none. Both
// must keep the same order of fields.
std::ostream& operator<<(std::ostream& out, const SUnits& u) {
    out << u.eQuantity << "\n"
        << u.eLength << "\n"
        << u.ePoreDimension << "\n"
        << u.ePressure << "\n"
        << u.ePressureSymbol << "\n\n";
    return out;
}

SVersionedIStream& operator>>(SVersionedIStream& in, SUnits& u) {
    in >> u.eQuantity >> u.eLength >> u.ePoreDimension >> u.ePressure >> u.ePressureSymbol;
    return in;
}
