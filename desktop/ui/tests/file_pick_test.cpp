// File-pick combos over a scripted file source: listing, filters, refills and the browse entry.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>
#include <map>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/form_dialog.h"
#include "platform/desktop/dialog_template.h"
#include "test_support.h"

namespace {
// Drives file-pick combos inside a modeless dialog and checks their items, selection, bound name
// and resulting path. The fixture registers a template with one combo control and scripts a fake
// source; a test builds the dialog, adds a field bound to a local name and only then calls
// CreateModeless, after which the combo can be read. Scripted attributes and files must be in
// place before the step that reads them. The last test swaps the fake for a file manager over a
// temporary folder with real files.
enum { kPickTmpl = 9400, kPick = 501 };

// Ignores the folder, pattern and caption arguments and returns whatever the test scripted, so any
// file missing from a combo was dropped by the field itself, not by the source. The counters show
// how often the field came back to the source.
class CFakeSource : public IFilePickSource {
public:
    std::vector<SListedFile> files;
    std::map<QString, QString> attr4;  // path -> attribute 4 (the name)
    std::map<QString, QString> attr9;  // path -> attribute 9
    qint64 folderTime = 1;
    int listings = 0;
    QString browseAnswer;
    int browses = 0;
    std::vector<SListedFile> ListFiles(const QString&, const QString&) override {
        ++listings;
        return files;
    }
    // Id 4 reads attr4 and any other id falls through to attr9. A path with no entry gives a null
    // string, and find() keeps the lookup from inserting one.
    QString CachedAttribute(const QString& path, int id) override {
        auto& m = id == 4 ? attr4 : attr9;
        auto it = m.find(path);
        return it == m.end() ? QString() : it->second;
    }
    qint64 FolderWriteTime(const QString&) override { return folderTime; }
    QString BrowseForFile(const QString&, const QString&, bool) override {
        ++browses;
        return browseAnswer;
    }
};

// Closes the dialog through OnCancel rather than deleting it, then pumps so that pending events
// run before the next dialog is built.
struct CPickDlg {
    CMMFormDialog* dlg = new CMMFormDialog(nullptr, kPickTmpl);
    ~CPickDlg() {
        dlg->OnCancel();
        Pump();
    }
    // Null if the control is not a QComboBox; the tests call it after CreateModeless.
    QComboBox* Combo() { return qobject_cast<QComboBox*>(FindControl(dlg->GetWnd(), kPick)); }
};

class FilePickTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        RegisterDialogTemplate({kPickTmpl, 0, "", {{kPick, ECtlKind::Combo, 0, "", 0, 0}}});
        // With "*.MTH" and family "Fam", b.MTH falls out by family and c.TXT by extension, leaving
        // a.MTH and d.MTH for further filters to tell apart.
        src.files = {{"/m/a.MTH", "Alpha", "Fam"},
                     {"/m/b.MTH", "Beta", "Other"},
                     {"/m/c.TXT", "Gamma", "Fam"},
                     {"/m/d.MTH", "Delta", "Fam"}};
    }
    QStringList Items(QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    // A fixture member, so it outlives the dialog and field that a test body creates and that hold
    // its address.
    CFakeSource src;
    CScopedSink sink;
};
}  // namespace

TEST_F(FilePickTest, ListsByFamilyExtensionAndAttributesWithBrowseLast) {
    CPickDlg d;
    QString name;
    auto* f = new CFileSelectComboField(kPick, {"/m"}, &name, "*.MTH", true, "Fam", &src);
    src.attr9["/m/d.MTH"] = "x";  // refused by the filter
    f->AddAttributeFilter(9, "y", true);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    const QStringList items = Items(d.Combo());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], "Alpha");  // a file without the attribute passes
    // This field passes true before the family and expects a bullet in front of the browse
    // caption; the browse test passes false and expects the bare caption.
    EXPECT_EQ(items[1], QString(QChar(0x2022)) + " " + f->BrowseCaption());
    EXPECT_EQ(d.Combo()->currentIndex(), 0);  // no bound name: the first listed file
    QString path;
    EXPECT_TRUE(f->GetSelectedFile(path));
    EXPECT_EQ(path, "/m/a.MTH");
    // The name started out null and was filled from the first listed file without any UserSelect
    // call.
    EXPECT_EQ(name, "Alpha");
}

TEST_F(FilePickTest, RefillsOnlyWhenTheFolderChanged) {
    CPickDlg d;
    QString name = "Alpha";
    auto* f = new CFileSelectComboField(kPick, {"/m"}, &name, "*.MTH", false, "", &src);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    // Taken as a baseline because the number of listings made during creation is not what is
    // tested.
    const int after = src.listings;
    f->UpdateList();
    EXPECT_EQ(src.listings, after);
    src.folderTime = 2;  // the folder was touched
    f->UpdateList();
    EXPECT_EQ(src.listings, after + 1);
}

TEST_F(FilePickTest, BoundNameOutsideTheFoldersStaysFirstAndSelected) {
    CPickDlg d;
    QString name = "Elsewhere";
    auto* f = new CFileSelectComboField(kPick, {"/m"}, &name, "*.MTH", true, "", &src);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    EXPECT_EQ(d.Combo()->itemText(0), "Elsewhere");
    EXPECT_EQ(d.Combo()->currentIndex(), 0);
    // A sentinel: TrySelectedFile returns true for this entry yet must leave the argument
    // untouched.
    QString path = "unchanged";
    EXPECT_TRUE(f->TrySelectedFile(path));
    EXPECT_EQ(path, "unchanged");  // no path of its own
}

TEST_F(FilePickTest, BrowseCancelKeepsSelectionAndChoiceAddsTheFile) {
    CPickDlg d;
    QString name;
    auto* f = new CFileSelectComboField(kPick, {"/m"}, &name, "*.MTH", false, "", &src);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    const int browseIndex = d.Combo()->count() - 1;
    d.Combo()->setCurrentIndex(1);
    f->UserSelect(1);
    ASSERT_EQ(d.Combo()->currentText(), "Beta");
    // An empty answer stands for a cancelled browse: one browse is counted and Beta stays current.
    src.browseAnswer.clear();
    f->UserSelect(browseIndex);
    EXPECT_EQ(src.browses, 1);
    EXPECT_EQ(d.Combo()->currentText(), "Beta");
    src.browseAnswer = "/other/z.MTH";
    // The chosen file is not in src.files, so its shown name can come only from attribute 4.
    src.attr4["/other/z.MTH"] = "Zeta";
    // The browse entry is looked up again as the last item instead of reusing the earlier index,
    // which holds only while the item count is unchanged.
    f->UserSelect(d.Combo()->count() - 1);
    EXPECT_EQ(d.Combo()->currentText(), "Zeta");
    EXPECT_EQ(name, "Zeta");
    EXPECT_EQ(d.Combo()->itemText(d.Combo()->count() - 1), f->BrowseCaption());
    QString path;
    EXPECT_TRUE(f->GetSelectedFile(path));
    EXPECT_EQ(path, "/other/z.MTH");
}

TEST_F(FilePickTest, MethodComboStartsWithTheDefaultMethod) {
    CPickDlg d;
    QString name = "Beta";
    // The method combo shows file base names, so b.MTH does not match the bound "Beta", which
    // therefore keeps an entry of its own ahead of the default method.
    auto* f = new CMethodCombo(kPick, &name, {"/m"}, "/prog/default.MTH", "", &src);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    EXPECT_EQ(d.Combo()->itemText(0), "Beta");  // the bound name first
    EXPECT_EQ(d.Combo()->itemText(1), UiText(1833));
    EXPECT_EQ(f->Paths()[1], "/prog/default.MTH");
}

// A bound name that a listed file already shows is not listed a second time: that file's entry
// is selected (a new sample on the default method, a sample on a listed method).
TEST_F(FilePickTest, ABoundNameThatAFileShowsIsListedOnce) {
    struct SCase {
        const char* name;
        bool method;
        QString bound;
        QString path;
    };
    const SCase cases[] = {{"the default method", true, UiText(1833), "/prog/default.MTH"},
                           {"a listed method", true, "a", "/m/a.MTH"},
                           {"a listed file", false, "Alpha", "/m/a.MTH"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPickDlg d;
        QString name = c.bound;
        CFileSelectComboField* f =
            c.method ? new CMethodCombo(kPick, &name, {"/m"}, "/prog/default.MTH", "", &src)
                     : new CFileSelectComboField(kPick, {"/m"}, &name, "*.MTH", true, "", &src);
        d.dlg->AddField(f);
        ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
        const QStringList items = Items(d.Combo());
        // Exactly one: 0 would mean the bound name was lost, 2 that it was added beside the file's
        // own entry.
        EXPECT_EQ(items.count(c.bound), 1) << items.join(" | ").toStdString();
        EXPECT_EQ(d.Combo()->currentText(), c.bound);
        QString path;
        EXPECT_TRUE(f->TrySelectedFile(path));
        EXPECT_EQ(path, c.path);
    }
}

// A real folder listed by the file manager: the items are the files' cached descriptions, the
// family filter reads the cached family, other extensions stay out, and attributes come from the
// cache.
TEST_F(FilePickTest, FileManagerSourceListsARealFolder) {
    QTemporaryDir dir;
    // Writes one file with its own hub, both gone when the lambda returns, so nothing here still
    // holds the file when the manager lists the folder. A failed ASSERT leaves only the lambda,
    // not the test.
    auto make = [&](const QString& name, const char* family, const char* description) {
        Hub writer;
        CSubsetFile f(&writer, CFileSpec(CStr::FromQString(dir.filePath(name))), SHubKey{},
                      kOpenOrCreate);
        ASSERT_TRUE(f.IsOpen());
        f.SetAttribute(kAttrFamily, CStr::FromUtf8(family));
        f.SetAttribute(kAttrDescription, CStr::FromUtf8(description));
        ASSERT_TRUE(f.CreateFile());
        f.Commit();
    };
    make("a.MTH", "Fam", "Method A");
    make("b.MTH", "Other", "Method B");
    make("c.TXT", "Fam", "Not a method");
    make("d.MTH", "Fam", "Method D");
    CFileManager manager(CStr::FromUtf8("Fam"));
    // The program's families: the manager lists only their files.
    manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, CStr::FromUtf8("Fam"), 1),
                              SFileAttrFilter(kAttrFamily, CStr::FromUtf8("Other"), 1)});
    // Manager and source are declared before the dialog, so they are destroyed after it.
    CFileManagerPickSource source(manager);

    CPickDlg d;
    QString name;
    auto* f = new CFileSelectComboField(kPick, {dir.path()}, &name, "*.MTH", false, "Fam", &source);
    d.dlg->AddField(f);
    ASSERT_TRUE(d.dlg->CreateModeless(nullptr));
    const QStringList items = Items(d.Combo());
    // Method A, Method D and the browse entry.
    ASSERT_EQ(items.size(), 3) << items.join('|').toStdString();
    EXPECT_EQ(items[0], "Method A");
    EXPECT_EQ(items[1], "Method D");
    EXPECT_EQ(d.Combo()->currentIndex(), 0);
    QString path;
    EXPECT_TRUE(f->GetSelectedFile(path));
    // QFileInfo compares the files referred to, so a different spelling of the same path still
    // matches.
    EXPECT_EQ(QFileInfo(path), QFileInfo(dir.filePath("a.MTH")));
    EXPECT_EQ(name, "Method A");
    // The manager does know b.MTH and its family, so its absence from the items is the work of the
    // combo's "Fam" filter.
    EXPECT_EQ(source.CachedAttribute(dir.filePath("b.MTH"), kAttrFamily), "Other");
}
