#pragma once
// A commission-rate field: free text (checked by its rule, so any input must
// be kept) with a step selector from 0 to 100.
#include <QAbstractSpinBox>
#include <QLineEdit>

class ProductEditorRateBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit ProductEditorRateBox(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return lineEdit(); }
    QString Text() const { return lineEdit()->text(); }
    void SetText(const QString& text) { lineEdit()->setText(text); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;

signals:
    // The selector changed the value.
    void Stepped();

protected:
    StepEnabled stepEnabled() const override;
};
