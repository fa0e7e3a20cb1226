// The options editor of the user-defined reports and the import of script files.
#include <gtest/gtest.h>

#include <QtGui/QTextCursor>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <fstream>

#include "desktop/core/log.h"
#include "desktop/python/editors/udr_editor.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_script_files.h"
#include "desktop/python/udr_type.h"

namespace {

namespace fs = std::filesystem;

// Does nothing when an application already exists, so each test can call it, whether run alone or
// after others.
void EnsureApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "udr_editor_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A folder that lives as long as the object. The process id and the object's address together keep
// the names of folders in use at the same time apart, across processes and within one.
struct STempDir {
    fs::path path;
    STempDir() {
        path = fs::temp_directory_path() / ("udr_scripts_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~STempDir() { fs::remove_all(path); }
    // Binary mode stores line ends and byte order marks exactly as given. The stream is a
    // temporary that closes at the end of its statement, so the file is complete when its path is
    // returned.
    CStr Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return CStr::FromUtf8((path / name).string());
    }
};

TEST(ScriptFiles, EncodingsAndLineEnds) {
    STempDir dir;
    struct SCase {
        std::string bytes;
        int code;
        std::u16string text;  // when taken
    };
    // Line ends become CR LF except a CR at the very end, which stays single: "a\rb\r" gives
    // "a\r\nb\r". A NUL cuts the text, so "x = 1\0junk" gives "x = 1". An empty file gives code 0,
    // a lone UTF-8 mark 1, UTF-16 little endian 2 and the other marks 3. Strings with inner NULs
    // need an explicit length, and the marks are split from "a" because a hex escape would take in
    // that letter as a digit.
    const SCase cases[] = {
        {"\xEF\xBB\xBF"
         "a\nb",
         0, u"a\r\nb"},
        {"a\rb\r", 0, u"a\r\nb\r"},
        {"", 0, u""},
        {"\xEF\xBB\xBF", 1, u""},
        {std::string("\xFF\xFE"
                     "a\0\xFF\x00\n\0",
                     8),
         2, u"a\u00FF\r\n"},
        {"\xFE\xFF\0a", 3, u""},
        {std::string("\0\0\xFE\xFF", 4), 3, u""},
        {std::string("x = 1\0junk", 10), 0, u"x = 1"},
    };
    int n = 0;
    for (const SCase& c : cases) {
        // The increment happens here, so from now on n is one past the case's index: a failure
        // message of 1 means the first case, whose file is s0.
        const CStr path = dir.Write("s" + std::to_string(n++) + ".PY", c.bytes);
        const SScriptFileImport r = ReadScriptFiles({path}, 1);
        EXPECT_EQ(r.code, c.code) << n;
        if (ScriptImportRefused(c.code)) {
            EXPECT_TRUE(r.names.empty());
            continue;
        }
        // Asserted rather than expected, because the lines below read the first element.
        ASSERT_EQ(r.texts.size(), 1u) << n;
        EXPECT_EQ(r.texts[0].Text(), c.text) << n;
        // The name of an imported script is its file name without folder and extension.
        EXPECT_EQ(r.names[0], CStr::FromUtf8("s" + std::to_string(n - 1)));
    }
}

TEST(ScriptFiles, ARefusedFileRejectsTheWholeImportAndFreePlacesBoundTheCount) {
    STempDir dir;
    const CStr good = dir.Write("good.PY", "x = 1\n");
    const CStr bad = dir.Write("bad.PY", "\xFE\xFF\0x");
    // The readable file comes first in the list, so this shows that a later refusal also drops
    // what was already read.
    const SScriptFileImport r = ReadScriptFiles({good, bad}, 10);
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.names.empty());
    const CStr c = dir.Write("c.PY", "y");
    // The second argument is the number of free places: three readable files offered for two
    // places give two scripts.
    const SScriptFileImport two = ReadScriptFiles({good, c, dir.Write("d.PY", "z")}, 2);
    EXPECT_EQ(two.names.size(), 2u);
}

// An editor on an empty report type, with the file chooser replaced. The editor is declared after
// the type and the folder, so it is destroyed before both.
struct SEditorFixture {
    ZEveZad::CUDRType type;
    STempDir dir;
    std::unique_ptr<CUDREditor> editor;
    std::vector<CStr> chosen;
    SEditorFixture() {
        EnsureApp();
        SetMessageSink(std::make_shared<CScriptedMessageSink>());
        editor = std::make_unique<CUDREditor>(nullptr, type);
        // The chooser looks at the chosen member at each call, so a test sets it just before the
        // click that asks for files. It captures this, so the fixture must not be moved.
        editor->SetFileChooser([this](const CStr&, int) { return chosen; });
    }
};

TEST(UDREditor, AnEmptyListOffersOnlyTheNoScriptEntryAndAdd) {
    SEditorFixture f;
    for (int i = 0; i < 5; ++i) {
        // Every one of the five reports has a combo box whose only entry stands for no script; the
        // fields beside it stay off until a script is chosen.
        ASSERT_EQ(f.editor->ScriptCombo(i)->count(), 1);
        EXPECT_EQ(f.editor->ScriptCombo(i)->currentText(),
                  CStr::CStrFromResource(kMsgUDRNoScript).ToQString());
        EXPECT_FALSE(f.editor->TitleEdit(i)->isEnabled());
        EXPECT_FALSE(f.editor->OverlayBox(i)->isEnabled());
        EXPECT_FALSE(f.editor->PressureButton(i)->isEnabled());
    }
    EXPECT_TRUE(f.editor->Button(kCtlUDRAdd)->isEnabled());
    EXPECT_FALSE(f.editor->Button(kCtlUDREdit)->isEnabled());
    EXPECT_FALSE(f.editor->Button(kCtlUDRDelete)->isEnabled());
    EXPECT_FALSE(f.editor->Button(kCtlUDRReplace)->isEnabled());
}

TEST(UDREditor, AddChooseDeleteAndReplaceKeepTheRowsInStep) {
    SEditorFixture f;
    f.chosen = {f.dir.Write("Pores.PY", "summary().add('a', ['x'], [1])\n"),
                f.dir.Write("Areas.py", "pass\n")};
    QTest::mouseClick(f.editor->Button(kCtlUDRAdd), Qt::LeftButton);
    auto state = f.type.GetGasAdsState();
    ASSERT_EQ(state->Scripts->GetCount(), 2u);
    ASSERT_EQ(f.editor->ScriptList()->count(), 2);
    EXPECT_EQ(f.editor->ScriptList()->item(0)->text(), QStringLiteral("Pores"));
    // Report 2 runs Areas.
    f.editor->ScriptCombo(1)->setCurrentIndex(2);
    EXPECT_EQ(state->Configs[1]->Enabled, 1u);
    // Index 0 of the combo box is the entry for no script, so the scripts start at 1: index 2
    // picks the second script, Areas, whose id is 2.
    EXPECT_EQ(state->Configs[1]->ScriptId, 2u);
    EXPECT_TRUE(f.editor->TitleEdit(1)->isEnabled());
    EXPECT_TRUE(f.editor->IsModified());
    // Report 4 runs Pores; replacing Pores keeps its name and moves reports to the new id.
    f.editor->ScriptCombo(3)->setCurrentIndex(1);
    f.editor->ScriptList()->setCurrentRow(0);
    f.chosen = {f.dir.Write("Other.PY", "x = 2\n")};
    QTest::mouseClick(f.editor->Button(kCtlUDRReplace), Qt::LeftButton);
    // Ids 1 and 2 were given to the two added scripts, and the replacement text is stored under a
    // new one, 3. Report 4 pointed at 1 and has to follow, or it would lose its script.
    EXPECT_EQ(state->Configs[3]->ScriptId, 3u);
    EXPECT_EQ(state->Scripts->GetName(3), u"Pores");
    // The replacement goes through the same import as an added file, so its single LF comes out as
    // CR LF.
    EXPECT_EQ(state->Scripts->GetText(3), u"x = 2\r\n");
    // Deleting Areas leaves report 2 with no script and its fields off.
    f.editor->ScriptList()->setCurrentRow(0);
    ASSERT_EQ(f.editor->ScriptList()->currentItem()->text(), QStringLiteral("Areas"));
    QTest::mouseClick(f.editor->Button(kCtlUDRDelete), Qt::LeftButton);
    // Id 0 means no script.
    EXPECT_EQ(state->Configs[1]->ScriptId, 0u);
    EXPECT_EQ(state->Configs[1]->Enabled, 0u);
    EXPECT_FALSE(f.editor->TitleEdit(1)->isEnabled());
    EXPECT_EQ(f.editor->ScriptCombo(1)->currentIndex(), 0);
}

TEST(UDREditor, CancelPutsTheOptionsBack) {
    SEditorFixture f;
    f.chosen = {f.dir.Write("One.PY", "pass\n")};
    QTest::mouseClick(f.editor->Button(kCtlUDRAdd), Qt::LeftButton);
    f.editor->ScriptCombo(0)->setCurrentIndex(1);
    // Adding and choosing changed the report type's state at once, so the reject has to undo both:
    // the script added to the list and the report's reference to it.
    f.editor->reject();
    auto state = f.type.GetGasAdsState();
    EXPECT_EQ(state->Scripts->GetCount(), 0u);
    EXPECT_EQ(state->Configs[0]->ScriptId, 0u);
}

TEST(UDREditor, TheUserSetsTheScriptsTimeLimit) {
    SEditorFixture f;
    // The limit belongs to the process, not to this report type, so it is kept here and put back
    // at the end. The check in between is an expectation, which goes on after a failure, so the
    // restore still runs.
    const double before = CPyManager::GetTimeLimit();
    f.editor->TimeLimitField()->setValue(7);
    f.editor->accept();
    EXPECT_EQ(CPyManager::GetTimeLimit(), 7.0);
    CPyManager::SetTimeLimit(before);
}

TEST(UDRScriptEditor, OkNeedsANameThatIsNotBlank) {
    EnsureApp();
    // The dialog works on these two variables of the caller and writes its result into them when
    // it is accepted.
    CStr name(u"Pores"), text(u"pass");
    CUDRScriptEditor dialog(nullptr, name, text);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.NameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // The letter is typed after the three spaces that are already there, which makes the name
    // count as not blank.
    QTest::keyClicks(dialog.NameField(), "B");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.TextField()->setPlainText(QStringLiteral("x = 1"));
    dialog.accept();
    // The name is stored as typed: the blank test does not trim the leading spaces.
    EXPECT_EQ(name, u"   B");
    EXPECT_EQ(text, u"x = 1");
    EXPECT_TRUE(dialog.TextField()->font().fixedPitch());
}

// A script as imported keeps CR LF line ends; the editor shows each as one line break. OK without
// a change leaves name and text as stored, byte for byte; a changed text is stored with CR LF.
TEST(UDRScriptEditor, OkWithoutAChangeKeepsTheStoredTextAndAnEditKeepsItsLineEnds) {
    EnsureApp();
    const CStr storedName(u"Pores"), storedText(u"a = 1\r\nb = 2\r\n");
    CStr name = storedName, text = storedText;
    {
        // Nothing is edited here. The text field holds plain line breaks, so writing its content
        // back unconditionally would risk changing the stored line ends.
        CUDRScriptEditor dialog(nullptr, name, text);
        dialog.accept();
    }
    EXPECT_EQ(name, storedName);
    EXPECT_EQ(text, storedText) << "unchanged: as stored";
    {
        CUDRScriptEditor dialog(nullptr, name, text);
        // textCursor returns a copy, so moving it has no effect on the field until it is handed
        // back with setTextCursor.
        QTextCursor end = dialog.TextField()->textCursor();
        end.movePosition(QTextCursor::End);
        dialog.TextField()->setTextCursor(end);
        QTest::keyClicks(dialog.TextField(), "c = 3");
        dialog.accept();
    }
    // The stored text ended in a line break, so the typed text forms a third line, without a line
    // end of its own.
    EXPECT_EQ(text, CStr(u"a = 1\r\nb = 2\r\nc = 3"));
}

}  // namespace
