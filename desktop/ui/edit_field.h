#pragma once
// Edit fields: the edit control with its label and units texts, state colours, character filter
// and live validation; a text edit bound to a string; a numeric edit bound to a number shown in
// the user's units.
#include <QColor>
#include <cstdint>
#include <limits>
#include <memory>

#include "desktop/ui/field.h"
#include "desktop/ui/ui_number.h"

class CMMStaticField;
class QLineEdit;

class CMMEditField : public CMMField {
public:
    CMMEditField(unsigned id, unsigned labelId = 0, unsigned unitsId = 0);
    ~CMMEditField() override;

    bool Attach(CMMBaseView* view) override;
    std::vector<QWidget*> GetControlIds() override;
    void Enable(bool enable = true) override;
    void Show(bool show = true) override;
    void Detach() override;

    virtual void ApplyLiveValue() {}
    virtual bool IsValidChar(QChar c) const;

    void SetLabelText(const QString& text);
    void SetUnitsText(const QString& text);
    bool IsLiveUpdate() const { return m_liveUpdate; }
    void SetLiveUpdate(bool on) { m_liveUpdate = on; }
    bool HasInvalidChar(const QString& text) const;
    void SetInputClass(int cls) { m_inputClass = cls; }
    int GetInputClass() const { return m_inputClass; }
    void SetCustomColour(QColor c, bool opaque = true) {
        m_custom = c;
        m_customOpaque = opaque;
    }
    // The background colour the control shows now (state colours).
    QColor StateColour();
    void Repaint();
    CMMStaticField* LabelField() const { return m_label; }
    CMMStaticField* UnitsField() const { return m_units; }

protected:
    void OnSubclassed() override;
    virtual void OnTextChange();
    // Writes a text of the field's own into the control without reacting to the change.
    void WriteOwnText(const QString& text);
    QLineEdit* Edit() const;

    unsigned m_labelId, m_unitsId;
    CMMStaticField* m_label = nullptr;
    CMMStaticField* m_units = nullptr;
    int m_inputClass = 0;
    bool m_reacts = true;
    bool m_liveUpdate = false;
    QColor m_custom;
    bool m_customOpaque = true;
};

class CMMTextEditField : public CMMEditField {
public:
    CMMTextEditField(unsigned id, QString* bound, int maxLength, unsigned labelId = 0,
                     unsigned unitsId = 0, int inputClass = 0x10020);
    bool Attach(CMMBaseView* view) override;
    int CheckValue() override;
    bool Commit() override;
    void Refresh() override;
    void SetText(const QString& text) override;
    void KeepOriginal() override {
        if (m_bound) m_original = *m_bound;
    }
    void RestoreOriginal() override {
        if (m_bound) *m_bound = m_original;
    }
    // A fixed character buffer that receives a copy of the text on commit.
    void SetBuffer(char16_t* buffer) { m_buffer = buffer; }

private:
    QString* m_bound;
    QString m_original;
    int m_maxLength;
    char16_t* m_buffer = nullptr;
};

// The numeric edit on doubles; the typed fields convert to and from their variable.
class CMMNumericEditBase : public CMMEditField, public CBaseUnitsNotify {
public:
    // Over an existing formatted value (shared with other fields).
    CMMNumericEditBase(unsigned id, CUiFormattedNumber* value, unsigned labelId, unsigned unitsId);
    // Over a bare variable: the field builds its own formatter.
    CMMNumericEditBase(unsigned id, const CUiFormatter& fmt, unsigned labelId, unsigned unitsId);
    ~CMMNumericEditBase() override;

    bool Attach(CMMBaseView* view) override;
    int CheckValue() override;
    bool Commit() override;
    void Refresh() override;
    void LoadErrorText(int code) override;
    void ApplyLiveValue() override;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;

    virtual void SetRange(double min, double max);
    virtual void SetValue(double value);
    // Code of the text; the parsed value goes to `value` (left alone when nothing parses).
    virtual int GetTextValue(double& value);

    void KeepOriginal() override { m_original = ReadBound(); }
    void RestoreOriginal() override { WriteBound(m_original); }

    double CurrentValue() const { return m_number->value; }
    const CUiFormatter& Formatter() const { return *m_number->fmt; }
    bool OwnsFormatter() const { return m_owns; }
    bool HasCustomRange() const { return m_customRange; }

protected:
    virtual double ReadBound() const = 0;
    virtual void WriteBound(double v) = 0;
    bool InRange(double v) const;
    int LengthLimit() const;

    CUiFormattedNumber* m_number;
    std::unique_ptr<CUiFormatter> m_ownFormatter;
    std::unique_ptr<CUiFormattedNumber> m_ownNumber;
    bool m_owns;
    bool m_customRange = false;
    double m_customMin = 0, m_customMax = 0;
    double m_original = 0;
};

template <typename T>
class CMMNumericEditField : public CMMNumericEditBase {
public:
    // A bare variable with its range (for doubles the full finite range by default).
    CMMNumericEditField(unsigned id, T* var, unsigned labelId = 0, unsigned unitsId = 0,
                        SNumFormat fmt = {}, double min = std::numeric_limits<T>::lowest(),
                        double max = std::numeric_limits<T>::max(),
                        const CUnitsType* unitType = nullptr)
        : CMMNumericEditBase(id, MakeFormatter(fmt, min, max, unitType), labelId, unitsId),
          m_var(var) {
        m_inputClass = std::is_floating_point_v<T> ? kInputReal : kInputInteger;
        m_number->value = static_cast<double>(*var);
    }
    // A formatted value whose number is the bound variable.
    CMMNumericEditField(unsigned id, CUiFormattedNumber* value, unsigned labelId = 0,
                        unsigned unitsId = 0)
        : CMMNumericEditBase(id, value, labelId, unitsId), m_var(nullptr) {}

protected:
    double ReadBound() const override {
        return m_var ? static_cast<double>(*m_var) : m_number->value;
    }
    void WriteBound(double v) override {
        m_number->value = v;
        if (m_var) *m_var = static_cast<T>(v);
    }

private:
    static CUiFormatter MakeFormatter(SNumFormat fmt, double min, double max,
                                      const CUnitsType* unitType) {
        if (!std::is_floating_point_v<T>) fmt.decimals = 0;
        CUiFormatter f(unitType ? CUnitsTypeList::CUnitsTypeListOf(*unitType) : CUnitsTypeList(),
                       min, max, min > 0 ? min : (max < 0 ? max : 0), fmt);
        f.isInteger = !std::is_floating_point_v<T>;
        return f;
    }
    T* m_var;
};

// Value helpers of the editors.
void StoreFlag(int16_t& dest, bool on);
bool StoreInRange(double& dest, double value, double min, double max);
bool CopyToBuffer(char16_t* buffer, const QString* text, int length);
