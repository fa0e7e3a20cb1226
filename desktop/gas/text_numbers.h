// Reading numbers out of narrow text (imported pore distributions, older sample data, grid
// editors). Always the classic locale: the decimal separator is a point whatever the user's locale.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace qvx {

// One real from the start of a token; text after the number is ignored. False for a null token or
// when no number starts the token.
bool ParseDouble(const char* token, double& out);

// The first two tokens of a line (delimiters blank, comma, tab, new line) as x and y. The line is
// split in place. True only when both parse.
bool ParseNumberPair(char* line, double& x, double& y);

// Appends the number pairs of the following lines (lines without two numbers are skipped) until
// the stream ends or `maxCount` pairs are held. With an end position other than -1, the reading
// stops once the stream has passed it, and the stream is put back after the last line that held a
// pair. False for a negative start position or an end position below -1.
bool ReadNumberPairs(std::istream& in, std::vector<double>& xs, std::vector<double>& ys,
                     size_t maxCount, std::streamoff endPosition);

// The position just after the first occurrence of `keyword` (compared without regard to case;
// see the note in the source about the first letter) at or after `startPosition` (-1: from where
// the stream is). -1 when it does not occur; the stream's error state is then cleared.
std::streamoff FindKeyword(std::istream& in, const char* keyword, std::streamoff startPosition);

}  // namespace qvx
