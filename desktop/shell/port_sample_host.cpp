#include "desktop/shell/port_sample_host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include "desktop/records/file_subsystem.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/selector_settings.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"

namespace {
// The sample of a port in a container: the rows hold it open, and the container shares it with
// them instead of opening the file a second time.
class CPortSampleDocument : public CRecordDocument {
public:
    explicit CPortSampleDocument(std::shared_ptr<CGasAdsSample> sample)
        : CRecordDocument(sample.get()), m_sample(std::move(sample)) {}

private:
    std::shared_ptr<CGasAdsSample> m_sample;
};

CFileSelectorInfo* SampleLocation() {
    CFileSubsystem* files = GetFileSubsystem();
    return files && files->HasDirectoryInfo(1) ? &files->GetDirectoryInfo(1) : nullptr;
}
}  // namespace

CFramePortSampleHost::CFramePortSampleHost(CMainFrameBase& frame) : m_frame(frame) {}

bool CFramePortSampleHost::ChooseSampleFiles(uint32_t, bool several,
                                             std::vector<CFileSpec>& chosen) {
    SFileSelectorSettings settings(3);
    settings.title = UiText(1613);
    settings.filter = CStr(u"*.SMP");
    settings.filters = {QStringLiteral("%1 (*.SMP)").arg(UiText(1331))};
    settings.multipleSelection = several;
    settings.mustExist = true;
    const QStringList files =
        m_frame.RunKindSelector(settings, QString(), nullptr, SampleLocation());
    for (const QString& file : files) {
        chosen.emplace_back(CStr::FromQString(QFileInfo(file).absoluteFilePath()));
    }
    return !files.isEmpty();
}

bool CFramePortSampleHost::OpenSampleEditor(uint32_t,
                                            const std::shared_ptr<CGasAdsSample>& sample) {
    if (!sample || !sample->IsOpen()) {
        return false;
    }
    if (CContainer* open = m_frame.FindOpenContainer(sample->GetFileSpec().GetFullPath())) {
        if (open->Wnd()) {
            open->Wnd()->BringToTop();
        }
        return true;
    }
    return m_frame.OpenDocumentContainer(std::make_unique<CPortSampleDocument>(sample)) != nullptr;
}

CFileSpec CFramePortSampleHost::OpenNewSampleEditor(uint32_t) {
    const QString folder = NewSampleFolder().ToQString();
    QString path = m_frame.proposeNewSampleFile ? m_frame.proposeNewSampleFile(folder) : QString();
    for (int n = 1; path.isEmpty() && n < 100000; ++n) {
        const QString candidate = QStringLiteral("%1/UNTITLED%2.SMP").arg(folder).arg(n);
        if (!QFileInfo::exists(candidate) &&
            !m_frame.FindOpenContainer(CStr::FromQString(candidate))) {
            path = candidate;
        }
    }
    CContainer* created =
        path.isEmpty() ? nullptr : m_frame.CreateNewDocument(300, CStr::FromQString(path));
    if (created == nullptr) {
        return CFileSpec();
    }
    // As File > New: the sample starts from the default sample and takes the next sample ID.
    m_frame.PrepareOpenedDocument(created, true);
    return CFileSpec(CStr::FromQString(path));
}

bool CFramePortSampleHost::IsEditorOpen(const CFileSpec& file) const {
    return m_frame.FindOpenContainer(file.GetFullPath()) != nullptr;
}

bool CFramePortSampleHost::CloseEditor(const CFileSpec& file) {
    CContainer* container = m_frame.FindOpenContainer(file.GetFullPath());
    if (container == nullptr) return true;
    if (!container->Close(true)) return false;
    // The closed window's container goes by a call it posts, and its document holds the file
    // until then; the port opens the file right after this answer, so that call runs now.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    return true;
}

void CFramePortSampleHost::PortSelectionChanged() {
    m_frame.PostFrameMessage(kPortSelectionMessage);
}

NewSampleIDControl* CFramePortSampleHost::SampleIdGenerator() {
    return idGenerator ? idGenerator() : nullptr;
}

CStr CFramePortSampleHost::NewSampleFolder() {
    if (CFileSelectorInfo* location = SampleLocation()) {
        return location->GetBrowseLocation();
    }
    return m_frame.m_documentFolder;
}
