// The dialog of the command that adds an analyzer: its serial number and its network address.
// OK writes the new unit into the settings (a refused entry keeps the dialog open with the
// reason under the fields); the caller then starts the unit.
#pragma once

#include <QDialog>
#include <cstdint>

class CProfileFile;
class QLabel;
class QLineEdit;

class CAddAnalyzerDialog : public QDialog {
public:
    // The address field starts with the analyzers' usual address.
    static constexpr const char* kDefaultAddress = "192.168.77.101";

    CAddAnalyzerDialog(QWidget* parent, CProfileFile& profile);

    QLineEdit* SerialField() const { return m_pSerial; }
    QLineEdit* AddressField() const { return m_pAddress; }
    QLabel* ErrorLabel() const { return m_pError; }
    // The unit written by the last accepted OK; 0 before.
    uint16_t AddedUnit() const { return m_uiUnit; }
    void accept() override;

private:
    CProfileFile& m_rProfile;
    QLineEdit* m_pSerial = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QLabel* m_pError = nullptr;
    uint16_t m_uiUnit = 0;
};
