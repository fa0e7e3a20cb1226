// The process-control manager and its options dialogs: the list file it keeps, its menu
// commands and their greying, and the dialogs that rebuild the list from the ticked types.
#include "desktop/spc/spc_manager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "desktop/core/base_units.h"
#include "desktop/spc/spc_options_editor.h"
#include "desktop/ui/event_server.h"
#include "platform/desktop/dialog_template.h"
#include "spc_test_support.h"

using namespace spctest;

// Qt's font set-up keeps a few blocks of the font library for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its C name when the process runs, hence the extern "C". A
    // line "leak:" with a pattern hides leaks whose stack matches it.
    return "leak:libfontconfig\n";
}

namespace {

// Controls carry the object name "ctl" followed by their id, so 1808 is looked up as "ctl1808".
// The result is null when the dialog has no such button.
QAbstractButton* Box(const CMMFormDialog& dlg, int id) {
    return dlg.GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(id));
}

// Reads a subset's stored bytes, version byte first.
class CCapture : public CFileMMI {
public:
    explicit CCapture(uint16_t id) : CFileMMI(nullptr), m_id(id) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    // Takes whatever remains without checking its layout, so a test can compare the raw image byte
    // by byte. The base class has already taken the version byte off the stream, so it is put back
    // in front.
    uint16_t ReadData(CInStream& in) override {
        bytes = {GetVersionByte()};
        std::vector<uint8_t> rest;
        in.GetBytes(rest, in.Remaining());
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return 1;
    }
    uint16_t WriteData(COutStream&) const override { return 0; }
    std::vector<uint8_t> bytes;

private:
    uint16_t m_id;
};

// A list starts with the no-variable entry, whose code is 0, so the expected lists in these tests
// begin with 0.
std::vector<int16_t> Codes(const CBaseSPCVarList& list) {
    std::vector<int16_t> codes;
    for (uint16_t i = 0; i < list.GetCount(); ++i) codes.push_back(list.GetVariable(i).type);
    return codes;
}

// The manager, the report creator and the option key source are global and outlast a test object,
// so both ends of a test reset what it may have set.
class SpcManagerTest : public SpcTest {
protected:
    void SetUp() override {
        SpcApp();
        SpcTest::SetUp();
        RegisterSPCOptionsTemplates();
        SetSPCOptionKeySource(nullptr);
    }
    void TearDown() override {
        // The manager goes first, because the host it was given points into this fixture: its menu
        // server and the map that enableCommand fills.
        StopSPCManager();
        // A creator set by a test holds references to that test's local variables, so it must not
        // stay registered after it.
        SetSPCReportCreator(nullptr);
        SetSPCOptionKeySource(nullptr);
        SpcTest::TearDown();
    }
    std::unique_ptr<CGasLibSPCVarList> List(std::initializer_list<int16_t> codes) {
        auto list = std::make_unique<CGasLibSPCVarList>(&Manager(), Data("list.dat"));
        for (int16_t c : codes) list->AddVariable(CGasLibSPCVariable(c, 760, 0));
        return list;
    }
    // Reads the file through a plain hub and not through the manager, so the bytes are those on
    // disk.
    std::vector<uint8_t> ListFileBytes() {
        Hub plain;
        CSubsetFile f(&plain, CFileSpec(S(dir.File("SPC_DATA.dat"))), SHubKey{}, kOpenReadOnly);
        CCapture capture(CBaseSPCVarList::kSubsetId);
        f.ReadFromFile(&capture);
        return capture.bytes;
    }
    SSPCMenuHost Host() {
        SSPCMenuHost h;
        h.menuEvents = &menu;
        // Records the last state given to a command. A command that was not touched has no entry,
        // which lets a test see that it was left alone.
        h.enableCommand = [this](int command, bool on) { enabled[command] = on; };
        return h;
    }
    CEventServer menu;
    std::map<int, bool> enabled;
};

// The stored list of the no-variable entry alone.
std::vector<uint8_t> NoneListImage() {
    // Two bytes of 1 (the first is the version byte), the entry count 1 as a little-endian 16-bit
    // number, then one 20-byte entry of zeros: two of its bytes stand here and 18 are appended, 24
    // bytes in all.
    std::vector<uint8_t> b = {1, 1, 1, 0, 0, 0};
    b.resize(b.size() + 18, 0);
    return b;
}

}  // namespace

TEST_F(SpcManagerTest, StartWritesTheListFileInTheProgramFolder) {
    CGasLibSPCManager* manager = StartSPCManager(S(dir.Path()), Host());
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetList(), nullptr);
    EXPECT_EQ(manager->GetListSpec().GetFullPath().ToUtf8(), dir.File("SPC_DATA.dat"));
    EXPECT_EQ(ListFileBytes(), NoneListImage());

    // A list kept from an earlier run is read back as it was.
    manager->GetList()->AddVariable(CGasLibSPCVariable(108, 760, 0));
    // Stopping and starting again gives a manager that can know 108 from the file alone.
    StopSPCManager();
    manager = StartSPCManager(S(dir.Path()), Host());
    EXPECT_EQ(Codes(*manager->GetList()), (std::vector<int16_t>{0, 108}));
    // The entries must be read back as the derived variable class and not as a plain base object.
    EXPECT_NE(dynamic_cast<const CGasLibSPCVariable*>(&manager->GetList()->GetVariable(1)),
              nullptr);
}

TEST_F(SpcManagerTest, ADamagedListFileReadsAsTheNoVariableEntry) {
    {
        Hub plain;
        CSubsetFile f(&plain, CFileSpec(S(dir.File("SPC_DATA.dat"))), SHubKey{}, kOpenOrCreate);
        // Has the right subset id but a body that breaks its own count. Entries of 20 bytes would
        // need 10000 bytes for 500 slots. The declared size of 6 is the version byte plus the five
        // written below.
        struct CJunk : CFileMMI {
            CJunk() : CFileMMI(nullptr) {}
            uint16_t GetSubsetId() const override { return CBaseSPCVarList::kSubsetId; }
            void SetDefaults() override {}
            uint32_t GetDataSize() const override { return 6; }
            uint16_t ReadData(CInStream&) override { return 1; }
            uint16_t WriteData(COutStream& out) const override {
                out.PutU8(1);
                out.PutU16(500);  // 500 slots in two bytes
                out.PutU16(0);
                return 1;
            }
        } bad;
        ASSERT_NE(f.WriteSubset(&bad), 0);
    }
    CGasLibSPCManager* manager = StartSPCManager(S(dir.Path()), Host());
    ASSERT_NE(manager->GetList(), nullptr);
    // The damage costs the stored variables but not the list: the manager goes on with a usable
    // one and not with null.
    EXPECT_EQ(Codes(*manager->GetList()), (std::vector<int16_t>{0}));
}

TEST_F(SpcManagerTest, RestrictedUsersCannotOpenTheOptions) {
    StartSPCManager(S(dir.Path()), Host());
    // Restricted comes first and free second under one manager, so the right must be looked up
    // whenever the menu is shown and not kept from the start.
    for (uint16_t restricted : {1, 0}) {
        SCOPED_TRACE(restricted);
        files.m_restricted = restricted;
        enabled.clear();
        EXPECT_EQ(menu.FireEvent(nullptr, kEvMenuShow, 0), 0) << "other owners update too";
        // Comparing the whole map also proves that the chart commands were not switched at all.
        EXPECT_EQ(enabled, (std::map<int, bool>{{kCmdSPCOptions, restricted == 0}}))
            << "the charts stay available";
    }
    files.m_restricted = 0;
}

TEST_F(SpcManagerTest, ChartCommandsHandEachReportItsOwnCopyOfTheList) {
    CGasLibSPCManager* manager = StartSPCManager(S(dir.Path()), Host());
    manager->GetList()->AddVariable(CGasLibSPCVariable(108, 760, 0));
    struct SCall {
        int kind;
        std::string listFile;
        std::vector<int16_t> codes;
        bool ownCopy;
        CMakeSPCData* maker;
    };
    std::vector<SCall> calls;
    // The creator receives ownership of the list, and that list is gone when the call returns. So
    // the codes and the pointer comparison are taken inside the call.
    SetSPCReportCreator([&](int kind, const CFileSpec& listFile, QWidget*,
                            std::unique_ptr<CBaseSPCVarList> list, CMakeSPCData* maker) {
        calls.push_back({kind, listFile.GetFullPath().ToUtf8(), Codes(*list),
                         list.get() != manager->GetList(), maker});
    });
    menu.FireEvent(nullptr, kEvMenuCommand, kCmdSPCRegressionChart);
    menu.FireEvent(nullptr, kEvMenuCommand, kCmdSPCControlChart);
    ASSERT_EQ(calls.size(), 2u);
    // The regression chart asks for kind 1 and the control chart for kind 0.
    EXPECT_EQ(calls[0].kind, 1);
    EXPECT_EQ(calls[1].kind, 0);
    for (const SCall& c : calls) {
        EXPECT_EQ(c.listFile, dir.File("SPC_DATA.dat"));
        EXPECT_EQ(c.codes, (std::vector<int16_t>{0, 108}));
        EXPECT_TRUE(c.ownCopy);
        // Unlike the list, the maker is shared: both reports get the manager's own object.
        EXPECT_EQ(c.maker, manager->GetMaker());
        EXPECT_NE(c.maker, nullptr);
    }
}

TEST_F(SpcManagerTest, ConfirmedOptionsAreWrittenIntoTheListFile) {
    CGasLibSPCManager* manager = StartSPCManager(S(dir.Path()), Host());
    // Cancel runs first on the same manager, so a tick that leaked through it would show in the
    // list before the confirmed round.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        // The command below opens a modal dialog and does not return until it closes. The clicks
        // are therefore queued beforehand and run inside the dialog's event loop.
        QTimer::singleShot(0, qApp, [confirm] {
            QWidget* dlg = nullptr;
            // The window the box is on itself, not one the options dialog opened over.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = w->findChild<QAbstractButton*>("ctl1808");
                    w->isVisible() && box && box->window() == w)
                    dlg = w;
            ASSERT_NE(dlg, nullptr);
            auto* bet = dlg->findChild<QAbstractButton*>("ctl1808");
            ASSERT_NE(bet, nullptr);
            bet->click();
            // Control 1 confirms the dialog and control 2 cancels it.
            dlg->findChild<QAbstractButton*>(confirm ? "ctl1" : "ctl2")->click();
        });
        menu.FireEvent(nullptr, kEvMenuCommand, kCmdSPCOptions);
        const std::vector<int16_t> expected =
            confirm ? std::vector<int16_t>{0, 108} : std::vector<int16_t>{0};
        EXPECT_EQ(Codes(*manager->GetList()), expected);
    }
    // The count is now 2. The 20 zero bytes of the no-variable entry follow, and then the 20 bytes
    // of variable 108, which makes 44 bytes.
    std::vector<uint8_t> image = {1, 1, 2, 0, 0, 0};
    image.resize(image.size() + 18, 0);
    COutStream bet;
    bet.PutU16(0);
    bet.PutI16(108);
    bet.PutF64(760);  // the dialog's pressure, never edited
    bet.PutF64(0);
    image.insert(image.end(), bet.Bytes().begin(), bet.Bytes().end());
    EXPECT_EQ(ListFileBytes(), image);
}

TEST_F(SpcManagerTest, TheDialogOpensOnTheListAndRebuildsItInItsOwnOrder) {
    auto list = List({108, 134, 143});
    CGLSPCOptionsEditor editor(nullptr, *list);
    for (int k = 0; k < CGLSPCOptionsEditor::kTypeCount; ++k) {
        const int16_t code = CGLSPCOptionsEditor::CodeOfEntry(k);
        EXPECT_EQ(editor.Edited()[k], code == 108 || code == 134 || code == 143 ? 1 : 0) << code;
    }
    // A box has the id 1800 plus its entry number, and the entry is not always the code less 100:
    // entries 34 and 35 stand for 135 and 134, so 134 is box 1835.
    EXPECT_EQ(CGLSPCOptionsEditor::CodeOfEntry(34), 135);
    EXPECT_EQ(CGLSPCOptionsEditor::CodeOfEntry(35), 134);
    EXPECT_EQ(CGLSPCOptionsEditor::CodeOfEntry(56), 156);
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_TRUE(Box(editor, 1808)->isChecked());
        EXPECT_TRUE(Box(editor, 1835)->isChecked()) << "134 is the second free-space box";
        EXPECT_FALSE(Box(editor, 1834)->isChecked());
        EXPECT_TRUE(Box(editor, 1843)->isHidden()) << "the default sample does not use it";
        // Ticks 135 and 100 beside the 108 and 134 that are already set. The list is rebuilt in
        // entry order 0, 8, 34, 35, which puts 135 before 134.
        Box(editor, 1834)->click();
        Box(editor, 1800)->click();
        editor.OnOK();
    });
    ASSERT_TRUE(editor.RunModal());
    EXPECT_EQ(Codes(*list), (std::vector<int16_t>{0, 100, 108, 135, 134}))
        << "a switched-off user parameter leaves the list";
}

TEST_F(SpcManagerTest, NothingTickedLeavesTheNoVariableEntryAlone) {
    auto list = List({108});
    CGLSPCOptionsEditor editor(nullptr, *list);
    QTimer::singleShot(0, qApp, [&] {
        Box(editor, 1808)->click();
        editor.OnOK();
    });
    ASSERT_TRUE(editor.RunModal());
    // The list must not become empty, since its first place belongs to the no-variable entry.
    EXPECT_EQ(Codes(*list), (std::vector<int16_t>{0}));
}

TEST_F(SpcManagerTest, UserParametersShowTheirPromptsAndPoreBoxesTheirWord) {
    // The dialog takes its user parameters from the default sample. Parameters 0 to 2 belong to
    // the codes 143 to 145 and so to the boxes 1843 to 1845.
    CGasAdsSmpInfo& info = Info(*DefaultSample());
    info.UserParameters.At(0).Unused = 0;
    info.UserParameters.At(0).Prompt = S("Lot number");
    info.UserParameters.At(2).Unused = 1;
    auto list = List({145});
    CGLSPCOptionsEditor editor(nullptr, *list);
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_FALSE(Box(editor, 1843)->isHidden());
        EXPECT_EQ(Box(editor, 1843)->text(), "Lot number");
        EXPECT_TRUE(Box(editor, 1845)->isHidden());
        EXPECT_FALSE(Box(editor, 1845)->isChecked());
        // The expected word comes from the current pore dimension unit, so the test does not
        // depend on whether that is a diameter, a radius or a width.
        CStr word = CBaseUnits::Instance().GetUnitsText(
            CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), true);
        word.MakeLower();
        EXPECT_EQ(Box(editor, 1825)->text(), "BJH adsorption average pore " + word.ToQString());
        EXPECT_TRUE(editor.GetWnd()->windowTitle().endsWith("Variables"));
        editor.OnOK();
    });
    ASSERT_TRUE(editor.RunModal());
    EXPECT_EQ(Codes(*list), (std::vector<int16_t>{0})) << "the switched-off parameter is dropped";
}

TEST_F(SpcManagerTest, HiddenDualModelTypesAreKeptThroughTheAdvancedPage) {
    for (bool noDualModel : {false, true}) {
        SCOPED_TRACE(noDualModel);
        // A key source that answers true for 14 hides the dual-model boxes 1855 and 1856;
        // otherwise they are shown.
        SetSPCOptionKeySource([noDualModel](int n) { return noDualModel && n == 14; });
        auto list = List({155, 131});
        CGLSPCOptionsEditor editor(nullptr, *list);
        editor.onAdvancedOpened = [&](CGLSPCAdvancedEditor& advanced) {
            // The advanced page is modal as well, so its clicks need a timer of their own, queued
            // when the page opens.
            QTimer::singleShot(0, qApp, [&advanced, noDualModel] {
                EXPECT_EQ(Box(advanced, 1855)->isHidden(), noDualModel);
                EXPECT_EQ(Box(advanced, 1856)->isHidden(), noDualModel);
                // The tick has to survive while its box is hidden, because the list is rebuilt
                // from the ticks. That is how 155 stays in both rounds.
                EXPECT_TRUE(Box(advanced, 1855)->isChecked());
                EXPECT_TRUE(Box(advanced, 1831)->isChecked());
                Box(advanced, 1831)->click();
                Box(advanced, 1827)->click();
                advanced.OnOK();
            });
        };
        QTimer::singleShot(0, qApp, [&] {
            Box(editor, kCtlAdvancedButton)->click();
            editor.OnOK();
        });
        ASSERT_TRUE(editor.RunModal());
        // 131 was unticked and 127 ticked on the advanced page, and both changes reach the list
        // once the main dialog is confirmed.
        EXPECT_EQ(Codes(*list), (std::vector<int16_t>{0, 127, 155}));
    }
}

TEST_F(SpcManagerTest, CancelLeavesTheListAsItWas) {
    auto list = List({108});
    CGLSPCOptionsEditor editor(nullptr, *list);
    QTimer::singleShot(0, qApp, [&] {
        // One entry is unticked and another ticked, so neither a removal nor an addition may reach
        // the list before it is confirmed.
        Box(editor, 1808)->click();
        Box(editor, 1809)->click();
        editor.OnCancel();
    });
    EXPECT_FALSE(editor.RunModal());
    EXPECT_EQ(Codes(*list), (std::vector<int16_t>{0, 108}));
}

namespace {

class CComboDialog : public CMessageFormDlg {
public:
    CComboDialog(CBaseSPCVarList& list, uint32_t* selection)
        : CMessageFormDlg(nullptr, 9990), m_list(list), m_selection(selection) {}
    CSPCVarComboBox* combo = nullptr;

protected:
    // The combo box is added before the base class initialises the dialog, so that it is present
    // with the other fields when they are set up.
    bool OnInitDialog() override {
        combo = m_list.CreateComboBox(100, m_selection);
        AddField(combo);
        return CMessageFormDlg::OnInitDialog();
    }

private:
    CBaseSPCVarList& m_list;
    // Must stay valid while the dialog runs: it gives the index selected at first and receives the
    // chosen one on OK.
    uint32_t* m_selection;
};

}  // namespace

TEST_F(SpcManagerTest, ComboBoxListsTheEntriesAndCommitsTheChosenIndex) {
    SDlgItem combo;
    // The id 100 must match the one passed to CreateComboBox, and the template's 9990 the one in
    // the dialog's constructor.
    combo.id = 100;
    combo.kind = ECtlKind::Combo;
    SDlgItem ok;
    ok.id = 1;
    ok.kind = ECtlKind::DefButton;
    ok.row = 1;
    RegisterDialogTemplate({9990, 0, "combo", {combo, ok}});

    auto fresh = std::make_unique<CGasLibSPCVarList>(&Manager(), Data("fresh.dat"));
    ASSERT_EQ(fresh->GetCount(), 1);
    EXPECT_EQ(fresh->FindByType(0), 0);
    uint32_t none = 0;
    std::unique_ptr<CSPCVarComboBox> box(fresh->CreateComboBox(100, &none));
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_EQ(box->GetItemText(0), "(None)");

    auto list = List({108, 134});
    uint32_t selection = 1;
    CComboDialog dlg(*list, &selection);
    QTimer::singleShot(0, qApp, [&] {
        ASSERT_EQ(dlg.combo->GetCount(), 3);
        EXPECT_EQ(dlg.combo->GetCurSel(), 1) << "the bound index is selected";
        EXPECT_EQ(dlg.combo->GetItemText(1).toStdString(),
                  CGasLibSPCVariable(108, 760, 0).GetNameText().ToUtf8());
        // Index 2 is 134, because the no-variable entry takes index 0 and 108 index 1.
        dlg.combo->UserSelect(2);
        dlg.OnOK();
    });
    ASSERT_TRUE(dlg.RunModal());
    EXPECT_EQ(selection, 2u);
}

TEST_F(SpcManagerTest, WithoutItsListFileTheManagerSaysSoAndItsCommandsDoNothing) {
    // Has to exist before the manager starts, as the error is reported during the start.
    rtest::CRecordingSink sink;
    bool created = false;
    SetSPCReportCreator([&](int, const CFileSpec&, QWidget*, std::unique_ptr<CBaseSPCVarList>,
                            CMakeSPCData*) { created = true; });
    CGasLibSPCManager* manager = StartSPCManager(S(dir.File("no/such/folder")), Host());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetList(), nullptr);
    EXPECT_TRUE(manager->GetListSpec().IsEmpty());
    EXPECT_EQ(sink.fileErrors.size(), 1u) << "the user is told once";
    // The commands return 1 and so count as handled, though without a list they open nothing.
    for (int command : {kCmdSPCOptions, kCmdSPCRegressionChart, kCmdSPCControlChart})
        EXPECT_EQ(menu.FireEvent(nullptr, kEvMenuCommand, command), 1);
    EXPECT_FALSE(created);
    EXPECT_FALSE(std::filesystem::exists(dir.File("no/such/folder")));
}
