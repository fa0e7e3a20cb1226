// The controller's versioned text files: a version line ("<title> <number>"), comment headings
// ("# ..."), values separated by white space. Readers skip blank and comment lines, read value by
// value, and store nothing more once the stream has failed, so that a damaged file leaves every
// later value as it was.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "controller/named_values.h"

struct SVersionedIStream {
    // The kinds of file a versioned stream reads.
    enum EFileType { eRunStatusFile = 0, eCollectedDataFile = 1, eSetupOptionsFile = 2 };

    SVersionedIStream(std::istream& in, int version, int kind)
        : rIn(in), iVersion(version), iKind(kind) {}
    bool Good() const { return !rIn.fail(); }
    void Fail() { rIn.setstate(std::ios::failbit); }

    // A choice value as a file of this kind and version stored it, in today's numbering. No
    // choice has been renumbered yet: every value comes back as it is.
    static NNamedValues::EValue ConvertForBackwardCompatibility(NNamedValues::EValue value,
                                                                int fileType, int version);

    std::istream& rIn;
    int iVersion;
    int iKind;
};

// File kinds carried by a versioned stream.
inline constexpr int kSetupOptionsFileKind = SVersionedIStream::eSetupOptionsFile;

// The text without leading and trailing blanks (the character 32 only; tabs and line ends stay).
std::string TrimSpaces(const std::string& text);
// Reads the next character that is not white space: true when it is `c`, else the stream fails.
bool CheckCharacter(std::istream& in, char c);

// "<title> <version>" and a line end.
std::string MakeVersionString(const std::string& title, int version);
// The number behind `title` on the first line; 0 with the stream back at its start when the first
// line does not begin with the title.
int ReadVersion(std::istream& in, const std::string& title);
// Passes blank lines and lines that begin with '#'.
void SkipSectionHeading(SVersionedIStream& in);

// One named-value id (a decimal integer); nothing once the stream has failed.
SVersionedIStream& operator>>(SVersionedIStream& in, NNamedValues::EValue& value);
// A list of numbers as "count [ v1 v2 ... ]". A count that does not read leaves the list as it
// was; otherwise the list takes the count (at most kMaxListCount: a larger one is damage and
// fails the stream) and the numbers read, and the stream fails where '[', a number or ']' is
// missing.
inline constexpr size_t kMaxListCount = 100000;
std::istream& operator>>(std::istream& in, std::vector<double>& values);

// A real with the fewest digits that read back the same value ("760", "0.0152346", "1.5e-05",
// "0.5555555555555556"); a value that is no number as "nan", "inf" or "-inf".
std::string RealText(double value);
// Makes every real written to `out` take that form: what a versioned file stores reads back as
// the value that was written, not a six-digit rounding of it.
void WriteRealsExactly(std::ostream& out);

// A decimal integer or a real number; nothing once the stream has failed. A word that is not a
// number fails the stream and stores 0.
void ReadInteger(SVersionedIStream& in, int& value);
void ReadReal(SVersionedIStream& in, double& value);

// A free text between double quotes. Quotes and backslashes inside the text are written with a
// backslash before them, so a quote typed into an identification can never end the field early
// and shift the values that follow it.
std::string QuoteText(const std::string& text);
// Reads such a text: skips to the opening quote and takes everything up to the closing one. The
// stream fails (and `text` keeps its value) when either quote is missing.
void ReadQuotedText(SVersionedIStream& in, std::string& text);
