/*
 * Shows the dialog that collects a problem description and a list of files, and packs them into a
 * zip archive together with the instrument's settings, information file, log and calibration. The
 * widgets hold what the user types until TakeFields copies it into m_Record and m_Sixth, which
 * must happen before anything is written. The file list is always redrawn from m_Files, with one
 * blank row after the last file. Building an archive leaves the dialog open; OK keeps the texts
 * and closes it.
 */
#include "desktop/scripts/prob_diag_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/scripts/zip_writer.h"

namespace {

QString ProbCtlName(int id) {
    return QString("ctl%1").arg(id);
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Line breaks typed in the dialog become single line feeds.
CStr SingleLineFeeds(const CStr& text) {
    CStr out(text);
    out.ReplaceRepeated(CStr(u"\r\n"), CStr(u"\n"));
    return out;
}

}  // namespace

CProblemDiagnosticDlg::CProblemDiagnosticDlg(CProblemDiagnosticData& record,
                                             CInstrumentSystemBase& system, QWidget* parent)
    : QDialog(parent), m_Record(record), m_System(system) {
    setObjectName(QString("dlg%1").arg(kTemplate));
    auto* grid = new QGridLayout(this);
    // Each field is labelled as its line of the user-information file is.
    int row = 0;
    // The row counter is captured by reference, so each call moves the layout one row down and the
    // code after it carries on from there.
    const auto labelled = [this, grid, &row](unsigned textOffset, QWidget* field) {
        QString text = CStr::CStrFromResource(kMsgLabel + textOffset).ToQString().trimmed();
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(field, row, 1, 1, 4);
        ++row;
    };
    const int lineIds[4] = {kText1, kText3, kText4, kText5};
    // The two arrays go in step: line edit 1 has the name kText3 and shows texts[2]. Index 1 is
    // left out because that text has several lines and gets the plain-text edit below.
    const int lineTexts[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        m_pLines[i] =
            new QLineEdit(m_Record.texts[static_cast<size_t>(lineTexts[i])].ToQString(), this);
        m_pLines[i]->setObjectName(ProbCtlName(lineIds[i]));
        labelled(static_cast<unsigned>(lineTexts[i]), m_pLines[i]);
    }
    m_pText2 = new QPlainTextEdit(m_Record.texts[1].ToQString(), this);
    m_pText2->setObjectName(ProbCtlName(kText2));
    // Tab moves on to the next field here and does not put a tab into the text.
    m_pText2->setTabChangesFocus(true);
    labelled(1, m_pText2);
    // This field starts empty because its text is not in the record; it is kept in m_Sixth, in the
    // dialog itself.
    m_pSixthEdit = new QPlainTextEdit(this);
    m_pSixthEdit->setObjectName(ProbCtlName(kSixth));
    m_pSixthEdit->setTabChangesFocus(true);
    labelled(5, m_pSixthEdit);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(ProbCtlName(kList));
    auto* files = new QLabel(QStringLiteral("Files to include:"), this);
    files->setBuddy(m_pList);
    grid->addWidget(files, row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_pList, row++, 1, 1, 4);
    auto* add = new QPushButton(QStringLiteral("Add Files..."), this);
    m_pRemove = new QPushButton(QStringLiteral("Remove"), this);
    m_pRemoveAll = new QPushButton(QStringLiteral("Remove All"), this);
    auto* build = new QPushButton(QStringLiteral("Build Archive..."), this);
    add->setObjectName(ProbCtlName(kAdd));
    m_pRemove->setObjectName(ProbCtlName(kRemove));
    m_pRemoveAll->setObjectName(ProbCtlName(kRemoveAll));
    build->setObjectName(ProbCtlName(kBuild));
    // The dialog's own buttons answer Enter: these act only when clicked.
    for (QPushButton* b : {add, m_pRemove, m_pRemoveAll, build}) b->setAutoDefault(false);
    grid->addWidget(add, row, 1);
    grid->addWidget(m_pRemove, row, 2);
    grid->addWidget(m_pRemoveAll, row, 3);
    grid->addWidget(build, row++, 4);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, row, 0, 1, 5);
    // The call is virtual, so the button reaches this class's accept(), which takes the fields
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this]() { OnAddFiles(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this]() { OnRemoveFile(); });
    connect(m_pRemoveAll, &QPushButton::clicked, this, [this]() { OnRemoveAll(); });
    connect(build, &QPushButton::clicked, this, [this]() { OnBuildArchive(); });
    connect(m_pList, &QListWidget::currentRowChanged, this, [this]() { OnSelectionChanged(); });
    FillFileList();
}

// The index table must match the one in the constructor, or texts would change places between
// showing and storing.
void CProblemDiagnosticDlg::TakeFields() {
    const size_t lineTexts[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        m_Record.texts[lineTexts[i]] = CStr::FromQString(m_pLines[i]->text());
    m_Record.texts[1] = CStr::FromQString(m_pText2->toPlainText());
    m_Sixth = CStr::FromQString(m_pSixthEdit->toPlainText());
}

void CProblemDiagnosticDlg::FillFileList() {
    // Clearing and filling would report row changes while the list is half built. They are held
    // back, and the buttons are set once at the end.
    const QSignalBlocker block(m_pList);
    m_pList->clear();
    for (const CFileSpec& f : m_Files) m_pList->addItem(f.GetFullPath().ToQString());
    // The blank row gives the user a place to select for adding at the end of the list.
    m_pList->addItem(QString());
    OnSelectionChanged();
}

void CProblemDiagnosticDlg::SelectRow(int row) {
    m_pList->setCurrentRow(row);
    // Qt sends no signal when the row is already the current one, so the buttons are updated here
    // in any case.
    OnSelectionChanged();
}

void CProblemDiagnosticDlg::OnSelectionChanged() {
    const int row = m_pList->currentRow();
    // With two files, rows 0 and 1 are files and row 2 is the blank one. On that row, or with
    // nothing selected (-1), both remove buttons are off.
    const bool onFile = row >= 0 && static_cast<size_t>(row) < m_Files.size();
    m_pRemove->setEnabled(onFile);
    m_pRemoveAll->setEnabled(onFile);
}

void CProblemDiagnosticDlg::OnAddFiles() {
    const int row = m_pList->currentRow();
    // New files go in front of the selected one, or at the end from the blank row or without a
    // selection. With A and B listed and B selected, choosing C and then D gives A, D, C, B.
    const size_t at = row >= 0 && static_cast<size_t>(row) < m_Files.size()
                          ? static_cast<size_t>(row)
                          : m_Files.size();
    SServiceFileSelection s;
    s.title = kMsgAddFilesTitle;
    s.category = 1;
    s.pattern = CStr(u"*.SMP");
    s.allRegisteredTypes = true;  // any file the program works with may go in
    // Only a file that is there can be packed; the file dialog takes several names at once only
    // when each must exist.
    s.mustExist = true;
    const std::vector<CStr> chosen = SelectServiceFiles(s);
    if (chosen.empty()) return;
    // Every file of one choice goes to the same place, so they end up in reverse order.
    for (const CStr& path : chosen)
        m_Files.insert(m_Files.begin() + static_cast<std::ptrdiff_t>(at), CFileSpec(path));
    FillFileList();
}

void CProblemDiagnosticDlg::OnRemoveFile() {
    const int row = m_pList->currentRow();
    if (m_Files.empty() || row < 0 || static_cast<size_t>(row) >= m_Files.size()) return;
    m_Files.erase(m_Files.begin() + row);
    FillFileList();
    // The same row now holds the file that followed the removed one, or the blank row if it was
    // the last, so Remove can be clicked repeatedly.
    SelectRow(row);
}

void CProblemDiagnosticDlg::OnRemoveAll() {
    if (m_Files.empty()) return;
    m_Files.clear();
    FillFileList();
    SelectRow(0);
}

bool CProblemDiagnosticDlg::WriteUserInformation(const std::string& path) {
    // The cleaned texts are stored back, not just written, which is why OnBuildArchive refreshes
    // the two multi-line fields afterwards.
    m_Record.texts[1] = SingleLineFeeds(m_Record.texts[1]);
    m_Sixth = SingleLineFeeds(m_Sixth);
    std::u16string text(1, u'\xFEFF');
    for (unsigned i = 0; i < 6; ++i) {
        text += CStr::CStrFromResource(kMsgLabel + i).Text();
        text += (i < 5 ? m_Record.texts[i] : m_Sixth).Text();
        text += u'\n';
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (char16_t c : text) {
        // The low byte goes first, so the byte order mark comes out as FF FE and the file is
        // UTF-16 little-endian whatever the machine's own byte order.
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>(c >> 8));
    }
    // Closing flushes what is still buffered, so a write that fails at this late point also makes
    // the result false.
    out.close();
    return out.good();
}

CStr CProblemDiagnosticDlg::DefaultArchiveName() const {
    const std::time_t now = static_cast<std::time_t>(CDateTime::Now());
    std::tm tm{};
    localtime_r(&now, &tm);
    const std::string serial =
        m_System.GetConfig() ? m_System.GetConfig()->GetSerialNumber() : std::string();
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become 2025 and 1. Without a
    // configuration the serial number is an empty text.
    return CStr(LoadFormat(kMsgArchiveName) % CStr::FromUtf8(serial) % (tm.tm_year + 1900) %
                (tm.tm_mon + 1) % tm.tm_mday);
}

void CProblemDiagnosticDlg::BuildArchive(const std::string& path) {
    std::shared_ptr<CInstConfigBase> config = m_System.GetConfig();
    if (!config) return;
    const std::string userInfo = config->GetHardwareDir() + "/UserInformation.TXT";
    CZipWriter zip(path);
    // If the text file cannot be written, the archive is built without it.
    if (WriteUserInformation(userInfo)) zip.Add(FileName(userInfo), userInfo);
    std::error_code ec;
    // The file was needed only for packing. The error code keeps a failed removal from throwing.
    std::filesystem::remove(userInfo, ec);
    for (const CFileSpec& f : m_Files) zip.Add(f.GetFileName().ToUtf8(), f.Native());
    const std::string settings = config->Profile().GetPath().ToUtf8();
    zip.Add(FileName(settings), settings);
    // The information file is written anew just before it is packed, so the archive holds the
    // present state.
    m_System.WriteInfoFile();
    zip.Add(FileName(config->GetInfoFileSpec()), config->GetInfoFileSpec());
    if (std::shared_ptr<CInstLog> log = m_System.GetLog()) {
        const std::string logFile = log->GetLogFilePath();
        zip.Add(FileName(logFile), logFile);
    }
    // The calibration goes in from a copy, so that a file the instrument holds open is not read
    // while it changes.
    const std::string cal = config->GetCalibrationFileSpec();
    // The copy lies beside the calibration under a fresh unique name, so it does not meet an
    // existing file. In the archive it still gets the calibration's own name.
    const std::string copy = (std::filesystem::path(cal).parent_path() /
                              QUuid::createUuid().toString(QUuid::WithBraces).toStdString())
                                 .string();
    // This overload reports failure through ec and does not throw: if the copy fails, the
    // calibration is left out and the archive is still finished.
    if (std::filesystem::copy_file(cal, copy, std::filesystem::copy_options::overwrite_existing,
                                   ec))
        zip.Add(FileName(cal), copy);
    std::filesystem::remove(copy, ec);
    zip.Close();
}

void CProblemDiagnosticDlg::OnBuildArchive() {
    TakeFields();
    // A name to save under, proposed from the unit and the day: an archive of that name already
    // there (an earlier one of the same day) is replaced only when the user says so.
    SServiceFileSelection s;
    s.selectorKind = 16;
    s.title = kMsgArchiveTitle;
    s.category = 17;
    s.pattern = DefaultArchiveName() + u".zip";
    s.several = false;
    s.save = true;
    s.fileType = 34;
    const std::vector<CStr> chosen = SelectServiceFiles(s);
    if (chosen.empty()) return;
    std::shared_ptr<CInstConfigBase> config = m_System.GetConfig();
    if (!config) return;
    std::error_code ec;
    // BuildArchive overwrites this file and then deletes it, so one that is already there would be
    // lost. Answering No ends here, before anything is written.
    if (std::filesystem::exists(config->GetHardwareDir() + "/UserInformation.TXT", ec)) {
        CLogMessage question;
        question.AskYesNoId(kMsgReplaceUserInfo);
        if (question.IsNo()) return;
    }
    BuildArchive(chosen.front().ToUtf8());
    m_pText2->setPlainText(m_Record.texts[1].ToQString());
    m_pSixthEdit->setPlainText(m_Sixth.ToQString());
}

void CProblemDiagnosticDlg::accept() {
    // Cancel goes to reject() and skips this step, but texts taken by an earlier Build Archive
    // stay in m_Record.
    TakeFields();
    QDialog::accept();
}

// The record class gets a function to call and so needs no knowledge of this dialog. The dialog
// runs modally over the active window, and the result is true only when it was closed with OK.
void RegisterProblemDiagnosticDialog() {
    CProblemDiagnosticData::SetDialog(
        [](CProblemDiagnosticData& record, CInstrumentSystemBase& system) {
            CProblemDiagnosticDlg dlg(record, system, QApplication::activeWindow());
            return dlg.exec() == QDialog::Accepted;
        });
}
