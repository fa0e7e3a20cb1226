// The shipped language table: every line well formed, ids unique and in order, every text the
// program formats a valid Boost.Format with the number of values its callers feed, and every id
// the libraries load present.
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/core/str.h"

#include "qvx_source_dir.h"

namespace {

const std::string kResources = std::string(QVX_SOURCE_DIR) + "/desktop/resources/";

struct SLine {
    int number;
    std::string text;
};

// Lines that carry content (comments and blank lines dropped), with their line numbers.
std::vector<SLine> ContentLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<SLine> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back({number, line});
    }
    return lines;
}

// "id<TAB>rest" with a decimal id of at most nine digits; false for anything else.
bool SplitIdLine(const std::string& line, unsigned& id, std::string& rest) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab > 9) return false;
    id = 0;
    for (size_t i = 0; i < tab; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        id = id * 10 + static_cast<unsigned>(line[i] - '0');
    }
    rest = line.substr(tab + 1);
    return true;
}

// Problems of a table file's lines: malformed lines, ids out of order or repeated.
std::vector<std::string> TableLineProblems(const std::vector<SLine>& lines,
                                           std::vector<unsigned>* ids = nullptr) {
    std::vector<std::string> problems;
    unsigned last = 0;
    bool any = false;
    for (const SLine& l : lines) {
        unsigned id = 0;
        std::string text;
        if (!SplitIdLine(l.text, id, text)) {
            problems.push_back("line " + std::to_string(l.number) + ": not \"id<TAB>text\"");
            continue;
        }
        if (any && id == last)
            problems.push_back("line " + std::to_string(l.number) + ": id " + std::to_string(id) +
                               " repeated");
        else if (any && id < last)
            problems.push_back("line " + std::to_string(l.number) + ": id " + std::to_string(id) +
                               " out of order");
        last = id;
        any = true;
        if (ids) ids->push_back(id);
    }
    return problems;
}

// Empty when the text is a valid format taking `values` values (negative: any number); else why.
std::string FormatProblem(const std::wstring& text, int values) {
    // The program shows any other text as it stands (and the parser below may fault on it).
    if (!IsSafeFormatText(CStr::FromWide(text).View()))
        return "holds a directive message texts do not use";
    try {
        boost::wformat f(text);  // every error bit on: a bad directive throws here
        if (values >= 0 && f.expected_args() != values)
            return "takes " + std::to_string(f.expected_args()) + " values, the code feeds " +
                   std::to_string(values);
        for (int i = 0; i < f.expected_args(); ++i) f % L"x";
        (void)f.str();
    } catch (const std::exception& e) {
        return std::string("bad format: ") + e.what();
    }
    return {};
}

// The ids the libraries load: id -> number of formatted values, or -1 for a text shown as it is.
std::map<unsigned, int> UsedIds(std::vector<std::string>& problems) {
    std::map<unsigned, int> used;
    for (const SLine& l : ContentLines(kResources + "text-ids-used.txt")) {
        unsigned id = 0;
        std::string rest;
        int values = -1;
        if (!SplitIdLine(l.text, id, rest) ||
            (rest != "-" &&
             (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos))) {
            problems.push_back("text-ids-used.txt line " + std::to_string(l.number));
            continue;
        }
        if (rest != "-") values = std::stoi(rest);
        auto [it, added] = used.emplace(id, values);
        if (!added && it->second != values)
            problems.push_back("id " + std::to_string(id) + " listed with different value counts");
    }
    return used;
}

TEST(TextTable, EveryLineIsAnIdAndTextInIncreasingOrder) {
    std::vector<unsigned> ids;
    const auto problems = TableLineProblems(ContentLines(kResources + "texts-en.tsv"), &ids);
    for (const std::string& p : problems) ADD_FAILURE() << "texts-en.tsv " << p;
    ASSERT_FALSE(ids.empty());
    // The loader reads the same lines: none is dropped or read as another id.
    ASSERT_TRUE(StringTable::Load(kResources + "texts-en.tsv"));
    for (unsigned id : ids) EXPECT_TRUE(StringTable::Has(id)) << id;
}

TEST(TextTable, FormattedTextsAreValidAndTakeTheValuesTheCodeFeeds) {
    std::vector<std::string> problems;
    const auto used = UsedIds(problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    ASSERT_TRUE(StringTable::Load(kResources + "texts-en.tsv"));
    std::vector<unsigned> ids;
    TableLineProblems(ContentLines(kResources + "texts-en.tsv"), &ids);
    for (unsigned id : ids) {
        auto it = used.find(id);
        const int values = it == used.end() ? -2 : it->second;
        if (values == -1) continue;  // shown as it stands, never formatted
        const std::string problem =
            FormatProblem(CStr::CStrFromResource(id).ToWide(), values < 0 ? -1 : values);
        EXPECT_EQ(problem, "") << "text " << id;
    }
}

TEST(TextTable, EveryIdTheLibrariesLoadIsPresent) {
    std::vector<std::string> problems;
    const auto used = UsedIds(problems);
    ASSERT_GT(used.size(), 50u);
    ASSERT_TRUE(StringTable::Load(kResources + "texts-en.tsv"));
    for (const auto& [id, values] : used) {
        EXPECT_TRUE(StringTable::Has(id)) << "text " << id << " is missing";
        if (values >= 0) {
            EXPECT_FALSE(CStr::CStrFromResource(id).IsEmpty()) << id;
        }
    }
}

// The checks above must catch the faults they are there for.
TEST(TextTable, ChecksFindBrokenLinesAndFormats) {
    const std::vector<SLine> lines = {{1, "10\tten"},  {2, "12\ttwelve"}, {3, "12\tagain"},
                                      {4, "11\tback"}, {5, "x1\tbad"},    {6, "no tab"}};
    EXPECT_EQ(
        TableLineProblems(lines),
        (std::vector<std::string>{"line 3: id 12 repeated", "line 4: id 11 out of order",
                                  "line 5: not \"id<TAB>text\"", "line 6: not \"id<TAB>text\""}));

    struct SCase {
        const wchar_t* text;
        int values;
        bool ok;
    };
    const SCase cases[] = {
        {L"File \"%s\" (error %d)", 2, true},
        {L"%2% before %1%", 2, true},
        {L"100%% sure", 0, true},
        {L"plain", -1, true},
        {L"one %s", 2, false},         // the code feeds a value the text drops
        {L"%s and %1%", -1, false},    // numbered and plain directives mixed
        {L"cut off at %", -1, false},  // a lone percent sign at the end
        {L"%1% and %3%", 2, false},    // a gap: the third value is never fed
        {L"%|%%", -1, false},          // faults the format library's parser
        {L"%7777777777d", 1, false},   // a width beyond any message
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FormatProblem(c.text, c.values).empty(), c.ok)
            << std::string(c.text, c.text + std::wcslen(c.text));
}

}  // namespace
