#include "desktop/editors/report_editors.h"

#include <map>
#include <mutex>

#include "desktop/editors/pore_size/pore_size_editors.h"
#include "desktop/report/report_type.h"

namespace {

struct SEditors {
    std::mutex lock;
    std::map<uint16_t, ReportOptionsEditorFactory> factories;
};
SEditors& Editors() {
    static SEditors editors;
    return editors;
}

}  // namespace

void RegisterReportOptionsEditor(uint16_t code, ReportOptionsEditorFactory factory) {
    SEditors& e = Editors();
    std::lock_guard<std::mutex> g(e.lock);
    e.factories[code] = std::move(factory);
}

bool OpenReportOptionsEditor(CReportTypeBase& type, CContainer& container) {
    ReportOptionsEditorFactory factory;
    {
        SEditors& e = Editors();
        std::lock_guard<std::mutex> g(e.lock);
        auto it = e.factories.find(type.GetReportTypeCode());
        if (it == e.factories.end()) return false;
        factory = it->second;
    }
    return factory && factory(type, container);
}

void RegisterReportEditors() {
    RegisterPoreSizeEditors();
    SetReportOptionsPageOpener(&OpenReportOptionsEditor);
}
