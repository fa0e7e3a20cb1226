/*
 * Gathers the registrations that the sample editors depend on into a single sequence: the document
 * types and the degas conditions part come first, the form templates follow. It passes no status
 * back, so a caller learns nothing of a failed registration here.
 */
#include "desktop/sample/editors/sample_editors.h"

#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/coll_freespace_editor.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_record.h"
#include "desktop/sample/editors/sample_tube_editor.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"

void RegisterSampleEditors() {
    RegisterSampleDocTypes();
    RegisterDegasCondPart();
    RegisterSmpInfoTemplates();
    RegisterSampleTubeTemplates();
    RegisterDegasCondTemplates();
    RegisterCollFreespaceTemplates();
    RegisterCollPoAndTTemplates();
    RegisterSimpleSampleTemplates();
    RegisterSampleExtraFormTemplates();
}
