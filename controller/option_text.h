// The text helpers of the setup's printed forms and file sections, and the readers that take one
// number from the setup file into a formatted value.
#pragma once

#include <string>

#include "controller/formatted_value.h"
#include "controller/versioned_stream.h"

// "# ", the title, a line end.
std::string MakeSectionHeading(const std::string& title);
// 15 blanks, the text of `id`, a line end.
std::string FormatHeading(NNamedValues::EValue id);
// 18 blanks, the label filled to 21 characters (a longer label stays whole), the value, a line end.
std::string FormatOption(const std::string& label, const std::string& value);
std::string FormatOption(NNamedValues::EValue label, NNamedValues::EValue value);
std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<int>& value);
std::string FormatOption(NNamedValues::EValue label,
                         const TFormattedValue<NNamedValues::EValue>& value);
std::string FormatOption(const std::string& label, const TFormattedValue<double>& value);
std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<double>& value);
std::string FormatOption(const std::string& label, const TFormattedValue<std::string>& value);
std::string FormatOption(NNamedValues::EValue label, const TFormattedValue<std::string>& value);

// One number into the value of a formatted value; range and formats stay. Nothing once the stream
// has failed; a word that is not a number fails the stream and stores 0.
SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<double>& value);
SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<int>& value);
// A choice's id.
SVersionedIStream& operator>>(SVersionedIStream& in, TFormattedValue<NNamedValues::EValue>& value);

// The text of a named value in the current language.
std::string NamedText(int id);
