/*
 * Turns labels and values into fixed-layout text lines and reads single values back from a
 * versioned stream. The FormatOption overloads first resolve ids and formatted values to strings
 * and end in the one that takes two strings, so the column layout is set there alone. The editor's
 * two stepping functions move a choice through neighbouring ids.
 */
#include "controller/option_text.h"

#include "controller/editor.h"

std::string NamedText(int id) {
    return NNamedValues::String(id, NNamedValues::kCurrentLanguage);
}

std::string MakeSectionHeading(const std::string& title) {
    return "# " + title + "\n";
}

std::string FormatHeading(NNamedValues::EValue id) {
    return std::string(15, ' ') + NamedText(id) + "\n";
}

std::string FormatOption(const std::string& label, const std::string& value) {
    std::string s(18, ' ');
    s += label;
    // Labels are one byte per character, so size() is the printed width. A label of 21 characters
    // or more gets no blank before the value.
    if (label.size() < 21) s += std::string(21 - label.size(), ' ');
    return s + value + "\n";
}

std::string FormatOption(NNamedValues::EValue label, NNamedValues::EValue value) {
    return FormatOption(NamedText(label), NamedText(value));
}

std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<int>& value) {
    return FormatOption(NamedText(label), value.GetValueString(true, false, 0));
}

std::string FormatOption(NNamedValues::EValue label,
                         const TFormattedValue<NNamedValues::EValue>& value) {
    return FormatOption(NamedText(label), value.GetValueString(false));
}

std::string FormatOption(const std::string& label, const TFormattedValue<double>& value) {
    return FormatOption(label, value.GetValueString(true, false, 0));
}

std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<double>& value) {
    return FormatOption(NamedText(label), value);
}

std::string FormatOption(const std::string& label, const TFormattedValue<std::string>& value) {
    return FormatOption(label, value.GetValueString(true));
}

std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<std::string>& value) {
    return FormatOption(NamedText(label), value);
}

SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<double>& value) {
    if (!in.Good()) return in;
    double v = value.Value();
    ReadReal(in, v);
    value.SetValue(v);
    return in;
}

SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<int>& value) {
    if (!in.Good()) return in;
    int v = value.Value();
    ReadInteger(in, v);
    value.SetValue(v);
    return in;
}

// Only an id that was read successfully is converted for the stream's kind and version; after a
// failed read v is stored as it stands.
SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<NNamedValues::EValue>& value) {
    if (!in.Good()) return in;
    NNamedValues::EValue v = value.Value();
    in >> v;
    value.SetValue(
        in.Good() ? SVersionedIStream::ConvertForBackwardCompatibility(v, in.iKind, in.iVersion)
                  : v);
    return in;
}

// Steps at least once, then on while Skip rejects the id and the last option is not reached. From
// 3005 with 3006 skipped it lands on 3007. The bound is tested only after a step, and the last
// option ends the search even if Skip rejects it.
void CEditor::IncrementOption(COption& option) const {
    do {
        option.SetValue(NNamedValues::EValue(option.Value() + 1));
    } while (Skip(option) && option.Value() < GetLastOption());
}

// The same search downwards, ending at the first option at the latest when it starts above it.
void CEditor::DecrementOption(COption& option) const {
    do {
        option.SetValue(NNamedValues::EValue(option.Value() - 1));
    } while (Skip(option) && option.Value() > GetFirstOption());
}
