#pragma once
// The state icons of the site list, drawn once per state: a coloured disc
// with a short sign (a tick for a ready site).
#include <QColor>
#include <QIcon>

#include "sites/SiteStates.h"

namespace quillon {

class SiteStateIcons {
public:
    static const QIcon& Icon(SiteState state);
    static QColor RowColour(RowColour colour);
};

} // namespace quillon
