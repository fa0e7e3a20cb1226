/*
 * Writes and reads the text form of versioned settings: reals that read back exactly, titles with
 * a version number, quoted texts and bracketed lists. The readers that take an SVersionedIStream
 * do nothing once it is no longer good, so a caller can read a run of fields and check for failure
 * at the end.
 */
#include "controller/versioned_stream.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <locale>

namespace {

// The number formatting of a stream, with reals written as RealText writes them.
class CExactRealPut : public std::num_put<char> {
protected:
    // The stream's width, fill and precision are ignored. A float arrives here widened to double,
    // so 0.1f is written as 0.10000000149011612.
    iter_type do_put(iter_type out, std::ios_base&, char, double value) const override {
        const std::string text = RealText(value);
        return std::copy(text.begin(), text.end(), out);
    }
};

}  // namespace

std::string RealText(double value) {
    char buf[32];
    // Without a format argument this gives the shortest text that reads back as the same double,
    // such as 0.1, whatever the locale. The longest takes 24 characters, so the buffer is large
    // enough.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void WriteRealsExactly(std::ostream& out) {
    // The new locale owns the facet and deletes it with its last copy; the other facets of the
    // stream stay as they were.
    out.imbue(std::locale(out.getloc(), new CExactRealPut));
}

std::string MakeVersionString(const std::string& title, int version) {
    return title + " " + std::to_string(version) + "\n";
}

// Returns 0 and goes back to the start when the title does not match, so the caller can try
// another reading of the same line. After a match the line stays consumed, even if no number
// follows and the result is 0.
int ReadVersion(std::istream& in, const std::string& title) {
    std::streampos start = in.tellg();
    std::string line;
    if (!std::getline(in, line)) {
        // The state must be cleared first, since seekg does nothing while the fail bit is set.
        in.clear();
        in.seekg(start);
        return 0;
    }
    if (line.compare(0, title.size(), title) != 0) {
        in.clear();
        in.seekg(start);
        return 0;
    }
    std::string rest = line.substr(title.size());
    size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    int version = 0;
    bool any = false;
    // The limit stops the loop after a six-digit number, at most 999999, so the int cannot
    // overflow: 1234567 reads as 123456.
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) &&
           version < 100000) {
        version = version * 10 + (rest[i] - '0');
        any = true;
        ++i;
    }
    return any ? version : 0;
}

void SkipSectionHeading(SVersionedIStream& in) {
    std::istream& s = in.rIn;
    while (s.good()) {
        // Peeking leaves the first character of the real data unread for the next reader.
        int c = s.peek();
        if (c == std::char_traits<char>::eof()) return;
        if (std::isspace(c)) {
            s.get();
        } else if (c == '#') {
            std::string skip;
            std::getline(s, skip);
        } else {
            return;
        }
    }
}

SVersionedIStream& operator>>(SVersionedIStream& in, NNamedValues::EValue& value) {
    if (!in.Good()) return in;
    long v = 0;
    in.rIn >> v;
    // A long can be wider than the 32-bit id, so the range is checked before the cast.
    if (in.rIn.fail() || v < INT32_MIN || v > INT32_MAX) {
        in.Fail();
        value = NNamedValues::EValue(0);
        return in;
    }
    value = NNamedValues::EValue(static_cast<int32_t>(v));
    return in;
}

void ReadInteger(SVersionedIStream& in, int& value) {
    if (!in.Good()) return;
    int v = 0;
    in.rIn >> v;
    // A failed read sets the value to 0, but a stream that was already bad on entry leaves it
    // unchanged.
    value = in.rIn.fail() ? 0 : v;
}

void ReadReal(SVersionedIStream& in, double& value) {
    if (!in.Good()) return;
    double v = 0.0;
    in.rIn >> v;
    value = in.rIn.fail() ? 0.0 : v;
}

std::string QuoteText(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    s += '"';
    return s;
}

// Undoes QuoteText. Anything before the opening quote is skipped, and `text` is assigned only
// after the closing quote, so a failure leaves the caller's value alone.
void ReadQuotedText(SVersionedIStream& in, std::string& text) {
    if (!in.Good()) return;
    std::istream& s = in.rIn;
    int c;
    do {
        c = s.get();
    } while (c != std::char_traits<char>::eof() && c != '"');
    if (c == std::char_traits<char>::eof()) {
        in.Fail();
        return;
    }
    std::string out;
    while (true) {
        c = s.get();
        if (c == std::char_traits<char>::eof()) {
            in.Fail();
            return;
        }
        if (c == '"') break;
        if (c == '\\') {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the text.
            c = s.get();
            if (c == std::char_traits<char>::eof()) {
                in.Fail();
                return;
            }
        }
        out += static_cast<char>(c);
        // An identification is at most a display line; a runaway text is damage, not a value.
        if (out.size() > 1024) {
            in.Fail();
            return;
        }
    }
    text = out;
}

NNamedValues::EValue SVersionedIStream::ConvertForBackwardCompatibility(NNamedValues::EValue value,
                                                                        int, int) {
    return value;
}

std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // For " a b " the first is 1 and the last 3, which gives the three characters "a b". Tabs are
    // kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool CheckCharacter(std::istream& in, char c) {
    char got = 0;
    if (!(in >> got) || got != c) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// Reads a count and then that many numbers in brackets, as in "3 [1 2 3]". The count is checked
// before the resize so that a damaged one cannot claim a huge amount of memory. After a failure
// the vector may already have its new size, so the caller must check the stream.
std::istream& operator>>(std::istream& in, std::vector<double>& values) {
    size_t count = 0;
    if (!(in >> count)) return in;
    if (count > kMaxListCount) {
        in.setstate(std::ios::failbit);
        return in;
    }
    values.resize(count, 0.0);
    if (!CheckCharacter(in, '[')) return in;
    for (double& v : values) {
        double read = 0.0;
        if (!(in >> read)) {
            v = 0.0;
            return in;
        }
        v = read;
    }
    CheckCharacter(in, ']');
    return in;
}
