// The report-options editors as real windows driven through their controls: ticking report
// types, the header and logo enable rules, choosing an options file (and one that does not
// open), the summary page's option-flag rules, select/clear all, and a cancelled pass/fail
// dialog that leaves the summary as it was; a screenshot of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/ui/ui_env.h"

// Font configuration keeps a cache for the life of the process; it is not ours to free.
using rtest::CRecordingSink;
using rtest::CScratchDir;
using rtest::S;

namespace {

void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename W>
W* Control(CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

class CEditorReportType : public CReportType {
public:
    CEditorReportType(uint16_t code, const char16_t* name, int templateId,
                      unsigned requiredOption = 0)
        : CReportType(requiredOption), m_code(code), m_name(name), m_template(templateId) {}
    CStr GetClassName() const override { return CStr(u"CTestReportType"); }
    CStr GetTitle() const override { return m_name; }
    bool HasOptionsEditor() const override { return m_template != 0; }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return m_template; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return m_name; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CEditorReportType>(m_code, m_name.Text().c_str(), m_template);
    }
    bool DoPlotReport(GADList&, int) override { return true; }

private:
    uint16_t m_code;
    CStr m_name;
    int m_template;
};

// Summary (with a page), an unavailable report between, isotherm (no page), BET.
void Offer(CReportOptionsBase& o) {
    o.AddReportType(std::make_unique<CEditorReportType>(100, u"Summary", kSummaryEditorTemplate),
                    false);
    o.AddReportType(std::make_unique<CEditorReportType>(120, u"Hidden", 0, 25), false);
    o.AddReportType(std::make_unique<CEditorReportType>(102, u"Isotherm", 0), false);
    o.AddReportType(std::make_unique<CEditorReportType>(103, u"BET", 0), false);
}

class ReportOptionsEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ReportTestApp();
        RegisterReportOptionsTemplates();
        SetMessageSink(messages);
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
        CReportOptionFlags::Set(25, false);
    }
    void TearDown() override {
        SetMessageSink(nullptr);
        UiSettings().logDlgSizeError = 0;
        for (unsigned f : {1u, 14u, 25u}) CReportOptionFlags::Set(f, true);
    }

    // Saves a picture of the editor into the build's screenshots folder; no caption may be too
    // small for its control.
    void Screenshot(CMMBaseView& view, const QString& name) {
        QFile::remove(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
        QWidget* wnd = view.GetWnd()->window();
        wnd->show();
        Pump();
        view.CheckAllFieldTexts();
        for (QWidget* w : view.GetWnd()->findChildren<QWidget*>()) view.CheckFieldTextFits(w);
        QFile fit(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
        if (fit.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << name.toStdString() << ": captions that do not fit:\n"
                          << fit.readAll().toStdString();
            fit.remove();
        }
        const QImage shot = wnd->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + "/" + name + ".png"));
    }

    std::shared_ptr<CScriptedMessageSink> messages = std::make_shared<CScriptedMessageSink>();
    QTemporaryDir fitFolder;
};

}  // namespace

TEST_F(ReportOptionsEditor, TickingEntriesSelectsTheReportTypesTheyStandFor) {
    CReportOptionsBase options;
    Offer(options);
    options.SelectReport(103);
    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    QListWidget* list = Control<QListWidget>(ed, kCtlReportList);
    ASSERT_NE(list, nullptr);
    // The unavailable report type is not listed; the entries after it still reach their own.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Isotherm");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ed.IsModified()) << "filling the list is no edit";
    EXPECT_EQ(options.GetSelectedCount(), 1);

    list->setCurrentRow(1);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(options.IsSelected(102));
    EXPECT_FALSE(options.IsSelected(120));
    EXPECT_TRUE(ed.IsModified());
    list->setCurrentRow(2);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(options.IsSelected(103));
    EXPECT_EQ(options.GetSelectedCount(), 1);

    // The edit button follows whether the highlighted report type has a page.
    auto* edit = Control<QAbstractButton>(ed, kCtlEditReport);
    list->setCurrentRow(0);
    Pump();
    EXPECT_TRUE(edit->isEnabled());
    list->setCurrentRow(1);
    Pump();
    EXPECT_FALSE(edit->isEnabled());
    Screenshot(ed, "report_options_editor");
}

TEST_F(ReportOptionsEditor, LogoControlsFollowTheShowLogoBox) {
    CReportOptionsBase options;
    Offer(options);
    options.m_showLogo = 0;
    options.m_showHeaderTitle = 0;
    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    const unsigned logo[] = {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth,
                             kCtlLogoExtra};
    for (unsigned id : logo) {
        ASSERT_NE(Control<QWidget>(ed, id), nullptr) << id;
        EXPECT_FALSE(Control<QWidget>(ed, id)->isEnabled()) << id;
    }
    EXPECT_FALSE(Control<QWidget>(ed, kCtlTitle)->isEnabled());
    Control<QAbstractButton>(ed, kCtlShowLogo)->click();
    EXPECT_EQ(options.m_showLogo, 1);
    for (unsigned id : logo) EXPECT_TRUE(Control<QWidget>(ed, id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QWidget>(ed, kCtlTitle)->isEnabled()) << "the title box was not ticked";

    ed.chooseLogoFile = [] { return QString("/pictures/lab.emf"); };
    Control<QAbstractButton>(ed, kCtlBrowseLogo)->click();
    EXPECT_EQ(options.GetLogoFile(), CStr(u"/pictures/lab.emf"));
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlLogoFile)->text(), "/pictures/lab.emf");

    bool asked = false;
    ed.SetModified(false);
    ed.selectOverlays = [&](OverlayList& l) {
        asked = true;
        l.m_paths[0] = CStr(u"/data/o.smp");
        return true;
    };
    Control<QAbstractButton>(ed, kCtlOverlays)->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_EQ(options.GetOverlayFile(0), CStr(u"/data/o.smp"));
}

TEST_F(ReportOptionsEditor, AnOptionsFileLoadsItsSelectionAndOneThatDoesNotOpenChangesNothing) {
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    const CFileSpec saved(S(dir.File("mesopores.rpo")));
    {
        CReportOptionsBase o;
        Offer(o);
        o.SelectReport(102);
        o.SetHeaderTitle(CStr(u"From the file"));
        Hub plain;
        CSubsetFile f(&plain, saved, SHubKey{}, kOpenOrCreate);
        ASSERT_NE(f.WriteSubset(&o), 0);
    }

    // The edited options are part of an open document so that they can open other files.
    CSubsetFile* file = manager.OpenFile(nullptr, CFileSpec(S(dir.File("edited.rpo"))),
                                         kAccessExclusive, false, kOpenOrCreate);
    ASSERT_NE(file, nullptr);
    struct CDoc : CCoordSubset {
        CDoc(Hub* hub, const CFileSpec& s) : CCoordSubset(hub, s, kAccessExclusive, false) {
            Initialize();
        }
        uint16_t GetSubsetId() const override { return 300; }
        void SetDefaults() override {}
        uint32_t GetDataSize() const override { return 1; }
        uint16_t ReadData(CInStream&) override { return 1; }
        uint16_t WriteData(COutStream&) const override { return 1; }
    };
    manager.CloseFile(nullptr, file);
    CDoc doc(&manager, CFileSpec(S(dir.File("edited.rpo"))));
    struct COpts : CReportOptionsBase {
        explicit COpts(CCoordSubset* parent) : CReportOptionsBase(parent) {
            Offer(*this);
            Initialize();
        }
    } options(&doc);
    ASSERT_TRUE(options.IsOpen());
    options.SelectReport(103);

    CROBaseEditor ed(kReportOptionsTemplate, nullptr, options);
    EXPECT_FALSE(ed.OnOptionsFileChosen(QString::fromStdString(dir.File("missing.rpo"))));
    EXPECT_FALSE(messages->m_asked.empty() && sink.fileErrors.empty())
        << "the file error was shown";
    EXPECT_TRUE(options.IsSelected(103));
    EXPECT_FALSE(ed.IsModified());

    ASSERT_TRUE(ed.OnOptionsFileChosen(QString::fromStdString(dir.File("mesopores.rpo"))));
    EXPECT_TRUE(options.IsSelected(102));
    EXPECT_FALSE(options.IsSelected(103));
    EXPECT_EQ(options.GetHeaderTitle(), CStr(u"From the file"));
    EXPECT_TRUE(ed.IsModified());
    QListWidget* list = Control<QListWidget>(ed, kCtlReportList);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlTitle)->text(), "From the file");
}

TEST_F(ReportOptionsEditor, SummaryPageFollowsTheOptionFlags) {
    struct SCase {
        bool flag1, flag14;
    };
    for (SCase c : {SCase{true, false}, SCase{false, true}}) {
        SCOPED_TRACE(testing::Message() << "flag 1 " << c.flag1 << ", flag 14 " << c.flag14);
        CReportOptionFlags::Set(1, c.flag1);
        CReportOptionFlags::Set(14, c.flag14);
        CSummaryOptions summary;
        CSummaryEditor ed(nullptr, summary);
        ed.GetWnd()->window()->show();
        Pump();
        EXPECT_EQ(Control<QWidget>(ed, kCtlSummaryUserDefined)->isVisible(), !c.flag14);
        for (unsigned id : {11524u, 11521u, 11523u, 11542u, 11546u})
            EXPECT_EQ(Control<QWidget>(ed, id)->isEnabled(), c.flag1) << id;
        EXPECT_TRUE(Control<QWidget>(ed, 11510)->isEnabled());
        if (c.flag1) Screenshot(ed, "summary_options_editor");
    }
}

TEST_F(ReportOptionsEditor, SummaryChecksStoreTheirSwitchesAndPressuresFollowTheirBoxes) {
    CSummaryOptions summary;
    summary.SelectAll(false);
    CSummaryEditor ed(nullptr, summary);
    EXPECT_FALSE(Control<QWidget>(ed, kCtlSummaryPressureA)->isEnabled());
    Control<QAbstractButton>(ed, 11508)->click();
    EXPECT_EQ(summary.Switch(9), 1);
    EXPECT_TRUE(Control<QWidget>(ed, kCtlSummaryPressureA)->isEnabled());
    EXPECT_FALSE(Control<QWidget>(ed, kCtlSummaryPressureB)->isEnabled());
    Control<QAbstractButton>(ed, 11531)->click();
    EXPECT_EQ(summary.Switch(37), 1);
    Control<QAbstractButton>(ed, 11649)->click();
    EXPECT_EQ(summary.Switch(21), 1);
    EXPECT_EQ(summary.Switch(20), 0);

    Control<QAbstractButton>(ed, kCtlSummarySelectAll)->click();
    for (int n = 1; n <= CSummaryOptions::kSwitches; ++n) EXPECT_EQ(summary.Switch(n), 1) << n;
    EXPECT_TRUE(Control<QAbstractButton>(ed, 11516)->isChecked());
    Control<QAbstractButton>(ed, kCtlSummaryClearAll)->click();
    for (int n = 1; n <= CSummaryOptions::kSwitches; ++n) EXPECT_EQ(summary.Switch(n), 0) << n;
    EXPECT_FALSE(Control<QAbstractButton>(ed, 11516)->isChecked());
}

TEST_F(ReportOptionsEditor, CancelledPassFailDialogLeavesTheSummaryAsItWas) {
    CSummaryOptions summary;
    summary.m_passFail[2].enabled = 1;
    summary.m_passFail[2].caption = CStr(u"Area above 300");
    CSummaryEditor ed(nullptr, summary);
    COutStream before;
    summary.Write(before);
    const size_t snapshots = summary.GetSnapshotCount();
    EXPECT_EQ(Control<QAbstractButton>(ed, kCtlSummaryPassFailCheck + 2)->text(), "Area above 300");
    EXPECT_FALSE(Control<QWidget>(ed, kCtlSummaryPassFailButton + 1)->isEnabled());

    int asked = -1;
    ed.editPassFail = [&](CSummaryOptions& s, int k) {
        asked = k;
        s.m_passFail[static_cast<size_t>(k)].caption = CStr(u"changed");
        s.m_passFail[static_cast<size_t>(k)].high = 5;
        s.Switch(3) = 0;
        return false;
    };
    Control<QAbstractButton>(ed, kCtlSummaryPassFailButton + 2)->click();
    EXPECT_EQ(asked, 2);
    COutStream after;
    summary.Write(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    EXPECT_EQ(summary.GetSnapshotCount(), snapshots) << "the dialog's snapshot was dropped";
    EXPECT_EQ(Control<QAbstractButton>(ed, kCtlSummaryPassFailCheck + 2)->text(), "Area above 300");

    ed.editPassFail = [](CSummaryOptions& s, int k) {
        s.m_passFail[static_cast<size_t>(k)].caption = CStr(u"Area above 250");
        return true;
    };
    Control<QAbstractButton>(ed, kCtlSummaryPassFailButton + 2)->click();
    EXPECT_EQ(Control<QAbstractButton>(ed, kCtlSummaryPassFailCheck + 2)->text(), "Area above 250");
    EXPECT_TRUE(ed.IsModified());
}

TEST(SummaryOptions, StoredOrderRoundTripsAndDamageReadsAsError) {
    CSummaryOptions a;
    a.SelectAll(false);
    a.Switch(1) = 1;
    a.Switch(38) = 1;
    a.m_real = 2.5;
    a.m_pressureA.SetValue(0.2);
    a.m_passFail[3] = {1, CStr(u"Volume"), 0.1, 0.2};
    COutStream out;
    a.Write(out);
    EXPECT_EQ(out.Bytes().size(), a.GetDataSize());
    // Switches 1 and 2, then the real.
    EXPECT_EQ(out.Bytes()[1], 1);
    EXPECT_EQ(out.Bytes()[3], 0);
    CSummaryOptions b;
    CInStream in(out.Bytes());
    ASSERT_NE(b.Read(in), 0);
    COutStream again;
    b.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    for (size_t cut = 1; cut < out.Bytes().size(); cut += 7) {
        std::vector<uint8_t> part(out.Bytes().begin(),
                                  out.Bytes().begin() + static_cast<std::ptrdiff_t>(cut));
        CSummaryOptions c;
        CInStream pin(part);
        EXPECT_EQ(c.Read(pin), 0) << cut;
    }
}
