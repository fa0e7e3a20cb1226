// The start of degas runs on the free ports of a flowing-gas degas unit: the dialog where the
// user picks a sample file per port (with the degas conditions of the port's program file,
// "<port>.DEG" beside the unit files), and the start of every chosen port.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/prep/flowgas/brennix_sample.h"
#include "desktop/records/file_spec.h"

class CDegasCond;
class CMMBaseView;
class CNoviceDegasCondEditor;
class QLabel;
class QPushButton;

enum EBrennixStartControls : int {
    kBrennixStartTemplate = 5060,
    kCtlBxStartBase = 300,
    kCtlBxStartPath = 2,
    kCtlBxStartReady = 3,
    kCtlBxStartConditions = 4,
    kCtlBxStartSelect = 5,
    kCtlBxStartClear = 6,
};

struct SBrennixPortDescriptor {
    std::shared_ptr<CBrennixSample> record;
    std::shared_ptr<CDegasCond> conditions;
    uint8_t busy = 0;
};

// Chooses sample files for a port (several only from port 0's button); false when cancelled.
// The program's file selector unless a test installs another.
using BrennixSampleChooser =
    std::function<bool(QWidget* parent, int port, bool several, std::vector<CFileSpec>& chosen)>;
void SetBrennixSampleChooser(BrennixSampleChooser chooser);

class CBrennixStart : public QDialog {
public:
    static constexpr int kPorts = 6;
    static constexpr int kCompactPath = 54;

    CBrennixStart(QWidget* parent, const std::array<SBrennixPortDescriptor, kPorts>& descriptors);
    ~CBrennixStart() override;

    void OnSelectSamples(int port);
    void OnClearPort(int port);
    bool IsSelected(int port) const { return m_selected.at(static_cast<size_t>(port)) != 0; }
    QPushButton* OkButton() const { return m_ok; }
    QWidget* Control(int port, int offset) const;
    // The degas-conditions editor of a port (null for a port without fields).
    CNoviceDegasCondEditor* ConditionsEditor(int port) const {
        return m_editors.at(static_cast<size_t>(port));
    }

private:
    void ShowSample(int port, const CStr& path);

    std::array<SBrennixPortDescriptor, kPorts> m_ports;
    std::array<uint8_t, kPorts> m_selected{};
    std::array<bool, kPorts> m_hasRow{};
    QPushButton* m_ok = nullptr;
    // The form side of the dialog, which holds the ports' conditions editors.
    std::unique_ptr<CMMBaseView> m_view;
    std::array<CNoviceDegasCondEditor*, kPorts> m_editors{};
};
