#pragma once
// The editor's "Descriptions" page: one tab of keywords and descriptions per
// language, English first (stored in the code page, the others in UTF-8),
// with buttons that add and delete languages.
#include <QPointer>
#include <QString>

#include <vector>

#include "ui/ProductEditorPage.h"

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class ProductDescriptionsPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductDescriptionsPage(const Context& context, QWidget* parent = nullptr);

    void Load() override;
    void Store(QStringList& refusals) override;

    void ShowEnglish();

private:
    // The widgets of one description language.
    struct LanguagePage {
        QString language;
        QPointer<QWidget> page;
        QLineEdit* keywords = nullptr;
        QLineEdit* d45 = nullptr;
        QLineEdit* d80 = nullptr;
        QPlainTextEdit* d250 = nullptr;
        QPlainTextEdit* d450 = nullptr;
        QPlainTextEdit* d2000 = nullptr;
    };

    void AddLanguagePage(const QString& language);
    void RemoveLanguagePage(int index);
    QStringList StoreLanguages();
    void AddLanguage();
    void DeleteLanguage();

    QTabWidget* langTabs_ = nullptr;
    std::vector<LanguagePage> languages_;
};
