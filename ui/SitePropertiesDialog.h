#pragma once
// The Site Properties window of one site, titled with its name: the tab
// "Category" (the category choice with its searches, and the site's Login
// and Password) and the read-only tab "Site Info".
#include <QDialog>
#include <memory>

#include "categories/SitePropertiesCategory.h"
#include "sites/SiteInfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace quillon {

class SiteTable;

class SitePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    enum Page {
        kCategoryPage = 0,
        kInfoPage = 1
    };

    // The searches' texts are kept from one opening to the next.
    struct Searches {
        QString keywords;
        int padCategory = 0;
    };

    SitePropertiesDialog(const SiteTable& table, int index, const std::string& padSpecificCategory,
                         const SiteInfo& info, const QString& login, const QString& password,
                         Searches& searches, Page page, QWidget* parent = nullptr);
    ~SitePropertiesDialog() override;

    const SitePropertiesCategory& Category() const { return *category_; }
    QString Login() const;
    QString Password() const;

    QTabWidget* Tabs() const { return tabs_; }
    QComboBox* CategoryBox() const { return categoryBox_; }
    QLineEdit* KeywordsEdit() const { return keywords_; }
    QLineEdit* LoginEdit() const { return login_; }
    QLineEdit* PasswordEdit() const { return password_; }
    // The read-only check box of "Site Info" of that name.
    QCheckBox* InfoBox(const QString& name) const;
    QString InfoText(const QString& name) const;

protected:
    void done(int result) override;

private:
    QWidget* BuildCategoryPage(const std::string& padSpecific);
    QWidget* BuildInfoPage(const SiteInfo& info);
    void ShowSelection();

    std::unique_ptr<SitePropertiesCategory> category_;
    Searches& searches_;
    QTabWidget* tabs_;
    QComboBox* categoryBox_ = nullptr;
    QComboBox* padCategories_ = nullptr;
    QLineEdit* keywords_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
};

} // namespace quillon
