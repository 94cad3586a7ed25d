/*
 * Builds the editor's "URL and File" page: ten address lines bound through binder_ to
 * ProductRecord members, each with a check rule, and a "Files to upload" group of four location
 * lines, each with a Browse button. Each Browse runs ChooseLocalFile, which asks editor_ for a
 * file starting in a folder kept in the preferences. It refuses names the code page cannot hold,
 * fills the line and marks it changed, then remembers the folder and saves the INI file.
 */
#include "ui/ProductUrlsPage.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/ProductEditor.h"
#include "ui/ProductFieldBinder.h"
#include "ui/QtText.h"

using namespace quillon;

ProductUrlsPage::ProductUrlsPage(const Context& context, QWidget* parent)
    : ProductEditorPage(context, parent) {
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    v->addLayout(form);
    // One row of the address form: the tag binder_.Line binds the line under, the ProductRecord
    // member it edits, its check rule and the untranslated label, marked with QT_TR_NOOP and
    // translated when the row is added.
    struct Url {
        const char* tag;
        std::string ProductRecord::*member;
        FieldRule rule;
        const char* label;
    };
    const Url urls[] = {
        {"Application_Info_URL", &ProductRecord::Application_Info_URL, FieldRule::InfoUrl,
         QT_TR_NOOP("Application &Info URL:")},
        {"Application_Order_URL", &ProductRecord::Application_Order_URL, FieldRule::OrderUrl,
         QT_TR_NOOP("&Order Page URL:")},
        {"Application_Screenshot_URL", &ProductRecord::Application_Screenshot_URL, FieldRule::ScreenshotUrl,
         QT_TR_NOOP("&Screenshot URL:")},
        {"Application_Small_Screenshot_URL", &ProductRecord::Application_Small_Screenshot_URL,
         FieldRule::SmallScreenshotUrl, QT_TR_NOOP("Screenshot(100x100) URL:")},
        {"Application_Icon_URL", &ProductRecord::Application_Icon_URL, FieldRule::IconUrl,
         QT_TR_NOOP("Program Ico&n URL:")},
        {"Application_XML_File_URL", &ProductRecord::Application_XML_File_URL, FieldRule::PadUrl,
         QT_TR_NOOP("&PAD XML file URL:")},
        {"Primary_Download_URL", &ProductRecord::Primary_Download_URL, FieldRule::PrimaryDownloadUrl,
         QT_TR_NOOP("Primary &Download URL:")},
        {"Secondary_Download_URL", &ProductRecord::Secondary_Download_URL, FieldRule::SecondaryDownloadUrl,
         QT_TR_NOOP("S&econdary Download URL:")},
        {"Additional_Download_URL_1", &ProductRecord::Additional_Download_URL_1,
         FieldRule::AdditionalDownloadUrl1, QT_TR_NOOP("Additional Download URL&1:")},
        {"Additional_Download_URL_2", &ProductRecord::Additional_Download_URL_2,
         FieldRule::AdditionalDownloadUrl2, QT_TR_NOOP("Additional Download URL&2:")},
    };
    // Rows appear in table order; each line is bound first and given its check before it is placed
    // in the form.
    for (const Url& u : urls) {
        auto* e = binder_.Line(u.tag, u.member);
        binder_.Check(e, u.rule);
        form->addRow(ProductEditor::tr(u.label), e);
    }

    auto* files = new QGroupBox(ProductEditor::tr("Files to upload"));
    auto* ff = new QFormLayout(files);
    ff->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* uploadFile = binder_.Line("Upload_File_Location", &ProductRecord::Upload_File_Location);
    auto* uploadPad = binder_.Line("Upload_PAD_Location", &ProductRecord::Upload_PAD_Location);
    auto* uploadIcon = binder_.Line("Upload_Icon_Location", &ProductRecord::Upload_Icon_Location);
    auto* uploadShot = binder_.Line("Upload_Screenshot_Location", &ProductRecord::Upload_Screenshot_Location);
    const QString browse = ProductEditor::tr("Browse...");
    // Each chooser lambda captures its own line and names the setting holding its start folder:
    // EXE_Dir for the upload file, XML_Dir for the PAD file, Icon_Dir for the icon and Shot_Dir
    // for the screenshot.
    ff->addRow(ProductEditor::tr("Upload &file location:"),
               binder_.WithChooser(uploadFile, browse, [this, uploadFile] {
                   ChooseLocalFile(uploadFile, kChooseUploadFile, &Settings::EXE_Dir);
               }));
    ff->addRow(ProductEditor::tr("P&AD file location:"),
               binder_.WithChooser(uploadPad, browse, [this, uploadPad] {
                   ChooseLocalFile(uploadPad, kChoosePadFile, &Settings::XML_Dir);
               }));
    ff->addRow(ProductEditor::tr("Upload i&con location:"),
               binder_.WithChooser(uploadIcon, browse, [this, uploadIcon] {
                   ChooseLocalFile(uploadIcon, kChooseIconFile, &Settings::Icon_Dir);
               }));
    ff->addRow(ProductEditor::tr("Upload scree&nshot location:"),
               binder_.WithChooser(uploadShot, browse, [this, uploadShot] {
                   ChooseLocalFile(uploadShot, kChooseScreenshotFile, &Settings::Shot_Dir);
               }));
    v->addWidget(files);
    v->addStretch(1);
}

void ProductUrlsPage::ChooseLocalFile(QLineEdit* edit, const FileChooser& chooser,
                                      std::string Settings::*dir) {
    // The chooser's title and the remembered folder are code page bytes converted for Qt, and the
    // "Label|*.a" filter is turned into Qt's ";;" form.
    const QString file =
        editor_.chooseFile(FromCodePage(std::string(chooser.title)), FromCodePage(app_.core.Prefs().*dir),
                           QtFileFilter(chooser.filter));
    // An empty answer means cancelled: the line and the remembered folder stay as they were.
    if (file.isEmpty()) return;
    QString refusal;
    // A path holding a character the code page lacks is refused with a message that starts with
    // the field's label, and its folder is not remembered.
    if (!ToCodePageChecked(file, binder_.LabelOf(edit), &refusal)) {
        editor_.information(refusal);
        return;
    }
    // Only an existing regular file is put into the line; for any other path the line keeps its
    // text, but the folder is still remembered below.
    if (QFileInfo(file).isFile()) {
        edit->setText(file);
        binder_.Changed(edit, false);
    }
    app_.core.Prefs().*dir = ToCodePage(QString::fromStdString(RememberedFolder(file.toStdString())));
    // A failed INI save is only reported; the chosen file and the folder kept in memory stay set.
    try {
        app_.core.SaveINI();
    } catch (const std::exception& e) {
        editor_.information(QString::fromLocal8Bit(e.what()));
    }
}
