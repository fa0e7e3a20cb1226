// File > Save As through the program's own file dialog, the name typed as a user types it: a
// name without its extension is the file of that name with the chosen type's extension, and an
// existing file of that name is replaced only when the user says so, and never where the program
// replaces no file. The dialog's columns are the user's, from one dialog to the next.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include "desktop/core/profile.h"
#include "desktop/shell/option_keys.h"
#include "program_fixture.h"

namespace {

class SaveAsDialogTest : public ProgramTest {
protected:
    void TearDown() override {
        ClearOptionKey(kOptionAccountMode);
        ProgramTest::TearDown();
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList Told() const {
        QStringList texts;
        for (const auto& a : m_sink->m_asked) texts << a.text.ToQString();
        return texts;
    }
    // The program's file dialog of the command; `act` gets it while it is open.
    void InFileDialog(int command, const std::function<void(QFileDialog*)>& act) {
        frame->selectFiles = nullptr;
        bool seen = false;
        OnNextModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr) << "the file dialog opens";
                seen = true;
                act(dialog);
            },
            [&] { Menu(command); });
        ASSERT_TRUE(seen);
    }
    static QHeaderView* Columns(QFileDialog* dialog) {
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        return tree ? tree->header() : nullptr;
    }
    // The titles of the dialog's visible columns, in the order shown.
    static QStringList ShownColumns(QFileDialog* dialog) {
        QStringList shown;
        QHeaderView* header = Columns(dialog);
        if (!header) return shown;
        for (int place = 0; place < header->count(); ++place) {
            const int column = header->logicalIndex(place);
            if (!header->isSectionHidden(column))
                shown << header->model()->headerData(column, Qt::Horizontal).toString();
        }
        return shown;
    }
};

TEST_F(SaveAsDialogTest, ANameTypedWithoutItsExtensionOverAnExistingFileIsAskedAbout) {
    StartProgram();
    // Two samples in the sample folder, where Save As starts: a with an isotherm, b without.
    const QString a = WriteNewSample(QStringLiteral("data/a.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, false);
    });
    const QString b =
        WriteNewSample(QStringLiteral("data/b.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const QByteArray before = Bytes(b);
    ASSERT_TRUE(frame->OpenFiles({a}));
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);

    struct SCase {
        const char* what;
        bool mayReplace;  // the program replaces files (no restricted account)
        std::vector<int32_t> answers;
        QString told;
        bool replaced;
    };
    const SCase cases[] = {
        {"No keeps the file", true, {kAnsNo}, UiFormat(1502, {"b.SMP"}), false},
        {"where nothing is replaced", false, {}, UiFormat(1503, {"b.SMP"}), false},
        {"Yes replaces it", true, {kAnsYes}, UiFormat(1502, {"b.SMP"}), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mayReplace) {
            ClearOptionKey(kOptionAccountMode);
        } else {
            SetOptionKey(kOptionAccountMode);
        }
        m_sink->m_asked.clear();
        m_sink->Script(c.answers);
        CContainer* window = frame->OpenContainers().front();
        window->Wnd()->BringToTop();
        Pump();
        bool stayedOpen = false;
        ASSERT_NO_FATAL_FAILURE(InFileDialog(kCmdSaveAs, [&](QFileDialog* dialog) {
            ASSERT_TRUE(TypeInFileDialog(dialog, QStringLiteral("b")));
            stayedOpen = dialog->isVisible();
        }));
        ASSERT_FALSE(Told().isEmpty()) << "nothing was said";
        EXPECT_EQ(Told().front(), c.told);
        EXPECT_EQ(stayedOpen, !c.replaced) << "the dialog waits for another name";
        if (c.replaced) {
            EXPECT_NE(Bytes(b), before) << "b.SMP holds a's sample now";
        } else {
            EXPECT_EQ(Bytes(b), before) << "b.SMP is as it was";
        }
    }
}

// The columns the user set are those of the next file dialog, in the order set; a first dialog
// shows the default set: the name and the time of the last change.
TEST_F(SaveAsDialogTest, TheFileDialogsColumnsAreKeptFromOneDialogToTheNext) {
    StartProgram();
    // The user's profile of the program, whatever dialogs of earlier tests kept there.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    CProfileFile profile(CStr::FromQString(config + QStringLiteral("/Quorvane/") +
                                           GetProgramName().ToQString() + QStringLiteral(".ini")));
    profile.ClearSection(CStr(u"FileSelector"));
    // In the sample folder, where File > Open starts.
    const QString a =
        WriteNewSample(QStringLiteral("data/a.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(a.isEmpty());
    QStringList first, second;
    ASSERT_NO_FATAL_FAILURE(InFileDialog(kCmdOpen, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
        first = ShownColumns(dialog);
        // The user shows the size (the header's menu) and drags the date to the second place.
        QHeaderView* header = Columns(dialog);
        ASSERT_NE(header, nullptr);
        QAction* size = nullptr;
        for (QAction* action : header->actions())
            if (action->text().endsWith(QStringLiteral("Size"))) size = action;
        ASSERT_NE(size, nullptr);
        EXPECT_FALSE(size->isChecked()) << "the menu shows the size as hidden";
        size->trigger();
        header->moveSection(header->visualIndex(3), 1);
        ASSERT_TRUE(TypeInFileDialog(dialog, QStringLiteral("a.SMP")));
    }));
    EXPECT_EQ(first, (QStringList{"Name", "Date Modified"}));
    ASSERT_NO_FATAL_FAILURE(InFileDialog(kCmdOpen, [&](QFileDialog* dialog) {
        second = ShownColumns(dialog);
        dialog->reject();
    }));
    EXPECT_EQ(second, (QStringList{"Name", "Date Modified", "Size"}));
    int32_t count = 0;
    profile.ReadInt(CStr(u"FileSelector"), CStr(u"ColumnCount"), count, 0);
    EXPECT_EQ(count, 3) << "kept in the user's profile";
    profile.ClearSection(CStr(u"FileSelector"));
}

// A kept column set without the name column (a profile edited by hand or by another program)
// still shows the file names, first, and the next OK keeps the set with them.
TEST_F(SaveAsDialogTest, AKeptColumnSetWithoutTheNamesStillShowsThem) {
    StartProgram();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    CProfileFile profile(CStr::FromQString(config + QStringLiteral("/Quorvane/") +
                                           GetProgramName().ToQString() + QStringLiteral(".ini")));
    const CStr section(u"FileSelector");
    const CStr storage(u"{B725F130-47EF-101A-A5F1-02608C9EEBAC}");
    profile.ClearSection(section);
    // The size (property 12) and the date (14), no name (10).
    profile.WriteInt(section, CStr(u"ColumnCount"), 2);
    profile.WriteString(section, CStr(u"ColumnUID0"), storage);
    profile.WriteInt(section, CStr(u"ColumnPID0"), 12);
    profile.WriteString(section, CStr(u"ColumnUID1"), storage);
    profile.WriteInt(section, CStr(u"ColumnPID1"), 14);
    const QString a =
        WriteNewSample(QStringLiteral("data/a.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(a.isEmpty());
    QStringList shown;
    ASSERT_NO_FATAL_FAILURE(InFileDialog(kCmdOpen, [&](QFileDialog* dialog) {
        shown = ShownColumns(dialog);
        ASSERT_TRUE(TypeInFileDialog(dialog, QStringLiteral("a.SMP")));
    }));
    EXPECT_EQ(shown, (QStringList{"Name", "Size", "Date Modified"}));
    int32_t count = 0, first = 0;
    profile.ReadInt(section, CStr(u"ColumnCount"), count, 0);
    profile.ReadInt(section, CStr(u"ColumnPID0"), first, 0);
    EXPECT_EQ(count, 3) << "saved again with the names";
    EXPECT_EQ(first, 10) << "the names first";
    profile.ClearSection(section);
}

}  // namespace
