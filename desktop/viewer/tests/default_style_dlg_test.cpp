// The default-style dialog: sizes from font heights, the fill-pattern order, Modify, Save and
// Close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/tests/viewer_test_support.h"

TEST(DefaultStyleDialog, SizesAndPatternsConvertBothWays) {
    EXPECT_EQ(SizeFromFontHeight(-12, 96), 13) << "the first size that maps back to 12 pixels";
    EXPECT_EQ(SizeFromFontHeight(ReportFontHeight(96, 16), 96), 16);
    const int32_t patterns[] = {-1, 2, 4, 5, 3, 0, 1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FillPatternOfIndex(i), patterns[i]);
        EXPECT_EQ(FillPatternIndex(patterns[i]), i);
    }
    EXPECT_EQ(FillPatternIndex(9), 0) << "a stored value out of range shows as solid";
}

TEST(DefaultStyleDialog, ModifySaveAndCloseDropWhatWasNotSaved) {
    ViewerTestApp();
    QTemporaryDir dir;
    const CStr saved = GetProgramFilePath();
    SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
    ResetReportStyleDefaults();
    {
        CRptDefStyleDialog dlg(nullptr);
        EXPECT_EQ(dlg.List()->count(), 9);
        dlg.chooseFont = [](QFont& font, QColor& colour) {
            font = QFont(QStringLiteral("Serif"));
            font.setPixelSize(12);
            font.setItalic(true);
            colour = QColor(10, 20, 30);
            return true;
        };
        dlg.List()->setCurrentRow(4);  // style 5
        dlg.Modify();
        const SDefaultStyle s5 = GetDefaultStyle(5);
        EXPECT_EQ(s5.size, SizeFromFontHeight(-12, dlg.logicalDpiY()));
        EXPECT_EQ(s5.styleFlags, SReportFont::kItalic)
            << "bold cleared, and the automatic colour for the colour chosen";
        EXPECT_EQ(s5.red, 10);
        EXPECT_EQ(ReportFontColor(GetDefaultFontStyle(5)), QColor(10, 20, 30))
            << "drawn in the colour chosen";
        dlg.FillPattern()->setCurrentIndex(0);
        dlg.Save();
        EXPECT_EQ(dlg.result(), kDefaultStyleClosed);
        EXPECT_EQ(GetCurveDefaults().fillPattern, -1);
        EXPECT_TRUE(QFile::exists(GetDefaultFontStylePath().ToQString()));
        EXPECT_TRUE(QFile::exists(GetCurveDefaultsPath().ToQString()));
    }
    {
        // A change that is not saved is dropped by Close: the file is read again.
        CRptDefStyleDialog dlg(nullptr);
        dlg.chooseFont = [](QFont& font, QColor&) {
            font.setPixelSize(40);
            return true;
        };
        dlg.List()->setCurrentRow(4);
        dlg.Modify();
        EXPECT_NE(GetDefaultStyle(5).size, SizeFromFontHeight(-12, dlg.logicalDpiY()));
        dlg.CloseDropping();
        EXPECT_EQ(GetDefaultStyle(5).size, SizeFromFontHeight(-12, dlg.logicalDpiY()));
        EXPECT_EQ(dlg.result(), kDefaultStyleClosed);
    }
    SetProgramFilePath(saved);
    ResetReportStyleDefaults();
}

TEST(DefaultStyleDialog, SavingWhereNothingCanBeWrittenWarnsAndStaysOpen) {
    ViewerTestApp();
    struct SSink : CMessageSink {
        int32_t ShowMessage(const CStr& text, int32_t, void*, bool) override {
            texts.push_back(text);
            return 0;
        }
        std::vector<CStr> texts;
    };
    auto sink = std::make_shared<SSink>();
    SetMessageSink(sink);
    QTemporaryDir dir;
    const CStr saved = GetProgramFilePath();
    SetProgramFilePath(CStr::FromQString(dir.filePath("no/such/folder/6573")));
    CLogMessage::OpenLog();
    sink->texts.clear();  // what earlier tests left waiting for a log window
    ResetReportStyleDefaults();
    CRptDefStyleDialog dlg(nullptr);
    dlg.Save();
    EXPECT_NE(dlg.result(), kDefaultStyleClosed);
    ASSERT_EQ(sink->texts.size(), 1u);
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(saved);
    ResetReportStyleDefaults();
}

TEST(ReportFontDialog, TheDefaultStyleBoxKeepsTheFontsOwnValues) {
    ViewerTestApp();
    SReportFont font;
    font.m_usesDefaultStyle = false;
    font.m_faceName = CStr(u"Own");
    font.m_size = 20;
    font.m_styleBits = SReportFont::kBold | SReportFont::kProtected;
    {
        CRptFontDialog dlg(font, nullptr);
        EXPECT_TRUE(dlg.Chooser()->isEnabled());
        dlg.UseDefault()->setChecked(true);
        EXPECT_FALSE(dlg.Chooser()->isEnabled());
        dlg.accept();
    }
    EXPECT_TRUE(font.m_usesDefaultStyle);
    EXPECT_EQ(font.m_faceName, CStr(u"Own"));
    EXPECT_EQ(font.m_size, 20);
    EXPECT_EQ(font.m_styleBits, SReportFont::kBold | SReportFont::kProtected);

    // Without the box the chosen font is taken; bits that are not effects stay.
    CRptFontDialog dlg(font, nullptr);
    dlg.UseDefault()->setChecked(false);
    QFont chosen(QStringLiteral("Serif"));
    chosen.setPixelSize(12);
    chosen.setItalic(true);
    dlg.Chooser()->setCurrentFont(chosen);
    dlg.accept();
    EXPECT_FALSE(font.m_usesDefaultStyle);
    EXPECT_EQ(font.m_styleBits, SReportFont::kItalic | SReportFont::kProtected);
    EXPECT_EQ(font.m_size, SizeFromFontHeight(-12, dlg.logicalDpiY()));
}

// A colour chosen is the colour drawn: for a default style and for an item's own font alike. The
// automatic colour stays only while black is kept.
TEST(ReportFontDialog, TheColourChosenIsTheColourDrawn) {
    ViewerTestApp();
    QTemporaryDir dir;
    const CStr saved = GetProgramFilePath();
    SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
    ResetReportStyleDefaults();
    struct SCase {
        const char* colour;
        QColor drawn;
        bool automatic;
    };
    const SCase cases[] = {{"Red", Qt::red, false}, {"Black", Qt::black, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.colour);
        // The default style, through the font dialog that Modify opens.
        ResetReportStyleDefaults();
        ASSERT_NE(GetDefaultStyle(2).styleFlags & SReportFont::kAutoColor, 0);
        CRptDefStyleDialog styles(nullptr);
        styles.List()->setCurrentRow(1);
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* fonts = dynamic_cast<CFontColorDialog*>(modal);
            if (!fonts || !fonts->Colour()) {
                ADD_FAILURE() << "Modify opens the font dialog with its colour list";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            EXPECT_EQ(fonts->Colour()->currentText(), QStringLiteral("Black")) << "drawn now";
            fonts->Colour()->setCurrentIndex(fonts->Colour()->findText(c.colour));
            fonts->accept();
        });
        styles.Modify();
        EXPECT_EQ(ReportFontColor(GetDefaultFontStyle(2)), c.drawn);
        EXPECT_EQ((GetDefaultStyle(2).styleFlags & SReportFont::kAutoColor) != 0, c.automatic);

        // An item's own font.
        SReportFont font;
        font.m_usesDefaultStyle = false;
        CRptFontDialog dlg(font, nullptr);
        ASSERT_NE(dlg.Colour(), nullptr);
        dlg.Colour()->setCurrentIndex(dlg.Colour()->findText(c.colour));
        dlg.accept();
        EXPECT_EQ(ReportFontColor(font), c.drawn);
        EXPECT_EQ((font.m_styleBits & SReportFont::kAutoColor) != 0, c.automatic);
    }
    // A colour that is none of the list's is offered as it is, and kept.
    SReportFont own;
    own.m_usesDefaultStyle = false;
    own.m_styleBits = 0;
    own.m_red = 10;
    own.m_green = 20;
    own.m_blue = 30;
    {
        CRptFontDialog dlg(own, nullptr);
        EXPECT_EQ(dlg.ChosenColour(), QColor(10, 20, 30));
        dlg.UseDefault()->setChecked(true);
        EXPECT_FALSE(dlg.Colour()->isEnabled()) << "a default style brings its own colour";
        dlg.UseDefault()->setChecked(false);
        dlg.accept();
    }
    EXPECT_EQ(ReportFontColor(own), QColor(10, 20, 30));
    SetProgramFilePath(saved);
    ResetReportStyleDefaults();
}

// The built-in styles name a face this system may lack. Modify opens the chooser on the
// installed face that stands in for it, with the style's weight; a size changed there keeps
// the style bold and its own face, and so does an item's own bold font.
TEST(DefaultStyleDialog, ABoldStylesSizeChangeKeepsItsBoldOnADisplay) {
    ViewerTestApp();
    const QString named = GetDefaultStyle(2).face.ToQString();
    if (QFontDatabase::families().contains(named))
        GTEST_SKIP() << named.toStdString() << " is installed here";
    QTemporaryDir dir;
    const CStr saved = GetProgramFilePath();
    SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
    ResetReportStyleDefaults();
    const SDefaultStyle before = GetDefaultStyle(2);
    ASSERT_NE(before.styleFlags & SReportFont::kBold, 0) << "\"Bold text\" is bold";
    // Makes the chooser's font larger, as picking a size in its list does: its family and style
    // stay what it shows.
    auto biggerInTheChooser = [](QFontDialog* chooser, bool& wasBold) {
        const QFont shown = chooser->currentFont();
        wasBold = shown.bold();
        EXPECT_TRUE(QFontDatabase::families().contains(shown.family()))
            << "opens on an installed face, not " << shown.family().toStdString();
        QFont bigger = shown;
        bigger.setPointSizeF(shown.pointSizeF() + 6);
        chooser->setCurrentFont(bigger);
    };
    bool styleShownBold = false;
    CRptDefStyleDialog styles(nullptr);
    styles.List()->setCurrentRow(1);
    QTimer::singleShot(0, [&] {
        auto* fonts = dynamic_cast<CFontColorDialog*>(QApplication::activeModalWidget());
        if (!fonts) {
            ADD_FAILURE() << "Modify opens the font dialog";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        biggerInTheChooser(fonts->Chooser(), styleShownBold);
        fonts->accept();
    });
    styles.Modify();
    EXPECT_TRUE(styleShownBold) << "the chooser shows the style bold";
    const SDefaultStyle after = GetDefaultStyle(2);
    EXPECT_NE(after.styleFlags & SReportFont::kBold, 0) << "still bold";
    EXPECT_GT(after.size, before.size);
    EXPECT_EQ(after.face.ToQString().toStdString(), named.toStdString())
        << "the face was not changed";
    EXPECT_TRUE(ToQFont(GetDefaultFontStyle(2), 96).bold());

    SReportFont own = GetDefaultFontStyle(5);  // "Large title": bold, its own values
    own.m_usesDefaultStyle = false;
    const int ownSize = own.m_size;
    bool ownShownBold = false;
    {
        CRptFontDialog dlg(own, nullptr);
        biggerInTheChooser(dlg.Chooser(), ownShownBold);
        dlg.accept();
    }
    EXPECT_TRUE(ownShownBold);
    EXPECT_NE(own.m_styleBits & SReportFont::kBold, 0);
    EXPECT_GT(own.m_size, ownSize);
    EXPECT_EQ(own.m_faceName.ToQString().toStdString(),
              GetDefaultStyle(5).face.ToQString().toStdString());
    SetProgramFilePath(saved);
    ResetReportStyleDefaults();
}

namespace {

// Runs `act` on the font dialog once it is the active modal window (polled, at most 10 s: a
// dialog that never comes fails the test naming `step`), then closes it with OK or Cancel.
void DriveFontDialog(const char* step, const std::function<bool(CFontColorDialog&)>& act) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, step, act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* fonts = dynamic_cast<CFontColorDialog*>(modal);
        if (!fonts || !fonts->isVisible()) {
            if (++*tries < 500) return;
            ADD_FAILURE() << step << ": the font dialog never opened";
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        } else if (act(*fonts)) {
            fonts->accept();
        } else {
            fonts->reject();
        }
        poll->stop();
        poll->deleteLater();
    });
    poll->start(20);
}

// The chooser's three lists: faces, styles and sizes, in the order it shows them.
std::vector<QListView*> ChooserLists(QFontDialog* chooser) {
    std::vector<QListView*> lists;
    for (QListView* view : chooser->findChildren<QListView*>())
        if (view->isVisible()) lists.push_back(view);
    std::sort(lists.begin(), lists.end(), [chooser](QListView* a, QListView* b) {
        return a->mapTo(chooser, QPoint()).x() < b->mapTo(chooser, QPoint()).x();
    });
    return lists;
}

QString CurrentText(QListView* list) {
    return list->currentIndex().data().toString();
}

// Clicks the entry with the text in the list, as the user picks it; false when it lists none.
bool Pick(QListView* list, const QString& text) {
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1,
                             Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (found.isEmpty()) return false;
    list->scrollTo(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(found.front()).center());
    return CurrentText(list) == text;
}

// The style of the family with the weight (bold or not) and slant asked, of the shortest name;
// for one the face has no file of (fonts-dejavu-core has no slanted style at all) the name the
// chooser lists it by all the same.
QString StyleOf(const QString& family, bool bold, bool italic) {
    QString best;
    for (const QString& style : QFontDatabase::styles(family))
        if ((QFontDatabase::weight(family, style) >= QFont::Bold) == bold &&
            QFontDatabase::weight(family, style) >= QFont::Normal &&
            (QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal) == italic &&
            (best.isEmpty() || style.size() < best.size()))
            best = style;
    if (best.isEmpty() && (bold || italic))
        best = QStringLiteral("%1%2%3").arg(bold ? "Bold" : "", bold && italic ? " " : "",
                                            italic ? "Italic" : "");
    return best;
}

struct SShown {
    QString family, style;
    int points = 0;
    // The chooser's current font as the system draws it.
    bool bold = false, italic = false;
};

SShown ShownIn(QFontDialog* chooser) {
    const std::vector<QListView*> lists = ChooserLists(chooser);
    if (lists.size() != 3) return {};
    const QFontInfo drawn(chooser->currentFont());
    return {CurrentText(lists[0]), CurrentText(lists[1]), CurrentText(lists[2]).toInt(),
            drawn.bold(), drawn.italic()};
}

}  // namespace

// Every default style opens in the chooser as it is (upright or slanted, bold or not, on the
// installed face that stands in for its own) and takes each change the analyst makes there,
// picked in the chooser's lists: a face, a size, the weight, the slant. What was not changed
// stays the style's own, and the chooser opens on the changed style the next time.
TEST(DefaultStyleDialog, EveryStyleOpensAsItIsAndTakesEachChangeOnADisplay) {
    ViewerTestApp();
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")) &&
                QFontDatabase::families().contains(QStringLiteral("DejaVu Serif")))
        << "the fonts the program is tested with (fonts-dejavu-core)";
    QTemporaryDir dir;
    const CStr saved = GetProgramFilePath();
    SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
    enum EChange { kFace, kSize, kWeight, kSlant };
    const char* const names[] = {"face", "size", "weight", "slant"};
    for (int slot = 1; slot <= 9; ++slot) {
        for (EChange change : {kFace, kSize, kWeight, kSlant}) {
            SCOPED_TRACE(::testing::Message() << "style " << slot << ", " << names[change]);
            ResetReportStyleDefaults();
            // The built-in styles are all regular or bold: each change is tried on a slanted
            // style too, made so first.
            if (slot == 3) {
                SDefaultStyle italic = GetDefaultStyle(slot);
                italic.styleFlags |= SReportFont::kItalic;
                SetDefaultStyle(slot, italic);
            }
            const SDefaultStyle before = GetDefaultStyle(slot);
            const bool bold = (before.styleFlags & SReportFont::kBold) != 0;
            const bool italic = (before.styleFlags & SReportFont::kItalic) != 0;
            CRptDefStyleDialog styles(nullptr);
            styles.List()->setCurrentRow(slot - 1);
            SShown opened, picked;
            DriveFontDialog("Modify", [&](CFontColorDialog& fonts) {
                opened = ShownIn(fonts.Chooser());
                const std::vector<QListView*> lists = ChooserLists(fonts.Chooser());
                if (lists.size() != 3) {
                    ADD_FAILURE() << "the chooser lists faces, styles and sizes";
                    return false;
                }
                bool ok = false;
                if (change == kFace) {
                    const QString other = opened.family == QStringLiteral("DejaVu Serif")
                                              ? QStringLiteral("DejaVu Sans")
                                              : QStringLiteral("DejaVu Serif");
                    ok = Pick(lists[0], other);
                } else if (change == kSize) {
                    // The first size it lists at least 3 points larger.
                    for (int row = 0; row < lists[2]->model()->rowCount() && !ok; ++row) {
                        const QString size = lists[2]->model()->index(row, 0).data().toString();
                        if (size.toInt() >= opened.points + 3) ok = Pick(lists[2], size);
                    }
                } else {
                    const bool nowBold = change == kWeight ? !bold : bold;
                    const bool nowItalic = change == kSlant ? !italic : italic;
                    ok = Pick(lists[1], StyleOf(opened.family, nowBold, nowItalic));
                }
                EXPECT_TRUE(ok) << "the change is offered";
                picked = ShownIn(fonts.Chooser());
                return ok;
            });
            styles.Modify();
            // Opened as the style is: its slant and weight in the installed face's own names.
            ASSERT_FALSE(opened.family.isEmpty());
            EXPECT_TRUE(QFontDatabase::families().contains(opened.family));
            EXPECT_EQ(opened.style.toStdString(),
                      StyleOf(opened.family, bold, italic).toStdString())
                << "the chooser shows the style as it is";
            EXPECT_EQ(opened.bold, bold) << "and draws it so";
            EXPECT_EQ(opened.italic, italic) << "and draws it so";
            EXPECT_EQ(picked.bold, change == kWeight ? !bold : bold) << "the picked style is drawn";
            EXPECT_EQ(picked.italic, change == kSlant ? !italic : italic)
                << "the picked style is drawn";

            const SDefaultStyle after = GetDefaultStyle(slot);
            const bool boldAfter = (after.styleFlags & SReportFont::kBold) != 0;
            const bool italicAfter = (after.styleFlags & SReportFont::kItalic) != 0;
            EXPECT_EQ(boldAfter, change == kWeight ? !bold : bold);
            EXPECT_EQ(italicAfter, change == kSlant ? !italic : italic);
            const std::string face = after.face.ToQString().toStdString();
            EXPECT_EQ(face,
                      (change == kFace ? picked.family : before.face.ToQString()).toStdString());
            if (change == kSize) {
                EXPECT_GT(after.size, before.size);
            } else {
                EXPECT_EQ(after.size, before.size);
            }

            // Opened again, the chooser shows the style as changed.
            SShown reopened;
            DriveFontDialog("Modify again", [&](CFontColorDialog& fonts) {
                reopened = ShownIn(fonts.Chooser());
                return false;
            });
            styles.Modify();
            EXPECT_EQ(reopened.style.toStdString(),
                      StyleOf(reopened.family, boldAfter, italicAfter).toStdString());
            EXPECT_EQ(reopened.italic, italicAfter);
            EXPECT_EQ(reopened.points, picked.points);
            if (change == kFace) {
                EXPECT_EQ(reopened.family.toStdString(), picked.family.toStdString());
            }
        }
    }
    SetProgramFilePath(saved);
    ResetReportStyleDefaults();
}
