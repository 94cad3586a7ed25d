#pragma once
// The "Sites" tab: the site list with its check boxes, state icons, row
// colours and sortable columns, the counters and the mini-legend, and the
// buttons and popup entries that open the filter, the blacklist, the
// columns editor and the site properties.
#include <QUrl>
#include <QWidget>
#include <functional>

#include "ui/SitePropertiesDialog.h"

class QLabel;
class QMenu;
class QTableView;
class QTimer;

namespace quillon {

class Application;
class SiteListModel;

class SitesTab : public QWidget {
    Q_OBJECT
public:
    explicit SitesTab(Application& app, QWidget* parent = nullptr);
    ~SitesTab() override;

    QTableView* View() const { return view_; }
    SiteListModel* Model() const { return model_; }

    // The Sites page is shown: the account values are placed when they
    // changed, the icons set and the counters updated.
    void Entered();
    // The Sites page is left: the column widths are written.
    void Left();

    void SelectAll();
    void DeselectAll();
    // The windows; each gives true when it was closed with "OK".
    bool OpenFilter();
    bool OpenColumnsEditor();
    bool OpenBlacklist();
    bool OpenSiteProperties(int row, SitePropertiesDialog::Page page);
    // Popup entries, on the first selected row.
    void BlacklistSelected();
    // Opens the site's address in the browser when it is an http or https
    // address; gives false when it is not.
    bool OpenSelectedInBrowser();
    int FirstSelectedRow() const;

    // The counters as shown: "Total Sites:", "Showing Sites:", "Submitted
    // to:", "Listed at:" with their numbers.
    QString CountersText() const;
    // What the site database refused, one "SITE: reason" line per site:
    // sites left out of the list and packages read only in part. Empty when
    // nothing was refused.
    QString RefusalsText() const;
    // The notice above the list that says so ("" and hidden when none).
    QString RefusalsNotice() const;
    QMenu* PopupMenu() const { return popup_; }

    // How addresses reach the browser (QDesktopServices::openUrl); tests
    // replace it.
    std::function<bool(const QUrl&)> openUrl;

signals:
    // The product has unsaved changes (Site Properties "OK").
    void productChanged();

private:
    void Reload();
    void ApplyWidths();
    // Width that shows the caption and the texts of the column.
    int FittingWidth(int column) const;
    void UpdateCounters();
    void UpdateRefusals();
    void HeaderClicked(int section);
    void SaveWidthsLater();
    void SaveWidths();

    Application& app_;
    SiteListModel* model_;
    QTableView* view_;
    QLabel* counters_;
    QLabel* refusals_;
    QMenu* popup_;
    QTimer* widthTimer_;
    bool applyingWidths_ = false;
    SitePropertiesDialog::Searches searches_;
};

} // namespace quillon
