/*
 * A commission-rate spin box that keeps any typed text, since validate accepts everything, while
 * the arrows step whole numbers between 0 and 100. A text that is no whole number enables both
 * arrows.
 */
#include "ui/ProductEditorRateBox.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
constexpr int kMin = 0;
constexpr int kMax = 100;

// The rate the selector starts from: the text's value when it is a whole
// number, else none.
bool Value(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}
} // namespace

ProductEditorRateBox::ProductEditorRateBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
}

void ProductEditorRateBox::stepBy(int steps) {
    int value = 0;
    // A text that is no number starts from just past the far end. One step up gives value -1 and a
    // clamped result of 0; one step down gives 101 and then 100.
    if (!Value(Text(), value)) value = steps > 0 ? kMin - steps : kMax - steps;
    const int next = std::clamp(value + steps, kMin, kMax);
    SetText(QString::number(next));
    emit Stepped();
}

QValidator::State ProductEditorRateBox::validate(QString&, int&) const {
    return QValidator::Acceptable; // the field's check judges the text
}

QAbstractSpinBox::StepEnabled ProductEditorRateBox::stepEnabled() const {
    int value = 0;
    if (!Value(Text(), value)) return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (value < kMax) e |= StepUpEnabled;
    if (value > kMin) e |= StepDownEnabled;
    return e;
}

QSize ProductEditorRateBox::sizeHint() const {
    QSize s = QAbstractSpinBox::sizeHint();
    // Never narrower than four digits plus 40 pixels.
    s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40));
    return s;
}
