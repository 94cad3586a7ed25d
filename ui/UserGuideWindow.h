#pragma once
// The user guide (docs/guide/user-guide.md, installed beside the program
// under share/doc/quillon/guide) shown in a window of its own, pictures
// included. Links to web pages open in the browser.
#include <QDialog>
#include <QString>

class QTextBrowser;

namespace quillon {

class UserGuideWindow : public QDialog {
    Q_OBJECT
public:
    explicit UserGuideWindow(const QString& guideFile, QWidget* parent = nullptr);

    // Where the guide is installed (or built) relative to the program:
    // <program folder>/../share/doc/quillon/guide/user-guide.md.
    static QString InstalledGuide();

    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace quillon
