#pragma once
#include <QSpinBox>

// A station number box: whole numbers 1 to 50, left-aligned, typing allowed. Only digits and the signs + and - can
// be typed; when the field is left, an empty or unreadable text becomes 1 and any other number is brought into 1..50,
// so the value handed on is always a whole number from 1 to 50.
class StationSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    static constexpr int Lowest = 1;
    static constexpr int Highest = 50;

    explicit StationSpinEdit(QWidget* parent = nullptr);

    // The number a typed text stands for once the field is left.
    static int coerced(const QString& text);
    // Applies the leaving rule to whatever is typed now (also done by leaving the field).
    void coerce();
    // Shows a stored station number, brought into range.
    void setStationText(const QString& text);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
