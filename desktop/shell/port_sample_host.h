// The main frame as the host of an analysis's port rows: the file choice of a port, and the
// sample containers the rows open, find and close among the frame's containers.
#pragma once

#include <functional>

#include "desktop/sample/editors/port_samples_editor.h"

class CMainFrameBase;

class CFramePortSampleHost : public IPortSampleHost {
public:
    // The frame's message when the port selection changed.
    static constexpr int kPortSelectionMessage = 1425;

    explicit CFramePortSampleHost(CMainFrameBase& frame);

    bool ChooseSampleFiles(uint32_t port, bool several, std::vector<CFileSpec>& chosen) override;
    // A container on the port's own sample: it keeps the sample alive with the rows.
    bool OpenSampleEditor(uint32_t port, const std::shared_ptr<CGasAdsSample>& sample) override;
    CFileSpec OpenNewSampleEditor(uint32_t port) override;
    bool IsEditorOpen(const CFileSpec& file) const override;
    bool CloseEditor(const CFileSpec& file) override;
    void PortSelectionChanged() override;
    NewSampleIDControl* SampleIdGenerator() override;
    CStr NewSampleFolder() override;

    // The generator of new samples' IDs (the default sample's); none by default.
    std::function<NewSampleIDControl*()> idGenerator;

private:
    CMainFrameBase& m_frame;
};
