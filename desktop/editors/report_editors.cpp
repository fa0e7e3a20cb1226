/*
 * Keeps a table of editor factories by report code, guarded by a mutex. RegisterReportEditors runs
 * the groups' registrations and then installs the open and query functions as hooks. It therefore
 * has to run before a report type asks for its options page.
 */
#include "desktop/editors/report_editors.h"

#include <map>
#include <mutex>

#include "desktop/core/registry_clash.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/editors/pore_size/pore_size_editors.h"
#include "desktop/editors/surface_area/surface_area_editors.h"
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
    RegisterOnce(e.factories, "report options editor", code, std::move(factory),
                 [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
}

bool OpenReportOptionsEditor(CReportTypeBase& type, CContainer& container) {
    ReportOptionsEditorFactory factory;
    {
        SEditors& e = Editors();
        std::lock_guard<std::mutex> g(e.lock);
        auto it = e.factories.find(type.GetReportTypeCode());
        if (it == e.factories.end()) return false;
        // The copy lets the factory run after the lock is released. The mutex is not recursive, so
        // a factory that registered or queried an editor under the lock would deadlock.
        factory = it->second;
    }
    return factory && factory(type, container);
}

bool HasReportOptionsEditor(uint16_t code) {
    SEditors& e = Editors();
    std::lock_guard<std::mutex> g(e.lock);
    auto it = e.factories.find(code);
    // An empty factory counts as no editor, as it does when opening.
    return it != e.factories.end() && it->second;
}

void RegisterReportEditors() {
    RegisterPoreSizeEditors();
    RegisterSurfaceAreaEditors();
    RegisterIsothermEditors();
    SetReportOptionsPageOpener(&OpenReportOptionsEditor);
    SetReportOptionsPageQuery(&HasReportOptionsEditor);
}
