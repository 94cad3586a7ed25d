/*
 * Paints each site state's icon at 16, 24 and 32 pixels and converts row colours to QColor. Icon
 * draws a state only on its first request and keeps the result in a function-local map for the
 * rest of the run, handing out references into that map.
 */
#include "ui/SiteStateIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>

namespace quillon {

namespace {

struct Look {
    QColor disc;
    QString sign;
};

// An empty sign means a tick is drawn instead; a state the switch does not name gets a grey disc
// with "?".
Look LookOf(SiteState state) {
    switch (state) {
    case SiteState::Ready: return {QColor(40, 160, 60), QString()};
    case SiteState::WrongType: return {QColor(200, 110, 20), "T"};
    case SiteState::AffiliateMissing: return {QColor(150, 60, 170), "$"};
    case SiteState::WrongSystem: return {QColor(60, 90, 200), "W"};
    case SiteState::BackLinkMissing: return {QColor(20, 140, 150), "L"};
    case SiteState::NewerProgramNeeded: return {QColor(200, 30, 30), "!"};
    case SiteState::UpdateTooEarly: return {QColor(120, 120, 120), "10"};
    case SiteState::ResubmissionTooEarly: return {QColor(80, 80, 80), "25"};
    }
    return {Qt::gray, "?"};
}

QIcon Draw(SiteState state) {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = LookOf(state);
        // Outline width and margin both scale as size / 16: at 32 px the outline is 2 px wide and
        // the disc is 28 px across.
        painter.setPen(QPen(look.disc.darker(140), size / 16.0));
        painter.setBrush(look.disc);
        const qreal m = size / 16.0;
        painter.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
        // The white pen is size / 8 wide, 4 px at 32.
        painter.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (look.sign.isEmpty()) {
            QPainterPath tick;
            // Points are fractions of the size: at 16 px the tick runs from (4.48, 8.32) through
            // (7.04, 10.88) to (11.52, 5.44).
            tick.moveTo(size * 0.28, size * 0.52);
            tick.lineTo(size * 0.44, size * 0.68);
            tick.lineTo(size * 0.72, size * 0.34);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            QFont font = painter.font();
            font.setBold(true);
            // Two-character signs such as "10" get smaller type to fit: at 24 px, 10 pixels
            // instead of 15.
            font.setPixelSize(look.sign.size() > 1 ? size * 7 / 16 : size * 10 / 16);
            painter.setFont(font);
            painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, look.sign);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

const QIcon& SiteStateIcons::Icon(SiteState state) {
    // std::map does not move its elements on insertion, so references handed out earlier stay
    // valid.
    static std::map<SiteState, QIcon> icons;
    auto it = icons.find(state);
    if (it == icons.end()) it = icons.emplace(state, Draw(state)).first;
    return it->second;
}

QColor SiteStateIcons::RowColour(quillon::RowColour colour) {
    const Rgb rgb = RowColourRgb(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace quillon
