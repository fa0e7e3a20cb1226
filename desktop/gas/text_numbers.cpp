/*
 * Turns narrow text into doubles and finds keywords in a stream. Each line read is split in place
 * into two tokens, and each token goes through a classic-locale stream; outputs change only once
 * the parse has succeeded. The stream functions work with absolute positions, so they need a
 * seekable stream.
 */
#include "desktop/gas/text_numbers.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace qvx {

namespace {
constexpr const char* kPairDelimiters = " ,\t\n";
constexpr size_t kMaxNumberLineLength = 999;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// strtok without hidden state: the next token of `cursor`, cutting it with a zero byte.
char* NextToken(char*& cursor) {
    if (!cursor) return nullptr;
    // Skipping the whole run of delimiters makes "1.5, 2.5" two tokens, with no empty one between
    // comma and blank.
    cursor += std::strspn(cursor, kPairDelimiters);
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    cursor += std::strcspn(cursor, kPairDelimiters);
    // At the end of the text the cursor stays on the final zero, so the next call returns null
    // instead of running past the buffer.
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}
}  // namespace

bool ParseDouble(const char* token, double& out) {
    if (!token) return false;
    std::istringstream s{std::string(token)};
    s.imbue(std::locale::classic());
    double v = 0;
    s >> v;
    if (s.fail()) return false;
    out = v;
    return true;
}

bool ParseNumberPair(char* line, double& x, double& y) {
    if (!line) return false;
    char* cursor = line;
    char* first = NextToken(cursor);
    char* second = NextToken(cursor);
    if (!first || !second) return false;
    double a = 0, b = 0;
    if (!ParseDouble(first, a) || !ParseDouble(second, b)) return false;
    x = a;
    y = b;
    return true;
}

bool ReadNumberPairs(std::istream& in, std::vector<double>& xs, std::vector<double>& ys,
                     size_t maxCount, std::streamoff endPosition) {
    std::streamoff lastGood = in.tellg();
    if (lastGood < 0 || endPosition < -1) return false;
    std::string line;
    // The limit counts what xs already held on entry, because the pairs are appended.
    while (in.good() && xs.size() < maxCount) {
        if (!std::getline(in, line)) break;
        // Only the first 999 characters are parsed; getline has already consumed the rest, so it
        // cannot show up as another line.
        if (line.size() > kMaxNumberLineLength) line.resize(kMaxNumberLineLength);
        double x = 0, y = 0;
        if (ParseNumberPair(line.data(), x, y)) {
            xs.push_back(x);
            ys.push_back(y);
            // After a last line without a newline tellg gives -1, so lastGood keeps its value and
            // the end test below cannot hold.
            std::streamoff here = in.tellg();
            if (here >= 0) lastGood = here;
        }
        std::streamoff now = in.tellg();
        if (endPosition != -1 && now > endPosition) {
            in.clear();
            in.seekg(lastGood);
            return true;
        }
    }
    return true;
}

std::streamoff FindKeyword(std::istream& in, const char* keyword, std::streamoff startPosition) {
    const size_t length = keyword ? std::strlen(keyword) : 0;
    if (startPosition != -1) in.seekg(startPosition);
    if (length > 0) {
        const char first = keyword[0];
        // A lower-case first letter also matches its upper-case form; an upper-case one only
        // itself, so "Data" is found as "Data" and "DATA" but not as "data".
        const char firstUpper =
            (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
        char c = 0;
        while (in.get(c)) {
            if (c != first && c != firstUpper) continue;
            const std::streamoff candidate = static_cast<std::streamoff>(in.tellg()) - 1;
            size_t k = 1;
            char d = 0;
            while (k < length && in.get(d) && Lower(d) == Lower(keyword[k])) ++k;
            if (k == length) return candidate + static_cast<std::streamoff>(length);
            in.clear();
            // Going back to just after the candidate keeps overlapping starts: in "dadata" the try
            // at 0 fails on the second "d", and the one at 2 succeeds and returns 6. The clear
            // comes first because a partial match may have hit the end of the stream.
            in.seekg(candidate + 1);
        }
    }
    in.clear();
    return -1;
}

}  // namespace qvx
