// The alpha-S table written from a sample's adsorption points, and the referenced files a
// sample handles.
#include "desktop/sample/editors/referenced_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>
#include <sstream>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/message_capture.h"

using namespace rtest;

namespace {

// Checks how points of relative pressure and quantity become a table file, and which requests for
// a referenced file are accepted. One test writes tables into a scratch folder and reads them back
// through Lines; the other drives OpenReferencedSampleFile with a sample that has no points, and
// with a dialog callback that counts its calls. Lines returns an empty vector when the file cannot
// be opened, so a caller must check the size before indexing.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(AlphaSTable, RatiosToTheQuantityAtRelativePressure04) {
    CScratchDir dir;
    const std::string path = dir.File("ref.ALS");
    ASSERT_TRUE(WriteAlphaSTableFile({0.05, 0.1, 0.4, 0.2, 0.6}, {10, 12, 20, 15, 25}, path));
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 5u) << "one line per point, in the order of the points";
    EXPECT_EQ(lines[2], "0.4\t1");
    EXPECT_EQ(lines[0], "0.05\t0.5");
    EXPECT_EQ(lines[4], "0.6\t1.25");

    // Between the points the reference comes from the spline, not from a neighbour.
    ASSERT_TRUE(WriteAlphaSTableFile({0.1, 0.3, 0.5}, {1, 3, 5}, path));
    EXPECT_EQ(Lines(path)[1], "0.3\t0.75") << "a straight line stays straight: 4 at 0.4";

    EXPECT_FALSE(WriteAlphaSTableFile({}, {}, dir.File("none.ALS")));
    // The quantity at 0.4 comes out as zero here and cannot serve as a divisor, so the call fails.
    EXPECT_FALSE(WriteAlphaSTableFile({0.1, 0.4}, {0, 0}, dir.File("zero.ALS")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("none.ALS"))));
}

TEST(AlphaSTable, ASampleWithoutAdsorptionPointsWritesNothingAndSaysSo) {
    CScratchDir dir;
    stest::CMessageCapture capture;
    auto& messages = capture.sink;
    RegisterSampleParts();
    {
        CFileManager manager{S("6573")};
        CGasAdsSample sample(&manager, CFileSpec(S(dir.File("empty.SMP"))), kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        // The sample takes these two kinds of file, and no others.
        EXPECT_TRUE(sample.HasFileType(CFileSpec(S("x.THK"))));
        EXPECT_TRUE(sample.HasFileType(CFileSpec(S("x.ALS"))));
        EXPECT_FALSE(sample.HasFileType(CFileSpec(S("x.FPI"))));
        const std::string path = dir.File("empty.ALS");
        // The result is true although no file appears: the request counts as handled once the user
        // has been given one message.
        EXPECT_TRUE(OpenReferencedSampleFile(&sample, QString::fromStdString(path), {}));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(messages->m_asked.size(), 1u);

        int dialogs = 0;
        // Counts the calls and reports success each time, as the count is above zero after the
        // increment.
        auto dialog = [&](const QString&) { return ++dialogs > 0; };
        EXPECT_TRUE(OpenReferencedSampleFile(&sample, "t.THK", dialog));
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(OpenReferencedSampleFile(&sample, "t.THK", {})) << "no selector";
        EXPECT_FALSE(OpenReferencedSampleFile(nullptr, "t.ALS", dialog)) << "no active sample";
        EXPECT_FALSE(OpenReferencedSampleFile(&sample, "t.TXT", dialog));
    }
    ClearSamplePartFactories();
}
