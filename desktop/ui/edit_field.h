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
    CMMStaticField* LabelField() const { return m_label.get(); }
    CMMStaticField* UnitsField() const { return m_units.get(); }
    // What the user reads as the field's name: its label, else the caption left of it on its
    // form; empty when it has none.
    QString Caption() const;
    // A message of the field that names it: the status bar shows the message of the field with
    // the focus while another may be marked red, so a range alone can be read as the wrong one's.
    QString NameField(const QString& message) const;
    // The text that adds a field's name to its message.
    static constexpr int kFieldMessageText = 39100;

protected:
    void OnSubclassed() override;
    virtual void OnTextChange();
    // Writes a text of the field's own into the control without reacting to the change.
    void WriteOwnText(const QString& text);
    QLineEdit* Edit() const;

    unsigned m_labelId, m_unitsId;
    std::unique_ptr<CMMStaticField> m_label;
    std::unique_ptr<CMMStaticField> m_units;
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

// The numeric edit. The base works on doubles in base units; the typed fields below reach their
// variable or formatted value and format, parse and range-check through core's formatter.
class CMMNumericEditBase : public CMMEditField, public CBaseUnitsNotify {
public:
    CMMNumericEditBase(unsigned id, unsigned labelId, unsigned unitsId, bool ownsFormatter);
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
    // Gives the field the unit types of another value type (a plot whose plotted quantity
    // changed): its range and formats stay, the value is shown and typed in the new unit from
    // now on. False for a field over a shared formatted value, whose value type is fixed.
    bool SetUnits(const CUnitsTypeList& units);
    // Code of the text; the parsed value goes to `value` (left alone when nothing parses).
    virtual int GetTextValue(double& value);

    void KeepOriginal() override;
    void RestoreOriginal() override;

    double CurrentValue() const { return ReadBound(); }
    // The unit types the value is shown and typed in (empty for a number without unit).
    const CUnitsTypeList& Units() const { return BaseFormatter().Units(); }
    bool OwnsFormatter() const { return m_owns; }
    bool HasCustomRange() const { return m_customRange; }

protected:
    // The bound value in base units; writing it stores a value the user typed or set.
    virtual double ReadBound() const = 0;
    virtual void WriteBound(double v) = 0;
    // Puts back the value kept when editing began, exactly as it was (never clamped).
    virtual void RestoreBound() = 0;
    virtual void KeepBound() = 0;
    // The formatter's operations on doubles in base units.
    virtual const CBaseFormatter& BaseFormatter() const = 0;
    virtual QString DisplayText(double v) const = 0;
    virtual QString EditText(double v) const = 0;
    virtual bool Parse(const QString& text, double& value) const = 0;
    virtual bool InFormatterRange(double v, double lo, double hi) const = 0;
    virtual double Minimum() const = 0;
    virtual double Maximum() const = 0;
    virtual bool SetFormatterRange(double min, double max) = 0;
    // A field of its own kind that cannot change its units answers false.
    virtual bool SetFormatterUnits(const CUnitsTypeList&) { return false; }
    virtual int DisplayWidth() const = 0;

    bool InRange(double v) const;
    // A typed value that reads as a shown limit is stored as the stored limit.
    double SettleAtLimit(double v) const;
    int LengthLimit() const;

    bool m_owns;
    bool m_customRange = false;
    double m_customMin = 0, m_customMax = 0;
};

template <typename T>
class CMMNumericEditField : public CMMNumericEditBase {
public:
    // A bare variable with its range (for doubles the full finite range by default); the field
    // builds its own formatter with `display` for display and edit texts.
    CMMNumericEditField(unsigned id, T* var, unsigned labelId = 0, unsigned unitsId = 0,
                        SNumberFormat display = FixedFormat(10, 2),
                        double min = std::numeric_limits<T>::lowest(),
                        double max = std::numeric_limits<T>::max(),
                        const CUnitsType* unitType = nullptr);
    // The same over a compound unit (a pressure per amount adsorbed).
    CMMNumericEditField(unsigned id, T* var, unsigned labelId, unsigned unitsId,
                        SNumberFormat display, double min, double max, const CUnitsTypeList& units);
    // A bare variable of a value type: the value class's formatter gives the field its unit
    // types, range and formats, the same ones the record's readers convert the value with.
    CMMNumericEditField(unsigned id, T* var, const TFormatter<T>& valueType, unsigned labelId = 0,
                        unsigned unitsId = 0);
    // A formatted value (shared with the record and other fields); the field stores into it only
    // what the user typed or set.
    CMMNumericEditField(unsigned id, TFormattedNumeric<T>* value, unsigned labelId = 0,
                        unsigned unitsId = 0);
    ~CMMNumericEditField() override;

    const TFormatter<T>& Formatter() const { return *m_fmt; }

protected:
    double ReadBound() const override;
    void WriteBound(double v) override;
    void RestoreBound() override;
    void KeepBound() override;
    const CBaseFormatter& BaseFormatter() const override { return *m_fmt; }
    QString DisplayText(double v) const override;
    QString EditText(double v) const override;
    bool Parse(const QString& text, double& value) const override;
    bool InFormatterRange(double v, double lo, double hi) const override;
    double Minimum() const override { return static_cast<double>(m_fmt->GetMinimum()); }
    double Maximum() const override { return static_cast<double>(m_fmt->GetMaximum()); }
    bool SetFormatterRange(double min, double max) override;
    bool SetFormatterUnits(const CUnitsTypeList& units) override;
    int DisplayWidth() const override { return m_fmt->GetDisplayFormat().width; }

private:
    T* m_var = nullptr;
    TFormattedNumeric<T>* m_number = nullptr;
    std::unique_ptr<TFormatter<T>> m_ownFormatter;
    const TFormatter<T>* m_fmt;
    // The value when editing began: a copy of the formatted value (assigning it back stores the
    // value as it was, where SetValue could clamp it) or of the variable.
    std::unique_ptr<TFormattedNumeric<T>> m_originalNumber;
    T m_original{};
};

extern template class CMMNumericEditField<double>;
extern template class CMMNumericEditField<uint16_t>;
extern template class CMMNumericEditField<int16_t>;

// Value helpers of the editors.
void StoreFlag(int16_t& dest, bool on);
bool StoreInRange(double& dest, double value, double min, double max);
bool CopyToBuffer(char16_t* buffer, const QString* text, int length);
