#pragma once
// The "Blacklisted sites" window: the sorted names, multi-select, removed
// with "Remove from list", the Delete key or the popup "Remove Selected".
#include <QDialog>

#include "core/text/TextHelpers.h"

class QListWidget;

namespace quillon {

class BlacklistDialog : public QDialog {
    Q_OBJECT
public:
    explicit BlacklistDialog(const Lines& blacklist, QWidget* parent = nullptr);

    // The names left, as "OK" stores them.
    Lines Result() const { return names_; }
    QListWidget* List() const { return list_; }
    void RemoveSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();

    Lines names_;
    QListWidget* list_;
};

} // namespace quillon
