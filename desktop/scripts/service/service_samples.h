// The one-port sample list of a service test: the port's file and state as every analysis keeps
// them, the service-test document opened from that file, whether a sample was chosen, and the
// series-cancelled mark on which a run of scheduled tests stops.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/control/analysis_samples.h"
#include "desktop/scripts/service/service_document.h"

class CServiceTestSamplesData : public CGasAnalysisSamplesData {
public:
    static constexpr unsigned kMsgCannotOpen = 1397;
    static constexpr unsigned kMsgMissing = 1407;
    static constexpr unsigned kMsgChooseTitle = 2080;
    static constexpr unsigned kMsgChosen = 1425;

    CServiceTestSamplesData(CFileManager* hub, uint32_t kind);

    uint32_t GetKind() const { return m_uiKind; }

    // Series cancelled back to 0, then no files, no samples, every state 0, nothing chosen.
    void SetDefaults();
    void SetCancelled(bool cancelled) { m_fCancelled = cancelled; }
    bool IsCancelled() const { return m_fCancelled; }
    void SetSamplesChosen(bool chosen) { m_fChosen = chosen; }
    bool AreSamplesChosen() const { return m_fChosen; }

    // Opens the file into the port (nothing to do when the port holds a sample or the file is
    // empty). A file that does not exist (when `checkExists`): warning 1407; one that cannot be
    // opened: note 1397; either leaves the port empty.
    bool OpenSample(uint16_t port, const CFileSpec& file, int32_t mode, bool checkExists);
    // The file selector over the service folder; the chosen file (made when new) goes into the
    // port. False when the user cancelled.
    bool ChooseSample(uint16_t port);
    std::shared_ptr<CServiceTestDocument> GetSampleRef(uint16_t port) const;
    void SetSampleRef(uint16_t port, std::shared_ptr<CServiceTestDocument> document);
    // Closes the port's document; its file stays the port's.
    void ClearSample(uint16_t port);
    void ClearSamples();
    // Opens every port's file again in the access mode; answers the number of ports that hold a
    // document afterwards.
    int ReopenSamples(int32_t mode);
    bool HoldsSample(uint16_t port) const { return GetSampleRef(port) != nullptr; }
    // Saves every document of the list in place.
    void SaveSamples();

private:
    uint32_t m_uiKind;
    bool m_fCancelled = false;
    bool m_fChosen = false;
    std::shared_ptr<CServiceTestDocument> m_pDocument;  // the one port's
};
